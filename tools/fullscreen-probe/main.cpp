// vek-above-probe: stands in for the overlay, and for a game, to see what window managers do with a
// window that should stay above a focused fullscreen window.
//
//   vek-above-probe board WAY [--geometry WxH+X+Y] [--opacity PERCENT] [--argb] [--resizable]
//                             [--takes-focus]
//   vek-above-probe game [--geometry WxH+X+Y]
//   vek-above-probe pixel X Y [X Y ...]
//   vek-above-probe churn [RATE [SECONDS]]
//
// "board" maps a managed window titled "vek-board" in the window manager's above state, green, with a
// 60x60 see-through hole in its middle cut out with the X shape extension (bounding and input shapes;
// with --argb the hole is only cut out of the input shape and painted fully transparent, as the overlay
// does under a compositor). Like the overlay's window on a board page, it has one size only and never
// takes the focus: its input hint is off and it turns down WM_TAKE_FOCUS offers (--resizable and
// --takes-focus undo either). WAY says how it tries to
// stay above a focused fullscreen window:
//   above         only _NET_WM_STATE_ABOVE
//   notification  also typed _NET_WM_WINDOW_TYPE_NOTIFICATION
//   dock          also typed _NET_WM_WINDOW_TYPE_DOCK
//   osd           also typed _KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY (then NOTIFICATION)
//   critical      also typed _KDE_NET_WM_WINDOW_TYPE_CRITICAL_NOTIFICATION (then NOTIFICATION)
//   follow        above, and an override-redirect copy shown while a fullscreen window has the focus
//                 and covers the board, raised again when a window is put above it (AboveFullscreen)
// The copy is a slightly different green (blue channel 0x40, the board's is 0x20) so that a screenshot
// tells which of the two is seen.
//
// "game" maps a plain red window titled "game" that takes the focus.
//
// Both print what happens to them on standard output, one line each: "ready <window ids>", "click
// board|surface|game X Y", "key game KEYCODE", "engaged", "released", "raise <window above>",
// "focus in|out". "pixel" prints the colour of each root pixel as rrggbb. "churn" moves a small window
// to and fro RATE times a second, for measuring what the watch costs while windows move.
#include "tools/fullscreen-probe/AboveFullscreen.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned long kBoardColour = 0x20c020;
constexpr unsigned long kSurfaceColour = 0x20c040;
constexpr unsigned long kGameColour = 0xc02020;
constexpr int kHoleSize = 60;

struct Geometry
{
    int x = 100;
    int y = 100;
    unsigned width = 200;
    unsigned height = 200;
};

Geometry parseGeometry(const char* text, Geometry fallback)
{
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    const int mask = XParseGeometry(text, &x, &y, &width, &height);
    if (mask & WidthValue)
        fallback.width = width;
    if (mask & HeightValue)
        fallback.height = height;
    if (mask & XValue)
        fallback.x = x;
    if (mask & YValue)
        fallback.y = y;
    return fallback;
}

Atom atom(Display* display, const char* name)
{
    return XInternAtom(display, name, False);
}

