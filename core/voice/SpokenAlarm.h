#pragma once

#include "core/voice/VoicePiece.h"

namespace vek {

// Where a board hands the slots that entered Ready in one pass while the spoken alarm is on: the
// announcer (VoiceAnnouncer), or a fake in tests. A board holds one by reference or not at all.
class SpokenAlarm
{
public:
    virtual ~SpokenAlarm() = default;
    // The board's slots in `slots` entered Ready together; `alarmKind` is the board's alarm kind. Called
    // from a board's loop thread outside the board's lock; returns at once.
    virtual void announce(VoiceBoard board, VoiceSlotMask slots, int alarmKind) = 0;
};

} // namespace vek
