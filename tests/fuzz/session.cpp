// Any bytes as the session file. A file that reads is written back byte for byte (one spelling per
// session), and both boards take it back at any moment without a fault; what they would save then
// reads again.

#include "core/session/SessionFile.h"
#include "tests/boards/BuiltinBoards.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/QuietBoardParts.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto session = vek::parseSession(text);
    if (!session)
        return 0;
    FUZZ_CHECK(vek::formatSession(*session) == text);

    // The moment of the restore comes from the input too: anywhere from long before to long after.
    QuietBoardParts quiet;
    std::uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    // Within half the range the file allows, so that what a board saves back stays inside it.
    const std::int64_t epoch = std::int64_t(hash % (std::uint64_t(1) << 37)) - (std::int64_t(1) << 36);
    quiet.reading.ok = true;
    quiet.reading.epoch = epoch;
    quiet.reading.dayNumber = epoch / 86400;
    quiet.reading.hour = int(hash >> 40) % 24;
    quiet.reading.minute = int(hash >> 48) % 60;
    quiet.reading.second = int(hash >> 56) % 60;

    vek::HyulpoongBoard hyulpoong(quiet, quiet, quiet, quiet);
    vek::BuyodoBoard buyodo(quiet, quiet, quiet, quiet);
    vek::Session saved = *session;
    for (auto [board, kept] :
         {std::pair<vek::Board*, vek::BoardSession*>{&hyulpoong, &saved.board("hyulpoong")},
          std::pair<vek::Board*, vek::BoardSession*>{&buyodo, &saved.board("buyodo")}}) {
        board->setUpPage();
        board->restoreSession(*kept);
        board->statePass();
        board->summaryPass();
        const auto state = board->sessionState();
        FUZZ_CHECK(state.has_value());
        *kept = *state;
    }
    const auto again = vek::parseSession(vek::formatSession(saved));
    FUZZ_CHECK(again.has_value() && *again == saved);
    return 0;
}
