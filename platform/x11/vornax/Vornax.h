#pragma once

// The global key listener, a shared library of its own (libVornax.so).
//
// It watches the keys of the whole desktop on its own X connection and thread, turns the few keys
// the boards use into virtual-key codes and hands each one on as a 12-byte HookKeyRecord, written by
// boards/engine/HookKeyRecord.cpp, which the core reads it with. Every other key is dropped on the spot:
// nothing is logged, stored or forwarded. It never grabs a key, so the focused program still receives
// everything.

#ifdef __cplusplus
extern "C" {
#endif

// Called on the listener's thread with one 12-byte record; the block is valid during the call only.
typedef void (*VornaxDeliverFn)(void* context, const void* data, unsigned size);

// Starts listening for the given top-level window. Returns 1 when the listener runs, 0 when it
// cannot (no X display, no XInput 2.1); then it prints one line on standard error saying so, and
// VornaxState tells why.
int VornaxInstall(unsigned long window, VornaxDeliverFn deliver, void* context);

// Stops listening and joins the listener's thread. Safe to call when nothing is installed.
void VornaxRemove(void);

// What the listener is doing now: one of the values below. Safe from any thread.
enum
{
    VORNAX_LISTENING = 1,
    VORNAX_NOT_INSTALLED = 0,
    VORNAX_NO_DISPLAY = -1,      // no X server to connect to
    VORNAX_NO_XINPUT = -2,       // the X server lacks XInput 2.1 or refused its raw key events
    VORNAX_NO_RESOURCES = -3,    // no thread or pipe for the listener
    VORNAX_CONNECTION_LOST = -4, // the X server went away while listening
};
int VornaxState(void);

#ifdef __cplusplus
}
#endif
