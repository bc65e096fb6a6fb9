// The listener on a desktop of its own (run through tests/with-xvfb.sh): keys are typed with
// xdotool into another program's window, as they are when the game has the focus.
#include "core/keys/HookKeyRecord.h"
#include "platform/x11/vornax/Vornax.h"
#include "platform/x11/vornax/VornaxKeyMap.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

struct Key
{
    std::uint32_t virtualKey;
    bool release;
    bool operator==(const Key&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Key& k)
{
    return out << std::hex << "0x" << k.virtualKey << (k.release ? " up" : " down") << std::dec;
}

// Takes what the listener delivers, on the listener's thread.
class Collector
{
public:
    static void deliver(void* context, const void* data, unsigned size)
    {
        auto* self = static_cast<Collector*>(context);
        std::lock_guard lock(self->m_mutex);
        const auto record = vek::parseHookKeyRecord(data, size);
        self->m_sizes.push_back(size);
        if (record)
            self->m_keys.push_back({record->virtualKey, record->isRelease()});
        const auto* bytes = static_cast<const unsigned char*>(data);
        if (size >= 4 && (bytes[0] | bytes[1] | bytes[2] | bytes[3]) != 0)
            ++self->m_dirtyHeaders;
        if (std::this_thread::get_id() == self->m_owner)
            ++self->m_onCallerThread;
        self->m_changed.notify_all();
    }

    // Waits until the last key arrived is the given one, or the time is up.
    bool waitForLast(Key key, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return !m_keys.empty() && m_keys.back() == key; });
    }

    std::vector<Key> keys()
    {
        std::lock_guard lock(m_mutex);
        return m_keys;
    }

    void expectWellFormed()
    {
        std::lock_guard lock(m_mutex);
        for (unsigned size : m_sizes)
            EXPECT_EQ(size, 12u);
        EXPECT_EQ(m_dirtyHeaders, 0);
        EXPECT_EQ(m_onCallerThread, 0) << "records come from the listener's own thread";
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Key> m_keys;
    std::vector<unsigned> m_sizes;
    int m_dirtyHeaders = 0;
    int m_onCallerThread = 0;
    const std::thread::id m_owner = std::this_thread::get_id();
};

void sh(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<Key> pressed(std::initializer_list<std::uint32_t> virtualKeys)
{
    std::vector<Key> keys;
    for (std::uint32_t vk : virtualKeys) {
        keys.push_back({vk, false});
        keys.push_back({vk, true});
    }
    return keys;
}

class VornaxListener : public ::testing::Test
{
protected:
    // A stand-in for the game: a window of another program that holds the focus and shows the keys
    // it receives.
    static void SetUpTestSuite()
    {
        s_gameLog =
            std::filesystem::temp_directory_path() / ("vornax-game-" + std::to_string(::getpid()) + ".log");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, s_gameLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char* argv[] = {const_cast<char*>("xev"),    const_cast<char*>("-name"),    const_cast<char*>("game"),
                        const_cast<char*>("-event"), const_cast<char*>("keyboard"), nullptr};
        ASSERT_EQ(posix_spawnp(&s_game, "xev", &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        sh("timeout 10 xdotool search --sync --name '^game$' windowactivate --sync >/dev/null");
    }

    static void TearDownTestSuite()
    {
        if (s_game > 0) {
            ::kill(s_game, SIGTERM);
            ::waitpid(s_game, nullptr, 0);
        }
        std::filesystem::remove(s_gameLog);
    }

    void TearDown() override { VornaxRemove(); }

    static std::string gameLog()
    {
        std::ifstream in(s_gameLog);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static inline pid_t s_game = 0;
    static inline std::filesystem::path s_gameLog;
};

TEST_F(VornaxListener, TheBoardsKeysArriveAsRecordsAndNoOtherKeyDoes)
{
    Collector collector;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);

    // Keypad digits by both names (xdotool switches NumLock on for the digits), keypad minus and
    // Delete, mixed with keys that must be dropped: letters, top-row digits, keypad 0, keypad
    // decimal in both forms, editing keys. Keypad 9 comes last and marks the end.
    sh("xdotool key --delay 20 a KP_1 KP_End 1 KP_2 KP_Down Return KP_3 KP_Next shift+x KP_4 KP_Left "
       "KP_5 KP_Begin space KP_6 KP_Right KP_7 KP_Home KP_8 KP_Up KP_Prior minus KP_Subtract "
       "BackSpace Delete KP_Delete KP_Decimal KP_0 KP_Insert KP_Add Home F5 z KP_9");
    ASSERT_TRUE(collector.waitForLast({0x69, true}));
    std::this_thread::sleep_for(200ms);

    EXPECT_EQ(collector.keys(), pressed({0x61, 0x61, 0x62, 0x62, 0x63, 0x63, 0x64, 0x64, 0x65, 0x65,
                                         0x66, 0x66, 0x67, 0x67, 0x68, 0x68, 0x69, 0x6D, 0x2E, 0x69}));
    collector.expectWellFormed();

    // Nothing is grabbed: the focused program got every key, the boards' keys included (keycodes of
    // keypad 1, 5, minus, 9, Delete, a, z and keypad decimal).
    const std::string seen = gameLog();
    for (int keycode : {87, 84, 82, 81, 119, 38, 52, 91})
        EXPECT_NE(seen.find("keycode " + std::to_string(keycode) + " ("), std::string::npos) << keycode;
}

TEST_F(VornaxListener, AHeldKeyCountsAsOnePress)
{
    Collector collector;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    // Presses of a key that is already down are what auto-repeat sends.
    sh("xdotool keydown KP_3 keydown KP_3 keydown KP_3 keyup KP_3 key KP_3");
    ASSERT_TRUE(collector.waitForLast({0x63, true}));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(collector.waitForLast({0x63, true}));
    EXPECT_EQ(collector.keys(), pressed({0x63, 0x63}));
}

TEST_F(VornaxListener, RemoveStopsTheListenerAndInstallAgainReplacesIt)
{
    Collector first;
    Collector second;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &first), 1);
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &second), 1);
    sh("xdotool key KP_4");
    ASSERT_TRUE(second.waitForLast({0x64, true}));
    EXPECT_TRUE(first.keys().empty());

    VornaxRemove();
    VornaxRemove(); // nothing left to remove
    sh("xdotool key KP_4 KP_6");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(second.keys(), pressed({0x64}));
    EXPECT_TRUE(first.keys().empty());
}

