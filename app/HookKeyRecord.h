#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Virtual-key codes that the boards act on, as the key listener reports them.
namespace vek::vk {
constexpr std::uint32_t kDelete = 0x2E;
constexpr std::uint32_t kNumpad1 = 0x61;
constexpr std::uint32_t kNumpad9 = 0x69;
constexpr std::uint32_t kSubtract = 0x6D;
} // namespace vek::vk

// One key event of the key listener, 12 bytes, little-endian:
//   bytes 0-3   not read
//   bytes 4-7   virtualKey
//   bytes 8-11  keyState, negative while the key is released
struct HookKeyRecord
{
    std::uint32_t virtualKey = 0;
    std::int32_t keyState = 0;

    bool isRelease() const { return keyState < 0; }
};

namespace vek {

constexpr std::size_t kHookKeyRecordSize = 12;

// Reads a record from a data block; a block that is absent or shorter than 12 bytes gives nothing.
std::optional<HookKeyRecord> parseHookKeyRecord(const void* data, std::size_t size);

// Writes a record in the wire layout (bytes 0-3 zero).
void encodeHookKeyRecord(const HookKeyRecord& record, unsigned char (&out)[kHookKeyRecordSize]);

} // namespace vek
