#include "tests/settings/WorkingDirectory.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vektest {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> listFolder(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string describe(const std::filesystem::path& path)
{
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return "nothing";
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        return "link to " + std::string(target, std::size_t(std::max<ssize_t>(n, 0)));
    }
    if (S_ISDIR(st.st_mode))
        return "folder of " + std::to_string(listFolder(path).size());
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISSOCK(st.st_mode))
        return "socket";
    if (S_ISREG(st.st_mode)) {
        std::string text =
            "file of " + std::to_string(st.st_size) + " bytes in " + std::to_string(st.st_blocks);
        if (st.st_size <= 2 << 20)
            text += " hash " + std::to_string(std::hash<std::string>{}(readFile(path)));
        return text;
    }
    return "other";
}

void InTempWorkingDirectory::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vek-settings-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
}

void InTempWorkingDirectory::TearDown()
{
    std::filesystem::current_path(m_previous);
    std::error_code ignored;
    std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_dir, ignored);
}

} // namespace vektest
