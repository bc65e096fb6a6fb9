#include "app/SingleInstance.h"

#include "core/settings/CPreference.h"
#include "platform/dbus/DesktopNotification.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vek {

namespace {

constexpr char kRaise[] = "raise\n";
constexpr char kSettings[] = "settings\n";
constexpr int kStepMs = 100;
// The most of an answer a later start reads: a path, and the word before it.
constexpr qint64 kAnswerBytes = 8192;

bool isAbsoluteFolder(const char* path)
{
    return path != nullptr && path[0] == '/';
}

QString fromBytes(const std::string& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

// A path for a message: control characters shown as '?', so that nothing in it acts on a terminal.
QString printable(const std::string& bytes)
{
    QString text = fromBytes(bytes);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    }
    return text;
}

// The same file: the same name (once "." and ".." are taken out), or two names of one file that is there.
bool sameFile(const std::string& a, const std::string& b)
{
    if (a == b || QDir::cleanPath(fromBytes(a)) == QDir::cleanPath(fromBytes(b)))
        return true;
    struct stat first
    {
    };
    struct stat second
    {
    };
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Opens the folder without following a link in its place, making it first when it is missing, and checks
// that it is the user's own and closed to everyone else. The open folder, or -1 with `why` said.
int openPrivateFolder(const std::string& folder, QString& why)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = QStringLiteral("%1 폴더를 만들 수 없습니다(%2) / cannot make the folder %1 (%2)")
                  .arg(fromBytes(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why = QStringLiteral("%1 폴더를 열 수 없습니다 / cannot open the folder %1").arg(fromBytes(folder));
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    if (st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        why = QStringLiteral("%1 폴더가 다른 사용자의 것이거나 다른 사람도 쓸 수 있습니다 / the folder %1 "
                             "belongs to another user or is open to others")
                  .arg(fromBytes(folder));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string SingleInstance::folderPath()
{
    // The runtime folder is the place for it, when it is there and can be written; every start of this
    // user makes the same choice, so a read-only one still gives one overlay.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (isAbsoluteFolder(runtime) && ::access(runtime, W_OK | X_OK) == 0)
        return std::string(runtime) + "/vekdozov2";
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = isAbsoluteFolder(temporary) ? temporary : "/tmp";
    return base + "/vekdozov2-" + std::to_string(::getuid());
}

std::string SingleInstance::baseName()
{
    // One overlay per desktop: the display names it, so test desktops side by side stay apart.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
        display = std::getenv("WAYLAND_DISPLAY");
    std::string safe = "display";
    for (const char* c = display != nullptr ? display : ""; *c != '\0' && safe.size() < 64; ++c) {
        const bool plain = (*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        safe += plain || *c == '.' ? *c : '_';
    }
    return safe;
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

bool SingleInstance::claim(bool settingsGiven)
{
    const std::string folder = folderPath();
    QString why;
    const int folderFd = openPrivateFolder(folder, why);
    if (folderFd < 0) {
        startUnguarded(why);
        return true;
    }
    const std::string lockName = baseName() + ".lock";
    // Read-only is enough for the lock itself, where the lock file was made by an earlier start.
    m_lockFd = ::openat(folderFd, lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lockFd < 0)
        m_lockFd = ::openat(folderFd, lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::close(folderFd);
    if (m_lockFd < 0) {
        startUnguarded(QStringLiteral("%1/%2 잠금 파일을 열 수 없습니다 / cannot open the lock file %1/%2")
                           .arg(fromBytes(folder), fromBytes(lockName)));
        return true;
    }
    const QString socketPath = fromBytes(folder + "/" + baseName() + ".socket");
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        if (askRunningToRaise(socketPath, why)) {
            if (settingsGiven)
                tellIfOtherSettings();
            return false;
        }
        startUnguarded(why);
        return true;
    }
    // Whoever holds the lock owns the socket name: a file left there is a killed overlay's.
    QLocalServer::removeServer(socketPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(socketPath)) {
        // Still the one overlay: a later start finds the lock and says it could not reach this one.
        std::fprintf(stderr, "vekdozov2: cannot listen on %s: %s\n", qPrintable(socketPath),
                     qPrintable(m_server.errorString()));
    }
    return true;
}

bool SingleInstance::askRunningToRaise(const QString& socketPath, QString& why)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kReachMs) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(kStepMs)) {
            socket.write(kRaise);
            const bool sent = socket.waitForBytesWritten(kStepMs * 10);
            if (sent) {
                // The answer names the running overlay's settings file; one that does not come within a
                // second (an overlay of an older version) leaves it unknown.
                QByteArray answer;
                QElapsedTimer reading;
                reading.start();
                while (answer.size() < kAnswerBytes && socket.state() == QLocalSocket::ConnectedState &&
                       reading.elapsed() < kStepMs * 10) {
                    socket.waitForReadyRead(kStepMs);
                    answer += socket.read(kAnswerBytes - answer.size());
                }
                answer += socket.read(kAnswerBytes - answer.size());
                if (answer.startsWith(kSettings))
                    m_runningSettings = answer.mid(qsizetype(sizeof kSettings - 1)).toStdString();
            }
            socket.disconnectFromServer();
            if (sent)
                return true;
        }
        QThread::msleep(kStepMs);
    }
    why = QStringLiteral(
              "잠금을 가진 오버레이가 %1초 안에 답하지 않았습니다 / the overlay holding the lock did "
              "not answer within %1 s on %2")
              .arg(kReachMs / 1000)
              .arg(socketPath);
    return false;
}

void SingleInstance::startUnguarded(const QString& why)
{
    tellPlayer(
        QStringLiteral("실행 중인 오버레이를 확인하지 못해 새로 시작합니다 / Starting without checking for a "
                       "running overlay"),
        why);
}

void SingleInstance::tellIfOtherSettings()
{
    const std::string own = CPreference::filePath();
    if (m_runningSettings.empty() || sameFile(own, m_runningSettings))
        return;
    tellPlayer(
        QStringLiteral("실행 중인 오버레이를 앞으로 가져왔습니다 / Raised the overlay that already runs"),
        QStringLiteral("--settings로 준 %1 파일은 쓰지 않았습니다. 실행 중인 오버레이는 %2 파일을 씁니다. 그 "
                       "파일로 쓰려면 실행 중인 오버레이를 닫고 다시 실행하세요.\n"
                       "The file given with --settings, %1, was not used: the running overlay uses %2. "
                       "To use it, close the running overlay and start again.")
            .arg(printable(own), printable(m_runningSettings)));
}

void SingleInstance::serve()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->read(64).contains("raise"))
                return;
            if (m_raise)
                m_raise();
            // The later start compares it with the file it was given.
            const std::string path = CPreference::filePath();
            socket->write(kSettings);
            socket->write(path.data(), qint64(path.size()));
            socket->disconnectFromServer();
        });
    }
}

} // namespace vek
