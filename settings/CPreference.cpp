#include "settings/CPreference.h"

#include "settings/CGeneralINI.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

// Section and key names as the file has always had them; the alarm section is spelt "ALRAM".
constexpr const char* kWindow = "WINDOW";
constexpr const char* kBackground = "BACKGROUND";
constexpr const char* kAlarm = "ALRAM";
constexpr const char* kMouse = "MOUSE";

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

std::string CPreference::filePath()
{
    std::string name(kFileName);
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr)
        return name;
    std::string path(cwd);
    std::free(cwd);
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
}

void CPreference::Save()
{
    CGeneralINI ini(filePath());
    ini.WriteInt(kWindow, "IsMostTop", mostTop ? 1 : 0);
    ini.WriteInt(kBackground, "IsVisible", backgroundTransparent ? 1 : 0);
    ini.WriteInt(kBackground, "TransparencyRate", transparencyRate);
    ini.WriteInt(kAlarm, "IsUse", alarmOn ? 1 : 0);
    ini.WriteInt(kAlarm, "KindOf", alarmKind);
    ini.WriteInt(kMouse, "IsUse", mouseOn ? 1 : 0);
}
