#pragma once

#include "boards/BoardEffects.h"

#include <string>

namespace vek {

// What a board shows, as the page binds it to its controls: one call per board operation, with the
// operation's effects in the order the record changed (alarms excepted: the board plays them itself, and
// an alarm between two effects splits the operation's batch in two). Keys are the slots' keys: 1..9 on
// the spawn-point board, 1..6 on the field-boss board.
//
// The board calls apply() from the UI thread (clicks, keys, reset) and from its loop threads (passes),
// never while it holds its record lock, and always one board operation at a time. The batch lives only
// for the call. A page that forwards it to the UI thread must keep the order of the batches, for
// instance by queueing every one, also those made on the UI thread; it must not block waiting for the UI
// thread, because the UI thread may be waiting in stopLoops() for the very loop that calls.
//
// A display that takes one effect at a time (a line printer, a test's recorder) keeps the default apply(),
// which hands each effect in turn to the functions below.
class BoardDisplay
{
public:
    virtual ~BoardDisplay() = default;

    virtual void apply(BoardEffects::Batch batch)
    {
        using Kind = BoardEffects::Kind;
        for (const BoardEffects::Effect& effect : batch) {
            switch (effect.kind) {
            case Kind::ClockText:
                setClockText(effect.text);
                break;
            case Kind::SlotText:
                setSlotText(effect.key, effect.text);
                break;
            case Kind::SlotIcon:
                setSlotIcon(effect.key, effect.value);
                break;
            case Kind::SummaryText:
                setSummaryText(effect.text);
                break;
            case Kind::CaptionText:
                setCaptionText(effect.text);
                break;
            case Kind::MinusTenCheck:
                setMinusTenCheck(effect.value != 0);
                break;
            case Kind::Alarm:
                break;
            }
        }
    }

    virtual void setClockText(const std::string& /*text*/) {}
    virtual void setSlotText(int /*key*/, const std::string& /*text*/) {}
    virtual void setSlotIcon(int /*key*/, int /*iconId*/) {} // 151, 152, 153, 156 or 177
    virtual void setSummaryText(const std::string& /*text*/) {}
    // The field-boss page's hidden caption (control 1029); the spawn-point board never shows it.
    virtual void setCaptionText(const std::string& /*text*/) {}
    // Keypad minus flips the "- 10 초" option; the box's tick follows.
    virtual void setMinusTenCheck(bool /*ticked*/) {}
};

} // namespace vek
