#include "core/boards/LoopThreadStarter.h"

#include <system_error>

namespace vek {

namespace {

class StandardLoopThreadStarter final : public LoopThreadStarter
{
public:
    bool start(int /*loopNumber*/, std::function<void()> body, std::thread& thread) override
    {
        // std::thread reports a thread the system will not create only by throwing.
        try {
            thread = std::thread(std::move(body));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
};

} // namespace

LoopThreadStarter& LoopThreadStarter::standard()
{
    static StandardLoopThreadStarter starter;
    return starter;
}

} // namespace vek
