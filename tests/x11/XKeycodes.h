// The X server's keycode of a keysym, as a key pressed in the dialog would give it. Apart from the
// tests that use it, since Xlib's macros (None, Bool) clash with GoogleTest's names.
#pragma once

// The first keycode that carries the keysym on the display named by DISPLAY; 0 when none does.
int keycodeOfKeysym(unsigned long keysym);
