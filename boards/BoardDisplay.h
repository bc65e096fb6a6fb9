#pragma once

#include <string>

namespace vek {

// What a board shows, as the page binds it to its controls. Keys are the slots' keys: 1..9 on the
// spawn-point board, 1..6 on the field-boss board.
//
// The board calls these from the UI thread (clicks, keys, reset) and from its loop threads (passes),
// never while it holds its record lock, and always one board operation at a time in the order the record
// changed. A page that forwards loop-thread calls to the UI thread must keep that order, for instance by
// queueing every call, also those made on the UI thread; it must not block waiting for the UI thread,
// because the UI thread may be waiting in stopLoops() for the very loop that calls.
class BoardDisplay
{
public:
    virtual ~BoardDisplay() = default;
    virtual void setClockText(const std::string& text) = 0;
    virtual void setSlotText(int key, const std::string& text) = 0;
    virtual void setSlotIcon(int key, int iconId) = 0; // 151, 152, 153, 156 or 177
    virtual void setSummaryText(const std::string& text) = 0;
    // The field-boss page's hidden caption (control 1029); the spawn-point board never calls it.
    virtual void setCaptionText(const std::string& /*text*/) {}
    // Keypad minus flips the "- 10 초" option; the box's tick follows.
    virtual void setMinusTenCheck(bool /*ticked*/) {}
};

} // namespace vek
