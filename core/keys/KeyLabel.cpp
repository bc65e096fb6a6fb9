#include "core/keys/KeyLabel.h"

#include "core/keys/Keysyms.h"

#include <iterator>

namespace vek {

namespace {

using namespace keysym;

struct NamedKeysym
{
    std::uint32_t keysym;
    const char* label;
};

constexpr NamedKeysym kNamed[] = {
    {kBackSpace, "Backspace"},
    {kTab, "Tab"},
    {kReturn, "Enter"},
    {kPause, "Pause"},
    {kScrollLock, "Scroll Lock"},
    {kEscape, "Esc"},
    {kHangul, "한/영"},
    {kHangulHanja, "한자"},
    {kHome, "Home"},
    {kLeft, "Left"},
    {kUp, "Up"},
    {kRight, "Right"},
    {kDown, "Down"},
    {kPrior, "Page Up"},
    {kNext, "Page Down"},
    {kEnd, "End"},
    {kPrint, "Print Screen"},
    {kInsert, "Insert"},
    {kMenu, "Menu"},
    {kNumLock, "Num Lock"},
    {kKpEnter, "숫자패드 Enter"},
    {kKpMultiply, "숫자패드 *"},
    {kKpAdd, "숫자패드 +"},
    {kKpSeparator, "숫자패드 ,"},
    {kKpSubtract, "숫자패드 -"},
    {kKpDecimal, "숫자패드 ."},
    {kKpDelete, "숫자패드 ."},
    {kKpDivide, "숫자패드 /"},
    {kKpEqual, "숫자패드 ="},
    {kShiftL, "Shift"},
    {kShiftR, "Shift"},
    {kControlL, "Ctrl"},
    {kControlR, "Ctrl"},
    {kCapsLock, "Caps Lock"},
    {kShiftLock, "Shift Lock"},
    {kMetaL, "Meta"},
    {kMetaR, "Meta"},
    {kAltL, "Alt"},
    {kAltR, "Alt"},
    {kSuperL, "Super"},
    {kSuperR, "Super"},
    {kHyperL, "Hyper"},
    {kHyperR, "Hyper"},
    {keysym::kDelete, "Delete"},
};

// Keypad digits with NumLock off, in digit order 0 to 9.
constexpr std::uint32_t kKeypadNavigation[] = {kKpInsert, kKpEnd,   kKpDown, kKpNext, kKpLeft,
                                               kKpBegin,  kKpRight, kKpHome, kKpUp,   kKpPrior};

void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The character a keysym types, for the Latin-1 and Unicode keysyms; 0 for any other.
std::uint32_t characterOf(std::uint32_t sym)
{
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
        return sym;
    if (sym >= kUnicodeOffset + 0x20 && sym <= kUnicodeOffset + 0x10FFFF) {
        const std::uint32_t cp = sym - kUnicodeOffset;
        const bool control = cp >= 0x7F && cp < 0xA0;
        const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        return control || surrogate ? 0 : cp;
    }
    return 0;
}

bool isTopRowDigit(std::uint32_t sym)
{
    return sym >= kDigit0 && sym <= kDigit0 + 9;
}

// A letter of some script, a digit or the space bar: a key that moves or types in the game.
bool isTypingSymbol(std::uint32_t sym)
{
    if (sym == kSpace || isTopRowDigit(sym) || (sym >= 'a' && sym <= 'z') || (sym >= 'A' && sym <= 'Z'))
        return true;
    if (sym >= 0xC0 && sym <= 0xFF)
        return sym != 0xD7 && sym != 0xF7; // not × and ÷
    // The older keysyms of other scripts: Latin 2 to 4, kana, Arabic, Cyrillic, Greek, Hebrew, Thai
    // and Hangul letters sit from 0xa1 up in pages 1 to 7 and 0xc to 0xe.
    const std::uint32_t page = sym >> 8;
    if (((page >= 1 && page <= 7) || (page >= 0xC && page <= 0xE)) && (sym & 0xFF) >= 0xA1)
        return true;
    // Unicode keysyms past Latin 1, apart from punctuation and symbols.
    const std::uint32_t cp = characterOf(sym);
    return cp >= 0x100 && !(cp >= 0x2000 && cp <= 0x2BFF);
}

} // namespace

std::string modifierLabel(std::uint8_t modifiers)
{
    std::string text;
    if (modifiers & kModCtrl)
        text += "Ctrl+";
    if (modifiers & kModAlt)
        text += "Alt+";
    if (modifiers & kModShift)
        text += "Shift+";
    if (modifiers & kModSuper)
        text += "Super+";
    return text;
}

std::string keysymLabel(std::uint32_t sym)
{
    if (sym == kSpace)
        return "Space";
    if (sym >= kKp0 && sym <= kKp0 + 9)
        return "숫자패드 " + std::to_string(sym - kKp0);
    for (std::size_t digit = 0; digit < std::size(kKeypadNavigation); ++digit) {
        if (sym == kKeypadNavigation[digit])
            return "숫자패드 " + std::to_string(digit);
    }
    if (sym >= kF1 && sym <= kF35)
        return "F" + std::to_string(sym - kF1 + 1);
    for (const NamedKeysym& named : kNamed) {
        if (named.keysym == sym)
            return named.label;
    }
    std::uint32_t cp = characterOf(sym);
    if (cp == 0 || cp == 0xA0)
        return {};
    // A letter key shows its capital, as its cap does.
    if ((cp >= 'a' && cp <= 'z') || (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7))
        cp -= 0x20;
    std::string text;
    appendUtf8(text, cp);
    return text;
}

std::string keyLabel(const KeyBinding& binding, const KeyboardMap* map)
{
    if (!binding.isBound())
        return "없음";
    std::string text = modifierLabel(binding.modifiers);
    switch (binding.standard) {
    case StandardKey::None:
        break;
    case StandardKey::KeypadMinus:
        return text + "숫자패드 -";
    case StandardKey::Delete:
        return text + "Delete";
    default:
        return text + "숫자패드 " + std::to_string(int(binding.standard) - int(StandardKey::Keypad1) + 1);
    }
    std::string key;
    if (map != nullptr) {
        const std::uint32_t plain = map->keysym(binding.keycode, 0);
        const std::uint32_t shifted = map->keysym(binding.keycode, 1);
        const bool digitShifted = !isTopRowDigit(plain) && isTopRowDigit(shifted);
        key = keysymLabel(digitShifted ? shifted : plain);
        if (key.empty())
            key = keysymLabel(digitShifted ? plain : shifted);
    }
    if (key.empty())
        key = "#" + std::to_string(binding.keycode);
    return text + key;
}

bool typesInTheGame(const KeyBinding& binding, const KeyboardMap& map)
{
    if (binding.keycode == 0 || (binding.modifiers & ~kModShift) != 0)
        return false;
    return isTypingSymbol(map.keysym(binding.keycode, 0));
}

std::string typingKeyWarning()
{
    return "이 키는 게임에도 그대로 전달됩니다. 게임에서 쓰는 키라면 Ctrl이나 Alt를 함께 쓰세요.";
}

} // namespace vek
