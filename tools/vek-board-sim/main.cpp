// vek-board-sim [FILE]
//
// Reads a board script from FILE or standard input and prints what the board does. One command a line;
// blank lines and everything from '#' on are ignored.
//
//   board hyulpoong | board buyodo     first command: builds the board, page visible, page start
//   now HH:MM:SS | now fail            sets the local time of day from this instant / makes it fail
//   clock | state | countdown | summary   one pass of that loop
//   pulse N                            N pulse passes
//   wait MS                            runs the loop passes due in the next MS milliseconds
//   click K | reset | minus-ten 0|1    clicks on the page
//   key VK press | key VK release      a key from the key listener (VK hexadecimal 0x.. or decimal)
//   show | hide                        the page shows / hides
//   alarm-kind N | alarm-switch 0|1 | mouse-option N   the main window writes that option
//   voice 0|1                          the spoken alarm off (the default) or on
//   dump                               prints the record
//
// Output lines: clock "T", text K "T", icon K N, summary "T", caption "T", check 0|1, and for a sound
// played, alarm N (the sound of alarm kind N) or alarm fallback (the sound of every other kind); for an
// announcement of the spoken alarm, say N "T": the alarm kind whose wave leads it and what it says.
// Exit status 0; 2 with a message naming the line for a line that cannot be read.
#include "tools/vek-board-sim/ScenarioRunner.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::cerr << "usage: vek-board-sim [FILE]\n";
        return 2;
    }
    vek::ScenarioRunner runner(std::cout, std::cerr);
    if (argc == 2) {
        std::ifstream file(argv[1]);
        if (!file) {
            std::cerr << "vek-board-sim: cannot open " << argv[1] << "\n";
            return 2;
        }
        return runner.run(file);
    }
    return runner.run(std::cin);
}
