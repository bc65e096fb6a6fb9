// The player's own recordings: what is used and what is left aside, and why. Nothing in the voice
// folder may block, stall or crash the reader: a FIFO, a device, a folder, links, huge, truncated,
// growing or odd files are refused by a look at them, and the scan goes on.
#include "core/voice/VoiceRecording.h"

#include "core/voice/VoiceFolder.h"
#include "core/voice/VoicePcm.h"
#include "core/voice/VoiceStatus.h"
#include "tests/voice/VoiceTestWaves.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vek::VoiceFileStatus;
using vek::test::Bytes;
using vek::test::riffOf;
using vek::test::tone;

void writeBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A fresh folder per test, removed afterwards.
class VoiceFolderFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vek-voice-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // Runs the scan on a thread of its own and gives up on it after a few seconds, so a read that
    // blocks fails the test rather than hanging it.
    static std::optional<vek::VoiceFolderScan> scanWithin(const fs::path& folder)
    {
        auto scanned = std::make_shared<std::promise<vek::VoiceFolderScan>>();
        std::future<vek::VoiceFolderScan> result = scanned->get_future();
        std::thread([scanned, folder] {
            scanned->set_value(vek::VoiceFolder::scan(folder.string()));
        }).detach();
        if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
            return std::nullopt;
        return result.get();
    }

    fs::path m_dir;
};

// One file of the folder, made by `make` at the path, and what reading it gives.
struct FileCase
{
    std::string what;
    std::function<void(const fs::path&)> make;
    VoiceFileStatus status;
};

class VoiceRecordingFileTest : public VoiceFolderFixture, public testing::WithParamInterface<FileCase>
{
};

