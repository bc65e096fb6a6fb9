#include "app/KeyListener.h"

#include "platform/x11/vornax/Vornax.h"

#include <QMetaObject>
#include <QWidget>
#include <vector>

namespace vek {

void postKeyRecord(QObject& receiver, const KeyHandler& onKey, const void* data, std::size_t size)
{
    const auto record = parseHookKeyRecord(data, size);
    if (!record)
        return;
    // The receiver is the call's context: a call still queued when it goes is dropped.
    QMetaObject::invokeMethod(
        &receiver, [onKey, record = *record] { onKey(record); }, Qt::QueuedConnection);
}

VornaxKeyListener::~VornaxKeyListener()
{
    Remove();
}

void VornaxKeyListener::Install(QWidget& window, KeyHandler onKey)
{
    // The library's thread reads the receiver and handler: stop a thread from an earlier install
    // before they change.
    VornaxRemove();
    m_receiver = &window;
    m_onKey = std::move(onKey);
    // Without a display the library says once that global keys are unavailable; clicks work all the same.
    VornaxInstall(static_cast<unsigned long>(window.internalWinId()), &VornaxKeyListener::deliver, this);
}

void VornaxKeyListener::Remove()
{
    // Always safe: the library joins its thread, after which no delivery is in flight.
    VornaxRemove();
}

KeyListenerState VornaxKeyListener::state() const
{
    switch (VornaxState()) {
    case VORNAX_LISTENING:
        return KeyListenerState::Listening;
    case VORNAX_NO_DISPLAY:
        return KeyListenerState::NoDisplay;
    case VORNAX_NO_XINPUT:
        return KeyListenerState::NoXInput;
    case VORNAX_NO_RESOURCES:
        return KeyListenerState::NoResources;
    case VORNAX_CONNECTION_LOST:
        return KeyListenerState::ConnectionLost;
    default:
        return KeyListenerState::NotInstalled;
    }
}

// The library's modifier bits are the key model's.
static_assert(int(VORNAX_MOD_CTRL) == kModCtrl && int(VORNAX_MOD_ALT) == kModAlt &&
              int(VORNAX_MOD_SHIFT) == kModShift && int(VORNAX_MOD_SUPER) == kModSuper);

void VornaxKeyListener::setBindings(const KeyBindings& bindings)
{
    std::vector<VornaxBinding> handed;
    for (const ListenerBinding& b : listenerBindings(bindings)) {
        const unsigned modifiers = b.anyModifiers ? unsigned(VORNAX_MOD_ANY) : b.modifiers;
        handed.push_back(VornaxBinding{b.virtualKey, b.keycode, {b.keysyms[0], b.keysyms[1]}, modifiers});
    }
    // At most thirteen well-formed bindings: the library takes them.
    VornaxSetBindings(handed.data(), unsigned(handed.size()));
}

KeysymTable VornaxKeyListener::keyboardMap() const
{
    unsigned int keysyms[512];
    VornaxReadKeyboardMap(keysyms);
    // Two keysyms for each keycode from 0 to 255, 0 where there is none or no display.
    return KeysymTable(0, 255, keysyms, 2);
}

void VornaxKeyListener::deliver(void* context, const void* data, unsigned size)
{
    const auto* self = static_cast<const VornaxKeyListener*>(context);
    postKeyRecord(*self->m_receiver, self->m_onKey, data, size);
}

} // namespace vek
