#include "tests/x11/XKeycodes.h"

#include <X11/Xlib.h>

int keycodeOfKeysym(unsigned long keysym)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    const int keycode = XKeysymToKeycode(display, keysym);
    XCloseDisplay(display);
    return keycode;
}
