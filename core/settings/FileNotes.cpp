#include "core/settings/FileNotes.h"

#include <cerrno>
#include <string_view>

namespace vek {

namespace {

using Status = CGeneralINI::Status;

// What the overlay does instead, said after the cause.
constexpr std::string_view kDefaultsInUse = " 기본값을 씁니다.";
constexpr std::string_view kThisRunOnly = " 타이머는 이번 실행 동안만 기억합니다.";

// Why a file was not used, by what was found at its place: for a load and a save of the settings file,
// and for a session file a load leaves alone. Empty where there is nothing to tell.
struct Causes
{
    std::string_view settingsLoad;
    std::string_view settingsSave;
    std::string_view sessionLoad;
};

Causes causesOf(Status status)
{
    constexpr std::string_view kSettingsUnreadable = "설정 파일을 읽을 수 없습니다.";
    constexpr std::string_view kSessionLink = "세션 파일이 심볼릭 링크여서 읽지도 덮어쓰지도 않습니다.";
    constexpr std::string_view kSessionUnreadable = "세션 파일을 읽을 수 없어 덮어쓰지 않습니다.";
    switch (status) {
    case Status::Ok:
    case Status::Missing:
        break;
    case Status::NotRegularFile:
        return {"설정 파일이 일반 파일이 아니어서 읽지 않았습니다.",
                "설정 파일이 일반 파일이 아니어서 저장하지 않았습니다.",
                "세션 파일 자리에 일반 파일이 아닌 것이 있어 건드리지 않습니다."};
    case Status::DanglingLink:
        return {"설정 파일 링크가 가리키는 파일이 없어서 읽지 않았습니다.",
                "설정 파일 링크가 가리키는 파일이 없어서 저장하지 않았습니다.", kSessionLink};
    case Status::Link: // a settings load follows links
        return {kSettingsUnreadable,
                "설정 파일이 심볼릭 링크라서 저장하지 않았습니다. 링크가 가리키는 파일을 --settings로 "
                "지정하면 그 파일에 저장합니다.",
                kSessionLink};
    case Status::TooLarge:
        return {"설정 파일이 1 MB보다 커서 읽지 않았습니다.",
                "설정 파일이 1 MB를 넘어서 저장하지 않았습니다.", kSessionUnreadable};
    case Status::Unreadable:
        return {kSettingsUnreadable, "설정 파일을 읽을 수 없어서 저장하지 않았습니다.", kSessionUnreadable};
    case Status::WriteFailed:
        return {kSettingsUnreadable, "설정 파일을 쓸 수 없어서 저장하지 못했습니다.", kSessionUnreadable};
    }
    return {};
}

// The cause with what is done instead after it; nothing without a cause.
std::string sentence(std::string_view cause, std::string_view instead = {})
{
    if (cause.empty())
        return {};
    std::string text(cause);
    text += instead;
    return text;
}

} // namespace

std::string FileNotes::settingsNotLoaded(Status status)
{
    return sentence(causesOf(status).settingsLoad, kDefaultsInUse);
}

std::string FileNotes::settingsNotSaved(Status status)
{
    return sentence(causesOf(status).settingsSave);
}

std::string FileNotes::sessionLeftAlone(Status status)
{
    return sentence(causesOf(status).sessionLoad, kThisRunOnly);
}

std::string FileNotes::sessionKeptAside(const std::string& asideName)
{
    if (asideName.empty())
        return sentence("세션 파일이 온전하지 않은데 옆으로 옮길 수도 없어 덮어쓰지 않습니다.", kThisRunOnly);
    return "세션 파일이 온전하지 않아 '" + asideName + "'(으)로 옮겨 두고 빈 보드로 시작합니다.";
}

std::string FileNotes::sessionNotSaved(const CGeneralINI::WriteOutcome& outcome)
{
    if (outcome.ok())
        return {};
    return "세션을 저장하지 못했습니다(" + reasonText(outcome) +
           "). 이대로면 다음 시작에 지금 타이머가 돌아오지 않습니다.";
}

std::string FileNotes::reasonText(const CGeneralINI::WriteOutcome& outcome)
{
    switch (outcome.status) {
    case Status::Ok:
    case Status::Missing:
        return {};
    case Status::Link:
    case Status::DanglingLink:
        return "그 자리에 심볼릭 링크가 있습니다";
    case Status::NotRegularFile:
        return "그 자리에 폴더나 FIFO처럼 일반 파일이 아닌 것이 있습니다";
    case Status::TooLarge:
        return "파일이 1 MB를 넘습니다";
    case Status::Unreadable:
        return "있던 파일을 읽을 수 없습니다";
    case Status::WriteFailed:
        break;
    }
    switch (outcome.error) {
    case EROFS:
        return "읽기 전용 디스크입니다";
    case EACCES:
    case EPERM:
        return "폴더에 쓸 권한이 없습니다";
    case ENOSPC:
    case EDQUOT:
        return "디스크가 가득 찼습니다";
    case ENOENT:
    case ENOTDIR:
        return "폴더를 만들 수 없습니다";
    case EWOULDBLOCK:
        return "다른 프로그램이 폴더를 오래 잠그고 있습니다";
    case EIO:
        return "디스크 입출력 오류가 났습니다";
    case 0:
        return "쓸 수 없습니다";
    default:
        return "쓰기 오류 " + std::to_string(outcome.error) + "번이 났습니다";
    }
}

} // namespace vek
