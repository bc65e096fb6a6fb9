// The floors tools/bench-cpu.sh measures the overlay against. Built by the script with g++, not by CMake.
//
// Plain: a Qt window whose one label shows the time and is rewritten once a second.
//
// --schedule: what a Qt program spends on the overlay's fixed schedule alone, with every timer running.
// Eight threads wake at the periods of the boards' clock, state, countdown and summary loops and do no
// work but take a lock; the clock, state and summary threads of the shown board each post a new text to
// a label of their own once a second, when their pass sees the second change, as the overlay's do. So it
// makes the same wakes and the same three repaints a second, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

QString timeText()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

struct Loop
{
    const char* name;
    std::chrono::milliseconds period;
    QLabel* label; // rewritten when the second changes; none for a loop whose passes show nothing
};

class Schedule
{
public:
    explicit Schedule(std::vector<Loop> loops)
    {
        for (const Loop& loop : loops)
            m_threads.emplace_back([this, loop] { run(loop); });
    }

    ~Schedule()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (auto& thread : m_threads)
            thread.join();
    }

private:
    void run(const Loop& loop)
    {
        pthread_setname_np(pthread_self(), loop.name);
        int shown = -1;
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            lock.unlock();
            if (loop.label != nullptr) {
                const int second = QTime::currentTime().second();
                if (second != shown) {
                    shown = second;
                    QMetaObject::invokeMethod(
                        loop.label, [label = loop.label] { label->setText(timeText()); },
                        Qt::QueuedConnection);
                }
            }
            lock.lock();
            m_wake.wait_for(lock, loop.period, [this] { return m_stop; });
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "--schedule") != 0) {
        QLabel label;
        label.setWindowTitle(QStringLiteral("vek-bench-floor"));
        label.setMinimumSize(240, 40);
        label.setAlignment(Qt::AlignCenter);
        const auto tick = [&label] { label.setText(timeText()); };
        tick();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &label, tick);
        timer.start(1000);
        label.show();
        return app.exec();
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("vek-bench-schedule"));
    window.setMinimumSize(240, 120);
    auto* layout = new QVBoxLayout(&window);
    QLabel* labels[3];
    for (QLabel*& label : labels) {
        label = new QLabel(timeText(), &window);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    window.show();
    const Schedule loops({
        {"hyul-clock", 1000ms, labels[0]},
        {"hyul-state", 350ms, labels[1]},
        {"hyul-countdown", 500ms, nullptr},
        {"hyul-summary", 450ms, labels[2]},
        {"buyo-clock", 1000ms, nullptr},
        {"buyo-state", 450ms, nullptr},
        {"buyo-countdown", 250ms, nullptr},
        {"buyo-summary", 550ms, nullptr},
    });
    return app.exec();
}
