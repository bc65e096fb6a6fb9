#pragma once

#include "core/boards/Board.h"
#include "core/boards/BoardOperation.h"
#include "core/party/PartyClock.h"
#include "core/party/PartyEvent.h"
#include "core/party/PartyMerge.h"
#include "core/party/PartySlotReport.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vek {

// Ties one board to the party's merge of it while sharing is on: the board's own operations go into the
// merge (and the merge's answer back onto the board), and what the merge makes of other members' reports
// goes onto the board. Day-seconds and party milliseconds are turned into each other through the boot
// clock that the board's counted time and the party clock both run on (BoardClockLink,
// PartyClock::msAtBoot), so a due moment keeps its millisecond on the way out and loses only the rounding
// to the board's whole second on the way in.
//
// When sharing starts (attach), the board's slots seed the merge as this member's reports. Neither the
// board nor the session file keeps when an operation was done, so it is reckoned: a running slot was
// started its respawn time (and its "- 10 초" shifts) before it is due; a Killed mark is taken as a day
// old, so that any member's report of that slot wins over it.
//
// Threads: one, the board's operation thread (the UI thread in the program): the board calls
// boardOperated() there, and the party thread hands received reports over to it for applyRemote(), so the
// merge and the board change together and a press always acts at once. The merge itself may be read from
// the party thread meanwhile (PartyMerge is thread-safe).
class PartyBoardLink final : public BoardOperationListener
{
public:
    PartyBoardLink(Board& board, PartyBoard which, PartyClock& clock);
    ~PartyBoardLink() override;
    PartyBoardLink(const PartyBoardLink&) = delete;
    PartyBoardLink& operator=(const PartyBoardLink&) = delete;

    PartyBoard which() const { return m_which; }

    // Starts sharing through `merge` (a fresh one, of this board): seeds it with the board's slots and
    // listens to the board. `onLocal` is called after each of the player's operations the merge took.
    void attach(std::shared_ptr<PartyMerge> merge, std::function<void()> onLocal);
    // Stops listening; the board keeps what it shows.
    void detach();
    bool attached() const { return m_merge != nullptr; }

    // An accepted message's reports of this board: merged, and the slots whose merged state changed shown
    // on the board at once. Returns what the board now shows differently, as events for the status lines.
    std::vector<PartyEvent> applyRemote(const PartyBoardReports& reports);

    void boardOperated(const BoardOperation& operation) override;

    // The conversions, through a clock link of the board. Empty when the clocks cannot be read.
    std::optional<PartySlotReport> toParty(const BoardSlotState& slot, const BoardClockLink& link,
                                           std::int64_t doneAtMs);
    std::optional<BoardSlotState> toBoard(const PartySlotReport& slot, const BoardClockLink& link);
    // When an operation that left the slot so was done, as far as can be told: see above.
    std::int64_t reckonedDoneAtMs(const PartySlotReport& slot, std::int64_t nowMs) const;

private:
    Board& m_board;
    const PartyBoard m_which;
    PartyClock& m_clock;
    std::shared_ptr<PartyMerge> m_merge;
    std::function<void()> m_onLocal;
};

} // namespace vek
