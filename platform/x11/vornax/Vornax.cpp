#include "platform/x11/vornax/Vornax.h"

#include "core/keys/HookKeyRecord.h"
#include "platform/x11/vornax/VornaxKeyMap.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

// Only the entry points leave the library.
#define VORNAX_EXPORT __attribute__((visibility("default")))

namespace {

// The listener talks to the X server through xcb rather than Xlib: a broken connection is an error
// state that xcb reports, where Xlib's I/O error handling ends the whole process from whichever
// thread met the error first.
using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

std::atomic<int> g_state{VORNAX_NOT_INSTALLED};

class Listener
{
public:
    Listener(Connection connection, std::uint8_t xiOpcode, int wakeRead, int wakeWrite,
             VornaxDeliverFn deliver, void* context)
        : m_connection(std::move(connection)), m_xiOpcode(xiOpcode), m_wakeRead(wakeRead),
          m_wakeWrite(wakeWrite), m_deliver(deliver), m_context(context)
    {
        refreshKeyMap();
    }

    bool start()
    {
        try {
            m_thread = std::thread([this] {
                // Named, so that top -H and a debugger tell the listener from the overlay's other threads.
                ::pthread_setname_np(::pthread_self(), "keys");
                run();
            });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    ~Listener()
    {
        if (m_thread.joinable()) {
            const char wake = 1;
            while (::write(m_wakeWrite, &wake, 1) < 0 && errno == EINTR) {
            }
            m_thread.join();
        }
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
    }

private:
    xcb_connection_t* connection() const { return m_connection.get(); }

    void refreshKeyMap()
    {
        const xcb_setup_t* setup = xcb_get_setup(connection());
        const int minKeycode = setup->min_keycode;
        const int maxKeycode = setup->max_keycode;
        const auto mapping = reply(xcb_get_keyboard_mapping_reply(
            connection(),
            xcb_get_keyboard_mapping(connection(), xcb_keycode_t(minKeycode),
                                     std::uint8_t(maxKeycode - minKeycode + 1)),
            nullptr));
        if (!mapping) {
            m_keyMap.rebuild(minKeycode, maxKeycode, nullptr, 0);
            return;
        }
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int count = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
        const int perKeycode = mapping->keysyms_per_keycode;
        std::vector<unsigned long> wide(keysyms, keysyms + count);
        // A short reply describes fewer keycodes than asked for; the map takes only what is there.
        const int described = perKeycode > 0 ? count / perKeycode : 0;
        m_keyMap.rebuild(minKeycode, minKeycode + described - 1, wide.data(), perKeycode);
    }

    void run()
    {
        std::array<pollfd, 2> fds{
            {{xcb_get_file_descriptor(connection()), POLLIN, 0}, {m_wakeRead, POLLIN, 0}}};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection())) {
                handle(event);
                std::free(event);
            }
            if (xcb_connection_has_error(connection()) != 0) {
                // The server went away: the listener just stops, the process decides what follows.
                g_state = VORNAX_CONNECTION_LOST;
                return;
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents != 0)
                return;
        }
    }

    void handle(const xcb_generic_event_t* event)
    {
        const std::uint8_t type = event->response_type & 0x7F;
        // A new layout or keyboard moves keys: look up the physical keys again.
        if (type == XCB_MAPPING_NOTIFY) {
            if (reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request == XCB_MAPPING_KEYBOARD)
                refreshKeyMap();
            return;
        }
        if (type != XCB_GE_GENERIC)
            return;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != m_xiOpcode)
            return;
        switch (generic->event_type) {
        case XCB_INPUT_RAW_KEY_PRESS:
        case XCB_INPUT_RAW_KEY_RELEASE: {
            const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
            key(raw->detail, raw->time, generic->event_type == XCB_INPUT_RAW_KEY_RELEASE,
                (raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) != 0);
            break;
        }
        case XCB_INPUT_DEVICE_CHANGED:
            // Another keyboard took over the master device, perhaps with another layout; whatever was
            // down on the old one will never be released there.
            m_downKeys.reset();
            refreshKeyMap();
            break;
        }
    }

    // Only the keycode is looked at, and only a bound key goes further: every other key is dropped
    // here, unseen, and nothing of it is kept.
    void key(std::uint32_t keycode, std::uint32_t timeMs, bool release, bool repeat)
    {
        const std::uint32_t virtualKey = m_keyMap.virtualKey(int(keycode));
        if (virtualKey == 0)
            return;
        // A held key counts as one press: its auto-repeat would otherwise read as a quick second
        // press and clear the slot the first one started.
        if (release)
            m_downKeys.release(virtualKey);
        else if (!m_downKeys.press(virtualKey, timeMs, repeat))
            return;
        unsigned char record[vek::kHookKeyRecordSize];
        vek::encodeHookKeyRecord(vek::makeHookKeyRecord(virtualKey, release), record);
        m_deliver(m_context, record, sizeof record);
    }

    const Connection m_connection;
    const std::uint8_t m_xiOpcode;
    const int m_wakeRead;
    const int m_wakeWrite;
    const VornaxDeliverFn m_deliver;
    void* const m_context;
    vornax::KeyMap m_keyMap;
    vornax::KeyDownTracker m_downKeys;
    std::thread m_thread;
};

