#include "settings/CPreference.h"

#include "tests/settings/WorkingDirectory.h"

#include <csignal>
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

TEST_F(PreferenceTest, DeletingTheFileBringsBackTheDefaults)
{
    record(false, false, 40, false, 2, false).Save();
    std::filesystem::remove(kFile);
    EXPECT_EQ(fields(loaded()), std::make_tuple(true, true, 100, true, 1, true));
}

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

} // namespace
