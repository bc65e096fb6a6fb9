#pragma once

#include <cstdint>

// The X keysyms the key model names, by value: the core includes no X header. They are the values of
// <X11/keysymdef.h>; a test compares them with it.
namespace vek::keysym {

constexpr std::uint32_t kNoSymbol = 0;

constexpr std::uint32_t kIsoLevel3Shift = 0xfe03; // AltGr
constexpr std::uint32_t kSpace = 0x0020;
constexpr std::uint32_t kDigit0 = 0x0030; // 0x30 to 0x39: the top row's digits
constexpr std::uint32_t kMinus = 0x002d;

constexpr std::uint32_t kBackSpace = 0xff08;
constexpr std::uint32_t kTab = 0xff09;
constexpr std::uint32_t kReturn = 0xff0d;
constexpr std::uint32_t kPause = 0xff13;
constexpr std::uint32_t kScrollLock = 0xff14;
constexpr std::uint32_t kEscape = 0xff1b;
constexpr std::uint32_t kHangul = 0xff31;
constexpr std::uint32_t kHangulHanja = 0xff34;
constexpr std::uint32_t kHome = 0xff50;
constexpr std::uint32_t kLeft = 0xff51;
constexpr std::uint32_t kUp = 0xff52;
constexpr std::uint32_t kRight = 0xff53;
constexpr std::uint32_t kDown = 0xff54;
constexpr std::uint32_t kPrior = 0xff55;
constexpr std::uint32_t kNext = 0xff56;
constexpr std::uint32_t kEnd = 0xff57;
constexpr std::uint32_t kPrint = 0xff61;
constexpr std::uint32_t kInsert = 0xff63;
constexpr std::uint32_t kMenu = 0xff67;
constexpr std::uint32_t kModeSwitch = 0xff7e;
constexpr std::uint32_t kNumLock = 0xff7f;

constexpr std::uint32_t kKpEnter = 0xff8d;
constexpr std::uint32_t kKpHome = 0xff95;   // keypad 7 with NumLock off
constexpr std::uint32_t kKpLeft = 0xff96;   // 4
constexpr std::uint32_t kKpUp = 0xff97;     // 8
constexpr std::uint32_t kKpRight = 0xff98;  // 6
constexpr std::uint32_t kKpDown = 0xff99;   // 2
constexpr std::uint32_t kKpPrior = 0xff9a;  // 9
constexpr std::uint32_t kKpNext = 0xff9b;   // 3
constexpr std::uint32_t kKpEnd = 0xff9c;    // 1
constexpr std::uint32_t kKpBegin = 0xff9d;  // 5
constexpr std::uint32_t kKpInsert = 0xff9e; // 0
constexpr std::uint32_t kKpDelete = 0xff9f; // decimal point
constexpr std::uint32_t kKpMultiply = 0xffaa;
constexpr std::uint32_t kKpAdd = 0xffab;
constexpr std::uint32_t kKpSeparator = 0xffac;
constexpr std::uint32_t kKpSubtract = 0xffad;
constexpr std::uint32_t kKpDecimal = 0xffae;
constexpr std::uint32_t kKpDivide = 0xffaf;
constexpr std::uint32_t kKp0 = 0xffb0; // 0xffb0 to 0xffb9: keypad digits with NumLock on
constexpr std::uint32_t kKpEqual = 0xffbd;

constexpr std::uint32_t kF1 = 0xffbe; // 0xffbe to 0xffe0: F1 to F35
constexpr std::uint32_t kF35 = 0xffe0;

constexpr std::uint32_t kShiftL = 0xffe1;
constexpr std::uint32_t kShiftR = 0xffe2;
constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kControlR = 0xffe4;
constexpr std::uint32_t kCapsLock = 0xffe5;
constexpr std::uint32_t kShiftLock = 0xffe6;
constexpr std::uint32_t kMetaL = 0xffe7;
constexpr std::uint32_t kMetaR = 0xffe8;
constexpr std::uint32_t kAltL = 0xffe9;
constexpr std::uint32_t kAltR = 0xffea;
constexpr std::uint32_t kSuperL = 0xffeb;
constexpr std::uint32_t kSuperR = 0xffec;
constexpr std::uint32_t kHyperL = 0xffed;
constexpr std::uint32_t kHyperR = 0xffee;

constexpr std::uint32_t kDelete = 0xffff;

// A keysym for any Unicode character: this offset plus its code point.
constexpr std::uint32_t kUnicodeOffset = 0x01000000;

} // namespace vek::keysym
