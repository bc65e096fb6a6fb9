#pragma once

#include "core/keys/HookKeyRecord.h"
#include "core/keys/KeyBindings.h"
#include "core/keys/KeyStatus.h"
#include "core/keys/KeysymTable.h"

#include <cstddef>
#include <functional>

class QObject;
class QWidget;

namespace vek {

// Takes each key record on the user-interface thread.
using KeyHandler = std::function<void(const HookKeyRecord&)>;

// Global keys of the whole desktop, handed as key records to a handler on the window's thread. A
// record names the action its combination is bound to (actionOfVirtualKey in core/keys/KeyAction.h).
class KeyListener
{
public:
    virtual ~KeyListener() = default;
    // Starts listening for the window; each key goes to onKey on the window's thread. A record still
    // on its way when the window goes is dropped.
    virtual void Install(QWidget& window, KeyHandler onKey) = 0;
    // Stops listening; once it returns, no record is on its way to onKey any more.
    virtual void Remove() = 0;
    // Whether keys are heard now, and if not, why.
    virtual KeyListenerState state() const = 0;
    // The combinations to pass on from now, the defaults until called. Any time, installed or not;
    // a key typed after it returns meets them.
    virtual void setBindings(const KeyBindings& bindings) = 0;
    // The desktop keyboard's layout as it is now, read afresh; no key at all without a display.
    virtual KeysymTable keyboardMap() const = 0;
};

// The one place where a block from the key-listener library becomes a key record. A block that holds
// no record (absent or shorter than one) is dropped here; a record is posted to the receiver's thread
// and handed to onKey there, unless the receiver is gone by then. Safe from any thread.
void postKeyRecord(QObject& receiver, const KeyHandler& onKey, const void* data, std::size_t size);

// The listener of the Vornax library: it reads the desktop's keys on its own thread.
class VornaxKeyListener : public KeyListener
{
public:
    ~VornaxKeyListener() override;
    void Install(QWidget& window, KeyHandler onKey) override;
    void Remove() override;
    KeyListenerState state() const override;
    void setBindings(const KeyBindings& bindings) override;
    KeysymTable keyboardMap() const override;

private:
    static void deliver(void* context, const void* data, unsigned size);

    QObject* m_receiver = nullptr;
    KeyHandler m_onKey;
};

} // namespace vek
