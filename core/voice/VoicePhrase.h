#pragma once

#include "core/voice/VoicePiece.h"

#include <string>
#include <vector>

namespace vek {

// The slots of the set that the board has, in board order (key order): the order they are named in.
std::vector<int> voiceSlotIndexes(VoiceBoard board, VoiceSlotMask slots);

// What one announcement says: the names of the set's slots in board order, joined by ", ", then
// "십 초 전": "무막 옆 사갈, 중앙 돼지2 십 초 전". Empty for a set with none of the board's slots.
std::string voicePhrase(VoiceBoard board, VoiceSlotMask slots);

// The same as the synthesiser reads it, numbers written out and a pause before the ending:
// "무막 옆 사갈, 중앙 돼지 이, 십 초 전". Announcements are joined from pieces rendered one by one
// (VoiceCache::utterance); this is the whole phrase, for comparing against a render in one go.
std::string spokenVoicePhrase(VoiceBoard board, VoiceSlotMask slots);

} // namespace vek
