#include "core/settings/CPreference.h"

#include "core/desktop/HomeFolder.h"
#include "core/settings/CGeneralINI.h"
#include "core/settings/FileNotes.h"

#include <climits>
#include <cstdlib>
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
// The spoken alarm, in the alarm section; newer than the rest.
constexpr const char* kVoiceKey = "IsVoice";
constexpr const char* kParty = "PARTY";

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
    const std::string home = vek::homeFolder();
    SetPathOverride(FileFoundAtStart(workingFolder, std::getenv("XDG_CONFIG_HOME"), home.c_str()));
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
    voiceOn = ini.ReadInt(kAlarm, kVoiceKey, 0) != 0;
    partyShare = ini.ReadInt(kParty, "Share", 0) != 0;
    partyBroker = ini.ReadString(kParty, "Broker").value_or(std::string());
    partyName = ini.ReadString(kParty, "Name").value_or(std::string());
    partyNickname = ini.ReadString(kParty, "Nickname").value_or(std::string());
    m_partyInFile = ini.ReadInt(kParty, "Share", -1) != -1 || !partyBroker.empty() || !partyName.empty() ||
                    !partyNickname.empty();
    // The file is read once, at the first value, so one status covers them all.
    m_loadNote = vek::FileNotes::settingsNotLoaded(ini.status());
    // Read without the keyboard's layout: the dialog keeps a keypad key or Delete by its keysym, so a
    // file of ours names no keycode that carries one, and two entries count as the same combination
    // when they are written alike.
    vek::KeyBindingsRead keys = vek::readKeyBindings(ini.ReadSection(vek::kKeyBindingsSection));
    keyBindings = keys.bindings;
    m_keyNotes = std::move(keys.notes);
}

std::string CPreference::LoadNote() const
{
    std::string note = m_loadNote;
    for (const vek::KeyBindingNote& key : m_keyNotes) {
        if (!note.empty())
            note += ' ';
        note += vek::keyBindingNoteText(key);
    }
    return note;
}

void CPreference::Save()
{
    // One write for every value and the bindings, so a save that fails part-way leaves none of them.
    std::vector<CGeneralINI::Change> changes;
    const auto set = [&changes](const char* section, const char* key, std::int32_t value) {
        changes.push_back({section, key, std::to_string(value)});
    };
    set(kWindow, "IsMostTop", mostTop ? 1 : 0);
    set(kBackground, "IsVisible", backgroundTransparent ? 1 : 0);
    set(kBackground, "TransparencyRate", transparencyRate);
    set(kAlarm, "IsUse", alarmOn ? 1 : 0);
    set(kAlarm, "KindOf", alarmKind);
    set(kMouse, "IsUse", mouseOn ? 1 : 0);
    for (auto& [key, value] : vek::keyBindingEntries(keyBindings))
        changes.push_back({vek::kKeyBindingsSection, std::move(key), std::move(value)});
    CGeneralINI ini(filePath());
    // A missing key reads as either default; one that is there reads the same whatever the default.
    const bool voiceInFile = ini.ReadInt(kAlarm, kVoiceKey, 0) == ini.ReadInt(kAlarm, kVoiceKey, 1);
    if (voiceOn || voiceInFile)
        set(kAlarm, kVoiceKey, voiceOn ? 1 : 0);
    const bool party =
        m_partyInFile || partyShare || !partyBroker.empty() || !partyName.empty() || !partyNickname.empty();
    if (party) {
        set(kParty, "Share", partyShare ? 1 : 0);
        // A value that would not read back as it is (a line break pasted in) is not kept.
        for (const auto& [key, value] : {std::pair{"Broker", &partyBroker}, std::pair{"Name", &partyName},
                                         std::pair{"Nickname", &partyNickname}})
            changes.push_back({kParty, key, CGeneralINI::IsWritableText(*value) ? *value : std::string()});
    }
    ini.WriteChanges(changes);
    m_saveNote = vek::FileNotes::settingsNotSaved(ini.status());
    if (ini.status() == CGeneralINI::Status::Ok && party)
        m_partyInFile = true;
}
