// The scenario runner's own rules: what it reads, what it refuses (status 2, line named), and the loop
// schedule of `wait`.
#include "tools/vek-board-sim/ScenarioRunner.h"

#include <gtest/gtest.h>
#include <sstream>

namespace vek::test {
namespace {

struct SimRun
{
    int status;
    std::string out;
    std::string err;
};

SimRun runScript(const std::string& script)
{
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    ScenarioRunner runner(out, err);
    const int status = runner.run(in);
    return {status, out.str(), err.str()};
}

struct BadLineCase
{
    const char* script;
    int line;
};

class ScenarioRunnerBadLineTest : public ::testing::TestWithParam<BadLineCase>
{
};

TEST_P(ScenarioRunnerBadLineTest, StopsWithStatusTwoNamingTheLine)
{
    const SimRun run = runScript(GetParam().script);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("line " + std::to_string(GetParam().line) + ":"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScenarioRunnerBadLineTest,
    ::testing::Values(
        BadLineCase{"clock\n", 1}, BadLineCase{"board moon\n", 1},
        BadLineCase{"board hyulpoong\nboard buyodo\n", 2}, BadLineCase{"board hyulpoong\nfly\n", 2},
        BadLineCase{"board hyulpoong\n\n# note\nclick 10\n", 4}, BadLineCase{"board buyodo\nclick 7\n", 2},
        BadLineCase{"board buyodo\nclick 0\n", 2}, BadLineCase{"board buyodo\nnow 24:00:00\n", 2},
        BadLineCase{"board buyodo\nnow 1:00:00\n", 2}, BadLineCase{"board buyodo\nwait -5\n", 2},
        BadLineCase{"board buyodo\npulse x\n", 2}, BadLineCase{"board buyodo\nkey 0x65 down\n", 2},
        BadLineCase{"board buyodo\nkey 0xZZ press\n", 2}, BadLineCase{"board buyodo\nminus-ten 2\n", 2},
        BadLineCase{"board buyodo\nalarm-switch\n", 2},
        BadLineCase{"board buyodo\nalarm-kind 99999999999\n", 2},
        BadLineCase{"board buyodo\nclock now\n", 2}),
    [](const auto& info) { return "Script" + std::to_string(info.index); });

TEST(ScenarioRunnerTest, OutputBeforeABadLineIsKept)
{
    const SimRun run = runScript("board buyodo\nnow 10:00:00\nclock\nbogus\nclock\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("clock \"현재 시간 : 10:00:00\"\n"), std::string::npos);
    EXPECT_EQ(run.out.find("clock", run.out.find("10:00:00") + 1), std::string::npos);
}

TEST(ScenarioRunnerTest, KeysReadHexadecimalOrDecimalAndCommentsAreIgnored)
{
    const std::string start = "board hyulpoong\npulse 17\n";
    const SimRun hex = runScript(start + "key 0x65 press   # keypad 5\n");
    const SimRun decimal = runScript(start + "  key\t101   press\n\n");
    EXPECT_EQ(hex.status, 0);
    EXPECT_EQ(hex.out, decimal.out);
    EXPECT_NE(hex.out.find("text 5 \"[5 Key]\\n중앙 돼지2\\n\\n\"\nicon 5 177\n"), std::string::npos);
}

TEST(ScenarioRunnerTest, WaitRunsThePassesDueInItsSpanInTimeAndStartOrder)
{
    // Periods 1000 / 450 / 250 / 550 on the field-boss board. Passes at 0 run in start order; a pass
    // at the end of the span waits for the next `wait`.
    const SimRun run = runScript("board buyodo\nnow 12:00:00\nclock\nclick 6\nwait 551\nwait 449\nwait 1\n");
    ASSERT_EQ(run.status, 0);
    const std::string out = run.out.substr(run.out.find("icon 6 177\n") + 11);
    const std::string counting = "text 6 \"[6 Key]\\n수호신장\\n▷DIE◁\\n";
    const std::string summary = "summary \"17분 0초~(+3분) 뒤 [수호신장]\\r\\n\\r\\n\"\n";
    EXPECT_EQ(out, "clock \"현재 시간 : 12:00:00\"\n"                 // 0
                   "text 2 \"[2 Key]\\n대왕고룡\\n\"\nicon 2 156\n" + // state 0: 대왕고룡 rule
                       counting +
                       "17분 0초\"\nicon 6 177\n" + summary +             // state 0, countdown, summary 0
                       "text 2 \"[2 Key]\\n대왕고룡\\n\"\nicon 2 156\n" + // state 450
                       counting + "17분 0초\"\nicon 6 177\n" + summary +  // summary 550
                       "text 2 \"[2 Key]\\n대왕고룡\\n\"\nicon 2 156\n" + // state 900
                       counting +
                       "17분 0초\"\nicon 6 177\n"
                       "clock \"현재 시간 : 12:00:01\"\n"); // 1000
}

TEST(ScenarioRunnerTest, AnEmptyScriptPrintsNothing)
{
    const SimRun run = runScript("# nothing\n\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

} // namespace
} // namespace vek::test
