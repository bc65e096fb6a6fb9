#pragma once

#include "core/voice/VoiceWorker.h"

#include <string>
#include <string_view>

namespace vek {

// What the settings page says after the voice was prepared (Korean, UTF-8), empty when there is
// nothing to say: how many of the player's recordings are used, which files of the voice folder were
// left aside and why (voiceFileStatusText), and when names have no speech and are announced by the
// plain alarm wave (no speech engine, or a name it could not render).
std::string voiceStatusText(const VoiceWorker::Preparation& preparation);

// A file name as the page may show it: control characters as '?', bytes that are not UTF-8 as U+FFFD,
// and at most kMaxShownNameLength characters, the rest cut off with "…".
constexpr std::size_t kMaxShownNameLength = 40;
std::string shownFileName(std::string_view name);

} // namespace vek
