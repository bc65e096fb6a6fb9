#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The key record: what the key listener library sends for each key and what the boards read. Its
// codes, its wire layout and the code that writes and reads it live here alone, for both sides.

// Virtual-key codes that the boards act on, as the key listener reports them. A record names the
// action its key is bound to (core/keys/KeyAction.h): the board actions keep the codes of the keys
// they had before keys could be chosen, whichever key is bound to them now, and the two window
// toggles have codes from a range that no keyboard sends.
namespace vek::vk {
constexpr std::uint32_t kDelete = 0x2E;
constexpr std::uint32_t kNumpad1 = 0x61;
constexpr std::uint32_t kNumpad9 = 0x69;
constexpr std::uint32_t kSubtract = 0x6D;
constexpr std::uint32_t kShowHide = 0x97;
constexpr std::uint32_t kClickThrough = 0x98;
} // namespace vek::vk

// One key event of the key listener, 12 bytes, little-endian:
//   bytes 0-3   zero when written, not read
//   bytes 4-7   virtualKey
//   bytes 8-11  keyState, the keystroke word: repeat count in bits 0-15, the key's set-1 scan code in
//               bits 16-23, bit 24 for an extended key (E0 prefix); on release bits 30 and 31 (key
//               was down, goes up), so the word is negative while the key is released
struct HookKeyRecord
{
    std::uint32_t virtualKey = 0;
    std::int32_t keyState = 0;

    bool isRelease() const { return keyState < 0; }
};

namespace vek {

constexpr std::size_t kHookKeyRecordSize = 12;

// The record the listener sends for one press or release of a virtual key: repeat count 1 and the
// key's scan code (none for a key the boards do not use).
HookKeyRecord makeHookKeyRecord(std::uint32_t virtualKey, bool release);

// Reads a record from a data block; a block that is absent or shorter than 12 bytes gives nothing.
// A longer block carries the record in its first 12 bytes.
std::optional<HookKeyRecord> parseHookKeyRecord(const void* data, std::size_t size);

// Writes a record in the wire layout (bytes 0-3 zero).
void encodeHookKeyRecord(const HookKeyRecord& record, unsigned char (&out)[kHookKeyRecordSize]);

} // namespace vek