void setAtoms(Display* display, Window window, const char* property, const std::vector<Atom>& atoms)
{
    XChangeProperty(display, window, atom(display, property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
}

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    std::fflush(stdout);
}

struct Look
{
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = None;
    bool argb = false;
};

Look pickLook(Display* display, bool argb)
{
    Look look;
    const int screen = DefaultScreen(display);
    XVisualInfo info{};
    if (argb && XMatchVisualInfo(display, screen, 32, TrueColor, &info)) {
        look.visual = info.visual;
        look.depth = 32;
        look.colormap = XCreateColormap(display, RootWindow(display, screen), info.visual, AllocNone);
        look.argb = true;
        return look;
    }
    look.visual = DefaultVisual(display, screen);
    look.depth = DefaultDepth(display, screen);
    look.colormap = DefaultColormap(display, screen);
    return look;
}

Window makeWindow(Display* display, const Look& look, const Geometry& g, bool overrideRedirect)
{
    XSetWindowAttributes attributes{};
    attributes.colormap = look.colormap;
    attributes.border_pixel = 0;
    attributes.background_pixel = 0;
    attributes.override_redirect = overrideRedirect ? True : False;
    attributes.event_mask =
        ExposureMask | ButtonPressMask | KeyPressMask | FocusChangeMask | StructureNotifyMask;
    return XCreateWindow(display, DefaultRootWindow(display), g.x, g.y, g.width, g.height, 0, look.depth,
                         InputOutput, look.visual,
                         CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect | CWEventMask,
                         &attributes);
}

XRectangle holeOf(const Geometry& g)
{
    return XRectangle{short((int(g.width) - kHoleSize) / 2), short((int(g.height) - kHoleSize) / 2),
                      kHoleSize, kHoleSize};
}

// Cuts the hole: out of both shapes, or with --argb out of the input shape only.
void cutHole(Display* display, Window window, const Geometry& g, bool inputOnly)
{
    const XRectangle all{0, 0, static_cast<unsigned short>(g.width), static_cast<unsigned short>(g.height)};
    XRectangle hole = holeOf(g);
    for (int kind : {ShapeBounding, ShapeInput}) {
        if (kind == ShapeBounding && inputOnly)
            continue;
        XShapeCombineRectangles(display, window, kind, 0, 0, const_cast<XRectangle*>(&all), 1, ShapeSet,
                                Unsorted);
        XShapeCombineRectangles(display, window, kind, 0, 0, &hole, 1, ShapeSubtract, Unsorted);
    }
}

void paint(Display* display, Window window, const Look& look, const Geometry& g, unsigned long colour,
           bool hole)
{
    GC gc = XCreateGC(display, window, 0, nullptr);
    // On a 32-bit visual the top byte is alpha: opaque colour, and a fully transparent hole.
    XSetForeground(display, gc, colour | (look.argb ? 0xff000000UL : 0));
    XFillRectangle(display, window, gc, 0, 0, g.width, g.height);
    if (hole && look.argb) {
        const XRectangle r = holeOf(g);
        XSetForeground(display, gc, 0);
        XFillRectangle(display, window, gc, r.x, r.y, r.width, r.height);
    }
    XFreeGC(display, gc);
}

void setOpacity(Display* display, Window window, int percent)
{
    if (percent >= 100)
        return;
    const unsigned long value = static_cast<unsigned long>(0xffffffffUL * (percent / 100.0));
    XChangeProperty(display, window, atom(display, "_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
}

void nameWindow(Display* display, Window window, const char* name)
{
    XStoreName(display, window, name);
    XChangeProperty(display, window, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name), int(std::strlen(name)));
    const std::string klass = std::string(name) + '\0' + "VekAboveProbe" + '\0';
    XChangeProperty(display, window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(klass.data()), int(klass.size()));
}

void placeAndHint(Display* display, Window window, const Geometry& g, bool input, bool fixedSize)
{
    XSizeHints size{};
    size.flags = USPosition | PPosition | USSize | PSize;
    if (fixedSize) {
        // As the overlay's window: one size only, which also makes a tiling manager float it.
        size.flags |= PMinSize | PMaxSize;
        size.min_width = size.max_width = int(g.width);
        size.min_height = size.max_height = int(g.height);
    }
    size.x = g.x;
    size.y = g.y;
    size.width = int(g.width);
    size.height = int(g.height);
    XSetWMNormalHints(display, window, &size);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = input ? True : False;
    XSetWMHints(display, window, &hints);
    // A window that does not take the focus by itself still answers the manager's offers, as the
    // overlay does (the ICCCM's "globally active" model); this one turns every offer down.
    if (!input) {
        Atom protocols[] = {atom(display, "WM_TAKE_FOCUS"), atom(display, "WM_DELETE_WINDOW")};
        XSetWMProtocols(display, window, protocols, 2);
    }
}

int runBoard(Display* display, int argc, char** argv)
{
    if (argc < 1) {
        std::fprintf(stderr, "board needs a WAY\n");
        return 2;
    }
    const std::string way = argv[0];
    Geometry g;
    int opacity = 100;
    bool argb = false;
    bool fixedSize = true;
    bool takesFocus = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--geometry") && i + 1 < argc)
            g = parseGeometry(argv[++i], g);
        else if (!std::strcmp(argv[i], "--opacity") && i + 1 < argc)
            opacity = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--argb"))
            argb = true;
        else if (!std::strcmp(argv[i], "--resizable"))
            fixedSize = false;
        else if (!std::strcmp(argv[i], "--takes-focus"))
            takesFocus = true;
    }
    std::vector<Atom> types;
    if (way == "notification")
        types = {atom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION")};
    else if (way == "dock")
        types = {atom(display, "_NET_WM_WINDOW_TYPE_DOCK")};
    else if (way == "osd")
        types = {atom(display, "_KDE_NET_WM_WINDOW_TYPE_ON_SCREEN_DISPLAY"),
                 atom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION")};
    else if (way == "critical")
        types = {atom(display, "_KDE_NET_WM_WINDOW_TYPE_CRITICAL_NOTIFICATION"),
                 atom(display, "_NET_WM_WINDOW_TYPE_NOTIFICATION")};
    else if (way != "above" && way != "follow") {
        std::fprintf(stderr, "unknown way %s\n", way.c_str());
        return 2;
    }

    const Look look = pickLook(display, argb);
    const Window board = makeWindow(display, look, g, false);
    nameWindow(display, board, "vek-board");
    placeAndHint(display, board, g, takesFocus, fixedSize);
    if (!types.empty())
        setAtoms(display, board, "_NET_WM_WINDOW_TYPE", types);
    setAtoms(display, board, "_NET_WM_STATE", {atom(display, "_NET_WM_STATE_ABOVE")});
    setOpacity(display, board, opacity);
    cutHole(display, board, g, look.argb);
    XMapWindow(display, board);

    Window surface = None;
    if (way == "follow") {
        surface = makeWindow(display, look, g, true);
        nameWindow(display, surface, "vek-board-surface");
        setOpacity(display, surface, opacity);
        cutHole(display, surface, g, look.argb);
    }
    XSync(display, False);

    auto boardRect = [&] {
        Window child = None;
        int x = 0;
        int y = 0;
        XTranslateCoordinates(display, board, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return XRectangle{short(x), short(y), static_cast<unsigned short>(g.width),
                          static_cast<unsigned short>(g.height)};
    };

    std::unique_ptr<vek::AboveFullscreen> watch;
    if (surface != None) {
        vek::AboveFullscreen::Hooks hooks;
        hooks.overlayRect = boardRect;
        hooks.engage = [&](bool on) {
            if (on) {
                // The copy goes exactly where the board's inside is on the screen.
                const XRectangle r = boardRect();
                XMoveWindow(display, surface, r.x, r.y);
                XMapRaised(display, surface);
                say("engaged %d %d", r.x, r.y);
            } else {
                XUnmapWindow(display, surface);
                say("released");
            }
            XFlush(display);
        };
        hooks.raised = [](Window above) { say("raise 0x%lx", above); };
        watch = std::make_unique<vek::AboveFullscreen>(display, board, surface, std::move(hooks));
    }
    say("ready board=0x%lx surface=0x%lx pid=%d", board, surface, int(getpid()));

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (watch)
            watch->handle(event);
        const bool onBoard = event.xany.window == board;
        const bool onSurface = surface != None && event.xany.window == surface;
        if (!onBoard && !onSurface)
            continue;
        const char* who = onBoard ? "board" : "surface";
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0)
                paint(display, event.xany.window, look, g, onBoard ? kBoardColour : kSurfaceColour, true);
            break;
        case ButtonPress:
            say("click %s %d %d", who, event.xbutton.x, event.xbutton.y);
            break;
        case KeyPress:
            say("key %s %u", who, event.xkey.keycode);
            break;
        case FocusIn:
            say("focus in %s", who);
            break;
        default:
            break;
        }
    }
}

int runGame(Display* display, int argc, char** argv)
{
    Geometry g{0, 0, 400, 300};
    for (int i = 0; i < argc; ++i)
        if (!std::strcmp(argv[i], "--geometry") && i + 1 < argc)
            g = parseGeometry(argv[++i], g);
    const Look look = pickLook(display, false);
    const Window game = makeWindow(display, look, g, false);
    nameWindow(display, game, "game");
    placeAndHint(display, game, g, true, false);
    XMapWindow(display, game);
    XSync(display, False);
    say("ready game=0x%lx pid=%d", game, int(getpid()));
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) {
                XWindowAttributes attributes{};
                XGetWindowAttributes(display, game, &attributes);
                paint(display, game, look,
                      Geometry{0, 0, unsigned(attributes.width), unsigned(attributes.height)}, kGameColour,
                      false);
            }
            break;
        case ButtonPress:
            say("click game %d %d", event.xbutton.x_root, event.xbutton.y_root);
            break;
        case KeyPress:
            say("key game %u", event.xkey.keycode);
            break;
        case FocusIn:
            say("focus in game");
            break;
        case FocusOut:
            say("focus out game");
            break;
        default:
            break;
        }
    }
}

