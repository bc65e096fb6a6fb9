#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small reader and writer of one INI file: integers and one-line texts, key by key or a section at
// a time.
//
// Section and key names match without regard to case. A write keeps everything else in the file:
// an existing key is replaced where it stands, a new key goes to the end of its section and a new
// section to the end of the file; a key removed goes with its lines, and a section it leaves empty
// goes too; unknown sections, keys and comments stay. Lines are written as "Key=Value" with no blanks
// and LF line ends.
//
// Only a regular file of at most kMaxFileSize bytes is read; a symbolic link to one counts as one for
// reading (ReadFile can refuse links too). Anything else at the path (a FIFO, a device, a socket, a
// folder, a link to nothing) or a larger file is never opened for reading beyond a look at its type and
// size, so it cannot block or stall the caller: reads give their defaults and writes leave the path
// alone. status() tells why.
//
// Nothing is ever written through a symbolic link: a link at the path is left as it is, and so is the
// file it points at (Status::Link). A link planted in a shared folder must not make the overlay
// overwrite another file, and replacing the link itself would quietly undo the player's own setup.
//
// The file is never rewritten in place: a write goes to a temporary file beside it, which is then
// renamed over the old one, so a failed write (read-only folder, full disk) leaves the old file as
// it was. The new content is written to an unnamed file (O_TMPFILE) and named only just before the
// rename, so a writer killed meanwhile leaves nothing behind; where the filesystem has no unnamed
// files, or in that last moment, a left "<file>.tmp.<pid>.<n>" is removed by the next write. A write
// that fails is dropped; the caller may look at status() or not. A write into a folder that is not
// there yet makes the folder first, and any missing folder above it, readable by the owner only.
//
// Writers take turns: each holds an advisory lock (flock) on the file's folder from its read of the
// old file to the rename, so two processes writing at once never lose each other's keys. A writer
// waits about five seconds at most for the lock, then fails with WriteFailed.
//
// An object reads its file once, at the first ReadInt, and answers later reads from what it read;
// a write drops that, so the next read sees the file as written. Objects are meant to live for one
// load or one save.
class CGeneralINI
{
public:
    // Settings files are a few hundred bytes; anything past this is not one.
    static constexpr std::size_t kMaxFileSize = std::size_t(1) << 20;

    // What the last read or write found.
    enum class Status
    {
        Ok,             // read, or written
        Missing,        // nothing at the path: reads give their defaults, a write creates the file
        NotRegularFile, // a FIFO, a device, a socket, a folder, or links in a circle
        DanglingLink,   // a symbolic link whose file is not there
        Link,           // a symbolic link, where none is followed: never written through, read on request
        TooLarge,       // more than kMaxFileSize bytes, or a write would have made it so
        Unreadable,     // there, but it could not be read (no permission, a file in place of a folder)
        WriteFailed     // the new file could not be written or put in place
    };

    // How a write of a whole file ended: Ok, or why not. For WriteFailed, `error` is the system's error
    // number (errno) of the step that failed, 0 when none is known.
    struct WriteOutcome
    {
        Status status = Status::Ok;
        int error = 0;

        WriteOutcome() = default;
        WriteOutcome(Status s, int e = 0) : status(s), error(e) {}
        // A plain yes or no, as a write function of a test answers.
        WriteOutcome(bool ok) : status(ok ? Status::Ok : Status::WriteFailed) {}
        bool ok() const { return status == Status::Ok; }
        explicit operator bool() const { return ok(); }
    };

    // Whether a read follows a symbolic link at the path.
    enum class Links
    {
        Follow,
        Refuse // a link reads as Status::Link, as a FIFO reads as NotRegularFile
    };

    explicit CGeneralINI(std::string path);
    virtual ~CGeneralINI();

    CGeneralINI(const CGeneralINI&) = delete;
    CGeneralINI& operator=(const CGeneralINI&) = delete;

    struct Entry
    {
        std::string section;
        std::string key;
        std::int32_t value;
    };
    // Text values are one line of at most this many bytes.
    static constexpr std::size_t kMaxTextSize = 1024;

