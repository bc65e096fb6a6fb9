#pragma once

#include <chrono>
#include <string>

namespace vek {

// What an X display said when asked for a connection.
enum class DisplayAnswer
{
    Answered, // the server took the connection: a window can open there
    Refused,  // no server there, or it refused (authorization)
    Silent,   // no answer within the time given: a server that hangs
};

// Connects to the X display `name` and closes the connection again, waiting at most `timeout`. A server
// that never answers leaves a helper thread waiting on it; the caller is about to end the process then.
DisplayAnswer probeDisplay(const std::string& name, std::chrono::milliseconds timeout);

} // namespace vek
