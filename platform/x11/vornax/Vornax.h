#pragma once

// The global key listener, a shared library of its own (libVornax.so).
//
// It watches the keys of the whole desktop on its own X connection and thread, turns the bound
// combinations into the virtual-key codes of their actions and hands each one on as a 12-byte
// HookKeyRecord, written by boards/engine/HookKeyRecord.cpp, which the core reads it with. Every other
// key is dropped on the spot: nothing is logged, stored or forwarded. It never grabs a key, so the
// focused program still receives everything.
//
// A bound key's press is passed on when exactly the binding's modifiers are held (lock keys do not
// count), or whatever is held for a binding that takes any (the keypad and Delete as they always
// were); and its release when its press was: the record of the release names the same action. A
// held key is one press. The modifiers are the X server's: its keyboard state comes on the listener's
// connection whenever it changes, in order with the keys, so a modifier released while another
// program held a grab, or while the overlay was busy, never sticks.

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

// Modifiers of a binding, matched exactly. VORNAX_MOD_ANY, alone, makes a binding that is pressed
// whatever modifiers are held, AltGr included; a binding with exactly the modifiers held goes before it.
enum
{
    VORNAX_MOD_CTRL = 1,
    VORNAX_MOD_ALT = 2,
    VORNAX_MOD_SHIFT = 4,
    VORNAX_MOD_SUPER = 8,
    VORNAX_MOD_ANY = 0x100,
};

// One bound combination.
typedef struct VornaxBinding
{
    unsigned virtualKey;      // the record's code: it names the action (not 0)
    unsigned keycode;         // the physical key, an X keycode 8 to 255; or 0, and then:
    unsigned long keysyms[2]; // the key that carries either keysym (0 for none) on its first two levels
    unsigned modifiers;       // VORNAX_MOD_* bits held with the key, no others; or VORNAX_MOD_ANY
} VornaxBinding;

enum
{
    VORNAX_MAX_BINDINGS = 64,
};

// Replaces the combinations passed on; bindings NULL restores the defaults (keypad 1 to 9, keypad
// minus and Delete with any modifiers). Of two bindings with one combination the first counts.
// Returns 1 when taken, 0 when refused, and then nothing changes: more than VORNAX_MAX_BINDINGS, a
// virtual key of 0, a keycode outside 8 to 255, neither a keycode nor a keysym, other modifier bits,
// VORNAX_MOD_ANY with another bit.
// Safe from any thread at any time, also while the listener runs: it takes them before the next key
// it reads. They outlive VornaxRemove and apply to the next VornaxInstall.
int VornaxSetBindings(const VornaxBinding* bindings, unsigned count);

// The keyboard's layout as the key model reads it (core/keys/KeysymTable.h): for each keycode 0 to
// 255, keysyms[2 * keycode] is its plain and keysyms[2 * keycode + 1] its shifted keysym in the first
// group, 0 where it has none. Asks the X server on a connection of its own, opened for the call.
// Returns 1, or 0 when there is no X display (keysyms then all 0). Safe from any thread.
int VornaxReadKeyboardMap(unsigned int keysyms[512]);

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
