#include "platform/x11/vornax/Vornax.h"

#include "core/keys/HookKeyRecord.h"
#include "platform/x11/vornax/VornaxKeyMap.h"
#include "platform/x11/vornax/VornaxModifierMap.h"

#include <algorithm>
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
#include <utility>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
// xkb.h names a field "explicit", a C++ keyword.
#define explicit xkbExplicit
#include <xcb/xkb.h>
#undef explicit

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

// The bindings the UI handed in, for the listener to take on its own thread. The generation counts
// the changes, so that the listener copies them only when they changed.
std::mutex g_bindingsMutex;
std::vector<vornax::Binding> g_bindings = vornax::defaultBindings();
std::atomic<std::uint64_t> g_bindingsGeneration{0};

// The X keyboard extension's part of the connection: its first event code, and whether it is there.
struct Xkb
{
    bool present = false;
    std::uint8_t firstEvent = 0;
};

class Listener
{
public:
    Listener(Connection connection, std::uint8_t xiOpcode, Xkb xkb, int wakeRead, int wakeWrite,
             VornaxDeliverFn deliver, void* context)
        : m_connection(std::move(connection)), m_xiOpcode(xiOpcode), m_xkb(xkb), m_wakeRead(wakeRead),
          m_wakeWrite(wakeWrite), m_deliver(deliver), m_context(context)
    {
        refreshKeyMap();
        takeBindings();
        readModifierState();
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
            m_stop = true;
            wake();
            m_thread.join();
        }
        ::close(m_wakeRead);
        ::close(m_wakeWrite);
    }

    // Makes the thread look at the stop flag and the bindings. A full pipe already wakes it.
    void wake()
    {
        const char byte = 1;
        while (::write(m_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
        }
    }

private:
    xcb_connection_t* connection() const { return m_connection.get(); }

    // Reads the keyboard and modifier mappings again and maps the bindings onto them.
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
        const auto modifiers = reply(
            xcb_get_modifier_mapping_reply(connection(), xcb_get_modifier_mapping(connection()), nullptr));
        m_minKeycode = minKeycode;
        m_keysyms.clear();
        m_keysymsPerKeycode = 0;
        m_lastKeycode = maxKeycode;
        if (mapping) {
            const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
            const int count = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
            m_keysymsPerKeycode = mapping->keysyms_per_keycode;
            m_keysyms.assign(keysyms, keysyms + count);
            // A short reply describes fewer keycodes than asked for; the maps take only what is there.
            const int described = m_keysymsPerKeycode > 0 ? count / m_keysymsPerKeycode : 0;
            m_lastKeycode = minKeycode + described - 1;
        }
        m_modifierKeycodes.clear();
        m_keycodesPerModifier = 0;
        // A short reply leaves the usual meanings.
        if (modifiers && xcb_get_modifier_mapping_keycodes_length(modifiers.get()) >=
                             8 * modifiers->keycodes_per_modifier) {
            const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
            m_keycodesPerModifier = modifiers->keycodes_per_modifier;
            m_modifierKeycodes.assign(keycodes, keycodes + 8 * m_keycodesPerModifier);
        }
        rebuildMaps();
    }

    void rebuildMaps()
    {
        const unsigned long* keysyms = m_keysyms.empty() ? nullptr : m_keysyms.data();
        m_keyMap.rebuild(m_minKeycode, m_lastKeycode, keysyms, m_keysymsPerKeycode);
        m_modifierMap = vornax::ModifierMap();
        if (!m_modifierKeycodes.empty())
            m_modifierMap.rebuild(m_modifierKeycodes.data(), m_keycodesPerModifier, m_minKeycode,
                                  m_lastKeycode, keysyms, m_keysymsPerKeycode);
    }

    // Takes the bindings the UI handed in, when they changed, onto the mapping read last. The check
    // is one atomic load: it runs before every key, so that a key typed after VornaxSetBindings
    // returned meets the new bindings.
    void takeBindings()
    {
        if (g_bindingsGeneration == m_bindingsGeneration)
            return;
        std::vector<vornax::Binding> bindings;
        {
            std::lock_guard lock(g_bindingsMutex);
            bindings = g_bindings;
            m_bindingsGeneration = g_bindingsGeneration;
        }
        m_keyMap.setBindings(std::move(bindings));
        rebuildMaps();
    }

    // The modifiers held now, from the X server. Once at start and when another keyboard takes
    // over; in between, each change arrives as an event (stateChanged).
    void readModifierState()
    {
        if (!m_xkb.present)
            return;
        const auto state = reply(xcb_xkb_get_state_reply(
            connection(), xcb_xkb_get_state(connection(), XCB_XKB_ID_USE_CORE_KBD), nullptr));
        if (state)
            m_xModifiers = std::uint8_t(state->baseMods | state->latchedMods);
    }

    // Held or latched modifiers count; locked ones (NumLock, CapsLock) never do.
    void stateChanged(const xcb_xkb_state_notify_event_t* state)
    {
        m_xModifiers = std::uint8_t(state->baseMods | state->latchedMods);
    }

    // The modifiers held with a bound key's press, as binding bits; -1 (KeyMap::kForeignModifier) for
    // a foreign one (AltGr).
    int heldModifiers()
    {
        if (m_xkb.present)
            return m_modifierMap.held(m_xModifiers);
        // Without the keyboard extension the server is asked at the press itself.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
        const auto pointer =
            reply(xcb_query_pointer_reply(connection(), xcb_query_pointer(connection(), root), nullptr));
        return pointer ? m_modifierMap.held(pointer->mask & 0xFF) : 0;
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
            if (fds[1].revents != 0) {
                char drain[64];
                while (::read(m_wakeRead, drain, sizeof drain) > 0) {
                }
                if (m_stop)
                    return;
                takeBindings();
            }
        }
    }

    void handle(const xcb_generic_event_t* event)
    {
        const std::uint8_t type = event->response_type & 0x7F;
        // A new layout or keyboard moves keys: look up the physical keys and the modifiers again.
        if (type == XCB_MAPPING_NOTIFY) {
            const std::uint8_t request = reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request;
            if (request == XCB_MAPPING_KEYBOARD || request == XCB_MAPPING_MODIFIER)
                refreshKeyMap();
            return;
        }
        if (m_xkb.present && type == m_xkb.firstEvent) {
            // The second byte of every keyboard-extension event says which it is.
            const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
            switch (state->xkbType) {
            case XCB_XKB_STATE_NOTIFY:
                stateChanged(state);
                break;
            case XCB_XKB_MAP_NOTIFY:
                refreshKeyMap();
                break;
            case XCB_XKB_NEW_KEYBOARD_NOTIFY:
                refreshKeyMap();
                readModifierState();
                break;
            }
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
            readModifierState();
            break;
        }
    }

    // Only the keycode is looked at, and only a bound key goes further: every other key is dropped
    // here, unseen, and nothing of it is kept.
    void key(std::uint32_t keycode, std::uint32_t timeMs, bool release, bool repeat)
    {
        takeBindings();
        if (keycode >= std::uint32_t(vornax::KeyMap::kKeycodeCount))
            return;
        if (release) {
            // The release goes as the action its press went as, whatever is held now and though the
            // bindings changed meanwhile; a key whose press was not passed on is not either.
            const std::uint32_t virtualKey = std::exchange(m_pressedAs[keycode], 0);
            if (virtualKey == 0 && !m_keyMap.isBound(int(keycode)))
                return;
            m_downKeys.release(keycode);
            if (virtualKey != 0)
                deliver(virtualKey, true);
            return;
        }
        if (!m_keyMap.isBound(int(keycode)))
            return;
        const std::uint32_t virtualKey = m_keyMap.match(int(keycode), heldModifiers());
        if (virtualKey == 0)
            return;
        // A held key counts as one press: its auto-repeat would otherwise read as a quick second
        // press and clear the slot the first one started.
        if (!m_downKeys.press(keycode, timeMs, repeat))
            return;
        m_pressedAs[keycode] = virtualKey;
        deliver(virtualKey, false);
    }

    void deliver(std::uint32_t virtualKey, bool release)
    {
        unsigned char record[vek::kHookKeyRecordSize];
        vek::encodeHookKeyRecord(vek::makeHookKeyRecord(virtualKey, release), record);
        m_deliver(m_context, record, sizeof record);
    }

    const Connection m_connection;
    const std::uint8_t m_xiOpcode;
    const Xkb m_xkb;
    const int m_wakeRead;
    const int m_wakeWrite;
    const VornaxDeliverFn m_deliver;
    void* const m_context;
    vornax::KeyMap m_keyMap;
    vornax::ModifierMap m_modifierMap;
    vornax::KeyDownTracker m_downKeys;
    // The action each bound key's press went as, for its release.
    std::array<std::uint32_t, vornax::KeyMap::kKeycodeCount> m_pressedAs{};
    // The mappings read last, kept to map new bindings onto without asking the server again.
    int m_minKeycode = 0;
    int m_lastKeycode = 0;
    int m_keysymsPerKeycode = 0;
    std::vector<unsigned long> m_keysyms;
    int m_keycodesPerModifier = 0;
    std::vector<std::uint8_t> m_modifierKeycodes;
    std::uint8_t m_xModifiers = 0;
    std::uint64_t m_bindingsGeneration = ~std::uint64_t(0);
    std::atomic<bool> m_stop{false};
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

