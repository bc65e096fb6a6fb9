#include "core/settings/CPreference.h"

#include "core/settings/CGeneralINI.h"
#include "tests/settings/WorkingDirectory.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using vektest::listFolder;
using vektest::readFile;
using vektest::writeFile;

namespace {

const std::string kFile = CPreference::kFileName;

auto fields(const CPreference& p)
{
    return std::make_tuple(p.mostTop, p.backgroundTransparent, p.transparencyRate, p.alarmOn, p.alarmKind,
                           p.mouseOn);
}

CPreference loaded()
{
    CPreference p;
    p.Load();
    return p;
}

CPreference record(bool mostTop, bool transparent, int rate, bool alarmOn, int kind, bool mouseOn)
{
    CPreference p;
    p.mostTop = mostTop;
    p.backgroundTransparent = transparent;
    p.transparencyRate = rate;
    p.alarmOn = alarmOn;
    p.alarmKind = kind;
    p.mouseOn = mouseOn;
    return p;
}

using PreferenceTest = vektest::InTempWorkingDirectory;

TEST_F(PreferenceTest, WithoutAFileEveryValueIsItsDefaultAndNoFileIsMade)
{
    CPreference p = record(false, false, 0, false, 0, false);
    p.Load();
    EXPECT_EQ(fields(p), std::make_tuple(true, true, 100, true, 1, true));
    EXPECT_TRUE(listFolder(dir()).empty());
}

TEST_F(PreferenceTest, PathIsTheWorkingDirectoryAndTheFileName)
{
    EXPECT_EQ(CPreference::filePath(), (dir() / "Vek Timer Setting.ini").string());
}

TEST_F(PreferenceTest, AFreshSaveWritesTenLines)
{
    record(true, false, 80, true, 1, true).Save();
    EXPECT_EQ(readFile(kFile), "[WINDOW]\n"
                               "IsMostTop=1\n"
                               "[BACKGROUND]\n"
                               "IsVisible=0\n"
                               "TransparencyRate=80\n"
                               "[ALRAM]\n"
                               "IsUse=1\n"
                               "KindOf=1\n"
                               "[MOUSE]\n"
                               "IsUse=1\n");
    EXPECT_EQ(listFolder(dir()), std::vector<std::string>{kFile});
}

TEST_F(PreferenceTest, SavedValuesComeBack)
{
    const CPreference cases[] = {
        record(false, false, 30, false, 0, false),     record(true, true, 100, true, 13, true),
        record(true, false, 55, false, -1, true),  // no sound selected
        record(false, true, 250, true, 99, false), // out of range values pass unchanged
        record(true, true, -5, true, INT32_MIN, true),
    };
    for (const CPreference& saved : cases) {
        CPreference copy = saved;
        copy.Save();
        EXPECT_EQ(fields(loaded()), fields(saved));
    }
    EXPECT_NE(readFile(kFile).find("KindOf=-2147483648\n"), std::string::npos);
}

// The party's section: written once a party value is set, read back as written, kept once in the file
// (also when sharing is off again); never written for a player who never shared, whose file stays as it
// was. The broker's password and the passphrase are never among the values.
TEST_F(PreferenceTest, ThePartySectionComesBackAndIsWrittenOnlyOnceUsed)
{
    record(true, false, 80, true, 1, true).Save();
    const std::string untouched = readFile(kFile);
    loaded().Save();
    EXPECT_EQ(readFile(kFile), untouched);
    EXPECT_EQ(untouched.find("PARTY"), std::string::npos);

    CPreference p = loaded();
    p.partyShare = true;
    p.partyBroker = "mqtts://guild@guild.example:8883";
    p.partyName = "검은 달 혈맹";
    p.partyNickname = "철수";
    p.Save();
    EXPECT_EQ(readFile(kFile), untouched + "[PARTY]\nShare=1\nBroker=mqtts://guild@guild.example:8883\n"
                                           "Name=검은 달 혈맹\nNickname=철수\n");
    CPreference back = loaded();
    EXPECT_TRUE(back.partyShare);
    EXPECT_EQ(back.partyBroker, p.partyBroker);
    EXPECT_EQ(back.partyName, p.partyName);
    EXPECT_EQ(back.partyNickname, p.partyNickname);

    // Off again, and emptied: the section stays, saying so.
    back.partyShare = false;
    back.partyBroker = back.partyName = back.partyNickname = "";
    back.Save();
    EXPECT_EQ(readFile(kFile), untouched + "[PARTY]\nShare=0\nBroker=\nName=\nNickname=\n");
    loaded().Save();
    EXPECT_EQ(readFile(kFile), untouched + "[PARTY]\nShare=0\nBroker=\nName=\nNickname=\n");

    // A value that would not read back as it is (a line break pasted in) is not kept; the rest is.
    CPreference odd = loaded();
    odd.partyName = "two\nlines";
    odd.partyNickname = "영희";
    odd.Save();
    EXPECT_EQ(odd.SaveNote(), "");
    EXPECT_EQ(loaded().partyName, "");
    EXPECT_EQ(loaded().partyNickname, "영희");
}

TEST_F(PreferenceTest, SavingAgainKeepsOneLinePerKey)
{
    record(true, true, 100, true, 1, true).Save();
    record(false, false, 42, false, -1, false).Save();
    EXPECT_EQ(readFile(kFile), "[WINDOW]\nIsMostTop=0\n"
                               "[BACKGROUND]\nIsVisible=0\nTransparencyRate=42\n"
                               "[ALRAM]\nIsUse=0\nKindOf=-1\n"
                               "[MOUSE]\nIsUse=0\n");
}

TEST_F(PreferenceTest, NamesMatchWithoutRegardToCase)
{
    writeFile(kFile, "[window]\nismosttop=0\n"
                     "[Background]\nISVISIBLE=0\ntransparencyrate=45\n"
                     "[alram]\nisuse=0\nkindof=7\n"
                     "[mouse]\nIsUSE=0\n");
    CPreference p = loaded();
    EXPECT_EQ(fields(p), std::make_tuple(false, false, 45, false, 7, false));

    // A save updates those lines where they stand instead of adding sections of another spelling.
    p.transparencyRate = 60;
    p.Save();
    EXPECT_EQ(readFile(kFile), "[window]\nIsMostTop=0\n"
                               "[Background]\nIsVisible=0\nTransparencyRate=60\n"
                               "[alram]\nIsUse=0\nKindOf=7\n"
                               "[mouse]\nIsUse=0\n");
}

TEST_F(PreferenceTest, AMissingSectionGivesItsDefaultAndTheSaveAddsItAtTheEnd)
{
    writeFile(kFile, "[WINDOW]\nIsMostTop=0\n"
                     "[BACKGROUND]\nIsVisible=0\nTransparencyRate=70\n"
                     "[ALRAM]\nIsUse=0\nKindOf=3\n");
    CPreference p = loaded();
    EXPECT_EQ(fields(p), std::make_tuple(false, false, 70, false, 3, true));
    p.Save();
    EXPECT_EQ(readFile(kFile), "[WINDOW]\nIsMostTop=0\n"
                               "[BACKGROUND]\nIsVisible=0\nTransparencyRate=70\n"
                               "[ALRAM]\nIsUse=0\nKindOf=3\n"
                               "[MOUSE]\nIsUse=1\n");
}

TEST_F(PreferenceTest, FlagsAreTrueForAnyNonZeroValueAndTextReadsAsInteger)
{
    writeFile(kFile, "[WINDOW]\nIsMostTop=-3\n"
                     "[BACKGROUND]\nIsVisible=no\nTransparencyRate=75%\n"
                     "[ALRAM]\nIsUse=\nKindOf=abc\n"
                     "[MOUSE]\nIsUse=2\n");
    // An empty value reads as the default, text without digits as 0.
    EXPECT_EQ(fields(loaded()), std::make_tuple(true, false, 75, true, 0, true));
}

TEST_F(PreferenceTest, OtherContentOfTheFileIsKept)
{
    writeFile(kFile, "; settings of the overlay\n"
                     "\n"
                     "[OTHER]\n"
                     "Colour=red\n"
                     "; the window\n"
                     "[WINDOW]\n"
                     "Left=10\n"
                     "IsMostTop=1\n"
                     "Top=20\n"
                     "[ALRAM]\n"
                     "; chosen by hand\n"
                     "KindOf=4\n"
                     "# written last\n");
    CPreference p = loaded();
    p.mostTop = false;
    p.Save();
    EXPECT_EQ(readFile(kFile), "; settings of the overlay\n"
                               "[OTHER]\n"
                               "Colour=red\n"
                               "; the window\n"
                               "[WINDOW]\n"
                               "Left=10\n"
                               "IsMostTop=0\n"
                               "Top=20\n"
                               "[ALRAM]\n"
                               "; chosen by hand\n"
                               "KindOf=4\n"
                               "IsUse=1\n"
                               "[BACKGROUND]\n"
                               "IsVisible=1\n"
                               "TransparencyRate=100\n"
                               "[MOUSE]\n"
                               "IsUse=1\n"
                               "# written last\n");
}

TEST_F(PreferenceTest, CrlfFileIsReadAndRewrittenWithLineFeeds)
{
    writeFile(kFile, "[WINDOW]\r\nIsMostTop=0\r\n[ALRAM]\r\nKindOf=9\r\n");
    CPreference p = loaded();
    EXPECT_EQ(fields(p), std::make_tuple(false, true, 100, true, 9, true));
    p.Save();
    EXPECT_EQ(readFile(kFile).find('\r'), std::string::npos);
    EXPECT_EQ(fields(loaded()), fields(p));
}

TEST_F(PreferenceTest, AGoodLoadAndSaveLeaveNoNote)
{
    CPreference p = loaded();
    EXPECT_EQ(p.LoadNote(), "") << "a missing file is no news";
    p.Save();
    EXPECT_EQ(p.SaveNote(), "");
    p.Load();
    EXPECT_EQ(p.LoadNote(), "");

    // A note goes once the file is fine again.
    std::filesystem::remove(kFile);
    std::filesystem::create_directory(kFile);
    p.Load();
    p.Save();
    EXPECT_NE(p.LoadNote(), "");
    EXPECT_NE(p.SaveNote(), "");
    std::filesystem::remove(kFile);
    p.Load();
    p.Save();
    EXPECT_EQ(p.LoadNote(), "");
    EXPECT_EQ(p.SaveNote(), "");
}

// A player who never changes a key keeps the file the overlay always wrote, byte for byte: the save of
// the six options alone, comments, other sections and odd spellings included.
TEST_F(PreferenceTest, UnchangedKeysLeaveTheFileAsTheSixOptionsAloneWouldBe)
{
    const std::string old = "; by hand\n[OTHER]\nColour=red\n[window]\nismosttop=1\nLeft=3\n"
                            "[ALRAM]\n; chosen\nKindOf=4\n\n# last\n";
    for (const std::string& text : {old, std::string()}) {
        writeFile(kFile, text);
        writeFile("six.ini", text);
        CPreference p = loaded();
        ASSERT_EQ(p.keyBindings, vek::KeyBindings());
        p.transparencyRate = 70;
        p.Save();
        const CGeneralINI::Entry six[] = {
            {"WINDOW", "IsMostTop", 1},
            {"BACKGROUND", "IsVisible", 1},
            {"BACKGROUND", "TransparencyRate", 70},
            {"ALRAM", "IsUse", 1},
            {"ALRAM", "KindOf", text.empty() ? 1 : 4},
            {"MOUSE", "IsUse", 1},
        };
        CGeneralINI("six.ini").WriteInts(six);
        EXPECT_EQ(readFile(kFile), readFile("six.ini"));
        EXPECT_EQ(readFile(kFile).find("KEYS"), std::string::npos);
    }
}

TEST_F(PreferenceTest, OnlyTheKeysThatDifferFromTheDefaultsAreSavedAndComeBack)
{
    CPreference p;
    ASSERT_EQ(p.keyBindings.bind(vek::KeyAction::Slot3,
                                 vek::KeyBinding::physical(12, vek::kModCtrl | vek::kModAlt), nullptr),
              std::nullopt);
    ASSERT_EQ(p.keyBindings.bind(vek::KeyAction::ShowHide, vek::KeyBinding::physical(73), nullptr),
              std::nullopt);
    p.keyBindings.unbind(vek::KeyAction::Reset);
    p.Save();
    EXPECT_EQ(readFile(kFile), "[WINDOW]\nIsMostTop=1\n"
                               "[BACKGROUND]\nIsVisible=1\nTransparencyRate=100\n"
                               "[ALRAM]\nIsUse=1\nKindOf=1\n"
                               "[MOUSE]\nIsUse=1\n"
                               "[KEYS]\nSlot3=Ctrl+Alt+#12\nReset=none\nShowHide=#73\n");
    CPreference back = loaded();
    EXPECT_EQ(back.keyBindings, p.keyBindings);
    EXPECT_EQ(back.LoadNote(), "");

    // Back to the defaults: the lines go, and so does the section. A key of a later version stays.
    writeFile(kFile, readFile(kFile) + "Later=Ctrl+#20\n");
    back = loaded();
    back.keyBindings = vek::KeyBindings();
    back.Save();
    EXPECT_EQ(readFile(kFile), "[WINDOW]\nIsMostTop=1\n"
                               "[BACKGROUND]\nIsVisible=1\nTransparencyRate=100\n"
                               "[ALRAM]\nIsUse=1\nKindOf=1\n"
                               "[MOUSE]\nIsUse=1\n"
                               "[KEYS]\nLater=Ctrl+#20\n");
    back.Load();
    EXPECT_EQ(back.keyBindings, vek::KeyBindings());
}

// An entry that cannot be taken leaves its action at its default, and the load's note names it after
// what it says of the file.
TEST_F(PreferenceTest, KeyEntriesThatCannotBeTakenFallBackAndTheNoteNamesThem)
{
    writeFile(kFile, "[KEYS]\nSlot1=Ctrl+Banana\nSlot2=Ctrl+#30\nSlot4=ctrl+#30\n");
    CPreference p = loaded();
    EXPECT_EQ(p.keyBindings.binding(vek::KeyAction::Slot1), vek::defaultBinding(vek::KeyAction::Slot1));
    EXPECT_EQ(p.keyBindings.binding(vek::KeyAction::Slot2), vek::KeyBinding::physical(30, vek::kModCtrl));
    EXPECT_EQ(p.keyBindings.binding(vek::KeyAction::Slot4), vek::defaultBinding(vek::KeyAction::Slot4));
    using Kind = vek::KeyBindingNote::Kind;
    EXPECT_EQ(p.keyNotes(), (std::vector<vek::KeyBindingNote>{
                                {vek::KeyAction::Slot1, Kind::Unreadable, std::nullopt},
                                {vek::KeyAction::Slot4, Kind::SameAsEarlier, vek::KeyAction::Slot2},
                            }));
    EXPECT_EQ(p.LoadNote(), "키 설정의 '1번 키' 값을 읽을 수 없어 기본 키를 씁니다. "
                            "키 설정의 '4번 키' 키가 '2번 키' 키와 같아 기본 키를 씁니다.");

    // A file that is not read says so first, and has no key entries.
    std::filesystem::remove(kFile);
    std::filesystem::create_directory(kFile);
    p.Load();
    EXPECT_EQ(p.LoadNote(), "설정 파일이 일반 파일이 아니어서 읽지 않았습니다. 기본값을 씁니다.");
    EXPECT_EQ(p.keyBindings, vek::KeyBindings());
}

TEST_F(PreferenceTest, DeletingTheFileBringsBackTheDefaults)
{
    record(false, false, 40, false, 2, false).Save();
    std::filesystem::remove(kFile);
    EXPECT_EQ(fields(loaded()), std::make_tuple(true, true, 100, true, 1, true));
}

// "음성 알림" (IsVoice in [ALRAM]): what a file says, and what a save with the voice on or off makes of it.
// A file that has never had the key is saved without it while the voice is off, byte for byte as
// before; once the key is there, it is kept up to date.
struct VoiceKeyCase
{
    const char* name;
    const char* before; // the file before the load; null for none
    bool loaded;        // the voice as the load reads it
    bool saved;         // the voice the save writes
    const char* after;  // the file after the save
};

class VoiceKeyTest : public vektest::InTempWorkingDirectory,
                     public ::testing::WithParamInterface<VoiceKeyCase>
{
};

TEST_P(VoiceKeyTest, ReadsTheKeyAndWritesItOnlyWhereItBelongs)
{
    const VoiceKeyCase& c = GetParam();
    if (c.before != nullptr)
        writeFile(kFile, c.before);
    CPreference p = loaded();
    EXPECT_EQ(p.voiceOn, c.loaded);
    p.voiceOn = c.saved;
    p.Save();
    EXPECT_EQ(p.SaveNote(), "");
    EXPECT_EQ(readFile(kFile), c.after);
    EXPECT_EQ(loaded().voiceOn, c.saved);
}

constexpr const char* kPlayersFile = "; mine\n[WINDOW]\nIsMostTop=0\n[BACKGROUND]\nIsVisible=1\n"
                                     "TransparencyRate=90\n[ALRAM]\nIsUse=1\nKindOf=4\n[MOUSE]\nIsUse=1\n";

INSTANTIATE_TEST_SUITE_P(
    Files, VoiceKeyTest,
    ::testing::Values(
        VoiceKeyCase{"NoFileVoiceOff", nullptr, false, false,
                     "[WINDOW]\nIsMostTop=1\n[BACKGROUND]\nIsVisible=1\nTransparencyRate=100\n"
                     "[ALRAM]\nIsUse=1\nKindOf=1\n[MOUSE]\nIsUse=1\n"},
        VoiceKeyCase{"NoFileVoiceOn", nullptr, false, true,
                     "[WINDOW]\nIsMostTop=1\n[BACKGROUND]\nIsVisible=1\nTransparencyRate=100\n"
                     "[ALRAM]\nIsUse=1\nKindOf=1\nIsVoice=1\n[MOUSE]\nIsUse=1\n"},
        VoiceKeyCase{"PlayersFileWithoutTheKeyIsKeptByteForByte", kPlayersFile, false, false, kPlayersFile},
        VoiceKeyCase{"TurnedOnInAPlayersFile", kPlayersFile, false, true,
                     "; mine\n[WINDOW]\nIsMostTop=0\n[BACKGROUND]\nIsVisible=1\nTransparencyRate=90\n"
                     "[ALRAM]\nIsUse=1\nKindOf=4\nIsVoice=1\n[MOUSE]\nIsUse=1\n"},
        VoiceKeyCase{"TurnedOffWhereItWasOn", "[ALRAM]\nIsVoice=1\nIsUse=0\n", true, false,
                     "[ALRAM]\nIsVoice=0\nIsUse=0\nKindOf=1\n[WINDOW]\nIsMostTop=1\n[BACKGROUND]\n"
                     "IsVisible=1\nTransparencyRate=100\n[MOUSE]\nIsUse=1\n"},
        VoiceKeyCase{"OffStaysWrittenOff", "[alram]\nisvoice=0\n", false, false,
                     "[alram]\nIsVoice=0\nIsUse=1\nKindOf=1\n[WINDOW]\nIsMostTop=1\n[BACKGROUND]\n"
                     "IsVisible=1\nTransparencyRate=100\n[MOUSE]\nIsUse=1\n"},
        // As every flag of the file: any non-zero number is on, text without digits is 0.
        VoiceKeyCase{"AnyNumberButZeroIsOn", "[ALRAM]\nIsVoice=-2\n", true, true,
                     "[ALRAM]\nIsVoice=1\nIsUse=1\nKindOf=1\n[WINDOW]\nIsMostTop=1\n[BACKGROUND]\n"
                     "IsVisible=1\nTransparencyRate=100\n[MOUSE]\nIsUse=1\n"},
        VoiceKeyCase{"TextIsOff", "[ALRAM]\nIsVoice=yes\n", false, false,
                     "[ALRAM]\nIsVoice=0\nIsUse=1\nKindOf=1\n[WINDOW]\nIsMostTop=1\n[BACKGROUND]\n"
                     "IsVisible=1\nTransparencyRate=100\n[MOUSE]\nIsUse=1\n"},
        // In the voice's own section, not another one's.
        VoiceKeyCase{"OnlyInTheAlarmSection", "[MOUSE]\nIsVoice=1\n", false, false,
                     "[MOUSE]\nIsVoice=1\nIsUse=1\n[WINDOW]\nIsMostTop=1\n[BACKGROUND]\nIsVisible=1\n"
                     "TransparencyRate=100\n[ALRAM]\nIsUse=1\nKindOf=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The ways a save can fail on a desktop. Each must leave the old file, and the folder, as they were.
enum class Failure
{
    ReadOnlyFolder,
    DiskFull,
    TargetIsAFolder
};

class FailedSaveTest : public vektest::InTempWorkingDirectory, public ::testing::WithParamInterface<Failure>
{
};

void saveAsUnprivilegedUser(CPreference& p)
{
    // Root writes into read-only folders, so the save runs in a child that has given up root.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        p.Save();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

TEST_P(FailedSaveTest, LeavesTheOldFileWhole)
{
    const std::string old = "[WINDOW]\nIsMostTop=1\n; keep me\n[BACKGROUND]\nIsVisible=1\n";
    const bool fileIsFolder = GetParam() == Failure::TargetIsAFolder;
    if (fileIsFolder)
        std::filesystem::create_directory(kFile);
    else
        writeFile(kFile, old);

    CPreference p = record(false, false, 33, false, 5, false);
    switch (GetParam()) {
    case Failure::ReadOnlyFolder:
        ASSERT_EQ(::chmod(dir().c_str(), 0555), 0);
        if (::geteuid() == 0)
            saveAsUnprivilegedUser(p);
        else
            p.Save();
        ::chmod(dir().c_str(), 0700);
        break;
    case Failure::DiskFull: {
        // A file size limit makes writes fail part-way, as a full disk does, also for root.
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 8;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        p.Save();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        break;
    }
    case Failure::TargetIsAFolder:
        p.Save();
        break;
    }

    EXPECT_EQ(listFolder(dir()), std::vector<std::string>{kFile}) << "no temporary file is left behind";
    if (fileIsFolder) {
        EXPECT_TRUE(std::filesystem::is_directory(kFile));
        EXPECT_TRUE(std::filesystem::is_empty(kFile));
        EXPECT_EQ(fields(loaded()), std::make_tuple(true, true, 100, true, 1, true));
    } else {
        EXPECT_EQ(readFile(kFile), old);
    }
    // The record keeps what it was given.
    EXPECT_EQ(fields(p), std::make_tuple(false, false, 33, false, 5, false));
    // It also says why the save was not written (the read-only folder's save ran in another process).
    if (GetParam() == Failure::DiskFull) {
        EXPECT_EQ(p.SaveNote(), "설정 파일을 쓸 수 없어서 저장하지 못했습니다.");
    } else if (GetParam() == Failure::TargetIsAFolder) {
        EXPECT_EQ(p.SaveNote(), "설정 파일이 일반 파일이 아니어서 저장하지 않았습니다.");
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, FailedSaveTest,
                         ::testing::Values(Failure::ReadOnlyFolder, Failure::DiskFull,
                                           Failure::TargetIsAFolder),
                         [](const auto& info) {
                             switch (info.param) {
                             case Failure::ReadOnlyFolder:
                                 return "ReadOnlyFolder";
                             case Failure::DiskFull:
                                 return "DiskFull";
                             case Failure::TargetIsAFolder:
                                 return "TargetIsAFolder";
                             }
                             return "";
                         });

TEST_F(PreferenceTest, AWorkingDirectoryDeeperThanAnyFullPathStillHasItsFile)
{
    const std::string step(200, 'd');
    int depth = 0;
    while (std::filesystem::current_path().string().size() < 5000) {
        ASSERT_EQ(::mkdir(step.c_str(), 0700), 0);
        ASSERT_EQ(::chdir(step.c_str()), 0);
        ++depth;
    }
    record(false, true, 64, false, 11, true).Save();
    EXPECT_EQ(fields(loaded()), std::make_tuple(false, true, 64, false, 11, true));
    EXPECT_EQ(readFile(kFile).substr(0, 21), "[WINDOW]\nIsMostTop=0\n");

    // Full paths this long do not open, so the folders are removed one by one from the inside.
    ::unlink(kFile.c_str());
    for (; depth > 0; --depth) {
        ASSERT_EQ(::chdir(".."), 0);
        ASSERT_EQ(::rmdir(step.c_str()), 0);
    }
}

TEST_F(PreferenceTest, TheProgramsRecordIsLoadedOnceOnFirstUse)
{
    writeFile(kFile, "[ALRAM]\nKindOf=6\n");
    CPreference* first = CPreference::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->alarmKind, 6);

    writeFile(kFile, "[ALRAM]\nKindOf=8\n");
    EXPECT_EQ(CPreference::GetInstance(), first);
    EXPECT_EQ(first->alarmKind, 6);
}

// Where the overlay keeps its settings when the command line names no file.
namespace fs = std::filesystem;

struct LocationCase
{
    const char* name;
    bool inWorkingFolder;
    bool inConfigFolder;
    bool usesWorkingFolder;
};

class SettingsLocationTest : public vektest::InTempWorkingDirectory,
                             public ::testing::WithParamInterface<LocationCase>
{
protected:
    void TearDown() override
    {
        CPreference::SetPathOverride("");
        vektest::InTempWorkingDirectory::TearDown();
    }
    fs::path configHome() const { return dir() / "config"; }
    fs::path working() const { return dir() / "game"; }
    fs::path inConfig() const { return configHome() / "vekdozov2" / kFile; }
    fs::path inWorking() const { return working() / kFile; }
};

TEST_P(SettingsLocationTest, TheFileInTheWorkingFolderWinsAndTheConfigFolderIsMadeByTheFirstSave)
{
    const LocationCase& c = GetParam();
    fs::create_directories(working());
    fs::create_directories(configHome());
    if (c.inWorkingFolder)
        writeFile(inWorking(), "[BACKGROUND]\nTransparencyRate=41\n");
    if (c.inConfigFolder) {
        fs::create_directories(inConfig().parent_path());
        writeFile(inConfig(), "[BACKGROUND]\nTransparencyRate=42\n");
    }

    const fs::path expected = c.usesWorkingFolder ? inWorking() : inConfig();
    const std::string chosen =
        CPreference::FileFoundAtStart(working().string(), configHome().c_str(), "/no/such/home");
    EXPECT_EQ(chosen, expected.string());
    CPreference::SetPathOverride(chosen);

    const int loadedRate = c.inWorkingFolder ? 41 : c.inConfigFolder ? 42 : 100;
    EXPECT_EQ(loaded().transparencyRate, loadedRate);

    record(true, true, 77, true, 1, true).Save();
    EXPECT_NE(readFile(expected).find("TransparencyRate=77"), std::string::npos);
    if (!c.usesWorkingFolder && !c.inConfigFolder) {
        // Made by the save, for the owner only, as desktop configuration folders are.
        struct stat st
        {
        };
        ASSERT_EQ(::stat(inConfig().parent_path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // The other place is left as it was.
    if (c.usesWorkingFolder && c.inConfigFolder) {
        EXPECT_EQ(readFile(inConfig()), "[BACKGROUND]\nTransparencyRate=42\n");
    }
    if (!c.usesWorkingFolder) {
        EXPECT_EQ(fs::exists(inWorking()), c.inWorkingFolder);
    }
    // Every file kept between runs follows the settings file.
    EXPECT_EQ(fs::path(CPreference::pathInFolder("other.ini")), expected.parent_path() / "other.ini");
}

INSTANTIATE_TEST_SUITE_P(Places, SettingsLocationTest,
                         ::testing::Values(LocationCase{"OnlyInTheWorkingFolder", true, false, true},
                                           LocationCase{"OnlyInTheConfigFolder", false, true, false},
                                           LocationCase{"InBoth", true, true, true},
                                           LocationCase{"InNeither", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsLocation, TheConfigFolderComesFromTheEnvironmentLikeEveryDesktopProgram)
{
    // Nothing named so in this working folder.
    const std::string working = "/no/such/folder";
    const std::string file = std::string("/vekdozov2/") + kFile;
    const struct
    {
        const char* configHome;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/home/p/.cfg", "/home/p", "/home/p/.cfg" + file},
        {"/home/p/.cfg//", "/home/p", "/home/p/.cfg" + file},
        {nullptr, "/home/p", "/home/p/.config" + file},
        {"", "/home/p", "/home/p/.config" + file},
        {"relative/cfg", "/home/p", "/home/p/.config" + file}, // only absolute paths count
        {"/", "/home/p", file},
        {nullptr, nullptr, working + "/" + kFile},
        {nullptr, "not/absolute", working + "/" + kFile},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPreference::FileFoundAtStart(working, c.configHome, c.home), c.expected)
            << (c.configHome ? c.configHome : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}

TEST(SettingsLocation, AnythingOfTheNameInTheWorkingFolderIsUsedSoItsLoadCanSayWhatIsWrong)
{
    const fs::path folder = fs::path(::testing::TempDir()) / "vek-location-odd";
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_EQ(::symlink("nowhere", (folder / kFile).c_str()), 0);
    EXPECT_EQ(CPreference::FileFoundAtStart(folder.string(), "/cfg", "/home/p"), (folder / kFile).string());
    fs::remove_all(folder);
}

TEST_F(PreferenceTest, UseFileFoundAtStartReadsTheWorkingFolderAndTheEnvironment)
{
    const char* const previous = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = previous ? previous : "";
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", (dir() / "cfg").c_str(), 1), 0);
    CPreference::UseFileFoundAtStart();
    EXPECT_EQ(CPreference::filePath(), (dir() / "cfg/vekdozov2" / kFile).string());

    writeFile(kFile, "");
    CPreference::UseFileFoundAtStart();
    EXPECT_EQ(CPreference::filePath(), (dir() / kFile).string());

    CPreference::SetPathOverride("");
    if (previous)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(PreferenceTest, AConfigFolderThatCannotBeWrittenKeepsTheDefaultsAndSaysTheSaveFailed)
{
    // A file where the configuration folder should be: no folder can be made there, also by root.
    writeFile("config", "not a folder");
    CPreference::SetPathOverride(
        CPreference::FileFoundAtStart(dir().string(), (dir() / "config").c_str(), nullptr));
    CPreference p = loaded();
    EXPECT_EQ(fields(p), std::make_tuple(true, true, 100, true, 1, true));
    p.transparencyRate = 50;
    p.Save();
    // The path leads through a file, so the file cannot even be read: the load and the save say so.
    EXPECT_EQ(p.LoadNote(), "설정 파일을 읽을 수 없습니다. 기본값을 씁니다.");
    EXPECT_EQ(p.SaveNote(), "설정 파일을 읽을 수 없어서 저장하지 않았습니다.");
    EXPECT_EQ(listFolder(dir()), std::vector<std::string>{"config"});
    EXPECT_EQ(readFile("config"), "not a folder");

    // A read-only configuration folder: the save fails, and nothing is made in it.
    fs::remove("config");
    ASSERT_EQ(::mkdir("config", 0555), 0);
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0); // the unprivileged saver must reach it
    CPreference::SetPathOverride(
        CPreference::FileFoundAtStart(dir().string(), (dir() / "config").c_str(), nullptr));
    if (::geteuid() == 0)
        saveAsUnprivilegedUser(p);
    else
        p.Save();
    EXPECT_TRUE(fs::is_empty("config"));
    ::chmod("config", 0700);
    CPreference::SetPathOverride("");
}

} // namespace
