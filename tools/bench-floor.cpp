// The floor tools/bench-cpu.sh measures the overlay against: a plain Qt window whose one label shows
// the time and is rewritten once a second. Built by the script with g++, not by CMake.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowTitle(QStringLiteral("vek-bench-floor"));
    label.setMinimumSize(240, 40);
    label.setAlignment(Qt::AlignCenter);
    const auto tick = [&label] { label.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); };
    tick();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label, tick);
    timer.start(1000);
    label.show();
    return app.exec();
}
