#include "core/settings/CPreference.h"

#include "core/settings/CGeneralINI.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Section and key names as the file has always had them; the alarm section is spelt "ALRAM".
constexpr const char* kWindow = "WINDOW";
constexpr const char* kBackground = "BACKGROUND";
constexpr const char* kAlarm = "ALRAM";
constexpr const char* kMouse = "MOUSE";
constexpr const char* kParty = "PARTY";

using Status = CGeneralINI::Status;

std::string& pathOverride()
{
    static std::string path;
    return path;
}

// The working folder as a full path; empty when it cannot be had (it was removed, or no permission).
std::string currentFolder()
{
    std::string folder;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    return folder;
}

std::string loadNoteFor(Status status)
{
    switch (status) {
    case Status::Ok:
    case Status::Missing:
        return {};
    case Status::NotRegularFile:
        return "설정 파일이 일반 파일이 아니어서 읽지 않았습니다. 기본값을 씁니다.";
    case Status::DanglingLink:
        return "설정 파일 링크가 가리키는 파일이 없어서 읽지 않았습니다. 기본값을 씁니다.";
    case Status::TooLarge:
        return "설정 파일이 1 MB보다 커서 읽지 않았습니다. 기본값을 씁니다.";
    case Status::Link: // a load follows links
    case Status::Unreadable:
    case Status::WriteFailed:
        break;
    }
    return "설정 파일을 읽을 수 없습니다. 기본값을 씁니다.";
}

std::string saveNoteFor(Status status)
{
    switch (status) {
    case Status::Ok:
    case Status::Missing:
        return {};
    case Status::NotRegularFile:
        return "설정 파일이 일반 파일이 아니어서 저장하지 않았습니다.";
    case Status::DanglingLink:
        return "설정 파일 링크가 가리키는 파일이 없어서 저장하지 않았습니다.";
    case Status::TooLarge:
        return "설정 파일이 1 MB를 넘어서 저장하지 않았습니다.";
    case Status::Unreadable:
        return "설정 파일을 읽을 수 없어서 저장하지 않았습니다.";
    case Status::Link:
        return "설정 파일이 심볼릭 링크라서 저장하지 않았습니다. 링크가 가리키는 파일을 --settings로 "
               "지정하면 그 파일에 저장합니다.";
    case Status::WriteFailed:
        break;
    }
    return "설정 파일을 쓸 수 없어서 저장하지 못했습니다.";
}

} // namespace

CPreference* CPreference::GetInstance()
{
    // Created once, on first use, and kept for the life of the process.
    static CPreference* const instance = [] {
        auto* record = new CPreference;
        record->Load();
        return record;
    }();
    return instance;
}

CPreference::~CPreference() = default;

void CPreference::SetPathOverride(std::string path)
{
    pathOverride() = std::move(path);
}

std::string CPreference::filePath()
{
    if (!pathOverride().empty())
        return pathOverride();
    return pathInFolder(kFileName);
}

std::string CPreference::FileFoundAtStart(const std::string& workingFolder, const char* configHome,
                                          const char* home)
{
    const std::string inWorkingFolder = workingFolder.empty()         ? std::string(kFileName)
                                        : workingFolder.back() == '/' ? workingFolder + kFileName
                                                                      : workingFolder + '/' + kFileName;
    // Anything of that name counts, also a FIFO or a link to nothing: the load then says what is
    // wrong with it, rather than the overlay quietly using another file.
    struct stat st
    {
    };
    if (::lstat(inWorkingFolder.c_str(), &st) == 0)
        return inWorkingFolder;
    std::string folder;
    if (configHome != nullptr && configHome[0] == '/')
        folder = configHome;
    else if (home != nullptr && home[0] == '/')
        folder = std::string(home) + "/.config";
    else
        return inWorkingFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != "/")
        folder += '/';
    return folder + kConfigFolderName + '/' + kFileName;
}

void CPreference::UseFileFoundAtStart()
{
    const std::string workingFolder = currentFolder();
    // HOME is unset for some services; the password database still knows the home folder.
    const char* home = std::getenv("HOME");
    std::string homeFromDatabase;
    if (home == nullptr || home[0] != '/') {
        struct passwd entry
        {
        };
        struct passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr)
            homeFromDatabase = found->pw_dir;
        home = homeFromDatabase.c_str();
    }
    SetPathOverride(FileFoundAtStart(workingFolder, std::getenv("XDG_CONFIG_HOME"), home));
}

std::string CPreference::pathInFolder(const std::string& name)
{
    // Beside a settings file named on the command line; a name without a folder is in the working one.
    const std::string& chosen = pathOverride();
    const std::size_t slash = chosen.rfind('/');
    if (slash != std::string::npos)
        return chosen.substr(0, slash + 1) + name;
    std::string path = currentFolder();
    if (path.empty())
        return name;
    path += '/';
    path += name;
    // A folder too deep for a full path still has the file: the bare name is taken relative to it.
    if (path.size() >= PATH_MAX)
        return name;
    return path;
}

void CPreference::Load()
{
    const CGeneralINI ini(filePath());
    mostTop = ini.ReadInt(kWindow, "IsMostTop", 1) != 0;
    backgroundTransparent = ini.ReadInt(kBackground, "IsVisible", 1) != 0;
    transparencyRate = ini.ReadInt(kBackground, "TransparencyRate", 100);
    alarmOn = ini.ReadInt(kAlarm, "IsUse", 1) != 0;
    alarmKind = ini.ReadInt(kAlarm, "KindOf", 1);
    mouseOn = ini.ReadInt(kMouse, "IsUse", 1) != 0;
    partyShare = ini.ReadInt(kParty, "Share", 0) != 0;
    partyBroker = ini.ReadString(kParty, "Broker");
    partyName = ini.ReadString(kParty, "Name");
    partyNickname = ini.ReadString(kParty, "Nickname");
    m_partyInFile = ini.ReadInt(kParty, "Share", -1) != -1 || !partyBroker.empty() || !partyName.empty() ||
                    !partyNickname.empty();
    // The file is read once, at the first value, so one status covers them all.
    m_loadNote = loadNoteFor(ini.status());
}

void CPreference::Save()
{
    // One write for all keys, so a save that fails part-way leaves none of them.
    const CGeneralINI::Entry entries[] = {
        {kWindow, "IsMostTop", mostTop ? 1 : 0},
        {kBackground, "IsVisible", backgroundTransparent ? 1 : 0},
        {kBackground, "TransparencyRate", transparencyRate},
        {kAlarm, "IsUse", alarmOn ? 1 : 0},
        {kAlarm, "KindOf", alarmKind},
        {kMouse, "IsUse", mouseOn ? 1 : 0},
    };
    std::vector<CGeneralINI::TextEntry> texts;
    const bool party =
        m_partyInFile || partyShare || !partyBroker.empty() || !partyName.empty() || !partyNickname.empty();
    std::vector<CGeneralINI::Entry> ints(std::begin(entries), std::end(entries));
    if (party) {
        ints.push_back({kParty, "Share", partyShare ? 1 : 0});
        // A value that would not read back as it is (a line break pasted in) is not kept.
        for (const auto& [key, value] : {std::pair{"Broker", &partyBroker}, std::pair{"Name", &partyName},
                                         std::pair{"Nickname", &partyNickname}})
            texts.push_back({kParty, key, CGeneralINI::IsWritableText(*value) ? *value : std::string()});
    }
    CGeneralINI ini(filePath());
    ini.WriteInts(ints, texts);
    m_saveNote = saveNoteFor(ini.status());
    if (ini.status() == CGeneralINI::Status::Ok && party)
        m_partyInFile = true;
}