// Moves a small managed window RATE times a second for SECONDS, so that every other client watching the
// root's substructure gets a ConfigureNotify each time: the load a stacking watch has to bear.
int runChurn(Display* display, int argc, char** argv)
{
    const int rate = argc > 0 ? std::max(1, std::atoi(argv[0])) : 100;
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const Look look = pickLook(display, false);
    const Geometry g{0, 500, 40, 40};
    const Window window = makeWindow(display, look, g, false);
    nameWindow(display, window, "churn");
    placeAndHint(display, window, g, false, true);
    XMapWindow(display, window);
    XSync(display, False);
    say("ready churn=0x%lx", window);
    for (long i = 0; i < long(rate) * seconds; ++i) {
        XMoveWindow(display, window, int(i % 2) * 40, 500);
        XSync(display, False);
        usleep(1000000 / rate);
    }
    say("done");
    return 0;
}

int runPixel(Display* display, int argc, char** argv)
{
    const Window root = DefaultRootWindow(display);
    for (int i = 0; i + 1 < argc; i += 2) {
        XImage* image =
            XGetImage(display, root, std::atoi(argv[i]), std::atoi(argv[i + 1]), 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 1;
        std::printf("%s%06lx", i ? " " : "", XGetPixel(image, 0, 0) & 0xffffff);
        XDestroyImage(image);
    }
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s board WAY [options] | game [options] | pixel X Y ...\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const std::string mode = argv[1];
    if (mode == "board")
        return runBoard(display, argc - 2, argv + 2);
    if (mode == "game")
        return runGame(display, argc - 2, argv + 2);
    if (mode == "pixel")
        return runPixel(display, argc - 2, argv + 2);
    if (mode == "churn")
        return runChurn(display, argc - 2, argv + 2);
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
