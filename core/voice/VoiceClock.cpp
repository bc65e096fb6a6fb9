#include "core/voice/VoiceClock.h"

namespace vek {

namespace {

class SteadyVoiceClock final : public VoiceClock
{
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
};

} // namespace

VoiceClock& VoiceClock::steady()
{
    static SteadyVoiceClock clock;
    return clock;
}

} // namespace vek
