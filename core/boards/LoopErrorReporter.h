#pragma once

#include <string>

namespace vek {

// Told when one of a board's loops cannot be started; the page shows the text in a message box with an
// OK button. Called on the thread that runs pageStart(), with no lock held.
class LoopErrorReporter
{
public:
    virtual ~LoopErrorReporter() = default;
    virtual void reportLoopStartFailure(const std::string& text) = 0;
};

} // namespace vek
