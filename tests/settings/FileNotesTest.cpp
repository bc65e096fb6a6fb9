// Every sentence the player may read about the settings and session files, to the byte: one row per
// note and what was found at the file's place.
#include "core/settings/FileNotes.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace vek {
namespace {

using Status = CGeneralINI::Status;
using Outcome = CGeneralINI::WriteOutcome;

struct NoteCase
{
    const char* name;
    std::function<std::string()> note;
    std::string expected;
};

void PrintTo(const NoteCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each note, for the status or outcome of a row.
std::function<std::string()> load(Status s)
{
    return [s] { return FileNotes::settingsNotLoaded(s); };
}
std::function<std::string()> save(Status s)
{
    return [s] { return FileNotes::settingsNotSaved(s); };
}
std::function<std::string()> leftAlone(Status s)
{
    return [s] { return FileNotes::sessionLeftAlone(s); };
}
std::function<std::string()> notSaved(Outcome o)
{
    return [o] { return FileNotes::sessionNotSaved(o); };
}

const std::string kInMemory = " 타이머는 이번 실행 동안만 기억합니다.";
const std::string kNotSavedEnd = "). 이대로면 다음 시작에 지금 타이머가 돌아오지 않습니다.";

const NoteCase kCases[] = {
    {"LoadOk", load(Status::Ok), ""},
    {"LoadMissing", load(Status::Missing), ""},
    {"LoadNotRegularFile", load(Status::NotRegularFile),
     "설정 파일이 일반 파일이 아니어서 읽지 않았습니다. 기본값을 씁니다."},
    {"LoadDanglingLink", load(Status::DanglingLink),
     "설정 파일 링크가 가리키는 파일이 없어서 읽지 않았습니다. 기본값을 씁니다."},
    {"LoadTooLarge", load(Status::TooLarge), "설정 파일이 1 MB보다 커서 읽지 않았습니다. 기본값을 씁니다."},
    {"LoadLink", load(Status::Link), "설정 파일을 읽을 수 없습니다. 기본값을 씁니다."},
    {"LoadUnreadable", load(Status::Unreadable), "설정 파일을 읽을 수 없습니다. 기본값을 씁니다."},
    {"LoadWriteFailed", load(Status::WriteFailed), "설정 파일을 읽을 수 없습니다. 기본값을 씁니다."},

    {"SaveOk", save(Status::Ok), ""},
    {"SaveMissing", save(Status::Missing), ""},
    {"SaveNotRegularFile", save(Status::NotRegularFile),
     "설정 파일이 일반 파일이 아니어서 저장하지 않았습니다."},
    {"SaveDanglingLink", save(Status::DanglingLink),
     "설정 파일 링크가 가리키는 파일이 없어서 저장하지 않았습니다."},
    {"SaveTooLarge", save(Status::TooLarge), "설정 파일이 1 MB를 넘어서 저장하지 않았습니다."},
    {"SaveUnreadable", save(Status::Unreadable), "설정 파일을 읽을 수 없어서 저장하지 않았습니다."},
    {"SaveLink", save(Status::Link),
     "설정 파일이 심볼릭 링크라서 저장하지 않았습니다. 링크가 가리키는 파일을 --settings로 지정하면 그 "
     "파일에 "
     "저장합니다."},
    {"SaveWriteFailed", save(Status::WriteFailed), "설정 파일을 쓸 수 없어서 저장하지 못했습니다."},

    {"SessionLink", leftAlone(Status::Link),
     "세션 파일이 심볼릭 링크여서 읽지도 덮어쓰지도 않습니다." + kInMemory},
    {"SessionDanglingLink", leftAlone(Status::DanglingLink),
     "세션 파일이 심볼릭 링크여서 읽지도 덮어쓰지도 않습니다." + kInMemory},
    {"SessionNotRegularFile", leftAlone(Status::NotRegularFile),
     "세션 파일 자리에 일반 파일이 아닌 것이 있어 건드리지 않습니다." + kInMemory},
    {"SessionUnreadable", leftAlone(Status::Unreadable),
     "세션 파일을 읽을 수 없어 덮어쓰지 않습니다." + kInMemory},
    {"SessionKeptAside", [] { return FileNotes::sessionKeptAside("x.ini.unreadable-20261216-231500"); },
     "세션 파일이 온전하지 않아 'x.ini.unreadable-20261216-231500'(으)로 옮겨 두고 빈 보드로 시작합니다."},
    {"SessionNotMovedAside", [] { return FileNotes::sessionKeptAside(""); },
     "세션 파일이 온전하지 않은데 옆으로 옮길 수도 없어 덮어쓰지 않습니다." + kInMemory},

    {"SessionSaved", notSaved(Outcome()), ""},
    {"SessionNotSavedReadOnly", notSaved(Outcome(Status::WriteFailed, EROFS)),
     "세션을 저장하지 못했습니다(읽기 전용 디스크입니다" + kNotSavedEnd},
    {"SessionNotSavedFull", notSaved(Outcome(Status::WriteFailed, ENOSPC)),
     "세션을 저장하지 못했습니다(디스크가 가득 찼습니다" + kNotSavedEnd},
    {"SessionNotSavedOtherError", notSaved(Outcome(Status::WriteFailed, EBADF)),
     "세션을 저장하지 못했습니다(쓰기 오류 " + std::to_string(EBADF) + "번이 났습니다" + kNotSavedEnd},
    {"SessionNotSavedLink", notSaved(Outcome(Status::Link)),
     "세션을 저장하지 못했습니다(그 자리에 심볼릭 링크가 있습니다" + kNotSavedEnd},
    {"SessionNotSavedNotRegularFile", notSaved(Outcome(Status::NotRegularFile)),
     "세션을 저장하지 못했습니다(그 자리에 폴더나 FIFO처럼 일반 파일이 아닌 것이 있습니다" + kNotSavedEnd},
};

class FileNotesTest : public ::testing::TestWithParam<NoteCase>
{
};

TEST_P(FileNotesTest, SaysItInOneSentenceToTheByte)
{
    EXPECT_EQ(GetParam().note(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Notes, FileNotesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vek
