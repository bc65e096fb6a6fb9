#include "core/voice/VoiceStatus.h"

#include "core/voice/VoiceRecording.h"

namespace vek {

namespace {

// The length of the UTF-8 sequence that starts with `lead` and is whole in `rest`; 0 when it is not one.
std::size_t utf8Length(std::string_view rest)
{
    const auto lead = static_cast<unsigned char>(rest[0]);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xe  ? 3
                               : (lead >> 3) == 0x1e ? 4
                                                     : 0;
    if (length == 0 || length > rest.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(rest[k]) >> 6) != 0x2)
            return 0;
    }
    return length;
}

} // namespace

std::string shownFileName(std::string_view name)
{
    std::string shown;
    std::size_t characters = 0;
    while (!name.empty()) {
        if (characters == kMaxShownNameLength) {
            shown += "…";
            break;
        }
        const std::size_t length = utf8Length(name);
        if (length == 0) {
            shown += "\xEF\xBF\xBD"; // U+FFFD
            name.remove_prefix(1);
        } else if (length == 1 && (static_cast<unsigned char>(name[0]) < 0x20 || name[0] == 0x7f)) {
            shown += '?';
            name.remove_prefix(1);
        } else {
            shown.append(name.substr(0, length));
            name.remove_prefix(length);
        }
        ++characters;
    }
    return shown;
}

std::string voiceStatusText(const VoiceWorker::Preparation& preparation)
{
    int used = 0;
    std::string ignored;
    for (const VoiceFileNote& note : preparation.notes) {
        if (note.status == VoiceFileStatus::Ok) {
            ++used;
            continue;
        }
        ignored += ignored.empty() ? "쓰지 않은 음성 파일: " : ", ";
        ignored += shownFileName(note.fileName) + " (" + voiceFileStatusText(note.status) + ")";
    }
    std::string text;
    const auto sentence = [&text](const std::string& part) {
        if (!text.empty())
            text += ' ';
        text += part;
    };
    if (used > 0)
        sentence("내 녹음 " + std::to_string(used) + "개를 씁니다.");
    if (!ignored.empty())
        sentence(ignored + ".");
    if (preparation.synthesiserMissing)
        sentence("음성 합성을 쓸 수 없어 녹음이 없는 이름은 알람 소리로 알립니다.");
    else if (!preparation.failed.empty())
        sentence("이름 " + std::to_string(preparation.failed.size()) +
                 "개를 합성하지 못해 알람 소리로 알립니다.");
    return text;
}

} // namespace vek
