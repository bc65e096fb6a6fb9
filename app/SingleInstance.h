#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

namespace vek {

// One overlay per user and X display. The first start takes an exclusive lock on a file in a folder
// private to the user and listens on a local socket beside it; a later start finds the lock taken,
// asks the running overlay through the socket to come to the front, and ends. The lock goes with its
// process, a killed one included, so a stale lock never blocks a start; a socket file left behind by
// a killed overlay is replaced by the next one to hold the lock.
//
// The folder is "vekdozov2" in the user's runtime folder ($XDG_RUNTIME_DIR) when that is there and
// can be written, otherwise "vekdozov2-<uid>" in the temporary folder ($TMPDIR or /tmp). Every start
// takes the same choice, so a read-only runtime folder still gives one overlay. The folder must be the
// user's own and closed to everyone else (mode 0700), checked on the opened folder itself: one that
// another user made or may write to is refused, so no one else can hold the lock or answer for the
// overlay. A start that cannot be guarded this way, or that finds the lock held but cannot reach the
// overlay holding it within a few seconds, says so (standard error and a desktop notification) and
// starts all the same: an overlay that does not start is worse than two.
//
// On the socket a later start writes "raise\n"; the running overlay answers "settings\n" and the path
// of its settings file, and closes the connection.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    SingleInstance();
    ~SingleInstance() override;

    // True when this process is now the running overlay (or runs unguarded) and should go on; false
    // when another one runs (it has been asked to come to the front) and this one should end. A later
    // start that was given a settings file (--settings) other than the one the running overlay uses
    // says so (standard error and a desktop notification): that file was not used.
    bool claim(bool settingsGiven = false);
    // Called on the UI thread whenever a later start asks for the running overlay.
    void onRaiseRequested(std::function<void()> raise) { m_raise = std::move(raise); }

    // The folder of the lock and socket for this environment, as bytes of the file system.
    static std::string folderPath();
    // Their names in it: the display the overlay is on, so test desktops side by side stay apart.
    static std::string baseName();

    // How long a later start tries to reach the running overlay before it starts on its own.
    static constexpr int kReachMs = 5000;

private:
    bool askRunningToRaise(const QString& socketPath, QString& why);
    void tellIfOtherSettings();
    void serve();
    void startUnguarded(const QString& why);

    int m_lockFd = -1;
    QLocalServer m_server;
    std::function<void()> m_raise;
    // The settings file of the running overlay, as it answered a later start; empty when it did not say.
    std::string m_runningSettings;
};

} // namespace vek
