#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vek {

namespace {

constexpr char kRaise[] = "raise\n";
// A first overlay that holds the lock may still be starting: how long a second one tries to reach it.
constexpr int kReachMs = 5000;
constexpr int kStepMs = 100;

} // namespace

QString SingleInstance::baseName()
{
    // The user's runtime folder; where the session has none, a private one Qt makes for the user.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    // One overlay per desktop: the display names it, so test desktops side by side stay apart.
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    QString safe;
    for (const QChar c : display)
        safe += c.isLetterOrNumber() || c == QLatin1Char('.') ? c : QLatin1Char('_');
    return QStringLiteral("%1/vekdozov2-%2-%3").arg(folder).arg(::getuid()).arg(safe);
}

SingleInstance::SingleInstance()
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::claim()
{
    const QString base = baseName();
    const QByteArray lockPath = (base + QStringLiteral(".lock")).toLocal8Bit();
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Without a lock file (a read-only folder) the overlay runs all the same, unguarded.
    if (m_lockFd < 0)
        return true;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        askRunningToRaise();
        return false;
    }
    const QString socketPath = base + QStringLiteral(".socket");
    // Whoever holds the lock owns the socket name: a file left there is a killed overlay's.
    QLocalServer::removeServer(socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(socketPath);
    return true;
}

void SingleInstance::askRunningToRaise()
{
    const QString socketPath = baseName() + QStringLiteral(".socket");
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kReachMs) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(kStepMs)) {
            socket.write(kRaise);
            socket.waitForBytesWritten(kStepMs * 10);
            socket.disconnectFromServer();
            return;
        }
        QThread::msleep(kStepMs);
    }
}

void SingleInstance::serve()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains("raise") && m_raise)
                m_raise();
        });
    }
}

} // namespace vek
