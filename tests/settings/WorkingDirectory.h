#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vektest {

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);
// Names of the entries of a folder, sorted.
std::vector<std::string> listFolder(const std::filesystem::path& folder);
// What is at a path, in enough detail to tell whether anything changed it or what it points at: "nothing",
// "link to <target>", "folder of <entries>", "fifo", "socket", "file of <size> bytes in <blocks> hash
// <content's hash>" (the hash left out past 2 MiB, so a sparse gigabyte is not read), or "other".
std::string describe(const std::filesystem::path& path);

// Each test runs in a fresh empty folder, made the working directory, and removed afterwards.
class InTempWorkingDirectory : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_previous;
};

} // namespace vektest
