#include "core/boards/BuyodoBoard.h"

#include <array>

namespace vek {

namespace {

using namespace std::chrono_literals;

constexpr std::array<const char*, BuyodoBoard::kSlotCount> kLabels = {
    "[1 Key]\n빙백신조\n", "[2 Key]\n대왕고룡\n", "[3 Key]\n월각수\n",
    "[4 Key]\n폭열신조\n", "[5 Key]\n월석고룡\n", "[6 Key]\n수호신장\n",
};

Board::Config buyodoConfig()
{
    Board::Config config;
    config.labels.assign(kLabels.begin(), kLabels.end());
    config.periods = {1000ms, 450ms, 250ms, 550ms, 10ms};
    config.threadTag = "buyo";
    config.voiceBoard = VoiceBoard::Buyodo;
    // 월각수 and 수호신장 restart for 1020 s, longer than any chain start.
    config.longestRespawn = BuyodoBoard::kRestartInterval;
    return config;
}

} // namespace

BuyodoBoard::BuyodoBoard(BoardDisplay& display, TimeSource& time, AlarmPlayer& alarm,
                         LoopErrorReporter& errors, LoopThreadStarter& starter, LoopClock& loopClock)
    : Board(buyodoConfig(), display, time, alarm, errors, starter, loopClock)
{
}

BuyodoBoard::~BuyodoBoard()
{
    // The loops call this board's overrides: they must be gone before this part of the object is.
    stopLoops();
}

std::string_view BuyodoBoard::slotLabel(int index)
{
    return kLabels[std::size_t(index)];
}

void BuyodoBoard::pressLocked(int index, BoardEffects& fx)
{
    if (m_minusTen) {
        shiftSlotLocked(index);
        return;
    }
    if (index == kMoonBeast || index == kGuardian) {
        // The same steps as a chain start, 1020 s: the boss shows up within three minutes after that.
        chainStartLocked(index, kRestartInterval, fx);
        return;
    }
    killLocked(index, fx);
}

void BuyodoBoard::digitKeyLocked(int index, BoardEffects& fx)
{
    if (m_minusTen) {
        shiftSlotLocked(index);
        return;
    }
    if (takePulseLocked(index))
        pressLocked(index, fx);
    else
        clearSlotLocked(index, fx);
    m_slots[index].correction = 0;
}

void BuyodoBoard::killLocked(int index, BoardEffects& fx)
{
    Slot& slot = m_slots[index];
    slot.running = false;
    slot.due = 0;
    // 대왕고룡 keeps its state; only the birds' Killed marks are ever read.
    if (index != kGreatDragon)
        slot.state = kKilled;
    sessionChangedLocked();
    touchLocked(index);
    showIdleLocked(index, fx);
    switch (index) {
    case kIceBird:
    case kFireBird: {
        const int otherBird = index == kIceBird ? kFireBird : kIceBird;
        clearSlotLocked(kGreatDragon, fx);
        if (m_slots[otherBird].state == kKilled)
            chainStartLocked(kStoneDragon, kStoneDragonInterval, fx);
        else
            chainStartLocked(otherBird, kBirdInterval, fx);
        break;
    }
    case kStoneDragon:
        chainStartLocked(kIceBird, kBirdInterval, fx);
        chainStartLocked(kFireBird, kBirdInterval, fx);
        chainStartLocked(kGreatDragon, kGreatDragonInterval, fx);
        break;
    case kGreatDragon:
        chainStartLocked(kIceBird, kBirdInterval, fx);
        chainStartLocked(kFireBird, kBirdInterval, fx);
        break;
    default:
        break;
    }
}

void BuyodoBoard::chainStartLocked(int index, std::int32_t seconds, BoardEffects& fx)
{
    m_slots[index].correction = 0;
    startSlotLocked(index, seconds, fx);
}

void BuyodoBoard::resetLocked(BoardEffects& fx)
{
    Board::resetLocked(fx);
    for (auto& slot : m_slots)
        slot.correction = 0;
    fx.captionText(kSummaryPlaceholder);
    fx.summaryText(kSummaryPlaceholder);
}

void BuyodoBoard::beforeStateSlotsLocked(BoardEffects& fx)
{
    // 대왕고룡 leaves by itself once more than a minute overdue. The test reads the due time as it
    // stands, so an Idle 대왕고룡 is cleared (again) too.
    if (remainingLocked(kGreatDragon) < -kGreatDragonTimeout)
        clearSlotLocked(kGreatDragon, fx);
}

bool BuyodoBoard::birdKilledLocked() const
{
    return m_slots[kIceBird].state == kKilled || m_slots[kFireBird].state == kKilled;
}

void BuyodoBoard::appendSummaryLineLocked(int index, int /*line*/, std::string_view time,
                                          std::string& out) const
{
    out.append(time);
    switch (index) {
    case kIceBird:
        out.append(birdKilledLocked() ? " 뒤 [빙백신조]" : " 뒤 [랜닭]");
        break;
    case kGreatDragon:
        out.append(" 뒤 [대왕고룡]");
        break;
    case kMoonBeast:
        out.append("~(+3분) 뒤 [월각수]");
        break;
    case kFireBird:
        out.append(birdKilledLocked() ? " 뒤 [폭열신조]" : " 뒤 [랜닭]");
        break;
    case kStoneDragon:
        out.append(" 뒤 [월석고룡]");
        break;
    default:
        out.append("~(+3분) 뒤 [수호신장]");
        break;
    }
}

} // namespace vek
