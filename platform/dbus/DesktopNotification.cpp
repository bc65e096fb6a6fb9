#include "platform/dbus/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace vek {

namespace {

constexpr int kNotifyTimeoutMs = 1000;

// True when the environment names a session bus: its address, or the user bus in the runtime folder.
// Without either, libdbus would try to start one through the X display ("autolaunch"), which hangs on a
// display that does not answer: that is no place to look for a notification service.
bool sessionBusNamed()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void notify(const QString& summary, const QString& body)
{
    if (!sessionBusNamed())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call << QStringLiteral("Vek Dozov2") << 0u << QStringLiteral("vekdozov2") << summary << body
         << QStringList() << QVariantMap() << -1;
    // A desktop without a notification service answers with an error at once; one that hangs is not
    // waited for longer than this.
    bus.call(call, QDBus::Block, kNotifyTimeoutMs);
}

} // namespace

void tellPlayer(const QString& summary, const QString& body)
{
    std::fprintf(stderr, "vekdozov2: %s\n%s\n", summary.toUtf8().constData(), body.toUtf8().constData());
    std::fflush(stderr);
    notify(summary, body);
}

} // namespace vek
