// Board files: the built-in ones read as the boards they always were, a player's files of both rule kinds
// work like them, and a broken file gets the message its author can act on, at the right place.

#include "core/boards/BoardFile.h"

#include "core/boards/BoardCatalog.h"
#include "core/boards/RuleBoard.h"
#include "tests/boards/BoardFakes.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace vek {
namespace {

using test::FakeTimeSource;
using test::RecordingDisplay;

const PictureCheck kAnyPicture = [](const std::string&) { return std::optional<std::string>(); };

// A small respawn board and a small chain board in the file format, as a player would write them.
constexpr const char* kRespawnFile = R"(schema = 1
id = "desert-3"
caption = "사막 3"
rule = "respawn"
lead = 20

[[slot]]
key = 1
name = "북쪽 늑대"
respawn = 300

[[slot]]
key = 2
name = "남쪽 곰"
respawn = 600
)";

constexpr const char* kChainFile = R"(schema = 1
id = "twin-lords"
caption = "쌍둥이"
rule = "chain"

[[slot]]
key = 1
id = "left"
name = "왼쪽 군주"
respawn = 120

[[slot]]
key = 2
id = "right"
name = "오른쪽 군주"
respawn = 120

[[slot]]
key = 3
id = "king"
name = "왕"
respawn = 600

[[chain]]
after = "left"
start = "king"
if_killed = "right"

[[chain]]
after = "left"
start = "right"
unless_killed = "right"

[[chain]]
after = "right"
start = "king"
if_killed = "left"

[[chain]]
after = "right"
start = "left"
unless_killed = "left"
)";

TEST(BoardFile, BuiltinFilesReadAsTheBoardsTheyAre)
{
    const BoardCatalog& catalog = builtinBoards();
    ASSERT_TRUE(catalog.problems().empty()) << catalog.problems()[0].problems[0].message();
    ASSERT_EQ(catalog.boards().size(), 2u);

    const BoardDefinition& spawn = *catalog.boards()[0].definition;
    EXPECT_EQ(spawn.id, "hyulpoong");
    EXPECT_EQ(spawn.caption, "혈풍사막");
    EXPECT_EQ(spawn.rule, BoardRule::Respawn);
    EXPECT_EQ(spawn.leadSeconds, 10);
    ASSERT_EQ(spawn.slots.size(), 9u);
    const std::int32_t intervals[9] = {419, 419, 419, 419, 899, 419, 899, 899, 899};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(spawn.slots[std::size_t(i)].respawn, intervals[i]) << i;
    EXPECT_EQ(spawn.slots[0].label(), "[1 Key]\n무막 옆 사갈\n");
    EXPECT_EQ(spawn.slots[6].summaryFirst, " 뒤[혈돼]");
    EXPECT_EQ(spawn.slots[6].summary, " 뒤 [혈돼]");
    EXPECT_EQ(spawn.longestRespawn(), 899);
    EXPECT_EQ(spawn.threadTag(), "hyul");

    const BoardDefinition& chain = *catalog.boards()[1].definition;
    EXPECT_EQ(chain.id, "buyodo");
    EXPECT_EQ(chain.rule, BoardRule::Chain);
    EXPECT_EQ(chain.placeholder, "다음에 나올 몬스터");
    ASSERT_EQ(chain.slots.size(), 6u);
    EXPECT_EQ(chain.slots[4].label(), "[5 Key]\n월석고룡\n");
    EXPECT_FALSE(chain.slots[1].marksKilled);
    EXPECT_EQ(chain.slots[1].leavesAfter, 60);
    EXPECT_EQ(chain.slots[2].press, SlotPress::Restart);
    EXPECT_EQ(chain.slots[5].summary, "~(+3분) 뒤 [수호신장]");
    EXPECT_EQ(chain.longestRespawn(), 1020);
    EXPECT_EQ(chain.threadTag(), "buyo");
    EXPECT_EQ(chain.chain.size(), 11u);
}

TEST(BoardFile, DigestFollowsTheRulesNotTheSpelling)
{
    const auto a = readBoardText(kRespawnFile, kAnyPicture);
    std::string respelled = std::string("# a comment\n") + kRespawnFile;
    respelled.replace(respelled.find("lead = 20"), 9, "lead=20    # longer");
    const auto b = readBoardText(respelled, kAnyPicture);
    std::string changed = kRespawnFile;
    changed.replace(changed.find("respawn = 600"), 13, "respawn = 601");
    const auto c = readBoardText(changed, kAnyPicture);
    ASSERT_TRUE(a.board && b.board && c.board);
    EXPECT_EQ(a.board->canonicalRules(), b.board->canonicalRules());
    EXPECT_NE(a.board->canonicalRules(), c.board->canonicalRules());
}

