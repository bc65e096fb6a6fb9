#pragma once

#include <iosfwd>

namespace vek {

// Runs a board script: one board driven through its real code, without threads or windows, on virtual
// time, printing every effect the board has, one line each. See main.cpp for the script language.
class ScenarioRunner
{
public:
    ScenarioRunner(std::ostream& out, std::ostream& err);
    ~ScenarioRunner();

    // Returns the exit status: 0, or 2 after reporting the first line that cannot be read.
    int run(std::istream& script);

private:
    class Session;
    std::ostream& m_out;
    std::ostream& m_err;
};

} // namespace vek
