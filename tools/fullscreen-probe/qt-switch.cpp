// vek-above-qt: compares, on a real window manager, two ways for a Qt 6 window to leave the manager's
// stacking while a fullscreen game has the focus, and come back:
//
//   vek-above-qt switch [cycles]   the window itself: hide, set Qt::X11BypassWindowManagerHint, show at
//                                  its inside's place on the screen; then the same backwards
//   vek-above-qt surface [cycles]  a second, override-redirect top-level made once; the window's
//                                  contents (one child widget holding everything) move into it and back
//
// The window is built like the overlay's: a fixed-size dialog with an alpha channel, in the above
// state, that does not take the focus. Each step prints one line: the native window id, whether it is
// override-redirect, whether its parent is the root (unmanaged) or a manager's frame, where its inside
// is on the screen, which window has the X input focus and which is _NET_ACTIVE_WINDOW, and how many
// move events the window got (the overlay keeps its place from them). The end prints how many native
// windows were seen and how long a switch took.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMoveEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <set>

namespace {

Display* x11()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
}

class Overlay : public QDialog
{
public:
    Overlay()
        : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                               Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFixedSize(200, 200);
        setWindowTitle(QStringLiteral("vek-qt-board"));
    }
    int moves = 0;

protected:
    void moveEvent(QMoveEvent* event) override
    {
        ++moves;
        QDialog::moveEvent(event);
    }
};

struct Facts
{
    WId id = 0;
    bool overrideRedirect = false;
    bool parentIsRoot = false;
    int x = 0;
    int y = 0;
    Window focus = 0;
    Window active = 0;
    unsigned long pixel = 0; // what the screen shows inside the window, away from its label
};

Facts factsOf(QWidget* w)
{
    Display* d = x11();
    Facts f;
    f.id = w->winId();
    XWindowAttributes a{};
    XGetWindowAttributes(d, f.id, &a);
    f.overrideRedirect = a.override_redirect;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(d, f.id, &root, &parent, &children, &count);
    if (children)
        XFree(children);
    f.parentIsRoot = parent == root;
    Window child = 0;
    XTranslateCoordinates(d, f.id, root, 0, 0, &f.x, &f.y, &child);
    int revert = 0;
    XGetInputFocus(d, &f.focus, &revert);
    if (XImage* image = XGetImage(d, root, f.x + 150, f.y + 150, 1, 1, AllPlanes, ZPixmap)) {
        f.pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
    }
    Atom type = 0;
    int format = 0;
    unsigned long n = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, root, XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                           &type, &format, &n, &after, &data) == Success &&
        data) {
        if (n == 1)
            f.active = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return f;
}

void print(const char* step, const Facts& f, int moves)
{
    std::printf("%-8s id=0x%lx or=%d managed=%d inside=%d,%d focus=0x%lx active=0x%lx pixel=%06lx moves=%d\n",
                step, static_cast<unsigned long>(f.id), f.overrideRedirect, !f.parentIsRoot, f.x, f.y,
                f.focus, f.active, f.pixel, moves);
    std::fflush(stdout);
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("switch");
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 5;

    Overlay overlay;
    auto* content = new QWidget(&overlay);
    content->setGeometry(0, 0, 200, 200);
    content->setAutoFillBackground(true);
    content->setPalette(QPalette(QColor(0x20, 0xc0, 0x20)));
    auto* label = new QLabel(QStringLiteral("0"), content);
    label->setGeometry(10, 10, 150, 20);
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] { label->setText(QString::number(++ticks)); });
    tick.start(100);

    overlay.move(300, 300);
    overlay.show();
    settle(1500);
    const Facts first = factsOf(&overlay);
    print("shown", first, overlay.moves);
    const QPoint framePos = overlay.pos();
    std::printf("frame at %d,%d\n", framePos.x(), framePos.y());

    QWidget surface(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                 Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    surface.setAttribute(Qt::WA_TranslucentBackground);
    surface.setAttribute(Qt::WA_ShowWithoutActivating);
    surface.resize(200, 200);

    std::set<WId> ids{first.id};
    qint64 worstOnMs = 0;
    qint64 worstOffMs = 0;
    int placeKept = 0;
    for (int i = 0; i < cycles; ++i) {
        QElapsedTimer t;
        t.start();
        if (mode == QLatin1String("switch")) {
            const Facts before = factsOf(&overlay);
            overlay.hide();
            overlay.setWindowFlag(Qt::X11BypassWindowManagerHint, true);
            // No frame now: the inside goes where it was. Qt still counts the old frame's margins in
            // move(), and takes setGeometry() to the inside's unchanged place for nothing to do; the
            // X window is moved under it instead.
            overlay.show();
            overlay.raise(); // mapped where it was in the stack: below the game, until raised
            XMoveWindow(x11(), overlay.winId(), before.x, before.y);
        } else {
            const Facts before = factsOf(&overlay);
            surface.move(before.x, before.y);
            content->setParent(&surface);
            content->move(0, 0);
            content->show();
            surface.show();
            surface.raise();
        }
        worstOnMs = std::max(worstOnMs, t.elapsed());
        settle(700);
        const Facts on =
            factsOf(mode == QLatin1String("switch") ? static_cast<QWidget*>(&overlay) : &surface);
        ids.insert(on.id);
        print("above", on, overlay.moves);

        t.restart();
        if (mode == QLatin1String("switch")) {
            overlay.hide();
            overlay.setWindowFlag(Qt::X11BypassWindowManagerHint, false);
            overlay.move(framePos); // where the frame was: Qt places a managed window by its frame
            overlay.show();
        } else {
            content->setParent(&overlay);
            content->move(0, 0);
            content->show();
            surface.hide();
        }
        worstOffMs = std::max(worstOffMs, t.elapsed());
        settle(1200);
        const Facts off = factsOf(&overlay);
        ids.insert(off.id);
        placeKept += off.x == first.x && off.y == first.y;
        print("back", off, overlay.moves);
    }
    std::printf("mode=%s cycles=%d native_windows=%zu place_kept=%d/%d worst_switch_ms=%lld/%lld ticks=%d\n",
                qPrintable(mode), cycles, ids.size(), placeKept, cycles, static_cast<long long>(worstOnMs),
                static_cast<long long>(worstOffMs), ticks);
    return 0;
}
