#include "platform/x11/DisplayProbe.h"

#include <X11/Xlib.h>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>

namespace vek {

namespace {

// Shared by the caller and the helper thread, which may outlive the call.
struct Outcome
{
    std::mutex lock;
    std::condition_variable done;
    std::optional<DisplayAnswer> answer;
};

} // namespace

DisplayAnswer probeDisplay(const std::string& name, std::chrono::milliseconds timeout)
{
    auto outcome = std::make_shared<Outcome>();
    // Xlib's connect waits as long as the server keeps the socket open without a word: it gets a thread
    // of its own, and the caller waits for it only as long as it is told to.
    std::thread([outcome, name] {
        pthread_setname_np(pthread_self(), "display-probe");
        Display* display = XOpenDisplay(name.c_str());
        const DisplayAnswer answer = display != nullptr ? DisplayAnswer::Answered : DisplayAnswer::Refused;
        if (display != nullptr)
            XCloseDisplay(display);
        const std::lock_guard<std::mutex> hold(outcome->lock);
        outcome->answer = answer;
        outcome->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(outcome->lock);
    if (!outcome->done.wait_for(hold, timeout, [&] { return outcome->answer.has_value(); }))
        return DisplayAnswer::Silent;
    return *outcome->answer;
}

} // namespace vek
