#pragma once

#include "core/party/PartySlotReport.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace vek {

// One board's slots as the party sees them, and the rule that merges every member's reports into them.
//
// Per slot it keeps each sender's latest report (a sender's reports are ordered by the sender: by its
// message counter, and this member's own by the order they were applied, so a start and the quick
// second press that clears it stay in that order whatever times they carry). With every time on this
// member's clock, and reports done at the same millisecond ordered by sender id, the slot shows:
//   - the operation done last: the report done last says what it was (running or not, the Killed
//     mark, the correction);
//   - reports before it that did the same (two members pressing for the same kill) within
//     kSameOperationMs, and after any report that did something else, are that one operation: the one
//     done earliest is kept, its state and its time;
//   - so a report done more than kSameOperationMs before the slot's current one changes nothing, and
//     neither does one done before a later operation of another kind.
// A start and a clear 2 s apart are two operations (the clear wins); two starts 2 s apart are one (the
// first wins). The outcome is a function of the set of latest reports, so members who got the same
// reports in any order show the same slots.
//
// This member's own operations go through the same rule (applyLocal), so a late remote report done
// before my press loses to it, and my press within 5 s after another member's report of the same slot
// gives way to that report.
//
// Sending: a local operation that wins marks its slots unsent; takeUnsent() hands them over for one
// Operation message with their merged state, so presses made while the broker was away go out together
// when it is back, each with its own time. snapshot() gives a BoardState message's slots.
//
// "리셋" stays local: a board reset is not an operation, and the merged view keeps the party's slots.
//
// Bounds: at most kMaxReportsPerSlot senders' reports per slot; past that the one done longest ago
// goes, which is not the one shown unless that many members reported the slot within 5 s.
//
// Threads: every member function may be called from any thread; one mutex guards the record. In the
// program, applyLocal() comes from the thread of the board operation (the UI thread), the rest from
// the party thread. No callback is made.
class PartyMerge
{
public:
    static constexpr std::int64_t kSameOperationMs = 5000;
    static constexpr std::size_t kMaxReportsPerSlot = 32;

    PartyMerge(PartyBoard board, const PartySenderId& self);

    PartyBoard board() const { return m_board; }
    const PartySenderId& self() const { return m_self; }

    // The slots one local operation touched, as the board left them, with the moment it was done.
    // Returns the slots whose merged state is not what the board did (another member's report of the
    // same operation, done earlier): the board must show those instead. Keys out of range are ignored.
    std::vector<PartySlotReport> applyLocal(std::span<const PartySlotReport> slots);
    // An accepted message's slots. Returns the slots whose merged state changed: the board must show
    // them. Reports of another board, or from this member's own id, are ignored.
    std::vector<PartySlotReport> applyRemote(const PartyBoardReports& reports);
    // What the board holds when sharing starts (its restored session): taken as this member's reports,
    // by the same rule, but not marked unsent. Their doneAtMs are the best guess the caller has.
    // Returns what applyRemote() would: the slots whose merged state changed.
    std::vector<PartySlotReport> seed(std::span<const PartySlotReport> slots);

    // The slots marked unsent, in key order, with their merged state; clears the marks.
    std::vector<PartySlotReport> takeUnsent();
    // Marks these keys unsent again (the message that carried them could not be handed to the broker).
    void markUnsent(std::span<const PartySlotReport> slots);
    bool hasUnsent() const;
    // Every slot with a known operation, in key order, with its merged state.
    std::vector<PartySlotReport> snapshot() const;

    // One sender's latest report of a slot.
    struct Opinion
    {
        PartySenderId sender{};
        std::uint64_t order = 0; // the sender's message counter, or the local operation's number
        PartySlotReport report;
    };
    // The rule on its own: which of these reports (at most one per sender) a slot shows; null when
    // there are none.
    static const Opinion* choose(std::span<const Opinion> opinions);

private:
    struct Slot
    {
        std::vector<Opinion> opinions;
        bool unsent = false;
    };

    // The slot of a key (1 up); null for a key the board does not have, as a report may carry.
    Slot* slotLocked(int key);
    // Takes the opinion if it is newer than the sender's last; true when the slot's shown state changed.
    bool mergeLocked(Slot& slot, const Opinion& opinion, PartySlotReport& shown);

    const PartyBoard m_board;
    const PartySenderId m_self;
    mutable std::mutex m_mutex;
    std::vector<Slot> m_slots; // by key - 1
    std::uint64_t m_localOrder = 0;
};

} // namespace vek
