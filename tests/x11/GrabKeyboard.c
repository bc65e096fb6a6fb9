/* Holds an active keyboard grab, as a fullscreen game or a virtual machine does, until killed.
   Prints "grabbed" once the grab is held. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <unistd.h>

int main(void)
{
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
    XStoreName(d, w, "grabber");
    XMapRaised(d, w);
    XSync(d, False);
    for (int tries = 0; XGrabKeyboard(d, w, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess;
         ++tries) {
        if (tries == 200)
            return 2;
        usleep(10000);
    }
    printf("grabbed\n");
    fflush(stdout);
    for (XEvent e;;)
        XNextEvent(d, &e);
}
