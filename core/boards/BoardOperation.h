#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vek {

// One slot as a board shows it, in the terms a shared board needs: running with its due day-second, or
// not, the Killed mark and the "- 10 초" correction.
struct BoardSlotState
{
    int key = 0; // 1..slot count
    bool running = false;
    std::int32_t due = 0;        // day-second the monster is due; 0 while not running
    bool killed = false;         // the Killed mark; only a slot that is not running carries it
    std::int32_t correction = 0; // seconds: 0 or a negative multiple of 10

    bool operator==(const BoardSlotState&) const = default;
};

// The board's counted time tied to the boot clock (CLOCK_BOOTTIME) at its last clock reading, so that a
// day-second can be turned into a moment on another clock that runs on the boot clock, to the
// millisecond: day-second d begins `(d * 1000 - countedMs)` milliseconds after the boot clock read
// `bootNanos`.
struct BoardClockLink
{
    std::int64_t countedMs = 0; // the day-second of the reading times 1000, plus its fraction
    std::int64_t bootNanos = 0;

    bool operator==(const BoardClockLink&) const = default;
};

// What one user operation did to the slots: each slot it touched as the operation left it, and the
// clock link of the reading it counted by (empty when the time source gives none).
struct BoardOperation
{
    std::vector<BoardSlotState> slots; // in key order
    std::optional<BoardClockLink> clock;
};

// Told by a board after each user operation that changed timers: a start, a clear, a restart, a shift
// by "- 10 초", a kill with the bosses it starts. Not after "리셋", the board's own passes, a restore or
// states applied from outside (Board::applySlotStates). Called on the thread of the operation (the UI
// thread in the program), with no board lock held; the listener may call the board back.
class BoardOperationListener
{
public:
    virtual ~BoardOperationListener() = default;
    virtual void boardOperated(const BoardOperation& operation) = 0;
};

} // namespace vek