struct BrokenFile
{
    const char* what;
    std::string text;
    std::vector<std::string> messages;
};

std::string withSlots(const std::string& head, const std::string& slots)
{
    return "schema = 1\nid = \"b\"\ncaption = \"B\"\n" + head + slots;
}
const std::string kOneSlot = "[[slot]]\nkey = 1\nname = \"곰\"\nrespawn = 60\n";

class BrokenFileTest : public testing::TestWithParam<BrokenFile>
{
};

TEST_P(BrokenFileTest, GetsTheMessageItsAuthorCanActOn)
{
    const BoardFileResult result = readBoardText(GetParam().text, kAnyPicture);
    EXPECT_FALSE(result.board.has_value());
    std::vector<std::string> messages;
    for (const BoardFileProblem& problem : result.problems)
        messages.push_back(problem.message());
    EXPECT_EQ(messages, GetParam().messages);
}

std::string nineSlotsAndOneMore()
{
    std::string slots;
    for (int key = 1; key <= 10; ++key)
        slots += "[[slot]]\nkey = " + std::to_string(key) + "\nname = \"곰" + std::to_string(key) +
                 "\"\nrespawn = 60\n";
    return slots;
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileTest,
    testing::Values(
        BrokenFile{"syntax",
                   "schema = 1\nid = \n",
                   {"2행 6열: TOML 문법 오류입니다 (Error while parsing key-value pair: expected value, saw "
                    "'\\n')"}},
        BrokenFile{"no schema", "id = \"b\"\n", {"`schema`가 없습니다: 파일 맨 위에 schema = 1 을 쓰세요"}},
        BrokenFile{"newer schema, never half-read",
                   "schema = 2\nid = \"b\"\nwhatever = 1\n",
                   {"1행 10열: 이 파일은 schema 2 형식입니다. 이 프로그램은 schema 1까지 읽습니다: "
                    "프로그램을 새 버전으로 올리세요"}},
        BrokenFile{"unknown key, a typo",
                   withSlots("", "[[slot]]\nkey = 1\nname = \"곰\"\nrespwan = 60\n"),
                   {"4행 1열: 슬롯에 `respawn`(나타나기까지 걸리는 초)이 없습니다",
                    "7행 1열: 알 수 없는 키 `respwan`입니다 (`respawn`을 쓰려던 것인가요?)"}},
        BrokenFile{"a rule of no kind",
                   withSlots("rule = \"loop\"\n", kOneSlot),
                   {"4행 8열: `rule`은 \"respawn\"이나 \"chain\"이어야 합니다"}},
        BrokenFile{"unknown key at the top",
                   withSlots("colour = 3\n", kOneSlot),
                   {"4행 1열: 알 수 없는 키 `colour`입니다"}},
        BrokenFile{"a key used twice",
                   withSlots("", kOneSlot + "[[slot]]\nkey = 1\nname = \"늑대\"\nrespawn = 60\n"),
                   {"9행 7열: 키 1이 두 슬롯에 쓰였습니다"}},
        BrokenFile{"keys with a gap",
                   withSlots("", kOneSlot + "[[slot]]\nkey = 3\nname = \"늑대\"\nrespawn = 60\n"),
                   {"키 2의 슬롯이 없습니다: 슬롯의 키는 1부터 빠짐없이 이어져야 합니다"}},
        BrokenFile{"respawn of 0",
                   withSlots("", "[[slot]]\nkey = 1\nname = \"곰\"\nrespawn = 0\n"),
                   {"7행 11열: `respawn`은 1초에서 86400초(하루) 사이여야 합니다"}},
        BrokenFile{"respawn over a day",
                   withSlots("", "[[slot]]\nkey = 1\nname = \"곰\"\nrespawn = 86401\n"),
                   {"7행 11열: `respawn`은 1초에서 86400초(하루) 사이여야 합니다"}},
        BrokenFile{
            "more than nine slots", withSlots("", nineSlotsAndOneMore()), {"40행 1열: 슬롯은 9개까지입니다"}},
        BrokenFile{"a chain that points nowhere",
                   withSlots("rule = \"chain\"\n",
                             "[[slot]]\nkey = 1\nid = \"bird\"\nname = \"새\"\nrespawn = 60\n"
                             "[[chain]]\nafter = \"dragon\"\nstart = \"bird\"\n"),
                   {"11행 9열: `after`가 가리키는 슬롯 `dragon`이 없습니다"}},
        BrokenFile{"a chain that loops on itself",
                   withSlots("rule = \"chain\"\n",
                             "[[slot]]\nkey = 1\nid = \"bird\"\nname = \"새\"\nrespawn = 60\n"
                             "[[chain]]\nafter = \"bird\"\nstart = \"bird\"\n"),
                   {"12행 9열: 슬롯 `bird`가 자기 자신을 다시 시작합니다: 그런 슬롯은 press = \"restart\"로 "
                    "쓰세요"}},
        BrokenFile{"a chain on a respawn board",
                   withSlots("", kOneSlot + "[[chain]]\nafter = \"곰\"\nstart = \"곰\"\n"),
                   {"8행 1열: `chain`은 rule = \"chain\"인 보드에만 씁니다"}},
        BrokenFile{"a link that neither starts nor clears",
                   withSlots("rule = \"chain\"\n",
                             "[[slot]]\nkey = 1\nid = \"bird\"\nname = \"새\"\nrespawn = 60\n"
                             "[[chain]]\nafter = \"bird\"\n"),
                   {"10행 1열: `start`나 `clear` 중 하나만 써야 합니다"}},
        BrokenFile{"a picture outside its folder",
                   withSlots("picture = \"../../etc/passwd\"\n", kOneSlot),
                   {"4행 11열: 그림 `../../etc/passwd`: 보드 파일과 같은 폴더의 파일 이름만 쓸 수 있습니다"}},
        BrokenFile{"a bad id",
                   "schema = 1\nid = \"Board 1\"\ncaption = \"B\"\n" + kOneSlot,
                   {"2행 6열: `id`에는 영문 소문자, 숫자, -, _ 만 쓸 수 있습니다"}},
        BrokenFile{"a name on two lines",
                   withSlots("", "[[slot]]\nkey = 1\nname = \"곰\\n곰\"\nrespawn = 60\n"),
                   {"6행 8열: `name`은 한 줄이어야 하고 제어 문자를 쓸 수 없습니다"}},
        BrokenFile{"a wrong type",
                   withSlots("", "[[slot]]\nkey = \"1\"\nname = \"곰\"\nrespawn = 60\n"),
                   {"5행 7열: `key`는 정수여야 합니다"}},
        BrokenFile{"no slot",
                   "schema = 1\nid = \"b\"\ncaption = \"B\"\n",
                   {"슬롯이 없습니다: [[slot]] 표로 1개에서 9개까지 쓰세요"}},
        BrokenFile{"over 64 kB", "schema = 1\n" + std::string(64 * 1024, '#'), {"파일이 64 kB보다 큽니다"}}),
    [](const testing::TestParamInfo<BrokenFile>& info) { return "File" + std::to_string(info.index); });

