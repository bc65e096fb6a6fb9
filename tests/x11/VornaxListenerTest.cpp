// The listener on a desktop of its own (run through tests/with-xvfb.sh): keys are typed with
// xdotool into another program's window, as they are when the game has the focus.
#include "core/keys/HookKeyRecord.h"
#include "core/keys/KeyBindings.h"
#include "core/keys/KeyLabel.h"
#include "core/keys/KeysymTable.h"
#include "platform/x11/vornax/Vornax.h"
#include "platform/x11/vornax/VornaxKeyMap.h"
#include "tests/x11/XKeycodes.h"

#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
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
        // Line-buffered, so that what it received is in its log at once and not when it ends.
        char* argv[] = {const_cast<char*>("stdbuf"),   const_cast<char*>("-oL"),
                        const_cast<char*>("xev"),      const_cast<char*>("-name"),
                        const_cast<char*>("game"),     const_cast<char*>("-event"),
                        const_cast<char*>("keyboard"), nullptr};
        ASSERT_EQ(posix_spawnp(&s_game, "stdbuf", &actions, nullptr, argv, environ), 0);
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
    // The game writes its log in its own time: a loaded machine may keep it a while behind the listener.
    const std::vector<int> keycodes = {87, 84, 82, 81, 119, 38, 52, 91};
    const auto allSeen = [&keycodes](const std::string& log) {
        return std::all_of(keycodes.begin(), keycodes.end(), [&log](int keycode) {
            return log.find("keycode " + std::to_string(keycode) + " (") != std::string::npos;
        });
    };
    std::string seen = gameLog();
    for (int i = 0; i < 50 && !allSeen(seen); ++i) {
        std::this_thread::sleep_for(100ms);
        seen = gameLog();
    }
    for (int keycode : keycodes)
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

// Chosen bindings. Keycodes are the X server's for the keysyms, as the dialog would capture them.
namespace chosen {

VornaxBinding byKeycode(std::uint32_t virtualKey, unsigned long keysym, unsigned modifiers)
{
    return VornaxBinding{virtualKey, unsigned(keycodeOfKeysym(keysym)), {0, 0}, modifiers};
}

VornaxBinding byKeysym(std::uint32_t virtualKey, unsigned long keysym, unsigned modifiers)
{
    return VornaxBinding{virtualKey, 0, {keysym, 0}, modifiers};
}

constexpr unsigned kCtrlAlt = VORNAX_MOD_CTRL | VORNAX_MOD_ALT;
constexpr std::uint32_t kShowHide = vek::vk::kShowHide;

// The no-keypad set for slots 3 and 4 and "- 10 초", keypad 9 as it is by default, and Super+F7 for
// the overlay's toggle.
std::vector<VornaxBinding> someBindings()
{
    return {byKeycode(0x63, XK_3, kCtrlAlt), byKeycode(0x64, XK_4, 0), byKeycode(0x6D, XK_minus, kCtrlAlt),
            byKeysym(0x69, XK_KP_9, 0), byKeycode(kShowHide, XK_F7, VORNAX_MOD_SUPER)};
}

} // namespace chosen

// The keyboard grab helper, stopped by its process id when it goes.
class Grabber
{
public:
    Grabber()
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char* argv[] = {const_cast<char*>(VEK_GRAB_KEYBOARD), nullptr};
        if (posix_spawn(&m_pid, VEK_GRAB_KEYBOARD, &actions, nullptr, argv, environ) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string said;
        char c = 0;
        while (m_pid > 0 && said.size() < 16 && ::read(out[0], &c, 1) == 1 && c != '\n')
            said.push_back(c);
        ::close(out[0]);
        m_grabbed = said == "grabbed";
    }
    ~Grabber()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool grabbed() const { return m_grabbed; }

private:
    pid_t m_pid = 0;
    bool m_grabbed = false;
};

