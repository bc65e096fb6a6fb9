#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vek {

// What one board operation or pass does to the page and the speaker, collected under the record lock
// and carried out, in order, once the lock is released. The display takes the batch as it is; adding an
// operation means a kind here and its control in the page's one switch.
//
// A batch kept from one operation to the next reuses its effects and their texts' storage: clear() keeps
// them, so a pass that writes texts of the lengths it wrote before allocates nothing.
class BoardEffects
{
public:
    enum class Kind
    {
        ClockText,
        SlotText, // by the slot's key: 1..9 on the spawn-point board, 1..6 on the field-boss board
        SlotIcon, // 151, 152, 153, 156 or 177
        SummaryText,
        CaptionText,   // the field-boss page's hidden caption (control 1029)
        MinusTenCheck, // keypad minus flips the "- 10 초" option; the box's tick follows
        Alarm          // played by the board on its alarm player; never handed to the display
    };

    struct Effect
    {
        Kind kind = Kind::ClockText;
        int key = 0;            // slot key for SlotText / SlotIcon
        std::int32_t value = 0; // icon, tick (0/1) or alarm kind
        std::string text;
    };

    using Batch = std::span<const Effect>;

    // One effect as a line of text, the way the scenario runner prints it and the tests record it:
    // "clock T", "text K T", "icon K N", "summary T", "caption T", "check 0|1", "alarm N". Texts go
    // through `quote` (as they are by default).
    template <typename Quote = std::string (*)(const std::string&)>
    static std::string describe(const Effect& effect, Quote quote = &asIs)
    {
        switch (effect.kind) {
        case Kind::ClockText:
            return "clock " + quote(effect.text);
        case Kind::SlotText:
            return "text " + std::to_string(effect.key) + " " + quote(effect.text);
        case Kind::SlotIcon:
            return "icon " + std::to_string(effect.key) + " " + std::to_string(effect.value);
        case Kind::SummaryText:
            return "summary " + quote(effect.text);
        case Kind::CaptionText:
            return "caption " + quote(effect.text);
        case Kind::MinusTenCheck:
            return "check " + std::to_string(effect.value);
        case Kind::Alarm:
            break;
        }
        return "alarm " + std::to_string(effect.value);
    }
    static std::string asIs(const std::string& text) { return text; }

    void clockText(std::string_view text) { textOf(Kind::ClockText, 0).assign(text); }
    void slotText(int key, std::string_view text) { textOf(Kind::SlotText, key).assign(text); }
    void slotIcon(int key, int icon) { add(Kind::SlotIcon, key, icon); }
    void summaryText(std::string_view text) { textOf(Kind::SummaryText, 0).assign(text); }
    void captionText(std::string_view text) { textOf(Kind::CaptionText, 0).assign(text); }
    void minusTenCheck(bool ticked) { add(Kind::MinusTenCheck, 0, ticked ? 1 : 0); }
    void alarm(std::int32_t kind) { add(Kind::Alarm, 0, kind); }

    // Adds a text effect and returns its text, empty, to be written in place.
    std::string& textOf(Kind kind, int key) { return add(kind, key, 0).text; }

    Batch effects() const { return {m_effects.data(), m_size}; }
    bool empty() const { return m_size == 0; }
    void clear() { m_size = 0; }

private:
    Effect& add(Kind kind, int key, std::int32_t value)
    {
        if (m_size == m_effects.size())
            m_effects.emplace_back();
        Effect& effect = m_effects[m_size++];
        effect.kind = kind;
        effect.key = key;
        effect.value = value;
        effect.text.clear();
        return effect;
    }

    std::vector<Effect> m_effects; // the first m_size are this batch's; the rest keep their storage
    std::size_t m_size = 0;
};

} // namespace vek
