#pragma once

#include <string>

namespace vek {

// The player's home folder: HOME when it is an absolute path, or else the password database's entry
// (HOME is unset for some services). Empty when neither knows one.
std::string homeFolder();

} // namespace vek
