#pragma once

#include "core/keys/KeyBindings.h"
#include "core/keys/KeysymTable.h"

#include <cstdint>

namespace vek {

// What the settings page asks of the window it sits in: one typed call per option, made while the page
// starts and whenever the player changes the option's control. The page owns this port; the main window
// implements it and has applied the option when the call returns. Values go as the page reads them: the
// switches are non-zero for on, the opacity a percent, the alarm kind a position in the sound list.
class OptionPort
{
public:
    virtual ~OptionPort() = default;

    // "투명도": the window's opacity in percent (the track bar gives 30 to 100).
    virtual void setOpacity(std::int32_t percent) = 0;
    // "항상 위로": the window stays above others.
    virtual void setTopmost(std::int32_t on) = 0;
    // "배경 투명": the boards' backgrounds are see-through and click-through.
    virtual void setTransparentBackground(std::int32_t on) = 0;
    // "알람 On/Off".
    virtual void setAlarmSwitch(std::int32_t on) = 0;
    // "알람 소리": the sound list's selection, -1 with nothing selected.
    virtual void setAlarmKind(std::int32_t kind) = 0;
    // "마우스 사용": the boards take clicks.
    virtual void setMouseOption(std::int32_t on) = 0;
    // "키 설정": the keys the overlay acts on from now, the desktop's listener and the last-key line.
    virtual void setKeyBindings(const KeyBindings& bindings) = 0;
    // The keyboard's layout now, by which the key dialog names keys and resolves its presets; no key at
    // all when it cannot be read (no X display).
    virtual KeysymTable keyboardLayout() = 0;
    // "음성 알림": every Ready is announced by name instead of the one alarm a start owes.
    virtual void setSpokenAlarm(std::int32_t on) = 0;
};

// The port of a page made without a window: every option stays with the page, and no key is known.
class NullOptionPort final : public OptionPort
{
public:
    void setOpacity(std::int32_t) override {}
    void setTopmost(std::int32_t) override {}
    void setTransparentBackground(std::int32_t) override {}
    void setAlarmSwitch(std::int32_t) override {}
    void setAlarmKind(std::int32_t) override {}
    void setMouseOption(std::int32_t) override {}
    void setKeyBindings(const KeyBindings&) override {}
    KeysymTable keyboardLayout() override { return {}; }
    void setSpokenAlarm(std::int32_t) override {}
};

} // namespace vek
