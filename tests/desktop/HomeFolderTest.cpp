// The home folder: HOME while it is an absolute path, else what the password database says.
#include "core/desktop/HomeFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// Sets HOME (or unsets it, for nullopt) while it lives.
class HomeVariable
{
public:
    explicit HomeVariable(const std::optional<std::string>& value)
    {
        if (const char* old = std::getenv("HOME"))
            m_old = old;
        if (value)
            ::setenv("HOME", value->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    ~HomeVariable()
    {
        if (m_old)
            ::setenv("HOME", m_old->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    HomeVariable(const HomeVariable&) = delete;
    HomeVariable& operator=(const HomeVariable&) = delete;

private:
    std::optional<std::string> m_old;
};

TEST(HomeFolderTest, TakesAnAbsoluteHomeAndElseThePasswordDatabase)
{
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string fromDatabase = entry->pw_dir;
    const struct
    {
        std::optional<std::string> home;
        std::string expected;
    } cases[] = {
        {"/srv/player", "/srv/player"},
        {std::nullopt, fromDatabase},
        {"", fromDatabase},
        {"relative/home", fromDatabase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home.value_or("(unset)"));
        HomeVariable home(c.home);
        EXPECT_EQ(vek::homeFolder(), c.expected);
    }
}

} // namespace
