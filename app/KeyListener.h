#pragma once

#include "app/KeyStatus.h"

#include <cstddef>

class CVekDozov2Dlg;

namespace vek {

// Global keys of the whole desktop, handed to the main window as key records on its thread.
class KeyListener
{
public:
    virtual ~KeyListener() = default;
    virtual void Install(CVekDozov2Dlg* window) = 0;
    virtual void Remove() = 0;
    // Whether keys are heard now, and if not, why.
    virtual KeyListenerState state() const = 0;
};

// The listener of the Vornax library: it reads the desktop's keys on its own thread; each record is
// posted to the window's thread and handed to CVekDozov2Dlg::OnCopyData there.
class VornaxKeyListener : public KeyListener
{
public:
    ~VornaxKeyListener() override;
    void Install(CVekDozov2Dlg* window) override;
    void Remove() override;
    KeyListenerState state() const override;

private:
    static void deliver(void* context, const void* data, unsigned size);

    CVekDozov2Dlg* m_window = nullptr;
};

} // namespace vek
