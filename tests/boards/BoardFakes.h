#pragma once

#include "core/boards/Board.h"
#include "core/voice/SpokenAlarm.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vek::test {

// Records every call as one line, like the scenario runner prints them: a sound played as "alarm" and its
// alarm kind, or "alarm fallback"; an announcement of the spoken alarm as "say", the board, its keys and
// the alarm kind ("say hyulpoong 1 2 kind 3"). Safe from any thread.
class RecordingDisplay : public BoardDisplay, public AlarmPlayer, public LoopErrorReporter, public SpokenAlarm
{
public:
    void apply(BoardEffects::Batch batch) override
    {
        for (const BoardEffects::Effect& effect : batch)
            add(BoardEffects::describe(effect));
    }
    void playWave(int waveId) override
    {
        const auto kind = alarmKindOfWave(waveId);
        add(kind                         ? "alarm " + std::to_string(*kind)
            : waveId == alarmWaveFor(-1) ? std::string("alarm fallback")
                                         : "alarm wave " + std::to_string(waveId));
    }
    void reportLoopStartFailure(const std::string& text) override { add("error " + text); }
    void announce(VoiceBoard board, VoiceSlotMask slots, int alarmKind) override
    {
        std::string line = board == VoiceBoard::Hyulpoong ? "say hyulpoong" : "say buyodo";
        for (int index = 0; index < 32; ++index) {
            if (slots & voiceSlotBit(index))
                line += " " + std::to_string(index + 1);
        }
        add(line + " kind " + std::to_string(alarmKind));
    }

    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_lines, {});
    }
    bool contains(const std::string& prefix) const
    {
        std::lock_guard lock(m_mutex);
        for (const auto& line : m_lines) {
            if (line.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    }

protected:
    virtual void add(std::string line)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A clock the test sets; readable from the clock loop's thread.
class FakeTimeSource : public TimeSource
{
public:
    void set(LocalTimeReading reading)
    {
        std::lock_guard lock(m_mutex);
        m_reading = reading;
    }
    void set(std::int64_t day, int hour, int minute, int second) { set({true, hour, minute, second, day}); }
    void fail() { set(LocalTimeReading{}); }
    LocalTimeReading now() override
    {
        std::lock_guard lock(m_mutex);
        return m_reading;
    }

private:
    std::mutex m_mutex;
    LocalTimeReading m_reading{true, 12, 0, 0, 0};
};

// A good reading of a clock whose local time is UTC, `epoch` seconds after 1970.
inline LocalTimeReading readingAt(std::int64_t epoch)
{
    LocalTimeReading reading;
    reading.ok = true;
    reading.dayNumber = epoch / 86400;
    const std::int64_t second = epoch % 86400;
    reading.hour = int(second / 3600);
    reading.minute = int(second / 60 % 60);
    reading.second = int(second % 60);
    reading.epoch = epoch;
    return reading;
}

// Starts real threads except for the loops it is told to refuse; remembers what it was asked.
class SelectiveStarter : public LoopThreadStarter
{
public:
    explicit SelectiveStarter(std::set<int> refused = {}) : m_refused(std::move(refused)) {}
    bool start(int loopNumber, std::function<void()> body, std::thread& thread) override
    {
        asked.push_back(loopNumber);
        if (m_refused.count(loopNumber))
            return false;
        thread = std::thread(std::move(body));
        return true;
    }
    std::vector<int> asked;

private:
    std::set<int> m_refused;
};

inline HookKeyRecord keyPress(std::uint32_t virtualKey)
{
    return {virtualKey, 0};
}

inline HookKeyRecord keyRelease(std::uint32_t virtualKey)
{
    return {virtualKey, -1};
}

// Waits for a condition that another thread makes true, looking every few milliseconds; false when it is
// still not true after the limit.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace vek::test