TEST_P(VoiceRecordingFileTest, ReadsOrSaysWhyNot)
{
    const FileCase& c = GetParam();
    const fs::path path = m_dir / "혈돼.wav";
    c.make(path);
    // Read straight away, and through a scan of the folder, which notes it under its name.
    auto read = std::async(std::launch::async, [&] { return vek::VoiceRecording::read(path.string()); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "blocked";
    const vek::VoiceFileResult result = read.get();
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.speech.samples.empty(), c.status != VoiceFileStatus::Ok);

    const std::optional<vek::VoiceFolderScan> scan = scanWithin(m_dir);
    ASSERT_TRUE(scan) << "the scan blocked";
    ASSERT_EQ(scan->notes.size(), 1u);
    EXPECT_EQ(scan->notes[0].fileName, "혈돼.wav");
    EXPECT_EQ(scan->notes[0].status, c.status);
    const int piece = vek::voicePieceOf(vek::VoiceBoard::Hyulpoong, 6);
    EXPECT_EQ(scan->recordings[std::size_t(piece)].has_value(), c.status == VoiceFileStatus::Ok);
    EXPECT_EQ(vek::voiceFileStatusText(c.status)[0] == '\0', c.status == VoiceFileStatus::Ok);
}

const auto kGood = [](const fs::path& p) { writeBytes(p, riffOf(tone(1, 16000, 16, 1.2, 200, 0.4))); };

INSTANTIATE_TEST_SUITE_P(
    Files, VoiceRecordingFileTest,
    testing::Values(
        FileCase{"good_16bit_mono", kGood, VoiceFileStatus::Ok},
        FileCase{"good_8bit_stereo_44k",
                 [](const fs::path& p) { writeBytes(p, riffOf(tone(2, 44100, 8, 2.0))); },
                 VoiceFileStatus::Ok},
        FileCase{"good_48k_stereo_5s_just_fits",
                 [](const fs::path& p) { writeBytes(p, riffOf(tone(2, 48000, 16, 5.0))); },
                 VoiceFileStatus::Ok},
        FileCase{"not_riff", [](const fs::path& p) { writeBytes(p, Bytes(4000, 'x')); },
                 VoiceFileStatus::NotPcmWave},
        FileCase{"empty", [](const fs::path& p) { writeBytes(p, {}); }, VoiceFileStatus::NotPcmWave},
        FileCase{"float_samples",
                 [](const fs::path& p) { writeBytes(p, riffOf(tone(1, 22050, 16, 1.0), 3)); },
                 VoiceFileStatus::NotPcmWave},
        FileCase{"24_bit",
                 [](const fs::path& p) {
                     vek::PcmWave wave = tone(1, 22050, 16, 1.0);
                     wave.bitsPerSample = 24;
                     wave.samples.resize(wave.samples.size() / 6 * 6);
                     writeBytes(p, riffOf(wave));
                 },
                 VoiceFileStatus::NotPcmWave},
        FileCase{"truncated",
                 [](const fs::path& p) {
                     Bytes riff = riffOf(tone(1, 22050, 16, 1.0));
                     riff.resize(riff.size() / 2);
                     writeBytes(p, riff);
                 },
                 VoiceFileStatus::NotPcmWave},
        FileCase{"header_only",
                 [](const fs::path& p) {
                     Bytes riff = riffOf(tone(1, 22050, 16, 1.0));
                     riff.resize(44);
                     writeBytes(p, riff);
                 },
                 VoiceFileStatus::NotPcmWave},
        FileCase{"too_long_but_small",
                 [](const fs::path& p) { writeBytes(p, riffOf(tone(1, 8000, 8, 5.2))); },
                 VoiceFileStatus::TooLong},
        FileCase{"huge", [](const fs::path& p) { writeBytes(p, riffOf(tone(2, 48000, 16, 5.6))); },
                 VoiceFileStatus::TooLarge},
        FileCase{"huge_sparse",
                 [](const fs::path& p) {
                     writeBytes(p, riffOf(tone(1, 22050, 16, 1.0)));
                     fs::resize_file(p, std::uintmax_t(1) << 36);
                 },
                 VoiceFileStatus::TooLarge},
        FileCase{"silent",
                 [](const fs::path& p) { writeBytes(p, riffOf(tone(1, 22050, 16, 2.0, 300, 0.0))); },
                 VoiceFileStatus::Silent},
        FileCase{"folder", [](const fs::path& p) { fs::create_directory(p); },
                 VoiceFileStatus::NotRegularFile},
        FileCase{"fifo_without_writer", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                 VoiceFileStatus::NotRegularFile},
        // A link is never followed, whatever it leads to.
        FileCase{"link_to_a_good_file",
                 [](const fs::path& p) {
                     kGood(p.parent_path() / "elsewhere");
                     fs::create_symlink(p.parent_path() / "elsewhere", p);
                 },
                 VoiceFileStatus::Link},
        FileCase{"relative_link_to_a_good_file",
                 [](const fs::path& p) {
                     kGood(p.parent_path() / "elsewhere");
                     fs::create_symlink("elsewhere", p);
                 },
                 VoiceFileStatus::Link},
        FileCase{"link_to_a_device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                 VoiceFileStatus::Link},
        FileCase{"link_to_a_fifo",
                 [](const fs::path& p) {
                     ASSERT_EQ(::mkfifo((p.parent_path() / "fifo").c_str(), 0600), 0);
                     fs::create_symlink(p.parent_path() / "fifo", p);
                 },
                 VoiceFileStatus::Link},
        FileCase{"dangling_link", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone", p); },
                 VoiceFileStatus::Link},
        FileCase{"link_loop", [](const fs::path& p) { fs::create_symlink(p, p); }, VoiceFileStatus::Link}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.what; });

TEST_F(VoiceFolderFixture, UnreadableFileIsSaidSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const fs::path path = m_dir / "혈돼.wav";
    kGood(path);
    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(vek::VoiceRecording::read(path.string()).status, VoiceFileStatus::Unreadable);
}

TEST_F(VoiceFolderFixture, GoodRecordingBecomesTrimmedVoicePcm)
{
    vek::PcmWave wave = tone(2, 44100, 16, 0.5, 300, 0.0);
    const vek::PcmWave body = tone(2, 44100, 16, 1.0, 300, 0.4);
    wave.samples.insert(wave.samples.end(), body.samples.begin(), body.samples.end());
    wave.samples.insert(wave.samples.end(), wave.samples.begin(), wave.samples.begin() + 4 * 22050);
    writeBytes(m_dir / "월각수.wav", riffOf(wave));
    const vek::VoiceFileResult result = vek::VoiceRecording::read((m_dir / "월각수.wav").string());
    ASSERT_EQ(result.status, VoiceFileStatus::Ok);
    EXPECT_TRUE(vek::isVoicePcm(result.speech));
    EXPECT_NEAR(result.speech.seconds(), 1.0 + 0.03 + 0.06, 0.015); // the silent half seconds are gone
}

// The names: a piece's own name ending in ".wav" in any case, written with composed or decomposed
// Hangul; everything else said or passed over.
TEST_F(VoiceFolderFixture, NamesDecideWhichPieceAFileReplaces)
{
    kGood(m_dir / "무막 옆 사갈.wav");
    kGood(m_dir / "십 초 전.WAV");
    // "대왕고룡" as some systems write it, letter by letter.
    kGood(m_dir / "\u1103\u1162\u110b\u116a\u11bc\u1100\u1169\u1105\u116d\u11bc.wav");
    kGood(m_dir / "중앙 돼지3.wav");
    kGood(m_dir / "혈돼.mp3");
    kGood(m_dir / "월각수.wav");
    kGood(m_dir / "월각수.Wav");
    writeBytes(m_dir / "README.txt", Bytes(10, 'x'));
    writeBytes(m_dir / "수호신장.wav", Bytes(10, 'x'));
    kGood(m_dir / "수호신장.WAV");

    const std::optional<vek::VoiceFolderScan> scan = scanWithin(m_dir);
    ASSERT_TRUE(scan);
    EXPECT_TRUE(scan->found);
    std::vector<std::pair<std::string, VoiceFileStatus>> notes;
    for (const vek::VoiceFileNote& note : scan->notes)
        notes.emplace_back(note.fileName, note.status);
    // In byte order of the names as they are on disk.
    const std::vector<std::pair<std::string, VoiceFileStatus>> expected = {
        {"\u1103\u1162\u110b\u116a\u11bc\u1100\u1169\u1105\u116d\u11bc.wav", VoiceFileStatus::Ok},
        {"무막 옆 사갈.wav", VoiceFileStatus::Ok},
        {"수호신장.WAV", VoiceFileStatus::Ok},
        {"수호신장.wav", VoiceFileStatus::Duplicate},
        {"십 초 전.WAV", VoiceFileStatus::Ok},
        {"월각수.Wav", VoiceFileStatus::Ok},
        {"월각수.wav", VoiceFileStatus::Duplicate},
        {"중앙 돼지3.wav", VoiceFileStatus::UnknownName},
        {"혈돼.mp3", VoiceFileStatus::NotWaveName},
    };
    EXPECT_EQ(notes, expected);
    std::vector<int> replaced;
    for (int piece = 0; piece < vek::kVoicePieceCount; ++piece)
        if (scan->recordings[std::size_t(piece)])
            replaced.push_back(piece);
    const std::vector<int> expectedPieces = {
        vek::voicePieceOf(vek::VoiceBoard::Hyulpoong, 0), vek::voicePieceOf(vek::VoiceBoard::Buyodo, 1),
        vek::voicePieceOf(vek::VoiceBoard::Buyodo, 2), vek::voicePieceOf(vek::VoiceBoard::Buyodo, 5),
        vek::kSuffixPiece};
    EXPECT_EQ(replaced, expectedPieces);
}

// A folder holding a recording and things named like recordings that are none: only the regular file
// is used, the rest is listed on the settings page with its reason, and the FIFO holds nothing up.
TEST_F(VoiceFolderFixture, OnlyARegularFileIsUsedAndTheRestIsListedWithItsReason)
{
    kGood(m_dir / "혈돼.wav");
    kGood(m_dir / "elsewhere");
    fs::create_symlink(m_dir / "elsewhere", m_dir / "월각수.wav");
    fs::create_symlink(m_dir / "gone", m_dir / "대왕고룡.wav");
    ASSERT_EQ(::mkfifo((m_dir / "빙백신조.wav").c_str(), 0600), 0);
    fs::create_directory(m_dir / "수호신장.wav");

    const std::optional<vek::VoiceFolderScan> scan = scanWithin(m_dir);
    ASSERT_TRUE(scan) << "the scan blocked";
    std::vector<std::pair<std::string, VoiceFileStatus>> notes;
    for (const vek::VoiceFileNote& note : scan->notes)
        notes.emplace_back(note.fileName, note.status);
    const std::vector<std::pair<std::string, VoiceFileStatus>> expected = {
        {"대왕고룡.wav", VoiceFileStatus::Link},
        {"빙백신조.wav", VoiceFileStatus::NotRegularFile},
        {"수호신장.wav", VoiceFileStatus::NotRegularFile},
        {"월각수.wav", VoiceFileStatus::Link},
        {"혈돼.wav", VoiceFileStatus::Ok},
    };
    EXPECT_EQ(notes, expected);
    for (int piece = 0; piece < vek::kVoicePieceCount; ++piece)
        EXPECT_EQ(scan->recordings[std::size_t(piece)].has_value(),
                  piece == vek::voicePieceOf(vek::VoiceBoard::Hyulpoong, 6))
            << vek::voicePieces()[std::size_t(piece)].name;

    vek::VoiceWorker::Preparation preparation;
    preparation.folderFound = scan->found;
    preparation.notes = scan->notes;
    EXPECT_EQ(
        vek::voiceStatusText(preparation),
        "내 녹음 1개를 씁니다. 쓰지 않은 음성 파일: 대왕고룡.wav (심볼릭 링크입니다 (보통 파일만 "
        "씁니다)), 빙백신조.wav (보통 파일이 아닙니다), 수호신장.wav (보통 파일이 아닙니다), 월각수.wav "
        "(심볼릭 링크입니다 (보통 파일만 씁니다)).");
}

// A bad file does not keep a good one of the same piece out, whichever comes first.
TEST_F(VoiceFolderFixture, AGoodFileAfterABadOneOfThePieceIsUsed)
{
    writeBytes(m_dir / "혈돼.WAV", Bytes(100, 'x'));
    kGood(m_dir / "혈돼.wav");
    const std::optional<vek::VoiceFolderScan> scan = scanWithin(m_dir);
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->notes.size(), 2u);
    EXPECT_EQ(scan->notes[0].status, VoiceFileStatus::NotPcmWave);
    EXPECT_EQ(scan->notes[1].status, VoiceFileStatus::Ok);
    EXPECT_TRUE(scan->recordings[std::size_t(vek::voicePieceOf(vek::VoiceBoard::Hyulpoong, 6))]);
}

TEST_F(VoiceFolderFixture, WhatIsNotAFolderHoldsNothing)
{
    EXPECT_FALSE(vek::VoiceFolder::scan((m_dir / "missing").string()).found);
    EXPECT_FALSE(vek::VoiceFolder::scan("").found);
    ASSERT_EQ(::mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    const std::optional<vek::VoiceFolderScan> fifo = scanWithin(m_dir / "fifo");
    ASSERT_TRUE(fifo) << "blocked on a FIFO";
    EXPECT_FALSE(fifo->found);
    kGood(m_dir / "file");
    EXPECT_FALSE(vek::VoiceFolder::scan((m_dir / "file").string()).found);
}

TEST_F(VoiceFolderFixture, ManyFilesAreNotedUpToALimit)
{
    for (int i = 0; i < 200; ++i)
        writeBytes(m_dir / ("other " + std::to_string(i) + ".wav"), Bytes(10, 'x'));
    kGood(m_dir / "혈돼.wav");
    const std::optional<vek::VoiceFolderScan> scan = scanWithin(m_dir);
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->notes.size(), vek::VoiceFolder::kMaxNotes);
    EXPECT_TRUE(scan->recordings[std::size_t(vek::voicePieceOf(vek::VoiceBoard::Hyulpoong, 6))]);
}

TEST(VoiceFolderPathTest, DataHomeThenHome)
{
    EXPECT_EQ(vek::VoiceFolder::path("/data", "/home/a"), "/data/vekdozov2/voice");
    EXPECT_EQ(vek::VoiceFolder::path("/data//", "/home/a"), "/data/vekdozov2/voice");
    EXPECT_EQ(vek::VoiceFolder::path("relative", "/home/a"), "/home/a/.local/share/vekdozov2/voice");
    EXPECT_EQ(vek::VoiceFolder::path(nullptr, "/home/a/"), "/home/a/.local/share/vekdozov2/voice");
    EXPECT_EQ(vek::VoiceFolder::path("", "/"), "/.local/share/vekdozov2/voice");
    EXPECT_EQ(vek::VoiceFolder::path(nullptr, nullptr), "");
    EXPECT_EQ(vek::VoiceFolder::path("/", nullptr), "/vekdozov2/voice");
}

TEST(ComposeHangulTest, ComposesLettersIntoSyllables)
{
    EXPECT_EQ(vek::VoiceFolder::composeHangul("\u1112\u1167\u11af\u1103\u116b"), "혈돼");
    EXPECT_EQ(vek::VoiceFolder::composeHangul("\u1100\u1161 \u1100\u1161\u11a8"), "가 각");
    EXPECT_EQ(vek::VoiceFolder::composeHangul("혈돼 A.wav"), "혈돼 A.wav");
    EXPECT_EQ(vek::VoiceFolder::composeHangul("\u11a8"), "\u11a8"); // a final consonant alone stays
    EXPECT_EQ(vek::VoiceFolder::composeHangul("\xff\xfe bad"), "\xff\xfe bad");
}

} // namespace
