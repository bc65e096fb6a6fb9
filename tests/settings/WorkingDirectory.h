#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace vektest {

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);
// Names of the entries of a folder, sorted.
std::vector<std::string> listFolder(const std::filesystem::path& folder);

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