std::mutex g_mutex;
std::unique_ptr<Listener> g_listener;

int fail(int state, const char* reason)
{
    g_state = state;
    static std::once_flag said;
    std::call_once(said,
                   [reason] { std::fprintf(stderr, "Vornax: %s; global keys are unavailable.\n", reason); });
    return 0;
}

// Opens a connection of the listener's own and asks for the raw keys of every keyboard on it. Raw
// events reach a client that asked for XInput 2.1 or later at all times, also while another program
// (a fullscreen game, a virtual machine, an open list popup) holds a keyboard grab; under 2.0 the
// server withholds them during any grab, so 2.0 is not enough.
Connection openConnection(std::uint8_t& xiOpcode, int& state, const char*& reason)
{
    Connection connection(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0) {
        state = VORNAX_NO_DISPLAY;
        reason = "no X display";
        return Connection(nullptr, &xcb_disconnect);
    }
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection.get(), &xcb_input_id);
    if (extension == nullptr || !extension->present) {
        state = VORNAX_NO_XINPUT;
        reason = "the X server has no XInput 2.1";
        return Connection(nullptr, &xcb_disconnect);
    }
    xiOpcode = extension->major_opcode;
    const auto version = reply(xcb_input_xi_query_version_reply(
        connection.get(), xcb_input_xi_query_version(connection.get(), 2, 2), nullptr));
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 1)) {
        state = VORNAX_NO_XINPUT;
        reason = "the X server has no XInput 2.1";
        return Connection(nullptr, &xcb_disconnect);
    }

    struct
    {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
               XCB_INPUT_XI_EVENT_MASK_DEVICE_CHANGED};
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const auto error = reply(xcb_request_check(
        connection.get(), xcb_input_xi_select_events_checked(connection.get(), root, 1, &mask.head)));
    if (error) {
        state = VORNAX_NO_XINPUT;
        reason = "the X server refused the raw key events";
        return Connection(nullptr, &xcb_disconnect);
    }
    return connection;
}

} // namespace

// The window is not needed here: every record goes to deliver, which hands it to the window's thread.
extern "C" VORNAX_EXPORT int VornaxInstall(unsigned long, VornaxDeliverFn deliver, void* context)
{
    std::lock_guard lock(g_mutex);
    g_listener.reset();
    g_state = VORNAX_NOT_INSTALLED;
    if (deliver == nullptr)
        return 0;
    std::uint8_t xiOpcode = 0;
    int state = VORNAX_LISTENING;
    const char* reason = nullptr;
    Connection connection = openConnection(xiOpcode, state, reason);
    if (!connection)
        return fail(state, reason);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(VORNAX_NO_RESOURCES, "no pipe for the listener");
    auto listener =
        std::make_unique<Listener>(std::move(connection), xiOpcode, wake[0], wake[1], deliver, context);
    if (!listener->start())
        return fail(VORNAX_NO_RESOURCES, "no thread for the listener");
    g_listener = std::move(listener);
    g_state = VORNAX_LISTENING;
    return 1;
}

extern "C" VORNAX_EXPORT void VornaxRemove(void)
{
    std::lock_guard lock(g_mutex);
    g_listener.reset();
    g_state = VORNAX_NOT_INSTALLED;
}

extern "C" VORNAX_EXPORT int VornaxState(void)
{
    return g_state;
}
