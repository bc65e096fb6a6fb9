// Saves interrupted by SIGKILL at random moments, and two processes saving the same file at once.
#include "core/settings/CGeneralINI.h"
#include "core/settings/CPreference.h"
#include "tests/settings/WorkingDirectory.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

using vektest::listFolder;
using vektest::readFile;
using vektest::writeFile;

namespace {

using SaveUnderStressTest = vektest::InTempWorkingDirectory;

CPreference record(int rate, int kind)
{
    CPreference p;
    p.transparencyRate = rate;
    p.alarmKind = kind;
    p.mostTop = rate % 2 == 0;
    return p;
}

TEST_F(SaveUnderStressTest, AKilledSaveLeavesTheOldOrTheNewFileWholeAndNoTemporaryFile)
{
    const std::string file = CPreference::kFileName;
    // The two files the saving child alternates between, each after a file that held the other.
    writeFile(file, "; kept\n[Other]\nX=1\n");
    CPreference a = record(40, 2);
    CPreference b = record(71, 5);
    b.Save();
    a.Save();
    const std::string fileA = readFile(file);
    b.Save();
    const std::string fileB = readFile(file);
    ASSERT_NE(fileA, fileB);

    std::mt19937 random(12345);
    constexpr int kKills = 1000;
    int leftTemporaries = 0;
    int sawA = 0;
    int sawB = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            CPreference ca = a;
            CPreference cb = b;
            // The first save is timed in this process, as it runs now, so the kill can be spread over
            // the next two; the parent learns its length in microseconds.
            const auto start = std::chrono::steady_clock::now();
            cb.Save();
            const long took = long(std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
            (void)!::write(ready[1], &took, sizeof took);
            for (unsigned i = 1;; ++i)
                (i % 2 ? ca : cb).Save();
        }
        ::close(ready[1]);
        long took = 0;
        ASSERT_EQ(::read(ready[0], &took, sizeof took), ssize_t(sizeof took));
        ::close(ready[0]);
        ::usleep(std::uniform_int_distribution<long>(0, std::max(50L, 2 * took))(random));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);

        const std::string now = readFile(file);
        ASSERT_TRUE(now == fileA || now == fileB) << "kill " << kill << " left:\n" << now;
        ++(now == fileA ? sawA : sawB);
        const auto names = listFolder(dir());
        ASSERT_LE(names.size(), 2u) << "kill " << kill;
        if (names.size() == 2) {
            ASSERT_EQ(names[1].rfind(file + ".tmp.", 0), 0u) << names[1];
            ++leftTemporaries;
        }
    }
    // The next save clears what a killed one left.
    a.Save();
    EXPECT_EQ(a.SaveNote(), "");
    EXPECT_EQ(listFolder(dir()), std::vector<std::string>{file});
    EXPECT_EQ(readFile(file), fileA);
    // Both outcomes were seen, so the kills did land inside saves.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);
    std::printf("%d kills: %d left the first file, %d the second, %d a named temporary (cleared by the next "
                "save)\n",
                kKills, sawA, sawB, leftTemporaries);
}

TEST_F(SaveUnderStressTest, TwoProcessesSavingAtOnceLoseNoUpdateAndMixNoFile)
{
    writeFile("a.ini", "[S]\nA=0\nB=0\n");
    constexpr int kSaves = 300;

    // Each child counts its own key up by one per save and expects to find its last value there
    // first: a save of the other one made from an older read would have put an older value back.
    const auto saver = [](const char* key) {
        for (int i = 1; i <= kSaves; ++i) {
            CGeneralINI ini("a.ini");
            if (ini.ReadInt("S", key, -1) != i - 1)
                ::_exit(1);
            ini.WriteInt("S", key, i);
            if (ini.status() != CGeneralINI::Status::Ok)
                ::_exit(2);
        }
        ::_exit(0);
    };
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0)
        saver("A");
    const pid_t second = ::fork();
    ASSERT_GE(second, 0);
    if (second == 0)
        saver("B");

    // Meanwhile every file read is one whole file, and neither count goes back.
    const std::regex whole(R"(\[S\]\nA=(\d+)\nB=(\d+)\n)");
    int reads = 0;
    int lastA = 0;
    int lastB = 0;
    pid_t running[2] = {first, second};
    int failures = 0;
    while (running[0] != 0 || running[1] != 0) {
        std::string text;
        ASSERT_EQ(CGeneralINI::ReadFile("a.ini", text), CGeneralINI::Status::Ok);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, whole)) << text;
        const int nowA = std::stoi(m[1]);
        const int nowB = std::stoi(m[2]);
        ASSERT_GE(nowA, lastA);
        ASSERT_GE(nowB, lastB);
        lastA = nowA;
        lastB = nowB;
        ++reads;
        for (pid_t& pid : running) {
            int status = 0;
            if (pid != 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
                pid = 0;
                failures += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(failures, 0) << "a saver found its update lost, or a save failed";
    EXPECT_EQ(readFile("a.ini"), "[S]\nA=300\nB=300\n");
    EXPECT_EQ(listFolder(dir()), std::vector<std::string>{"a.ini"});
    std::printf("%d saves each by two processes, %d whole files read meanwhile\n", kSaves, reads);
}

} // namespace
