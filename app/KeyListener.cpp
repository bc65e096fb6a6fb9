#include "app/KeyListener.h"

#include "app/CVekDozov2Dlg.h"
#include "app/vornax/Vornax.h"

#include <QByteArray>
#include <QMetaObject>

namespace vek {

VornaxKeyListener::~VornaxKeyListener()
{
    Remove();
}

void VornaxKeyListener::Install(CVekDozov2Dlg* window)
{
    m_window = window;
    // Without a display the library says once that global keys are unavailable; clicks work all the same.
    VornaxInstall(static_cast<unsigned long>(window->internalWinId()), &VornaxKeyListener::deliver, this);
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

void VornaxKeyListener::deliver(void* context, const void* data, unsigned size)
{
    auto* self = static_cast<VornaxKeyListener*>(context);
    CVekDozov2Dlg* window = self->m_window;
    const QByteArray block(static_cast<const char*>(data), static_cast<qsizetype>(size));
    // The window is the call's context: a call still queued when the window goes is dropped.
    QMetaObject::invokeMethod(
        window, [window, block] { window->OnCopyData(block.constData(), std::size_t(block.size())); },
        Qt::QueuedConnection);
}

} // namespace vek
