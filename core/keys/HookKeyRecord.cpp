#include "core/keys/HookKeyRecord.h"

namespace vek {

namespace {

// Set-1 scan codes of the boards' keys, as a keyboard sends them.
struct ScanCode
{
    std::uint32_t virtualKey;
    std::uint8_t code;
    bool extended;
};

constexpr ScanCode kScanCodes[] = {
    {vk::kNumpad1 + 0, 0x4F, false}, {vk::kNumpad1 + 1, 0x50, false}, {vk::kNumpad1 + 2, 0x51, false},
    {vk::kNumpad1 + 3, 0x4B, false}, {vk::kNumpad1 + 4, 0x4C, false}, {vk::kNumpad1 + 5, 0x4D, false},
    {vk::kNumpad1 + 6, 0x47, false}, {vk::kNumpad1 + 7, 0x48, false}, {vk::kNumpad1 + 8, 0x49, false},
    {vk::kSubtract, 0x4A, false},    {vk::kDelete, 0x53, true},
};

std::uint32_t readLittleEndian32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void writeLittleEndian32(std::uint32_t value, unsigned char* p)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

HookKeyRecord makeHookKeyRecord(std::uint32_t virtualKey, bool release)
{
    std::uint32_t keystroke = 1; // repeat count
    for (const ScanCode& scan : kScanCodes) {
        if (scan.virtualKey == virtualKey) {
            keystroke |= std::uint32_t(scan.code) << 16;
            if (scan.extended)
                keystroke |= 1u << 24;
            break;
        }
    }
    if (release)
        keystroke |= 3u << 30; // previous state down, transition up
    return HookKeyRecord{virtualKey, static_cast<std::int32_t>(keystroke)};
}

std::optional<HookKeyRecord> parseHookKeyRecord(const void* data, std::size_t size)
{
    if (data == nullptr || size < kHookKeyRecordSize)
        return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(data);
    HookKeyRecord record;
    record.virtualKey = readLittleEndian32(bytes + 4);
    record.keyState = static_cast<std::int32_t>(readLittleEndian32(bytes + 8));
    return record;
}

void encodeHookKeyRecord(const HookKeyRecord& record, unsigned char (&out)[kHookKeyRecordSize])
{
    writeLittleEndian32(0, out);
    writeLittleEndian32(record.virtualKey, out + 4);
    writeLittleEndian32(static_cast<std::uint32_t>(record.keyState), out + 8);
}

} // namespace vek