TEST(BoardFile, PictureMustBeAPictureBesideTheFile)
{
    char folderTemplate[] = "/tmp/vek-board-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path folder = folderTemplate;
    std::ofstream(folder / "map.png") << "\x89PNG\r\n\x1a\n....";
    std::ofstream(folder / "notes.png") << "just text";
    for (const auto& [picture, message] : std::vector<std::pair<std::string, std::string>>{
             {"map.png", ""},
             {"notes.png", "4행 11열: 그림 파일 `notes.png`: PNG나 JPEG 그림이 아닙니다"},
             {"gone.png", "4행 11열: 그림 파일 `gone.png`: 보드 파일과 같은 폴더에 없습니다"}}) {
        std::ofstream(folder / "b.toml") << withSlots("picture = \"" + picture + "\"\n", kOneSlot);
        const BoardFileResult result = readBoardFile(folder / "b.toml");
        if (message.empty()) {
            ASSERT_TRUE(result.board) << result.problems[0].message();
            EXPECT_EQ(result.board->picture, picture);
        } else {
            ASSERT_EQ(result.problems.size(), 1u) << picture;
            EXPECT_EQ(result.problems[0].message(), message);
        }
    }
    std::filesystem::remove_all(folder);
}

// The board a file's text describes, shown, its clock read at 12:00 on a fake clock.
struct BoardOfText
{
    explicit BoardOfText(const char* text)
        : board(std::make_shared<const BoardDefinition>(readBoardText(text, kAnyPicture).board.value()),
                display, time, display, display)
    {
        time.set(1, 12, 0, 0);
        board.setPageVisible(true);
        board.setUpPage();
        board.clockPass();
    }

    FakeTimeSource time;
    RecordingDisplay display;
    RuleBoard board;
};

// Each rule kind's board file runs on the engine as its rule says.
TEST(BoardFile, RespawnFileRunsItsOwnTimesAndLead)
{
    BoardOfText run(kRespawnFile);
    RuleBoard& board = run.board;
    FakeTimeSource& time = run.time;
    board.pulsePasses(Board::kPulseThreshold);
    board.clickSlot(2);
    EXPECT_EQ(board.snapshot().slots[1].due, 12 * 3600 + 600);
    // 20 s lead: Ready at 19 s left, not yet at 20.
    time.set(1, 12, 9, 40);
    board.clockPass();
    board.statePass();
    EXPECT_EQ(board.snapshot().slots[1].state, Board::kCounting);
    time.set(1, 12, 9, 41);
    board.clockPass();
    board.statePass();
    EXPECT_EQ(board.snapshot().slots[1].state, Board::kReady);
    board.summaryPass();
    EXPECT_TRUE(run.display.contains("summary 19초 뒤 [남쪽 곰]\r\n\r\n"))
        << testing::PrintToString(run.display.lines());
}