    // Sets the key to the value in decimal ("%d"), creating the file and the section as needed.
    // Refused, with the path left as it is, unless the path holds a readable regular file or nothing.
    void WriteInt(const std::string& section, const std::string& key, std::int32_t value);
    // Sets several keys as WriteInt would one after the other, with one read and one replacement of
    // the file, so it ends up with all of them or, when the write fails, none.
    void WriteInts(std::span<const Entry> entries);
    // Whether a text value reads back as it was written: one line (no CR, LF or NUL) of at most
    // kMaxTextSize bytes, no blank at either end, not opening with "<<<".
    static bool IsWritableText(std::string_view value);

    // One change of a write: the key set to the value, or removed when there is none.
    struct Change
    {
        std::string section;
        std::string key;
        std::optional<std::string> value;
    };
    // Makes the changes in order with one read and one replacement of the file, so it ends up with all
    // of them or, when the write fails, none. A key set replaces every line of it where the first
    // stands, or goes to the end of its section; a key removed goes with every line of it, and a
    // section that is left without a key goes too; removing a key that is not there changes nothing.
    // A value must read back as it was written (IsWritableText): one that would not is refused, as
    // WriteFailed with EINVAL, and nothing is written.
    void WriteChanges(std::span<const Change> changes);

    // The key's value as an integer, or defaultValue when the file, the section or the key is
    // missing or the value is empty. Otherwise it reads like the classic private-profile read:
    // blanks are skipped, an optional sign, then the leading decimal digits; text without digits
    // reads as 0 ("12abc" is 12, "abc" is 0), and values beyond 32 bits stop at the nearest limit.
    std::int32_t ReadInt(const std::string& section, const std::string& key, std::int32_t defaultValue) const;
    // The key's value as written, without the blanks around it; nothing when the file, the section or
    // the key is missing. Of a key written more than once, the first.
    std::optional<std::string> ReadString(const std::string& section, const std::string& key) const;
    // Every key of the section with its value, in the order the file has them: a key written twice
    // comes twice, as written. Empty when the file or the section is missing.
    std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const;

    // The file rules above for a whole file of any format: reads it if it is a regular file of at most
    // kMaxFileSize bytes (Ok, with `out` filled, or why not), and replaces it in one rename with
    // `data` written to a temporary file beside it and synced (why not, with the old file kept, when
    // that fails or the path holds something other than a regular file, a link included).
    static Status ReadFile(const std::string& path, std::string& out, Links links = Links::Follow);
    static WriteOutcome ReplaceFile(const std::string& path, std::string_view data);
    // ReadFile for a file of secrets, links refused: one that others may read or write is made readable
    // and writable by its owner alone (0600) through the file opened, never by its name, and what it
    // holds is left as it is. `stillOpen` says whether others may still read or write it (a file whose
    // mode this user may not change).
    static Status ReadFileForOwner(const std::string& path, std::string& out, bool& stillOpen);
    // ReplaceFile for a file of secrets: the new file is readable and writable by its owner alone (0600),
    // whatever the old one was, from before it has a name.
    static WriteOutcome ReplaceFileForOwner(const std::string& path, std::string_view data);

    // Which temporary files RemoveLeftTemporaries removes.
    enum class Temporaries
    {
        All,          // every one: for a writer holding the folder lock, when no other can be at work
        OfGoneWriters // those whose writer's process is gone; a live writer's is left to it
    };
    // Removes the temporary files ("<file>.tmp.<pid>.<n>") that writers killed between naming their new
    // file and the rename left beside the file at `path`. Only regular files of that name go; links stay.
    static void RemoveLeftTemporaries(const std::string& path, Temporaries which);

    // The outcome of the last read or write; Ok before either.
    Status status() const { return m_status; }
    // The system's error number behind a WriteFailed status of the last write; 0 otherwise.
    int writeError() const { return m_writeError; }

    const std::string& path() const { return m_path; }

private:
    struct Loaded;
    const Loaded& loaded() const;

    std::string m_path;
    mutable std::unique_ptr<Loaded> m_loaded;
    mutable Status m_status = Status::Ok;
    int m_writeError = 0;
};
