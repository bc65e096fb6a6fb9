#include "core/voice/VoiceFolder.h"

#include "core/desktop/HomeFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace vek {

namespace {

constexpr std::string_view kWaveEnding = ".wav";
constexpr std::string_view kFolderBelowDataHome = "vekdozov2/voice";

std::string folderJoined(std::string base, std::string_view below)
{
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base != "/")
        base += '/';
    return base.append(below);
}

bool endsWithWave(std::string_view name)
{
    if (name.size() < kWaveEnding.size())
        return false;
    const std::string_view ending = name.substr(name.size() - kWaveEnding.size());
    return std::equal(ending.begin(), ending.end(), kWaveEnding.begin(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

// The piece a file name stands for, by its name without the ending; -1 for none.
int pieceNamed(std::string_view stem)
{
    const std::vector<VoicePiece>& pieces = voicePieces();
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].name == stem)
            return int(i);
    return -1;
}

// The folder's entry names, sorted, without "." and ".."; at most VoiceFolder::kMaxEntries.
std::optional<std::vector<std::string>> entriesOf(const std::string& folder)
{
    // O_DIRECTORY refuses anything but a folder before it is opened: a FIFO there never blocks.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (names.size() < VoiceFolder::kMaxEntries) {
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// UTF-8 to code points; nullopt for anything that is not UTF-8.
std::optional<std::vector<char32_t>> decodeUtf8(std::string_view text)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xe  ? 3
                           : (lead >> 3) == 0x1e ? 4
                                                 : 0;
        if (length == 0 || i + std::size_t(length) > text.size())
            return std::nullopt;
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next >> 6) != 0x2)
                return std::nullopt;
            point = point << 6 | (next & 0x3f);
        }
        points.push_back(point);
        i += std::size_t(length);
    }
    return points;
}

void appendUtf8(std::string& out, char32_t point)
{
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xc0 | point >> 6);
        out += char(0x80 | (point & 0x3f));
    } else if (point < 0x10000) {
        out += char(0xe0 | point >> 12);
        out += char(0x80 | (point >> 6 & 0x3f));
        out += char(0x80 | (point & 0x3f));
    } else {
        out += char(0xf0 | point >> 18);
        out += char(0x80 | (point >> 12 & 0x3f));
        out += char(0x80 | (point >> 6 & 0x3f));
        out += char(0x80 | (point & 0x3f));
    }
}

} // namespace

std::string VoiceFolder::path(const char* dataHome, const char* home)
{
    if (dataHome != nullptr && dataHome[0] == '/')
        return folderJoined(dataHome, kFolderBelowDataHome);
    if (home != nullptr && home[0] == '/')
        return folderJoined(folderJoined(home, ".local/share"), kFolderBelowDataHome);
    return {};
}

std::string VoiceFolder::standardPath()
{
    const std::string home = homeFolder();
    return path(std::getenv("XDG_DATA_HOME"), home.c_str());
}

VoiceFolderScan VoiceFolder::scan(const std::string& folder)
{
    VoiceFolderScan scan;
    scan.folder = folder;
    if (folder.empty())
        return scan;
    const std::optional<std::vector<std::string>> entries = entriesOf(folder);
    if (!entries)
        return scan;
    scan.found = true;
    const auto note = [&scan](const std::string& name, VoiceFileStatus status) {
        if (scan.notes.size() < kMaxNotes)
            scan.notes.push_back({name, status});
    };
    for (const std::string& name : *entries) {
        const std::string composed = composeHangul(name);
        const bool wave = endsWithWave(composed);
        const std::size_t dot = composed.rfind('.');
        const std::string_view stem =
            wave ? std::string_view(composed).substr(0, composed.size() - kWaveEnding.size())
                 : std::string_view(composed).substr(0, dot == std::string::npos ? composed.size() : dot);
        const int piece = pieceNamed(stem);
        if (piece < 0) {
            // Other files (a text saying where the recordings came from) are no concern of ours.
            if (wave)
                note(name, VoiceFileStatus::UnknownName);
            continue;
        }
        if (!wave) {
            note(name, VoiceFileStatus::NotWaveName);
            continue;
        }
        std::optional<PcmWave>& recording = scan.recordings[std::size_t(piece)];
        if (recording) {
            note(name, VoiceFileStatus::Duplicate);
            continue;
        }
        VoiceFileResult result = VoiceRecording::read(folderJoined(folder, name));
        if (result.status == VoiceFileStatus::Ok)
            recording = std::move(result.speech);
        note(name, result.status);
    }
    return scan;
}

std::string VoiceFolder::composeHangul(std::string_view text)
{
    constexpr char32_t kLeadFirst = 0x1100, kVowelFirst = 0x1161, kTailBase = 0x11a7, kSyllableFirst = 0xac00;
    constexpr char32_t kLeads = 19, kVowels = 21, kTails = 28;
    const std::optional<std::vector<char32_t>> points = decodeUtf8(text);
    if (!points)
        return std::string(text);
    std::vector<char32_t> composed;
    for (char32_t point : *points) {
        if (!composed.empty()) {
            const char32_t last = composed.back();
            // A leading consonant and a vowel make a syllable without a final consonant...
            if (last >= kLeadFirst && last < kLeadFirst + kLeads && point >= kVowelFirst &&
                point < kVowelFirst + kVowels) {
                composed.back() =
                    kSyllableFirst + ((last - kLeadFirst) * kVowels + (point - kVowelFirst)) * kTails;
                continue;
            }
            // ...which a final consonant completes.
            if (last >= kSyllableFirst && last < kSyllableFirst + kLeads * kVowels * kTails &&
                (last - kSyllableFirst) % kTails == 0 && point > kTailBase && point < kTailBase + kTails) {
                composed.back() = last + (point - kTailBase);
                continue;
            }
        }
        composed.push_back(point);
    }
    std::string out;
    for (char32_t point : composed)
        appendUtf8(out, point);
    return out;
}

} // namespace vek