// Hands the listener chosen bindings for one test; the defaults are back when it goes.
class Chosen
{
public:
    explicit Chosen(const std::vector<VornaxBinding>& bindings)
    {
        for (const VornaxBinding& b : bindings)
            EXPECT_TRUE(b.keycode != 0 || b.keysyms[0] != 0) << "no keycode for a binding";
        m_taken = VornaxSetBindings(bindings.data(), unsigned(bindings.size())) == 1;
    }
    ~Chosen() { EXPECT_EQ(VornaxSetBindings(nullptr, 0), 1); }
    bool taken() const { return m_taken; }

private:
    bool m_taken = false;
};

// Only exactly the binding's modifiers press it; lock keys held or locked do not count, and a modifier
// that is none of the four (AltGr) makes it no press. Everything else is dropped as any unbound key is.
TEST_F(VornaxListener, ACombinationIsPressedWithExactlyItsModifiers)
{
    Collector collector;
    const Chosen bindings(chosen::someBindings());
    ASSERT_TRUE(bindings.taken());
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    sh("xdotool key --delay 30 3 alt+3 ctrl+3 ctrl+alt+shift+3 super+ctrl+alt+3 ISO_Level3_Shift+ctrl+alt+3 "
       "ctrl+alt+3 shift+4 ctrl+4 4 KP_3 Delete KP_Subtract minus F7 super+shift+F7 super+F7 "
       "Caps_Lock ctrl+alt+3 Caps_Lock Num_Lock ctrl+alt+3 Num_Lock shift+KP_9 KP_9");
    ASSERT_TRUE(collector.waitForLast({0x69, true}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(collector.keys(), pressed({0x63, 0x64, chosen::kShowHide, 0x63, 0x63, 0x69}));
    collector.expectWellFormed();
}

// The keys of before keep their rule: keypad 3 with Ctrl, Shift or AltGr held is still keypad 3, and
// Ctrl+Delete still resets; a combination chosen with exactly the modifiers held goes first.
TEST_F(VornaxListener, TheDefaultKeysArePressedWithWhateverModifiersAreHeld)
{
    Collector collector;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    sh("xdotool key --delay 30 ctrl+KP_3 shift+KP_5 ISO_Level3_Shift+KP_7 super+alt+KP_Subtract ctrl+Delete "
       "KP_9");
    ASSERT_TRUE(collector.waitForLast({0x69, true}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(collector.keys(), pressed({0x63, 0x65, 0x67, 0x6D, 0x2E, 0x69}));

    Collector chosenCollector;
    const Chosen bindings({chosen::byKeycode(chosen::kShowHide, XK_Delete, VORNAX_MOD_CTRL),
                           VornaxBinding{0x2E, 0, {XK_Delete, 0}, VORNAX_MOD_ANY},
                           VornaxBinding{0x69, 0, {XK_KP_9, XK_KP_Prior}, VORNAX_MOD_ANY}});
    ASSERT_TRUE(bindings.taken());
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &chosenCollector), 1);
    sh("xdotool key --delay 30 ctrl+Delete shift+Delete ctrl+alt+Delete Delete KP_9");
    ASSERT_TRUE(chosenCollector.waitForLast({0x69, true}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(chosenCollector.keys(), pressed({chosen::kShowHide, 0x2E, 0x2E, 0x2E, 0x69}));
}

// The release goes as the action its press went as, though the modifiers went up first: "- 10 초"
// acts on the release.
TEST_F(VornaxListener, TheReleaseOfAPressedCombinationFollowsWhateverIsHeldThen)
{
    Collector collector;
    const Chosen bindings(chosen::someBindings());
    ASSERT_TRUE(bindings.taken());
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    sh("xdotool keydown ctrl keydown alt keydown minus keyup alt keyup ctrl sleep 0.1 keyup minus");
    ASSERT_TRUE(collector.waitForLast({0x6D, true}));
    // A press that was not passed on has no release either.
    sh("xdotool keydown shift keydown 4 keyup shift keyup 4 key KP_9");
    ASSERT_TRUE(collector.waitForLast({0x69, true}));
    EXPECT_EQ(collector.keys(), pressed({0x6D, 0x69}));
}

// Modifiers are the X server's: held before the listener started, they count; released while another
// program holds a keyboard grab (as a fullscreen game does), they do not stick.
TEST_F(VornaxListener, ModifiersAreTheServersAndNeverStick)
{
    Collector collector;
    const Chosen bindings(chosen::someBindings());
    ASSERT_TRUE(bindings.taken());
    sh("xdotool keydown ctrl keydown alt");
    const int installed = VornaxInstall(0, &Collector::deliver, &collector);
    sh("xdotool key 3 keyup alt keyup ctrl");
    ASSERT_EQ(installed, 1);
    ASSERT_TRUE(collector.waitForLast({0x63, true}));

    {
        Grabber grabber;
        ASSERT_TRUE(grabber.grabbed()) << "the helper could not grab the keyboard";
        sh("xdotool keydown ctrl sleep 0.1 keydown alt key 3 keyup alt sleep 0.1 keyup ctrl");
    }

    // Ctrl went up during the grab: 4 alone is 4, and 3 alone nothing.
    sh("xdotool key --delay 30 3 4");
    ASSERT_TRUE(collector.waitForLast({0x64, true}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(collector.keys(), pressed({0x63, 0x63, 0x64}));
}

// A listener held up (a loaded machine, a slow receiver) reads a key well after it was typed, when its
// modifiers may be up again: it still matches the key with what was held when it went down.
TEST_F(VornaxListener, ABusyListenerMatchesEachKeyWithTheModifiersOfItsMoment)
{
    struct Slow
    {
        Collector collector;
        static void deliver(void* context, const void* data, unsigned size)
        {
            std::this_thread::sleep_for(150ms);
            Collector::deliver(&static_cast<Slow*>(context)->collector, data, size);
        }
    } slow;
    const Chosen bindings(chosen::someBindings());
    ASSERT_TRUE(bindings.taken());
    ASSERT_EQ(VornaxInstall(0, &Slow::deliver, &slow), 1);
    sh("xdotool key --delay 10 ctrl+alt+3 4 ctrl+alt+3 ctrl+4 super+F7 4 KP_9");
    ASSERT_TRUE(slow.collector.waitForLast({0x69, true}, 10s));
    EXPECT_EQ(slow.collector.keys(), pressed({0x63, 0x64, 0x63, chosen::kShowHide, 0x64, 0x69}));
}

TEST_F(VornaxListener, NewBindingsTakeEffectWhileListeningAndNoneRestoresTheDefaults)
{
    Collector collector;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    sh("xdotool key --delay 30 ctrl+alt+3 KP_3");
    ASSERT_TRUE(collector.waitForLast({0x63, true}));

    const Chosen bindings(chosen::someBindings());
    ASSERT_TRUE(bindings.taken());
    // Refused sets change nothing: an unknown modifier bit, a keycode out of range, no key at all, a
    // code of 0, too many.
    std::vector<VornaxBinding> refused[] = {
        {chosen::byKeycode(0x63, XK_3, 0x10)},
        {VornaxBinding{0x63, 256, {0, 0}, 0}},
        {VornaxBinding{0x63, 7, {0, 0}, 0}},
        {VornaxBinding{0x63, 0, {0, 0}, 0}},
        {chosen::byKeycode(0, XK_3, 0)},
        std::vector<VornaxBinding>(VORNAX_MAX_BINDINGS + 1, chosen::byKeycode(0x63, XK_3, 0)),
    };
    for (const auto& set : refused)
        EXPECT_EQ(VornaxSetBindings(set.data(), unsigned(set.size())), 0);
    sh("xdotool key --delay 30 KP_3 ctrl+alt+3");
    ASSERT_TRUE(collector.waitForLast({0x63, true}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(collector.keys(), pressed({0x63, 0x63}));

    // Nothing bound: every key is dropped.
    const VornaxBinding unused{};
    ASSERT_EQ(VornaxSetBindings(&unused, 0), 1);
    sh("xdotool key --delay 30 KP_3 ctrl+alt+3 KP_9 Delete");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(collector.keys().size(), 4u);

    ASSERT_EQ(VornaxSetBindings(nullptr, 0), 1);
    sh("xdotool key --delay 30 ctrl+alt+3 KP_3");
    ASSERT_TRUE(collector.waitForLast({0x63, true}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(collector.keys(), pressed({0x63, 0x63, 0x63}));
}

// The UI may hand in bindings at any moment, from its own thread, while keys arrive.
TEST_F(VornaxListener, BindingsChangeSafelyWhileKeysArrive)
{
    Collector collector;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    std::atomic<bool> done{false};
    std::thread ui([&] {
        const std::vector<VornaxBinding> set = chosen::someBindings();
        for (int i = 0; !done; ++i) {
            if (i % 2 == 0)
                VornaxSetBindings(set.data(), unsigned(set.size()));
            else
                VornaxSetBindings(nullptr, 0);
            std::this_thread::sleep_for(1ms);
        }
    });
    sh("xdotool key --delay 5 KP_3 ctrl+alt+3 4 KP_1 KP_9 KP_3 ctrl+alt+3 4 KP_1 KP_9 KP_3 ctrl+alt+3");
    done = true;
    ui.join();
    ASSERT_EQ(VornaxSetBindings(nullptr, 0), 1);
    sh("xdotool key KP_2");
    ASSERT_TRUE(collector.waitForLast({0x62, true}));
    // Each key went as one binding or the other, never as a key of neither, and came up as it went down.
    const auto keys = collector.keys();
    for (std::size_t i = 0; i + 1 < keys.size(); i += 2) {
        EXPECT_FALSE(keys[i].release);
        EXPECT_EQ(keys[i + 1], (Key{keys[i].virtualKey, true}));
    }
    collector.expectWellFormed();
}

// The key model's path from end to end: the X server's layout read through the library, the
// "숫자패드 없음" preset resolved on it and handed over as the overlay hands it: Ctrl+Alt+3 is 3번 키,
// keypad 3 and a plain 3 are nothing, and the labels read as the keys are printed.
TEST_F(VornaxListener, TheNoKeypadPresetResolvedOnTheServersLayoutWorks)
{
    unsigned int keysyms[512];
    ASSERT_EQ(VornaxReadKeyboardMap(keysyms), 1);
    const vek::KeysymTable layout(0, 255, keysyms, 2);
    EXPECT_EQ(vek::keycodeOf(layout, XK_3), keycodeOfKeysym(XK_3));
    EXPECT_EQ(vek::standardKeyAt(layout, keycodeOfKeysym(XK_KP_3)), vek::StandardKey::Keypad3);

    const vek::KeyBindings preset = vek::presetBindings(vek::KeyPreset::NoKeypad, layout);
    EXPECT_EQ(vek::keyLabel(preset.binding(vek::KeyAction::Slot3), &layout), "Ctrl+Alt+3");
    EXPECT_EQ(vek::keyLabel(preset.binding(vek::KeyAction::MinusTen), &layout), "Ctrl+Alt+-");
    std::vector<VornaxBinding> handed;
    for (const vek::ListenerBinding& b : vek::listenerBindings(preset)) {
        const unsigned modifiers = b.anyModifiers ? unsigned(VORNAX_MOD_ANY) : b.modifiers;
        handed.push_back(VornaxBinding{b.virtualKey, b.keycode, {b.keysyms[0], b.keysyms[1]}, modifiers});
    }
    const Chosen bindings(handed);
    ASSERT_TRUE(bindings.taken());

    Collector collector;
    ASSERT_EQ(VornaxInstall(0, &Collector::deliver, &collector), 1);
    sh("xdotool key --delay 30 KP_3 3 shift+ctrl+alt+3 ctrl+alt+3 Delete ctrl+alt+0 KP_Subtract "
       "ctrl+alt+minus "
       "ctrl+alt+9");
    ASSERT_TRUE(collector.waitForLast({0x69, true}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(collector.keys(), pressed({0x63, 0x2E, 0x6D, 0x69}));
}

TEST(VornaxWithoutDisplay, TheLayoutReadsAsNoKeys)
{
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    unsigned int keysyms[512];
    std::fill(std::begin(keysyms), std::end(keysyms), 1u);
    const int read = VornaxReadKeyboardMap(keysyms);
    if (display)
        ::setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(std::count(std::begin(keysyms), std::end(keysyms), 0u), 512);
}

} // namespace
