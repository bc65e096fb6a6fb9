#include "core/settings/CGeneralINI.h"

#include "tests/settings/WorkingDirectory.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using vektest::listFolder;
using vektest::readFile;
using vektest::writeFile;

namespace {

using GeneralIniTest = vektest::InTempWorkingDirectory;

struct ValueCase
{
    const char* text;
    std::int32_t expected;
};

class ReadIntTest : public vektest::InTempWorkingDirectory, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(ReadIntTest, ReadsLikeThePrivateProfileRead)
{
    writeFile("a.ini", std::string("[S]\nK=") + GetParam().text + "\n");
    EXPECT_EQ(CGeneralINI("a.ini").ReadInt("S", "K", 77), GetParam().expected)
        << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Values, ReadIntTest,
    ::testing::Values(ValueCase{"42", 42}, ValueCase{"-1", -1}, ValueCase{"+7", 7}, ValueCase{"007", 7},
                      ValueCase{"  13  ", 13}, ValueCase{"", 77}, // empty: the default
                      ValueCase{"   ", 77},                       // blanks only: empty
                      ValueCase{"abc", 0},                        // no digits: 0
                      ValueCase{"-", 0}, ValueCase{"- 5", 0}, ValueCase{"12abc", 12}, ValueCase{"1.9", 1},
                      ValueCase{"0x1F", 0}, ValueCase{"3 ; note", 3}, ValueCase{"2147483647", 2147483647},
                      ValueCase{"-2147483648", INT32_MIN}, ValueCase{"99999999999999999999", INT32_MAX},
                      ValueCase{"-99999999999999999999", INT32_MIN}));

// Files that once changed a little more with every save, or lost their keys to another section.
struct OddTextCase
{
    const char* name;
    std::string text;
    std::string afterWrite; // after WriteInt("S", "N", 1); a second write leaves it as it is
};

void PrintTo(const OddTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class OddTextTest : public vektest::InTempWorkingDirectory, public ::testing::WithParamInterface<OddTextCase>
{
};

TEST_P(OddTextTest, ReadsTheKeyAndASecondWriteChangesNothing)
{
    writeFile("a.ini", GetParam().text);
    EXPECT_EQ(CGeneralINI("a.ini").ReadInt("S", "K", 77), 2);
    CGeneralINI("a.ini").WriteInt("S", "N", 1);
    EXPECT_EQ(readFile("a.ini"), GetParam().afterWrite);
    CGeneralINI("a.ini").WriteInt("S", "N", 1);
    EXPECT_EQ(readFile("a.ini"), GetParam().afterWrite);
    EXPECT_EQ(CGeneralINI("a.ini").ReadInt("S", "K", 77), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OddTextTest,
    ::testing::Values(
        // A section line without its closing bracket is left out; the keys after it stay where they were.
        OddTextCase{"UnclosedSectionLine", "[S]\n[oops\nK=2\n", "[S]\nK=2\nN=1\n"},
        OddTextCase{"UnclosedSectionLineFirst", "[oops\nK=9\n[S]\nK=2\n", "K=9\n[S]\nK=2\nN=1\n"},
        OddTextCase{"UnclosedSectionLineAfterASignature", "\xEF\xBB\xBF[S]\n  [oops\nK=2\n",
                    "\xEF\xBB\xBF[S]\nK=2\nN=1\n"},
        OddTextCase{"SignatureIsKept", "\xEF\xBB\xBF[S]\nK=2\n", "\xEF\xBB\xBF[S]\nK=2\nN=1\n"},
        // A key whose name starts with the signature's bytes gets a signature before it, or the next
        // read would take its first bytes for one.
        OddTextCase{"KeyNamedLikeTheSignature", "[]\n\xEF\xBB\xBF=x\n[S]\nK=2\n",
                    "\xEF\xBB\xBF\xEF\xBB\xBF=x\n[S]\nK=2\nN=1\n"},
        OddTextCase{"TrailingCommentWithCarriageReturns", "[S]\nK=2\n; end\r\r", "[S]\nK=2\nN=1\n; end\n"},
        OddTextCase{"LinesEndingInCarriageReturnsOnly", "[S]\rK=2\r; end\r", "[S]\nK=2\nN=1\n; end\n"},
        OddTextCase{"CrLfLineEnds", "[S]\r\nK=2\r\n", "[S]\nK=2\nN=1\n"},
        // A line with no "=" is not a key; it is dropped and the keys around it stay.
        OddTextCase{"LineWithoutEquals", "[S]\nstray words\nK=2\n", "[S]\nK=2\nN=1\n"},
        OddTextCase{"EverythingAtOnce", "\xEF\xBB\xBF[S]\r\n[oops\r\nstray\r\nK=2\r\n; end\r",
                    "\xEF\xBB\xBF[S]\nK=2\nN=1\n; end\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeneralIniTest, MissingFileSectionOrKeyGivesTheDefault)
{
    EXPECT_EQ(CGeneralINI("none.ini").ReadInt("S", "K", 5), 5);
    writeFile("a.ini", "[S]\nOther=1\n[T]\nK=2\n");
    EXPECT_EQ(CGeneralINI("a.ini").ReadInt("S", "K", 5), 5);
    EXPECT_EQ(CGeneralINI("a.ini").ReadInt("U", "K", -5), -5);
    EXPECT_EQ(CGeneralINI("a.ini").ReadInt("t", "k", 5), 2);
    EXPECT_TRUE(!std::filesystem::exists("none.ini"));
}

TEST_F(GeneralIniTest, ARepeatedKeyReadsItsFirstValueAndAWriteLeavesOneLine)
{
    writeFile("a.ini", "[S]\nK=1\nX=0\nK=2\n");
    CGeneralINI ini("a.ini");
    EXPECT_EQ(ini.ReadInt("S", "K", 0), 1);
    ini.WriteInt("S", "k", 3);
    EXPECT_EQ(readFile("a.ini"), "[S]\nk=3\nX=0\n");
}

TEST_F(GeneralIniTest, AReplacedFileKeepsItsPermissions)
{
    writeFile("real.ini", "[S]\nK=1\n");
    ASSERT_EQ(::chmod("real.ini", 0640), 0);

    CGeneralINI("real.ini").WriteInt("S", "K", 2);

    EXPECT_EQ(readFile("real.ini"), "[S]\nK=2\n");
    struct stat st
    {
    };
    ASSERT_EQ(::stat("real.ini", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(listFolder(dir()), (std::vector<std::string>{"real.ini"}));
}

// A link in the file's place is read through, but nothing is ever written through it: neither the file
// it points at (it may be anyone's) nor the link itself (it may be the player's own setup) changes.
TEST_F(GeneralIniTest, ALinkIsReadButNeverWrittenThrough)
{
    writeFile("real.ini", "[S]\nK=1\nnot a line of an INI file\n");
    std::filesystem::create_symlink("real.ini", "link.ini");

    CGeneralINI ini("link.ini");
    EXPECT_EQ(ini.ReadInt("S", "K", 0), 1);
    ini.WriteInt("S", "K", 2);
    EXPECT_EQ(ini.status(), CGeneralINI::Status::Link);
    EXPECT_FALSE(CGeneralINI::ReplaceFile("link.ini", "[S]\nK=3\n").ok());
    EXPECT_EQ(CGeneralINI::ReplaceFile("link.ini", "x").status, CGeneralINI::Status::Link);

    EXPECT_TRUE(std::filesystem::is_symlink("link.ini"));
    EXPECT_EQ(readFile("real.ini"), "[S]\nK=1\nnot a line of an INI file\n");
    EXPECT_EQ(listFolder(dir()), (std::vector<std::string>{"link.ini", "real.ini"}));

    std::string text;
    EXPECT_EQ(CGeneralINI::ReadFile("link.ini", text, CGeneralINI::Links::Refuse), CGeneralINI::Status::Link);
    EXPECT_EQ(text, "");
    EXPECT_EQ(CGeneralINI::ReadFile("link.ini", text, CGeneralINI::Links::Follow), CGeneralINI::Status::Ok);
}

TEST_F(GeneralIniTest, AnObjectReadsItsFileOnceAndSeesItsOwnWrites)
{
    writeFile("a.ini", "[S]\nK=1\n");
    CGeneralINI ini("a.ini");
    EXPECT_EQ(ini.ReadInt("S", "K", 0), 1);
    writeFile("a.ini", "[S]\nK=2\n");
    EXPECT_EQ(ini.ReadInt("S", "K", 0), 1) << "answered from the first read";
    ini.WriteInt("S", "K", 3);
    EXPECT_EQ(ini.ReadInt("S", "K", 0), 3);
    EXPECT_EQ(ini.status(), CGeneralINI::Status::Ok);
}

TEST_F(GeneralIniTest, SeveralKeysAtOnceWriteWhatOneAtATimeWould)
{
    const std::string old = "; head\n[B]\nX=1\n\n[A]\n; about K\nk=5\n# tail\n";
    const CGeneralINI::Entry entries[] = {{"A", "K", 7}, {"C", "N", -1}, {"b", "Y", 2}, {"A", "L", 0}};
    writeFile("one.ini", old);
    writeFile("all.ini", old);
    CGeneralINI one("one.ini");
    for (const auto& e : entries)
        one.WriteInt(e.section, e.key, e.value);
    CGeneralINI("all.ini").WriteInts(entries);
    EXPECT_EQ(readFile("all.ini"), readFile("one.ini"));
    EXPECT_EQ(readFile("all.ini"), "; head\n[B]\nX=1\nY=2\n[A]\n; about K\nK=7\nL=0\n[C]\nN=-1\n# tail\n");
}

TEST_F(GeneralIniTest, SeveralKeysAreWrittenAllOrNone)
{
    // The file is one byte short of the limit: the first key fits, the second would not.
    const std::string head = "[S]\nK=1\n[F]\nFill=";
    const std::string old = head + std::string(CGeneralINI::kMaxFileSize - 1 - head.size() - 1, 'x') + "\n";
    writeFile("a.ini", old);
    const CGeneralINI::Entry entries[] = {{"S", "K", 2}, {"S", "L", 3}};
    CGeneralINI ini("a.ini");
    ini.WriteInts(entries);
    EXPECT_EQ(ini.status(), CGeneralINI::Status::TooLarge);
    EXPECT_EQ(readFile("a.ini"), old);

    ini.WriteInt("S", "K", 2);
    EXPECT_EQ(ini.status(), CGeneralINI::Status::Ok);
    EXPECT_EQ(readFile("a.ini").size(), CGeneralINI::kMaxFileSize - 1);
    EXPECT_EQ(listFolder(dir()), std::vector<std::string>{"a.ini"});
}

TEST_F(GeneralIniTest, TextsAndWholeSectionsReadAsWrittenInTheFilesOrder)
{
    writeFile("a.ini",
              "[KEYS]\nSlot3 = Ctrl+Alt+#12 \nreset=none\n[S]\nK=1\n[keys]\nSlot3=Keypad4\nEmpty=\n");
    const CGeneralINI ini("a.ini");
    EXPECT_EQ(ini.ReadString("keys", "SLOT3"), "Ctrl+Alt+#12");
    EXPECT_EQ(ini.ReadString("KEYS", "Empty"), "");
    EXPECT_EQ(ini.ReadString("KEYS", "Slot4"), std::nullopt);
    EXPECT_EQ(ini.ReadString("T", "K"), std::nullopt);
    // Both [KEYS] sections are one section; a key written twice comes twice, in place.
    EXPECT_EQ(ini.ReadSection("Keys"), (std::vector<std::pair<std::string, std::string>>{
                                           {"Slot3", "Ctrl+Alt+#12"},
                                           {"reset", "none"},
                                           {"Slot3", "Keypad4"},
                                           {"Empty", ""},
                                       }));
    EXPECT_TRUE(ini.ReadSection("T").empty());
    EXPECT_TRUE(CGeneralINI("none.ini").ReadSection("KEYS").empty());
    EXPECT_EQ(CGeneralINI("none.ini").ReadString("KEYS", "Slot3"), std::nullopt);
}

// Keys set and removed in one write: a removal takes every line of its key, and a section it leaves
// empty goes; a section that was empty before, or that keeps a key, stays.
TEST_F(GeneralIniTest, ChangesSetAndRemoveKeysAndNoEmptiedSectionIsLeft)
{
    writeFile("a.ini", "[WINDOW]\nIsMostTop=1\n[KEYS]\n; chosen\nSlot3=Ctrl+Alt+#12\nReset=none\n"
                       "slot3=Keypad4\n[EMPTY]\n[MORE]\nA=1\n; end\n");
    using Change = CGeneralINI::Change;
    const Change changes[] = {
        {"WINDOW", "IsMostTop", "0"},   {"KEYS", "Slot3", std::nullopt}, {"KEYS", "Slot9", std::nullopt},
        {"MORE", "B", "Ctrl+#23"},      {"KEYS", "Reset", std::nullopt}, {"GONE", "X", std::nullopt},
        {"NEW", "ShowHide", "Keypad5"},
    };
    CGeneralINI ini("a.ini");
    ini.WriteChanges(changes);
    EXPECT_EQ(ini.status(), CGeneralINI::Status::Ok);
    EXPECT_EQ(readFile("a.ini"), "[WINDOW]\nIsMostTop=0\n[EMPTY]\n[MORE]\nA=1\nB=Ctrl+#23\n"
                                 "[NEW]\nShowHide=Keypad5\n; end\n");
    EXPECT_EQ(ini.ReadString("NEW", "ShowHide"), "Keypad5");

    // Removing what is not there changes nothing.
    const Change none[] = {{"KEYS", "Slot1", std::nullopt}, {"MORE", "C", std::nullopt}};
    const std::string before = readFile("a.ini");
    CGeneralINI("a.ini").WriteChanges(none);
    EXPECT_EQ(readFile("a.ini"), before);
}

TEST_F(GeneralIniTest, AValueOfMoreThanOneLineIsRefusedAndNothingIsWritten)
{
    writeFile("a.ini", "[S]\nK=1\n");
    using Change = CGeneralINI::Change;
    for (const std::string& bad : {std::string("1\nX=2"), std::string("1\r"), std::string("a\0b", 3)}) {
        const Change changes[] = {{"S", "K", "2"}, {"S", "L", bad}};
        CGeneralINI ini("a.ini");
        ini.WriteChanges(changes);
        EXPECT_EQ(ini.status(), CGeneralINI::Status::WriteFailed);
        EXPECT_EQ(ini.writeError(), EINVAL);
        EXPECT_EQ(readFile("a.ini"), "[S]\nK=1\n");
    }
}

TEST_F(GeneralIniTest, APathUnderAFileIsNeitherReadNorWritten)
{
    writeFile("plain", "text");
    CGeneralINI ini("plain/a.ini");
    ini.WriteInt("S", "K", 1);
    EXPECT_EQ(ini.ReadInt("S", "K", 9), 9);
    EXPECT_EQ(ini.status(), CGeneralINI::Status::Unreadable);
    EXPECT_EQ(readFile("plain"), "text");
    EXPECT_EQ(listFolder(dir()), std::vector<std::string>{"plain"});
}

// What a killed writer may leave beside a file, and what each way of clearing removes: every temporary
// under the folder lock, only those of writers that are gone without it. Nothing else is touched.
class LeftTemporariesTest : public vektest::InTempWorkingDirectory,
                            public ::testing::WithParamInterface<CGeneralINI::Temporaries>
{
protected:
    // The id of a process that has ended.
    static pid_t goneProcess()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        int status = 0;
        ::waitpid(child, &status, 0);
        return child;
    }
};

TEST_P(LeftTemporariesTest, RemovesTheTemporariesItMayAndNothingElse)
{
    const std::string gone = "a.ini.tmp." + std::to_string(goneProcess()) + ".3";
    const std::string live = "a.ini.tmp." + std::to_string(::getpid()) + ".4";
    const std::string noProcess = "a.ini.tmp.0.1";
    writeFile("a.ini", "[S]\nK=1\n");
    for (const std::string& name : {gone, live, noProcess})
        writeFile(name, "cut short");
    // Names of another shape or another file's, a link and a folder of a temporary's name all stay.
    const std::vector<std::string> others = {"a.ini.tmp.notes", "a.ini.tmp.12",  "a.ini.tmp.12.",
                                             "a.ini.tmp..5",    "b.ini.tmp.1.2", "a.ini.old"};
    for (const std::string& name : others)
        writeFile(name, "not a temporary");
    std::filesystem::create_symlink("a.ini", "a.ini.tmp.0.7");
    std::filesystem::create_directory("a.ini.tmp.0.8");

    CGeneralINI::RemoveLeftTemporaries((dir() / "a.ini").string(), GetParam());

    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"a.ini", "a.ini.tmp.0.7", "a.ini.tmp.0.8"});
    if (GetParam() == CGeneralINI::Temporaries::OfGoneWriters)
        expected.push_back(live);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listFolder(dir()), expected);
    EXPECT_EQ(readFile("a.ini"), "[S]\nK=1\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, LeftTemporariesTest,
                         ::testing::Values(CGeneralINI::Temporaries::All,
                                           CGeneralINI::Temporaries::OfGoneWriters),
                         [](const auto& info) {
                             return info.param == CGeneralINI::Temporaries::All ? "All" : "OfGoneWriters";
                         });

// Text values: what is written reads back as it was, with the integers in the same single write; a text
// that would not read back is refused and the file left as it was.
TEST_F(GeneralIniTest, TextValuesReadBackAsWrittenBesideTheIntegers)
{
    writeFile("a.ini", "[S]\nK=1\n[PARTY]\nName=old\n");
    const CGeneralINI::Change changes[] = {{"S", "K", "2"},
                                           {"PARTY", "Broker", "mqtts://guild@guild.example:8883"},
                                           {"party", "NAME", "혈맹 ; 42=x # y"},
                                           {"PARTY", "Nickname", ""}};
    CGeneralINI ini("a.ini");
    ini.WriteChanges(changes);
    EXPECT_EQ(ini.status(), CGeneralINI::Status::Ok);
    EXPECT_EQ(readFile("a.ini"),
              "[S]\nK=2\n[PARTY]\nNAME=혈맹 ; 42=x # y\nBroker=mqtts://guild@guild.example:8883\n"
              "Nickname=\n");
    const CGeneralINI again("a.ini");
    EXPECT_EQ(again.ReadString("Party", "Name"), "혈맹 ; 42=x # y");
    EXPECT_EQ(again.ReadString("PARTY", "Broker"), "mqtts://guild@guild.example:8883");
    EXPECT_EQ(again.ReadString("PARTY", "Nickname"), "");
    EXPECT_EQ(again.ReadString("PARTY", "Missing"), std::nullopt);
    EXPECT_EQ(again.ReadString("Nowhere", "Name"), std::nullopt);
    EXPECT_EQ(again.ReadInt("S", "K", 0), 2);

    for (const char* unreadable : {"two\nlines", "cr\r", " lead", "trail\t", "<<<EOF"}) {
        const CGeneralINI::Change bad[] = {{"PARTY", "Name", unreadable}};
        EXPECT_FALSE(CGeneralINI::IsWritableText(unreadable)) << unreadable;
        ini.WriteChanges(bad);
        EXPECT_EQ(ini.status(), CGeneralINI::Status::WriteFailed) << unreadable;
    }
    EXPECT_FALSE(CGeneralINI::IsWritableText(std::string(CGeneralINI::kMaxTextSize + 1, 'x')));
    EXPECT_TRUE(CGeneralINI::IsWritableText(std::string(CGeneralINI::kMaxTextSize, 'x')));
    EXPECT_EQ(CGeneralINI("a.ini").ReadString("PARTY", "NAME"), "혈맹 ; 42=x # y");
}

// A file of secrets is its owner's alone from before it has a name, also over an old file anyone could
// read, and never written through a link.
TEST_F(GeneralIniTest, AFileForTheOwnerIsReadableByTheOwnerAlone)
{
    const auto mode = [](const char* path) {
        struct stat st
        {
        };
        return ::lstat(path, &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    const mode_t oldMask = ::umask(0);
    EXPECT_TRUE(CGeneralINI::ReplaceFileForOwner("new", "secret\n"));
    writeFile("open", "old\n");
    ASSERT_EQ(::chmod("open", 0666), 0);
    EXPECT_TRUE(CGeneralINI::ReplaceFileForOwner("open", "secret\n"));
    EXPECT_TRUE(CGeneralINI::ReplaceFile("plain", "x\n"));
    ::umask(oldMask);
    EXPECT_EQ(mode("new"), 0600u);
    EXPECT_EQ(mode("open"), 0600u);
    EXPECT_EQ(mode("plain"), 0666u) << "an ordinary file keeps the default permissions";
    EXPECT_EQ(readFile("open"), "secret\n");

    std::filesystem::create_symlink("open", "link");
    EXPECT_EQ(CGeneralINI::ReplaceFileForOwner("link", "other\n").status, CGeneralINI::Status::Link);
    EXPECT_EQ(readFile("open"), "secret\n");
    EXPECT_EQ(listFolder(dir()), (std::vector<std::string>{"link", "new", "open", "plain"}));
}

} // namespace
