#include "core/voice/VoiceRecording.h"

#include "core/voice/VoicePcm.h"

#include <optional>

namespace vek {

const char* voiceFileStatusText(VoiceFileStatus status)
{
    switch (status) {
    case VoiceFileStatus::Ok:
        return "";
    case VoiceFileStatus::Missing:
        return "읽기 전에 없어졌습니다";
    case VoiceFileStatus::NotRegularFile:
        return "보통 파일이 아닙니다";
    case VoiceFileStatus::Link:
        return "심볼릭 링크입니다 (보통 파일만 씁니다)";
    case VoiceFileStatus::TooLarge:
        return "파일이 너무 큽니다 (1 MB까지)";
    case VoiceFileStatus::Unreadable:
        return "읽을 수 없습니다";
    case VoiceFileStatus::NotPcmWave:
        return "PCM WAV 파일이 아니거나 잘렸습니다 (8·16비트 PCM만)";
    case VoiceFileStatus::TooLong:
        return "5초보다 깁니다";
    case VoiceFileStatus::Silent:
        return "소리가 없습니다";
    case VoiceFileStatus::NotWaveName:
        return "이름이 .wav로 끝나야 합니다";
    case VoiceFileStatus::UnknownName:
        return "어느 몬스터의 이름과도 맞지 않습니다";
    case VoiceFileStatus::Duplicate:
        return "같은 이름의 다른 파일을 씁니다";
    }
    return "";
}

VoiceFileResult VoiceRecording::read(const std::string& path)
{
    std::string bytes;
    switch (CGeneralINI::ReadFile(path, bytes, CGeneralINI::Links::Refuse)) {
    case CGeneralINI::Status::Ok:
        return decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    case CGeneralINI::Status::Missing:
        return {VoiceFileStatus::Missing, {}};
    case CGeneralINI::Status::NotRegularFile:
        return {VoiceFileStatus::NotRegularFile, {}};
    case CGeneralINI::Status::Link:
    case CGeneralINI::Status::DanglingLink: // links are not followed: only a race could say this
        return {VoiceFileStatus::Link, {}};
    case CGeneralINI::Status::TooLarge:
        return {VoiceFileStatus::TooLarge, {}};
    case CGeneralINI::Status::Unreadable:
    case CGeneralINI::Status::WriteFailed:
        break;
    }
    return {VoiceFileStatus::Unreadable, {}};
}

VoiceFileResult VoiceRecording::decode(const unsigned char* bytes, std::size_t size)
{
    const std::optional<PcmWave> wave = PcmWave::decode(bytes, size);
    if (!wave)
        return {VoiceFileStatus::NotPcmWave, {}};
    if (wave->seconds() > kMaxSeconds)
        return {VoiceFileStatus::TooLong, {}};
    PcmWave speech = trimSilence(toVoicePcm(*wave));
    if (speech.samples.empty())
        return {VoiceFileStatus::Silent, {}};
    return {VoiceFileStatus::Ok, std::move(speech)};
}

} // namespace vek
