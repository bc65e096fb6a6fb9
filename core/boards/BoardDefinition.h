#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vek {

// What a board file says (BoardFile.h reads it): everything that makes a board what it is. The engine
// (RuleBoard), its page, the session, the voice and the party read a board through this record only.
//
// Two rule kinds:
// - Respawn: every slot on its own timer. A press starts its slot for its respawn time, and a press again
//   within 50 pulse units clears it, whether it comes from a click or from the slot's key.
// - Chain: slots linked by kills. A press kills its slot (it goes Idle, marked Killed unless the slot says
//   otherwise) and runs the chain links that follow that kill, in the file's order: each starts or clears
//   another slot, on a condition of a third slot's Killed mark. A slot whose press is "restart" starts
//   itself again instead. A click always presses; the slot's key pressed again within 50 pulse units
//   clears it instead.
// "- 10 초" ticked: a press of either kind moves a running slot 10 s earlier.
enum class BoardRule
{
    Respawn,
    Chain,
};

enum class SlotPress
{
    Kill,    // chain boards: the slot is killed and the chain links that follow it run
    Restart, // chain boards: the slot starts again for its respawn time
    Toggle,  // respawn boards: start, or clear when pressed again quickly
};

// One step a chain takes after a kill of the slot `after`. Indexes are slot indexes (key - 1).
struct ChainLink
{
    int after = -1;
    int start = -1;        // starts this slot for its respawn time; or
    int clear = -1;        // clears this one
    int ifKilled = -1;     // only while this slot holds the Killed mark (-1: always)
    int unlessKilled = -1; // only while this slot does not (-1: always)
};

struct SlotDefinition
{
    int key = 0;              // 1..9; slot index is key - 1
    std::string id;           // what the file's links call it
    std::string name;         // as the button, the summary and the spoken alarm name it
    std::int32_t respawn = 0; // seconds from a kill (or a start) to the monster's return
    SlotPress press = SlotPress::Toggle;
    bool marksKilled = true;      // chain boards: a kill leaves the Killed mark
    std::int32_t leavesAfter = 0; // chain boards: cleared once more than this overdue (0: never)
    // The summary's line for the slot is its time followed by one of these: `summaryFirst` while it is
    // the first line (if set), `summaryUnknown` while none of `knownWhenKilled` holds the Killed mark (if
    // set), otherwise `summary`.
    std::string summary;
    std::string summaryFirst;
    std::string summaryUnknown;
    std::vector<int> knownWhenKilled;
    // Place on the page in page units (x, y, width, height); empty for the keypad layout.
    std::optional<std::array<int, 4>> place;

    // The button's text while Idle: "[1 Key]\n무막 옆 사갈\n".
    std::string label() const;
};

struct BoardDefinition
{
    std::string id;      // lowercase letters, digits, '-' and '_'; names the board's folders and messages
    std::string caption; // the tab's text
    BoardRule rule = BoardRule::Respawn;
    std::int32_t leadSeconds = 10;     // a slot is Ready (and the alarm sounds) this long before it is due
    std::string placeholder;           // what the summary shows after a reset; empty for nothing
    std::string picture;               // a picture's file name beside the board file; empty for none
    std::vector<SlotDefinition> slots; // by key: slots[0] is key 1
    std::vector<ChainLink> chain;

    // The longest time any press starts a slot for.
    std::int32_t longestRespawn() const;
    // Leads the loop threads' names ("hyul-state"): the id's first four characters.
    std::string threadTag() const;
    // The rules in a canonical form, the same for two files that say the same (comments, order of
    // keys and spacing aside): what the party compares.
    std::string canonicalRules() const;
};

} // namespace vek
