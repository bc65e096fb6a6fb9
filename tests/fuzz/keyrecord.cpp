// Any bytes as a key event of the key listener: a block of 12 bytes or more reads as a record whose
// fields are bytes 4 to 11 as written, anything shorter reads as nothing.

#include "core/keys/HookKeyRecord.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto record = vek::parseHookKeyRecord(data, size);
    FUZZ_CHECK(!vek::parseHookKeyRecord(nullptr, size));
    if (size < vek::kHookKeyRecordSize) {
        FUZZ_CHECK(!record);
        return 0;
    }
    FUZZ_CHECK(record);
    unsigned char encoded[vek::kHookKeyRecordSize];
    vek::encodeHookKeyRecord(*record, encoded);
    FUZZ_CHECK(std::memcmp(encoded + 4, data + 4, 8) == 0);
    FUZZ_CHECK(encoded[0] == 0 && encoded[1] == 0 && encoded[2] == 0 && encoded[3] == 0);
    FUZZ_CHECK(record->isRelease() == ((data[11] & 0x80) != 0));
    return 0;
}
