#pragma once

#include <cstdint>

namespace vek {

// Plays the alarm of the given kind. The application hands the boards one that calls PlayAlarmSound;
// it must return at once. Called on a loop thread, outside the board's record lock.
class AlarmSink
{
public:
    virtual ~AlarmSink() = default;
    virtual void playAlarm(std::int32_t alarmKind) = 0;
};

} // namespace vek
