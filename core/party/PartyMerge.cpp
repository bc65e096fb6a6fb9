#include "core/party/PartyMerge.h"

#include <algorithm>

namespace vek {

PartyMerge::PartyMerge(PartyBoard board, const PartySenderId& self)
    : m_board(board), m_self(self), m_slots(std::size_t(partySlotCount(board)))
{
}

namespace {

// Whether two reports did the same to the slot, whenever they did it.
bool sameOperation(const PartySlotState& a, const PartySlotState& b)
{
    return a.running == b.running && a.killed == b.killed && a.correction == b.correction;
}

// The order reports were done in; one per sender, so a total order.
bool doneBefore(const PartyMerge::Opinion& a, const PartyMerge::Opinion& b)
{
    if (a.report.doneAtMs != b.report.doneAtMs)
        return a.report.doneAtMs < b.report.doneAtMs;
    return a.sender < b.sender;
}

} // namespace

const PartyMerge::Opinion* PartyMerge::choose(std::span<const Opinion> opinions)
{
    if (opinions.empty())
        return nullptr;
    const Opinion* last = &*std::max_element(opinions.begin(), opinions.end(), doneBefore);
    // The latest report before the last that did something else: the last operation began after it.
    const Opinion* other = nullptr;
    for (const Opinion& opinion : opinions) {
        if (!sameOperation(opinion.report.state, last->report.state) &&
            (!other || doneBefore(*other, opinion)))
            other = &opinion;
    }
    const Opinion* kept = last;
    for (const Opinion& opinion : opinions) {
        if (sameOperation(opinion.report.state, last->report.state) &&
            last->report.doneAtMs - opinion.report.doneAtMs <= kSameOperationMs &&
            (!other || doneBefore(*other, opinion)) && doneBefore(opinion, *kept))
            kept = &opinion;
    }
    return kept;
}

bool PartyMerge::mergeLocked(Slot& slot, const Opinion& opinion, PartySlotReport& shown)
{
    const Opinion* before = choose(slot.opinions);
    const bool shownAnything = before != nullptr;
    const PartySlotState shownBefore = before ? before->report.state : PartySlotState{};

    auto same = std::find_if(slot.opinions.begin(), slot.opinions.end(),
                             [&](const Opinion& o) { return o.sender == opinion.sender; });
    if (same != slot.opinions.end()) {
        if (same->order >= opinion.order)
            return false; // the sender has said something newer about this slot
        *same = opinion;
    } else {
        slot.opinions.push_back(opinion);
        if (slot.opinions.size() > kMaxReportsPerSlot) {
            slot.opinions.erase(std::min_element(
                slot.opinions.begin(), slot.opinions.end(),
                [](const Opinion& a, const Opinion& b) { return a.report.doneAtMs < b.report.doneAtMs; }));
        }
    }
    const Opinion* after = choose(slot.opinions);
    shown = after->report;
    return !shownAnything || shownBefore != after->report.state;
}

PartyMerge::Slot* PartyMerge::slotLocked(int key)
{
    if (key < 1 || key > int(m_slots.size()))
        return nullptr;
    return &m_slots[std::size_t(key - 1)];
}

std::vector<PartySlotReport> PartyMerge::applyLocal(std::span<const PartySlotReport> slots)
{
    std::vector<PartySlotReport> overrides;
    std::lock_guard lock(m_mutex);
    const std::uint64_t order = ++m_localOrder;
    for (const PartySlotReport& report : slots) {
        Slot* slot = slotLocked(report.key);
        if (slot == nullptr)
            continue;
        PartySlotReport shown;
        mergeLocked(*slot, Opinion{m_self, order, report}, shown);
        const Opinion* chosen = choose(slot->opinions);
        if (chosen->sender == m_self && chosen->order == order)
            slot->unsent = true;
        if (shown.state != report.state)
            overrides.push_back(shown);
    }
    return overrides;
}

std::vector<PartySlotReport> PartyMerge::applyRemote(const PartyBoardReports& reports)
{
    std::vector<PartySlotReport> changed;
    if (reports.board != m_board || reports.sender == m_self)
        return changed;
    std::lock_guard lock(m_mutex);
    for (const PartySlotReport& report : reports.slots) {
        Slot* slot = slotLocked(report.key);
        PartySlotReport shown;
        if (slot != nullptr && mergeLocked(*slot, Opinion{reports.sender, reports.counter, report}, shown))
            changed.push_back(shown);
    }
    return changed;
}

std::vector<PartySlotReport> PartyMerge::seed(std::span<const PartySlotReport> slots)
{
    std::vector<PartySlotReport> changed;
    std::lock_guard lock(m_mutex);
    const std::uint64_t order = ++m_localOrder;
    for (const PartySlotReport& report : slots) {
        Slot* slot = slotLocked(report.key);
        PartySlotReport shown;
        if (slot != nullptr && mergeLocked(*slot, Opinion{m_self, order, report}, shown))
            changed.push_back(shown);
    }
    return changed;
}

std::vector<PartySlotReport> PartyMerge::takeUnsent()
{
    std::vector<PartySlotReport> unsent;
    std::lock_guard lock(m_mutex);
    for (Slot& slot : m_slots) {
        if (!slot.unsent)
            continue;
        slot.unsent = false;
        if (const Opinion* chosen = choose(slot.opinions))
            unsent.push_back(chosen->report);
    }
    return unsent;
}

void PartyMerge::markUnsent(std::span<const PartySlotReport> slots)
{
    std::lock_guard lock(m_mutex);
    for (const PartySlotReport& report : slots) {
        if (Slot* slot = slotLocked(report.key); slot != nullptr && !slot->opinions.empty())
            slot->unsent = true;
    }
}

bool PartyMerge::hasUnsent() const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_slots.begin(), m_slots.end(), [](const Slot& slot) { return slot.unsent; });
}

std::vector<PartySlotReport> PartyMerge::snapshot() const
{
    std::vector<PartySlotReport> slots;
    std::lock_guard lock(m_mutex);
    for (const Slot& slot : m_slots) {
        if (const Opinion* chosen = choose(slot.opinions))
            slots.push_back(chosen->report);
    }
    return slots;
}

} // namespace vek
