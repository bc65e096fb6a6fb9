#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

namespace vek {

// One overlay per user and X display. The first start takes an exclusive lock on a file in the
// user's runtime folder and listens on a local socket beside it; a later start finds the lock taken,
// asks the running overlay through the socket to come to the front, and ends. The lock goes with its
// process, a killed one included, so a stale lock never blocks a start; a socket file left behind by
// a killed overlay is replaced by the next one to hold the lock.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    SingleInstance();
    ~SingleInstance() override;

    // True when this process is now the running overlay and should go on; false when another one
    // runs (it has been asked to come to the front) and this one should end.
    bool claim();
    // Called on the UI thread whenever a later start asks for the running overlay.
    void onRaiseRequested(std::function<void()> raise) { m_raise = std::move(raise); }

    // The lock and socket path without their endings: the user's runtime folder, and a name of the
    // user id and the display.
    static QString baseName();

private:
    void askRunningToRaise();
    void serve();

    int m_lockFd = -1;
    QLocalServer m_server;
    std::function<void()> m_raise;
};

} // namespace vek
