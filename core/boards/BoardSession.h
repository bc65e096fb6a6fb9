#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace vek {

// One running slot as the session file keeps it.
struct SessionSlot
{
    int key = 0;                 // 1..slot count
    std::int64_t due = 0;        // seconds since the epoch at which the monster is due
    std::int32_t correction = 0; // 0 or a negative multiple of 10

    bool operator==(const SessionSlot&) const = default;
};

// What a board keeps across a restart: its running slots with their due moments as absolute times,
// the "- 10 초" option, the owed alarm and the field-boss board's Killed marks.
struct BoardSession
{
    bool minusTen = false;
    // Set while an alarm is owed: the moment of the start that owes it.
    std::optional<std::int64_t> alarmOwedSince;
    std::vector<SessionSlot> running; // in key order
    std::vector<int> killed;          // keys whose slot holds the Killed mark, in key order

    bool operator==(const BoardSession&) const = default;
};

// The boards count in day-seconds of their own clock; the session file in seconds since the epoch.
// One clock reading gives both for the same instant, and every conversion between the two goes
// through here.
struct ClockAnchor
{
    std::int32_t daySecond = 0;
    std::int64_t epoch = 0;

    std::int64_t toEpoch(std::int32_t daySecondValue) const
    {
        return epoch + (std::int64_t(daySecondValue) - daySecond);
    }
    std::int32_t toDaySecond(std::int64_t epochValue) const
    {
        constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
        // Both sides are bounded well inside 64 bits: day-seconds are 32-bit and epochs come from a
        // clock or from a file whose numbers are range-checked.
        const std::int64_t value = std::int64_t(daySecond) + (epochValue - epoch);
        return std::int32_t(value < low ? low : value > high ? high : value);
    }
};

// Due moments further back than this are not restored.
constexpr std::int64_t kSessionMaxAge = 86400;
// How far the wall clock may have been set since a session was written (an NTP step at boot, a hand
// correction) before a restored time counts as one no press could have made.
constexpr std::int64_t kSessionClockStepMargin = 600;

// Whether a saved slot holds times that the board's presses could have made, for a board whose
// longest respawn is `longestRespawn` seconds, restored at `now` (seconds since the epoch): a due moment
// no later than now plus that respawn (and the margin), and a correction no larger than the shifts a
// slot that is still kept can have gathered: it was started at or before now and is due at most
// kSessionMaxAge ago, so it was shifted by no more than that age plus its respawn.
inline bool sessionSlotIsBelievable(const SessionSlot& slot, std::int64_t now, std::int32_t longestRespawn)
{
    const std::int64_t reach = std::int64_t(longestRespawn) + kSessionClockStepMargin;
    return slot.due <= now + reach && slot.correction >= -(kSessionMaxAge + reach);
}

// Told by a board after a user operation that changed what its session holds. Called on the thread
// of that operation (the UI thread in the program), with no board lock held.
class SessionListener
{
public:
    virtual ~SessionListener() = default;
    virtual void boardSessionChanged() = 0;
};

} // namespace vek
