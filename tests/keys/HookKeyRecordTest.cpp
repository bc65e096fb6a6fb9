// The key record as it comes off the wire: which blocks give a record and what it holds.
#include "core/keys/HookKeyRecord.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace vek::test {
namespace {

// "nothing", or the record's two words in hexadecimal, so a failure shows both sides plainly.
std::string describe(const std::optional<HookKeyRecord>& record)
{
    if (!record)
        return "nothing";
    char text[48];
    std::snprintf(text, sizeof text, "key 0x%08X state 0x%08X", record->virtualKey,
                  static_cast<std::uint32_t>(record->keyState));
    return text;
}

// Keypad 5 pressed, keypad Delete released, as the listener writes them: bytes 0-3 zero, then the
// virtual key and the keystroke word, little-endian.
constexpr std::array<unsigned char, 12> kPressNumpad5 = {0, 0, 0, 0, 0x65, 0, 0, 0, 0x01, 0, 0x4C, 0x00};
constexpr std::array<unsigned char, 12> kReleaseDelete = {0, 0, 0, 0, 0x2E, 0, 0, 0, 0x01, 0, 0x53, 0xC1};

struct ParseCase
{
    const char* name;
    std::vector<unsigned char> bytes; // the block; for a short one, its first `size` bytes only
    std::size_t size;
    bool absent; // the data pointer is null
    std::optional<HookKeyRecord> expected;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<unsigned char> join(std::initializer_list<std::vector<unsigned char>> parts)
{
    std::vector<unsigned char> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

const std::vector<unsigned char> kPress(kPressNumpad5.begin(), kPressNumpad5.end());
const std::vector<unsigned char> kRelease(kReleaseDelete.begin(), kReleaseDelete.end());
const std::vector<unsigned char> kGarbage = {0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0x7F, 0x80, 0x00, 0x13};

class ParseHookKeyRecordTest : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseHookKeyRecordTest, GivesTheRecordOfTheFirstTwelveBytesOrNothing)
{
    const ParseCase& c = GetParam();
    // The block is the start of a larger buffer whose bytes past `size` are garbage, so a parser that
    // reads past the block's end gives a record here instead of nothing.
    std::vector<unsigned char> buffer = c.bytes;
    buffer.insert(buffer.end(), kGarbage.begin(), kGarbage.end());
    const void* data = c.absent ? nullptr : buffer.data();
    EXPECT_EQ(describe(parseHookKeyRecord(data, c.size)), describe(c.expected))
        << c.name << ": a block of " << c.size << " bytes" << (c.absent ? " (absent)" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseHookKeyRecordTest,
    ::testing::Values(ParseCase{"Absent", kPress, 12, true, std::nullopt},
                      ParseCase{"AbsentAndEmpty", {}, 0, true, std::nullopt},
                      ParseCase{"Empty", {}, 0, false, std::nullopt},
                      ParseCase{"ElevenBytes", kPress, 11, false, std::nullopt},
                      ParseCase{"EightBytes", kPress, 8, false, std::nullopt},
                      ParseCase{"TwelveBytesPress", kPress, 12, false, HookKeyRecord{0x65, 0x004C0001}},
                      ParseCase{"TwelveBytesRelease", kRelease, 12, false,
                                HookKeyRecord{0x2E, static_cast<std::int32_t>(0xC1530001u)}},
                      // Bytes 0-3 are not read, whatever they hold.
                      ParseCase{"TwelveBytesFirstWordNotRead",
                                join({{0xFF, 0xEE, 0xDD, 0xCC}, {kPress.begin() + 4, kPress.end()}}), 12,
                                false, HookKeyRecord{0x65, 0x004C0001}},
                      // A longer block is accepted, and what follows the record is not read.
                      ParseCase{"ThirteenBytes", join({kRelease, {0x7F}}), 13, false,
                                HookKeyRecord{0x2E, static_cast<std::int32_t>(0xC1530001u)}},
                      ParseCase{"TwoRecords", join({kPress, kRelease}), 24, false,
                                HookKeyRecord{0x65, 0x004C0001}},
                      ParseCase{"RecordAndGarbage", join({kRelease, kGarbage, kGarbage}), 30, false,
                                HookKeyRecord{0x2E, static_cast<std::int32_t>(0xC1530001u)}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the listener writes for each key the boards act on reads back as the same record.
TEST(HookKeyRecordTest, WhatIsWrittenReadsBack)
{
    const std::vector<std::uint32_t> keys = {vk::kNumpad1,  vk::kNumpad1 + 4, vk::kNumpad9,
                                             vk::kSubtract, vk::kDelete,      0x41};
    for (const std::uint32_t key : keys) {
        for (const bool release : {false, true}) {
            const HookKeyRecord record = makeHookKeyRecord(key, release);
            unsigned char wire[kHookKeyRecordSize];
            encodeHookKeyRecord(record, wire);
            const auto back = parseHookKeyRecord(wire, sizeof wire);
            EXPECT_EQ(describe(back), describe(record))
                << "key " << key << (release ? " released" : " pressed");
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->isRelease(), release);
        }
    }
    // The wire bytes of the two records the table starts from.
    unsigned char wire[kHookKeyRecordSize];
    encodeHookKeyRecord(makeHookKeyRecord(vk::kNumpad1 + 4, false), wire);
    EXPECT_EQ(std::vector<unsigned char>(wire, wire + 12), kPress);
    encodeHookKeyRecord(makeHookKeyRecord(vk::kDelete, true), wire);
    EXPECT_EQ(std::vector<unsigned char>(wire, wire + 12), kRelease);
}

} // namespace
} // namespace vek::test
