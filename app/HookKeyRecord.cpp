#include "app/HookKeyRecord.h"

namespace vek {

namespace {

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