// The spoken alarm has no names for a player's board: it sounds its alarm wave, so no Ready goes unheard.
TEST(BoardFile, APlayersBoardSoundsItsWaveWithTheSpokenAlarmOn)
{
    BoardOfText run(kRespawnFile);
    run.board.setSpokenAlarm(&run.display);
    run.board.pulsePasses(Board::kPulseThreshold);
    run.board.clickSlot(1);
    run.time.set(1, 12, 4, 50);
    run.board.clockPass();
    run.board.statePass();
    EXPECT_TRUE(run.display.contains("alarm")) << testing::PrintToString(run.display.lines());
    EXPECT_FALSE(run.display.contains("say")) << testing::PrintToString(run.display.lines());
}

TEST(BoardFile, ChainFileFollowsItsLinks)
{
    BoardOfText run(kChainFile);
    RuleBoard& board = run.board;
    // The left lord down: the right one comes next.
    board.clickSlot(1);
    auto slots = board.snapshot().slots;
    EXPECT_EQ(slots[0].state, Board::kKilled);
    EXPECT_TRUE(slots[1].running);
    EXPECT_FALSE(slots[2].running);
    // The right one down too: the king comes.
    board.clickSlot(2);
    slots = board.snapshot().slots;
    EXPECT_FALSE(slots[1].running);
    EXPECT_TRUE(slots[2].running);
    EXPECT_EQ(slots[2].due, 12 * 3600 + 600);
}

TEST(BoardCatalog, PlayersFilesFollowTheBuiltinOnesInAStableOrder)
{
    char folderTemplate[] = "/tmp/vek-boards-XXXXXX";
    ASSERT_NE(::mkdtemp(folderTemplate), nullptr);
    const std::filesystem::path mine = std::filesystem::path(folderTemplate) / "mine";
    const std::filesystem::path guild = std::filesystem::path(folderTemplate) / "guild";
    std::filesystem::create_directories(mine);
    std::filesystem::create_directories(guild);
    std::ofstream(mine / "b-chain.toml") << kChainFile;
    std::ofstream(mine / "a-desert.toml") << kRespawnFile;
    std::ofstream(mine / "notes.txt") << "not a board";
    std::ofstream(mine / "broken.toml") << "schema = 1\n";
    // The guild's copy of a file the player has too is the player's; another file with an id in use
    // is a problem; an installed copy of a built-in board is that board.
    std::ofstream(guild / "a-desert.toml") << "garbage";
    std::string sameId = kRespawnFile;
    std::ofstream(guild / "c-again.toml") << sameId;
    std::string builtinCopy(builtinBoardFiles()[0].text);
    std::ofstream(guild / "hyulpoong.toml") << builtinCopy;
    std::ofstream(guild / "hyulpoong.png") << "\x89PNG\r\n\x1a\n";

    const BoardCatalog catalog =
        BoardCatalog::load({mine, guild, std::filesystem::path(folderTemplate) / "none"});
    std::vector<std::string> ids;
    for (const auto& board : catalog.boards())
        ids.push_back(board.definition->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"hyulpoong", "buyodo", "desert-3", "twin-lords"}));
    ASSERT_EQ(catalog.problems().size(), 2u);
    EXPECT_EQ(catalog.problems()[0].file, mine / "broken.toml");
    EXPECT_EQ(catalog.problems()[1].file, guild / "c-again.toml");
    EXPECT_EQ(catalog.problems()[1].problems[0].message(),
              "id `desert-3`는 이미 a-desert.toml에서 쓰였습니다");
    std::filesystem::remove_all(folderTemplate);
}

TEST(BoardCatalog, FoldersFollowTheDesktopsDataRule)
{
    using Paths = std::vector<std::filesystem::path>;
    EXPECT_EQ(boardFolders("/d/home", "/a:/b", "/home/p"),
              (Paths{"/d/home/vekdozov2/boards", "/a/vekdozov2/boards", "/b/vekdozov2/boards"}));
    EXPECT_EQ(boardFolders(nullptr, nullptr, "/home/p"),
              (Paths{"/home/p/.local/share/vekdozov2/boards", "/usr/local/share/vekdozov2/boards",
                     "/usr/share/vekdozov2/boards"}));
    EXPECT_EQ(boardFolders("relative", "relative:/b", "/home/p"),
              (Paths{"/home/p/.local/share/vekdozov2/boards", "/b/vekdozov2/boards"}));
}

} // namespace
} // namespace vek