// Names of this process's threads, as top -H shows them.
std::vector<std::string> threadNames()
{
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name))
            names.push_back(name);
    }
    return names;
}

long countOf(const std::vector<std::string>& names, const std::string& name)
{
    return std::count(names.begin(), names.end(), name);
}

TEST_F(VornaxListener, TheListenersThreadIsNamedAndGoesWithRemove)
{
    ASSERT_EQ(countOf(threadNames(), "keys"), 0);
    Collector collector;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    // The thread names itself as it starts; the first key it hands on shows it has.
    sh("xdotool key KP_2");
    ASSERT_TRUE(collector.waitForLast({0x62, true}));
    EXPECT_EQ(countOf(threadNames(), "keys"), 1);
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    sh("xdotool key KP_8");
    ASSERT_TRUE(collector.waitForLast({0x68, true}));
    EXPECT_EQ(countOf(threadNames(), "keys"), 1) << "a second install replaces the thread";
    VornaxRemove();
    EXPECT_EQ(countOf(threadNames(), "keys"), 0);
}

TEST_F(VornaxListener, AKeyMovedToAnotherKeycodeIsFollowed)
{
    Collector collector;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    // Keypad 7 moves to an unused keycode and its old key becomes a letter.
    sh("xmodmap -e 'keycode 79 = a' -e 'keycode 200 = KP_7'");
    std::this_thread::sleep_for(300ms);
    sh("xdotool key KP_7");
    const bool arrived = collector.waitForLast({0x67, true});
    sh("xmodmap -e 'keycode 79 = KP_Home KP_7' -e 'keycode 200 ='");
    ASSERT_TRUE(arrived);
    EXPECT_EQ(collector.keys(), pressed({0x67}));
}

// A program that holds an active keyboard grab, as a fullscreen game, a virtual machine or an open
// list popup does: every key typed goes to it, and the listener still hears the boards' keys.
TEST_F(VornaxListener, KeysAreHeardWhileAnotherProgramHoldsAKeyboardGrab)
{
    Collector collector;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    EXPECT_EQ(VornaxState(), VORNAX_LISTENING);

    FILE* grabber = ::popen("exec " VEK_GRAB_KEYBOARD, "r");
    ASSERT_NE(grabber, nullptr);
    char line[32] = {};
    const bool grabbed =
        std::fgets(line, sizeof line, grabber) != nullptr && std::string(line) == "grabbed\n";
    if (grabbed)
        sh("xdotool key --delay 20 KP_3 a KP_Subtract");
    const bool arrived = grabbed && collector.waitForLast({0x6D, true});
    std::system("pkill -f vek-grab-keyboard");
    ::pclose(grabber);
    ASSERT_TRUE(grabbed) << "the helper could not grab the keyboard";
    ASSERT_TRUE(arrived);
    EXPECT_EQ(collector.keys(), pressed({0x63, 0x6D}));
}

// A release the listener never hears must not swallow the key's next real press.
TEST_F(VornaxListener, APressAfterALostReleaseIsNotSwallowed)
{
    Collector collector;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    sh("xdotool keydown KP_3");
    ASSERT_TRUE(collector.waitForLast({0x63, false}));
    // No release comes; long after, the key goes down again: a new press.
    std::this_thread::sleep_for(std::chrono::milliseconds(vornax::KeyDownTracker::kStaleMilliseconds + 300));
    sh("xdotool keydown KP_3");
    std::this_thread::sleep_for(200ms);
    sh("xdotool keyup KP_3");
    ASSERT_TRUE(collector.waitForLast({0x63, true}));
    EXPECT_EQ(collector.keys(), (std::vector<Key>{{0x63, false}, {0x63, false}, {0x63, true}}));
}

TEST(VornaxWithoutDisplay, InstallFailsAndSaysSoOnce)
{
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    Collector collector;
    ::testing::internal::CaptureStderr();
    const int first = VornaxInstall(0, &Collector::deliver, &collector);
    const int second = VornaxInstall(0, &Collector::deliver, &collector);
    const int state = VornaxState();
    const std::string said = ::testing::internal::GetCapturedStderr();
    VornaxRemove();
    if (display)
        ::setenv("DISPLAY", saved.c_str(), 1);

    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(state, VORNAX_NO_DISPLAY);
    EXPECT_EQ(said, "Vornax: no X display; global keys are unavailable.\n");
}

} // namespace