// Asks for the keyboard's modifier state whenever its held or latched modifiers change. Each event
// carries the whole state and comes in order with the raw keys, so at each key the listener knows
// what was held just then, however late it reads the key. Without the extension (no server in use
// lacks it) the state is read at each bound press.
//
// A client of the extension that does not ask for its mapping events is not told of a new keyboard
// mapping at all (not even by the core MappingNotify), so it asks for those too.
Xkb openKeyboardExtension(xcb_connection_t* connection)
{
    Xkb xkb;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (extension == nullptr || !extension->present)
        return xkb;
    const auto use = reply(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    if (!use || !use->supported)
        return xkb;
    constexpr std::uint16_t kHeld = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH;
    constexpr std::uint16_t kKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES | XCB_XKB_NKN_DETAIL_DEVICE_ID;
    constexpr std::uint16_t kMapping = XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
    constexpr std::uint16_t kEvents = XCB_XKB_EVENT_TYPE_STATE_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                      XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY;
    xcb_xkb_select_events_details_t details{};
    details.affectState = kHeld;
    details.stateDetails = kHeld;
    details.affectNewKeyboard = kKeyboard;
    details.newKeyboardDetails = kKeyboard;
    const auto error = reply(xcb_request_check(
        connection, xcb_xkb_select_events_aux_checked(connection, XCB_XKB_ID_USE_CORE_KBD, kEvents, 0, 0,
                                                      kMapping, kMapping, &details)));
    if (error)
        return xkb;
    xkb.present = true;
    xkb.firstEvent = extension->first_event;
    return xkb;
}

bool validBinding(const VornaxBinding& b)
{
    const bool byKeycode = b.keycode >= 8 && b.keycode <= 255;
    const bool byKeysym = b.keycode == 0 && (b.keysyms[0] != 0 || b.keysyms[1] != 0);
    const unsigned allModifiers = VORNAX_MOD_CTRL | VORNAX_MOD_ALT | VORNAX_MOD_SHIFT | VORNAX_MOD_SUPER;
    const bool modifiers = (b.modifiers & ~allModifiers) == 0 || b.modifiers == VORNAX_MOD_ANY;
    return b.virtualKey != 0 && (byKeycode || byKeysym) && modifiers;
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
    const Xkb xkb = openKeyboardExtension(connection.get());
    auto listener =
        std::make_unique<Listener>(std::move(connection), xiOpcode, xkb, wake[0], wake[1], deliver, context);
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

extern "C" VORNAX_EXPORT int VornaxSetBindings(const VornaxBinding* bindings, unsigned count)
{
    std::vector<vornax::Binding> taken;
    if (bindings == nullptr) {
        taken = vornax::defaultBindings();
    } else {
        if (count > VORNAX_MAX_BINDINGS)
            return 0;
        for (unsigned i = 0; i < count; ++i) {
            const VornaxBinding& b = bindings[i];
            if (!validBinding(b))
                return 0;
            taken.push_back({b.virtualKey, int(b.keycode), {b.keysyms[0], b.keysyms[1]}, b.modifiers});
        }
    }
    {
        std::lock_guard lock(g_bindingsMutex);
        g_bindings = std::move(taken);
        ++g_bindingsGeneration;
    }
    std::lock_guard lock(g_mutex);
    if (g_listener)
        g_listener->wake();
    return 1;
}

extern "C" VORNAX_EXPORT int VornaxReadKeyboardMap(unsigned int keysyms[512])
{
    std::fill(keysyms, keysyms + 512, 0u);
    const Connection connection(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0)
        return 0;
    const xcb_setup_t* setup = xcb_get_setup(connection.get());
    const int minKeycode = setup->min_keycode;
    const int maxKeycode = setup->max_keycode;
    const auto mapping = reply(
        xcb_get_keyboard_mapping_reply(connection.get(),
                                       xcb_get_keyboard_mapping(connection.get(), xcb_keycode_t(minKeycode),
                                                                std::uint8_t(maxKeycode - minKeycode + 1)),
                                       nullptr));
    if (!mapping)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int count = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    for (int keycode = minKeycode; perKeycode > 0 && keycode <= maxKeycode; ++keycode) {
        const int first = (keycode - minKeycode) * perKeycode;
        for (int level = 0; level < std::min(perKeycode, 2) && first + level < count; ++level)
            keysyms[2 * keycode + level] = syms[first + level];
    }
    return 1;
}
