// A key listener for widget tests: it hears nothing of the desktop. A test hands it the blocks the
// key-listener library would, and it passes them on as the real listener does, from a thread of its
// own.
#pragma once

#include "app/KeyListener.h"

#include <QCoreApplication>
#include <QWidget>
#include <cstddef>
#include <thread>
#include <utility>

class FakeKeyListener : public vek::KeyListener
{
public:
    explicit FakeKeyListener(vek::KeyListenerState state = vek::KeyListenerState::Listening) : m_state(state)
    {
    }

    void Install(QWidget& window, vek::KeyHandler onKey) override
    {
        m_window = &window;
        m_onKey = std::move(onKey);
    }
    void Remove() override
    {
        m_window = nullptr;
        m_onKey = nullptr;
    }
    vek::KeyListenerState state() const override { return m_state; }
    void setBindings(const vek::KeyBindings& bindings) override { m_bindings = bindings; }
    vek::KeysymTable keyboardMap() const override { return m_layout; }

    bool installed() const { return m_window != nullptr; }
    // The bindings handed in last.
    const vek::KeyBindings& bindings() const { return m_bindings; }
    // The layout keyboardMap() gives: no key at all until set.
    void setLayout(const vek::KeysymTable& layout) { m_layout = layout; }

    // A block as the library delivers it; whatever it holds has reached the window when this returns.
    void deliver(const void* data, std::size_t size)
    {
        if (m_window == nullptr)
            return;
        std::thread([&] { vek::postKeyRecord(*m_window, m_onKey, data, size); }).join();
        QCoreApplication::sendPostedEvents();
    }

private:
    vek::KeyListenerState m_state;
    QWidget* m_window = nullptr;
    vek::KeyHandler m_onKey;
    vek::KeyBindings m_bindings;
    vek::KeysymTable m_layout;
};
