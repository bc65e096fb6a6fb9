// Any bytes as the settings file. The file is read without a complaint about the file (its [KEYS]
// entries may give notes, each about one of them); a save of other values and other key bindings is
// written and they read back as saved, without a note; saving what was read back writes the same file
// again.

#include "core/keys/KeyBindingsSection.h"
#include "core/settings/CGeneralINI.h"
#include "core/settings/CPreference.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <tuple>
#include <unistd.h>

namespace {

auto fields(const CPreference& p)
{
    return std::make_tuple(p.mostTop, p.backgroundTransparent, p.transparencyRate, p.alarmOn, p.alarmKind,
                           p.mouseOn, p.keyBindings);
}

// The load's note when the file was read: its key notes alone.
std::string keyNotesText(const CPreference& p)
{
    std::string text;
    for (const vek::KeyBindingNote& note : p.keyNotes())
        text += (text.empty() ? "" : " ") + vek::keyBindingNoteText(note);
    return text;
}

bool writeFile(const char* path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    while (ok && size > 0) {
        const ssize_t n = ::write(fd, data, size);
        ok = n > 0;
        data += ok ? n : 0;
        size -= ok ? std::size_t(n) : 0;
    }
    return ::close(fd) == 0 && ok;
}

std::string readFile(const char* path)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(fd);
    return text;
}

} // namespace

// The settings file lives in the working directory: each run works in a folder of its own, in memory
// where there is one, as saves sync the file to disk. The folder goes when the run ends well.
std::string g_folder;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_folder = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/vek-fuzz-XXXXXX");
    if (::mkdtemp(g_folder.data()) == nullptr || ::chdir(g_folder.c_str()) != 0)
        std::abort();
    std::atexit([] {
        ::unlink((g_folder + '/' + CPreference::kFileName).c_str());
        ::rmdir(g_folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Larger inputs would test the size limit rather than the reading; the unit tests cover that.
    if (size > CGeneralINI::kMaxFileSize / 4)
        return 0;
    FUZZ_CHECK(writeFile(CPreference::kFileName, data, size));

    CPreference loaded;
    loaded.Load();
    FUZZ_CHECK(loaded.LoadNote() == keyNotesText(loaded));

    // Other values, taken from the input, so that a save both replaces keys and adds them.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    CPreference saved;
    saved.mostTop = !loaded.mostTop;
    saved.backgroundTransparent = hash & 1;
    saved.transparencyRate = std::int32_t(hash * 2654435761u);
    saved.alarmOn = hash & 2;
    saved.alarmKind = std::int32_t(hash % 17) - 2;
    saved.mouseOn = hash & 4;
    // The bindings read, with one action bound anew (refused when another has the combination) and
    // perhaps another unbound or given a standard key, so that a save both sets and removes [KEYS] lines.
    saved.keyBindings = loaded.keyBindings;
    const auto action = [&](unsigned shift) {
        return vek::kKeyActions[(hash >> shift) % vek::kKeyActionCount];
    };
    saved.keyBindings.bind(
        action(3), vek::KeyBinding::physical(8 + int((hash >> 7) % 248), std::uint8_t(hash >> 15)), nullptr);
    if (hash & 8)
        saved.keyBindings.unbind(action(19));
    else
        saved.keyBindings.bind(
            action(19), vek::KeyBinding::standardKey(vek::StandardKey(1 + (hash >> 23) % 11)), nullptr);
    saved.Save();
    FUZZ_CHECK(saved.SaveNote().empty());

    CPreference again;
    again.Load();
    FUZZ_CHECK(again.LoadNote().empty());
    FUZZ_CHECK(fields(again) == fields(saved));

    const std::string written = readFile(CPreference::kFileName);
    again.Save();
    FUZZ_CHECK(again.SaveNote().empty());
    FUZZ_CHECK(readFile(CPreference::kFileName) == written);
    return 0;
}
