#pragma once

// A board on a clock the test moves, as the program has it: the board's counted time and the party clock
// both run on one boot clock, the wall clock is the world's time plus this member's skew.
#include "core/party/PartyBoardLink.h"
#include "core/party/PartyClock.h"
#include "tests/boards/BoardFakes.h"
#include "tests/boards/BuiltinBoards.h"

#include <memory>
#include <mutex>

namespace vek::test {

class BoardRig
{
public:
    // `worldMs`: the world's time now; `skewMs`: how far this member's wall clock is ahead of it.
    BoardRig(PartyBoard which, std::int64_t worldMs, std::int64_t skewMs = 0)
        : m_which(which), m_skewMs(skewMs), m_worldMs(worldMs), m_clock([this] {
              std::lock_guard lock(m_mutex);
              return RawClockReading{true, (m_worldMs + m_skewMs) * 1'000'000, bootNanosLocked()};
          }),
          m_link((makeBoard(), *m_board), which, m_clock)
    {
        m_board->setUpPage();
        m_board->setPageVisible(true);
        advanceTo(worldMs);
        m_board->pulsePasses(50);
        display.take();
    }

    Board& board() { return *m_board; }
    PartyClock& clock() { return m_clock; }
    PartyBoardLink& link() { return m_link; }
    PartyBoard which() const { return m_which; }
    std::int64_t skew() const { return m_skewMs; }

    // The world's time moves on; the board's clock loop reads the clock (once a second in the program).
    void advanceTo(std::int64_t worldMs)
    {
        {
            std::lock_guard lock(m_mutex);
            m_worldMs = worldMs;
        }
        const std::int64_t wallMs = worldMs + m_skewMs;
        LocalTimeReading reading;
        reading.ok = true;
        reading.epoch = wallMs / 1000;
        reading.dayNumber = wallMs / 86'400'000;
        const std::int64_t secondOfDay = wallMs / 1000 % 86400;
        reading.hour = int(secondOfDay / 3600);
        reading.minute = int(secondOfDay / 60 % 60);
        reading.second = int(secondOfDay % 60);
        reading.counted = CountedTime{reading.dayNumber, int(secondOfDay),
                                      std::int32_t(wallMs % 1000 * 1'000'000), bootNanosAt(worldMs)};
        time.set(reading);
        m_board->clockPass();
        m_board->countdownPass();
    }

    // What the slot's button says is left, in seconds, by the board's day-seconds; empty while idle.
    std::optional<std::int32_t> remaining(int key) const
    {
        const BoardSnapshot shot = m_board->snapshot();
        const SlotSnapshot& slot = shot.slots[std::size_t(key - 1)];
        if (!slot.running)
            return std::nullopt;
        return slot.due - shot.daySecond;
    }
    BoardSlotState slot(int key) const { return m_board->slotStates()[std::size_t(key - 1)]; }

    RecordingDisplay display;
    FakeTimeSource time;

private:
    Board& makeBoard()
    {
        if (m_which == PartyBoard::Hyulpoong)
            m_board = std::make_unique<HyulpoongBoard>(display, time, display, display);
        else
            m_board = std::make_unique<BuyodoBoard>(display, time, display, display);
        return *m_board;
    }
    // The boot clock: the world's time since an arbitrary moment long before, in nanoseconds.
    static std::int64_t bootNanosAt(std::int64_t worldMs) { return (worldMs - kBootedAtMs) * 1'000'000; }
    std::int64_t bootNanosLocked() const { return bootNanosAt(m_worldMs); }

    static constexpr std::int64_t kBootedAtMs = 1'700'000'000'000;

    const PartyBoard m_which;
    const std::int64_t m_skewMs;
    mutable std::mutex m_mutex;
    std::int64_t m_worldMs;
    std::unique_ptr<Board> m_board;
    PartyClock m_clock;
    PartyBoardLink m_link;
};

} // namespace vek::test
