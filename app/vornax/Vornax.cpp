#include "app/vornax/Vornax.h"

#include "app/vornax/VornaxKeyMap.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// Only the two entry points leave the library.
#define VORNAX_EXPORT __attribute__((visibility("default")))

namespace {

class Listener
{
public:
    Listener(Display* display, int xiOpcode, int xkbEventBase, int wakeRead, int wakeWrite,
             VornaxDeliverFn deliver, void* context)
        : m_display(display), m_xiOpcode(xiOpcode), m_xkbEventBase(xkbEventBase), m_wakeRead(wakeRead),
          m_wakeWrite(wakeWrite), m_deliver(deliver), m_context(context)
    {
        XSetIOErrorExitHandler(m_display, &Listener::connectionLost, this);
        refreshKeyMap();
    }

    bool start()
    {
        try {
            m_thread = std::thread([this] { run(); });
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
        // A connection the server has dropped is not touched again.
        if (!m_lost)
            XCloseDisplay(m_display);
    }

private:
    static void connectionLost(Display*, void* self)
    {
        // Instead of ending the process, as Xlib would, the listener just stops.
        static_cast<Listener*>(self)->m_lost = true;
    }

    void refreshKeyMap()
    {
        int minKeycode = 0;
        int maxKeycode = 0;
        XDisplayKeycodes(m_display, &minKeycode, &maxKeycode);
        int perKeycode = 0;
        KeySym* keysyms =
            XGetKeyboardMapping(m_display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
        m_keyMap.rebuild(minKeycode, maxKeycode, keysyms, perKeycode);
        if (keysyms != nullptr)
            XFree(keysyms);
    }

    void run()
    {
        std::array<pollfd, 2> fds{{{ConnectionNumber(m_display), POLLIN, 0}, {m_wakeRead, POLLIN, 0}}};
        for (;;) {
            while (!m_lost && XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                handle(event);
            }
            if (m_lost)
                return;
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents != 0)
                return;
            if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (fds[0].revents & POLLIN) == 0)
                return;
        }
    }

    void handle(XEvent& event)
    {
        // A new layout or keyboard moves keys: look up the physical keys again.
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            if (event.xmapping.request == MappingKeyboard)
                refreshKeyMap();
            return;
        }
        if (m_xkbEventBase >= 0 && event.type == m_xkbEventBase + XkbEventCode) {
            const auto& xkb = reinterpret_cast<const XkbAnyEvent&>(event);
            if (xkb.xkb_type == XkbMapNotify || xkb.xkb_type == XkbNewKeyboardNotify)
                refreshKeyMap();
            return;
        }
        if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode)
            return;
        if (!XGetEventData(m_display, &event.xcookie))
            return;
        switch (event.xcookie.evtype) {
        case XI_RawKeyPress:
        case XI_RawKeyRelease: {
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            key(raw->detail, event.xcookie.evtype == XI_RawKeyRelease, (raw->flags & XIKeyRepeat) != 0);
            break;
        }
        case XI_DeviceChanged:
            // Another keyboard took over the master device, perhaps with another layout.
            refreshKeyMap();
            break;
        }
        XFreeEventData(m_display, &event.xcookie);
    }

    // Only the keycode is looked at, and only a bound key goes further: every other key is dropped
    // here, unseen, and nothing of it is kept.
    void key(int keycode, bool release, bool repeat)
    {
        const std::uint32_t virtualKey = m_keyMap.virtualKey(keycode);
        if (virtualKey == 0)
            return;
        // A held key counts as one press: its auto-repeat would otherwise read as a quick second
        // press and clear the slot the first one started.
        bool& down = m_down[virtualKey & 0xFF];
        if (!release && (repeat || down))
            return;
        down = !release;
        unsigned char record[vornax::kRecordSize];
        vornax::encodeRecord(virtualKey, release, record);
        m_deliver(m_context, record, sizeof record);
    }

    Display* const m_display;
    const int m_xiOpcode;
    const int m_xkbEventBase; // -1 without the keyboard extension
    const int m_wakeRead;
    const int m_wakeWrite;
    const VornaxDeliverFn m_deliver;
    void* const m_context;
    vornax::KeyMap m_keyMap;
    std::array<bool, 256> m_down{};
    std::atomic<bool> m_lost{false};
    std::thread m_thread;
};

std::mutex g_mutex;
std::unique_ptr<Listener> g_listener;

void sayUnavailable(const char* reason)
{
    static std::once_flag said;
    std::call_once(said,
                   [reason] { std::fprintf(stderr, "Vornax: %s; global keys are unavailable.\n", reason); });
}

// Opens a connection of the listener's own and asks for the raw keys of every keyboard on it, and
// for word of changes to the keyboard mapping.
Display* openDisplay(int& xiOpcode, int& xkbEventBase)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        sayUnavailable("no X display");
        return nullptr;
    }
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        XCloseDisplay(display);
        sayUnavailable("the X server has no XInput 2");
        return nullptr;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_DeviceChanged);
    XIEventMask mask{XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);

    // With the keyboard extension in use the server reports mapping changes as its own events only.
    int xkbOpcode = 0;
    int xkbError = 0;
    int xkbMajor = XkbMajorVersion;
    int xkbMinor = XkbMinorVersion;
    xkbEventBase = -1;
    if (XkbQueryExtension(display, &xkbOpcode, &xkbEventBase, &xkbError, &xkbMajor, &xkbMinor)) {
        const unsigned long changes = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, changes, changes);
    } else {
        xkbEventBase = -1;
    }
    XFlush(display);
    return display;
}

} // namespace

// The window is not needed here: every record goes to deliver, which hands it to the window's thread.
extern "C" VORNAX_EXPORT int VornaxInstall(unsigned long, VornaxDeliverFn deliver, void* context)
{
    std::lock_guard lock(g_mutex);
    g_listener.reset();
    if (deliver == nullptr)
        return 0;
    int xiOpcode = 0;
    int xkbEventBase = -1;
    Display* display = openDisplay(xiOpcode, xkbEventBase);
    if (display == nullptr)
        return 0;
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(display);
        sayUnavailable("no pipe for the listener");
        return 0;
    }
    auto listener =
        std::make_unique<Listener>(display, xiOpcode, xkbEventBase, wake[0], wake[1], deliver, context);
    if (!listener->start()) {
        sayUnavailable("no thread for the listener");
        return 0;
    }
    g_listener = std::move(listener);
    return 1;
}

extern "C" VORNAX_EXPORT void VornaxRemove(void)
{
    std::lock_guard lock(g_mutex);
    g_listener.reset();
}
