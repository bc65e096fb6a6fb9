#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vek {

// What one board operation or pass does to the page and the speaker, collected under the record lock
// and carried out, in order, once the lock is released.
class BoardEffects
{
public:
    enum class Kind
    {
        ClockText,
        SlotText,
        SlotIcon,
        SummaryText,
        CaptionText,
        MinusTenCheck,
        Alarm
    };

    struct Effect
    {
        Kind kind;
        int key = 0;            // slot key for SlotText / SlotIcon
        std::int32_t value = 0; // icon, tick (0/1) or alarm kind
        std::string text;
    };

    void clockText(std::string text) { m_effects.push_back({Kind::ClockText, 0, 0, std::move(text)}); }
    void slotText(int key, std::string text)
    {
        m_effects.push_back({Kind::SlotText, key, 0, std::move(text)});
    }
    void slotIcon(int key, int icon) { m_effects.push_back({Kind::SlotIcon, key, icon, {}}); }
    void summaryText(std::string text) { m_effects.push_back({Kind::SummaryText, 0, 0, std::move(text)}); }
    void captionText(std::string text) { m_effects.push_back({Kind::CaptionText, 0, 0, std::move(text)}); }
    void minusTenCheck(bool ticked) { m_effects.push_back({Kind::MinusTenCheck, 0, ticked ? 1 : 0, {}}); }
    void alarm(std::int32_t kind) { m_effects.push_back({Kind::Alarm, 0, kind, {}}); }

    const std::vector<Effect>& effects() const { return m_effects; }
    bool empty() const { return m_effects.empty(); }

private:
    std::vector<Effect> m_effects;
};

} // namespace vek
