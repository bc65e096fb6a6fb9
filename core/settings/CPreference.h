#pragma once

#include "core/keys/KeyBindings.h"
#include "core/keys/KeyBindingsSection.h"

#include <cstdint>
#include <string>
#include <vector>

// The overlay's user settings and its key bindings, and the file "Vek Timer Setting.ini" that keeps them
// between runs: the six it has always had, the spoken alarm, which a file that has never had it is saved
// without while it is off, and the bindings, the file's [KEYS] section (core/keys/KeyBindingsSection.h),
// where only the actions whose key differs from the default have a line, and the party's [PARTY].
//
// The program has one record, GetInstance(), created and loaded on first use and kept until the
// process ends. Further records may be constructed (tests do). Until a file is chosen, with
// SetPathOverride() or UseFileFoundAtStart(), each reads and writes the file in the working directory
// of the moment.
class CPreference
{
public:
    static constexpr const char* kFileName = "Vek Timer Setting.ini";
    // The overlay's folder in the desktop's configuration folder.
    static constexpr const char* kConfigFolderName = "vekdozov2";

    // The program's record; the first call loads it from the file.
    static CPreference* GetInstance();

    CPreference() = default;
    virtual ~CPreference();

    // Fills every field from the file; missing values take their defaults. A file that is not read
    // (see CGeneralINI) gives every default, and LoadNote() says why. A [KEYS] entry that cannot be
    // taken leaves its action at its default (or unbound, when an entry took that default), and
    // keyNotes() names it.
    void Load();
    // Writes every value and the bindings to the file at once (the spoken alarm's only when it is on or
    // the file has it already): the actions whose binding differs
    // from the default get their line in [KEYS], the others lose theirs, and a [KEYS] left empty goes,
    // so a player who never changes a key keeps the file the overlay always wrote. A save that fails
    // is ignored: the file gets none of it, the fields keep their values, and SaveNote() says why it
    // failed. A symbolic link in the file's place is read by Load() but never written through: the
    // save is refused and says so.
    void Save();

    // Empty when the last load read the file, or found none, and took every key entry; otherwise
    // sentences for the player (in Korean, UTF-8): why the file was not read and that the defaults are
    // in use, then one for each key entry that was not taken.
    std::string LoadNote() const;
    // The key entries the last load did not take, as readKeyBindings tells them.
    const std::vector<vek::KeyBindingNote>& keyNotes() const { return m_keyNotes; }
    // Empty after a save that was written; otherwise one sentence for the player saying why it was not.
    std::string SaveNote() const { return m_saveNote; }

    // The settings file: the one given to SetPathOverride(), or else the one in the current working
    // directory, built afresh for each load and save.
    static std::string filePath();
    // Makes filePath() return this path (the command line's --settings); an empty path goes back to
    // the working directory. Call it before the record is first used, from the main thread.
    static void SetPathOverride(std::string path);
    // The settings file the overlay uses when the command line names none: the one in the working
    // folder when something of that name is there (a file copied in by hand keeps working), otherwise
    // the one in the desktop's configuration folder, $XDG_CONFIG_HOME/vekdozov2 or, when that is unset
    // or not an absolute path, ~/.config/vekdozov2. The folder is made by the first save. Without a
    // home folder either, the working folder's. Arguments may be null.
    static std::string FileFoundAtStart(const std::string& workingFolder, const char* configHome,
                                        const char* home);
    // Makes filePath() return FileFoundAtStart() for this process's working folder and environment.
    // The program calls it once at start, when the command line named no file.
    static void UseFileFoundAtStart();
    // A file of the given name in the folder of the settings file. Every file the overlay keeps
    // between runs is found through this, so they stay together.
    static std::string pathInFolder(const std::string& name);

    bool mostTop = true;
    bool backgroundTransparent = true;
    std::int32_t transparencyRate = 100;
    bool alarmOn = true;
    std::int32_t alarmKind = 1;
    bool mouseOn = true;
    vek::KeyBindings keyBindings;
    // "음성 알림", IsVoice in [ALRAM]: off unless the file says otherwise.
    bool voiceOn = false;

    // [PARTY]: sharing the boards through a message broker (off by default). The broker's address is kept
    // without a password and the party's passphrase not at all: the secrets live in their own file for
    // the owner only (PartySecretFile). A save writes this section only once one of them is set or the
    // file has it, so a player who never shares keeps the file as it was.
    bool partyShare = false;
    std::string partyBroker;
    std::string partyName;
    std::string partyNickname;

private:
    bool m_partyInFile = false;
    std::string m_loadNote;
    std::vector<vek::KeyBindingNote> m_keyNotes;
    std::string m_saveNote;
};
