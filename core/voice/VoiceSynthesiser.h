#pragma once

#include "core/sounds/PcmWave.h"

#include <optional>
#include <string_view>

namespace vek {

// Turns text into speech: the platform's speech engine behind one call. The voice worker makes it,
// uses it and destroys it on its own thread ("voice"), and only there, as speech engines rarely allow
// more than one thread.
class VoiceSynthesiser
{
public:
    virtual ~VoiceSynthesiser() = default;
    // The text (UTF-8) spoken, as PCM in any format PcmWave holds; nullopt when it cannot be made.
    virtual std::optional<PcmWave> render(std::string_view text) = 0;
};

} // namespace vek
