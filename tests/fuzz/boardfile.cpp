// Any bytes as a board file from a guild. A file either gives a board and no problem, or problems (each
// with a place inside the text, or none) and no board; a board it gives runs: every slot pressed by click
// and by key, twice, a state and a summary pass, and the rules' canonical form is stable.

#include "core/boards/BoardFile.h"

#include "core/boards/RuleBoard.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/QuietBoardParts.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
    const vek::PictureCheck anyPicture = [](const std::string&) { return std::optional<std::string>(); };
    auto result = vek::readBoardText(text, anyPicture);
    FUZZ_CHECK(result.board.has_value() == result.problems.empty());
    for (const auto& problem : result.problems) {
        FUZZ_CHECK(!problem.text.empty());
        FUZZ_CHECK(problem.line >= 0 && problem.line <= lines + 1 && problem.column >= 0);
    }
    if (!result.board)
        return 0;
    const vek::BoardDefinition& board = *result.board;
    FUZZ_CHECK(!board.slots.empty() && board.slots.size() <= 9);
    for (std::size_t i = 0; i < board.slots.size(); ++i)
        FUZZ_CHECK(board.slots[i].key == int(i) + 1 && board.slots[i].name.find('\n') == std::string::npos);
    FUZZ_CHECK(board.canonicalRules() == board.canonicalRules());
    FUZZ_CHECK(board.picture.find('/') == std::string::npos);

    QuietBoardParts quiet;
    quiet.reading.ok = true;
    quiet.reading.epoch = 1'700'000'000;
    quiet.reading.dayNumber = quiet.reading.epoch / 86400;
    quiet.reading.hour = 12;
    vek::RuleBoard engine(std::make_shared<const vek::BoardDefinition>(board), quiet, quiet, quiet, quiet);
    engine.setPageVisible(true);
    engine.setUpPage();
    engine.clockPass();
    for (int round = 0; round < 2; ++round) {
        for (int key = 1; key <= engine.slotCount(); ++key) {
            engine.pulsePasses(vek::Board::kPulseThreshold);
            engine.clickSlot(key);
            engine.pulsePasses(vek::Board::kPulseThreshold);
            engine.OnHookKey(vek::makeHookKeyRecord(std::uint32_t(0x60 + key), false));
        }
        engine.statePass();
        engine.summaryPass();
    }
    FUZZ_CHECK(engine.sessionState().has_value());
    return 0;
}
