#pragma once

#include "core/sounds/PcmWave.h"

#include <map>

namespace vek {

// The waves compiled into the program (Qt resources), decoded, by wave number. A wave that is
// missing or cannot be read is left out.
std::map<int, PcmWave> decodeEmbeddedWaves();

} // namespace vek
