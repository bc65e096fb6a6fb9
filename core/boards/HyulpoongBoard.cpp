#include "core/boards/HyulpoongBoard.h"

#include <algorithm>
#include <array>

namespace vek {

namespace {

using namespace std::chrono_literals;

struct SpawnPoint
{
    const char* label;
    const char* name;
    std::int32_t interval;
};

// 419 and 899 s: one second short of 7 and 15 minutes, on purpose.
const std::array<SpawnPoint, HyulpoongBoard::kSlotCount> kSpawnPoints = {{
    {"[1 Key]\n무막 옆 사갈\n", "무막 옆 사갈", 419},
    {"[2 Key]\n흰길 사갈\n", "흰길 사갈", 419},
    {"[3 Key]\n지휘 사갈\n", "지휘 사갈", 419},
    {"[4 Key]\n무막 뒤 사갈\n", "무막 뒤 사갈", 419},
    {"[5 Key]\n중앙 돼지2\n", "중앙 돼지2", 899},
    {"[6 Key]\n혼막 사갈\n", "혼막 사갈", 419},
    {"[7 Key]\n혈돼\n", "혈돼", 899},
    {"[8 Key]\n중앙 돼지1\n", "중앙 돼지1", 899},
    {"[9 Key]\n언덕 돼지\n", "언덕 돼지", 899},
}};

constexpr int kBloodPig = 6; // key 7

Board::Config hyulpoongConfig()
{
    Board::Config config;
    for (const auto& point : kSpawnPoints) {
        config.labels.emplace_back(point.label);
        config.longestRespawn = std::max(config.longestRespawn, point.interval);
    }
    config.periods = {1000ms, 350ms, 500ms, 450ms, 10ms};
    config.threadTag = "hyul";
    config.voiceBoard = VoiceBoard::Hyulpoong;
    return config;
}

} // namespace

HyulpoongBoard::HyulpoongBoard(BoardDisplay& display, TimeSource& time, AlarmPlayer& alarm,
                               LoopErrorReporter& errors, LoopThreadStarter& starter, LoopClock& loopClock)
    : Board(hyulpoongConfig(), display, time, alarm, errors, starter, loopClock)
{
}

HyulpoongBoard::~HyulpoongBoard()
{
    // The loops call this board's overrides: they must be gone before this part of the object is.
    stopLoops();
}

std::int32_t HyulpoongBoard::slotInterval(int index)
{
    return kSpawnPoints[index].interval;
}

std::string_view HyulpoongBoard::slotLabel(int index)
{
    return kSpawnPoints[index].label;
}

void HyulpoongBoard::pressLocked(int index, BoardEffects& fx)
{
    if (m_minusTen) {
        shiftSlotLocked(index);
        return;
    }
    if (takePulseLocked(index))
        startSlotLocked(index, kSpawnPoints[index].interval, fx);
    else
        clearSlotLocked(index, fx);
    m_slots[index].correction = 0;
}

void HyulpoongBoard::digitKeyLocked(int index, BoardEffects& fx)
{
    pressLocked(index, fx);
}

void HyulpoongBoard::appendSummaryLineLocked(int index, int line, std::string_view time,
                                             std::string& out) const
{
    // The first line of 혈돼 has no blank before the bracket; the other lines do.
    out.append(time)
        .append(index == kBloodPig && line == 0 ? " 뒤[" : " 뒤 [")
        .append(kSpawnPoints[index].name);
    out += ']';
}

} // namespace vek
