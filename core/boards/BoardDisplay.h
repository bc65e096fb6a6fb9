#pragma once

#include "core/boards/BoardEffects.h"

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
class BoardDisplay
{
public:
    virtual ~BoardDisplay() = default;
    virtual void apply(BoardEffects::Batch batch) = 0;
};

} // namespace vek
