// What the UI thread spends on one second of a running board, control by control, on Qt's offscreen
// platform: a counting slot button whose remaining time ticks, the summary box rewritten with the next
// three monsters, and the clock label. Each iteration sets the next second's text and paints the control
// into an image, as a repaint after a batch does.
//
//   cmake -S . -B build-paint -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
//   cmake --build build-paint --target paint_bench && build-paint/tests/paint_bench
#include "boards/SlotButton.h"
#include "core/ResourceIds.h"
#include "widgets/DialogUnits.h"
#include "widgets/Resources.h"
#include "widgets/UiFont.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

QString remaining(int seconds)
{
    return seconds >= 60 ? QStringLiteral("%1분 %2초").arg(seconds / 60).arg(seconds % 60)
                         : QStringLiteral("%1초").arg(seconds);
}

// A page of the board's font holding one control at the place and size the board gives it.
struct Page
{
    Page()
    {
        widget.setFont(vek::dialogFont(8));
        widget.resize(420, 460);
    }
    QRect rect(int x, int y, int width, int height) const
    {
        return vek::DialogUnits(widget.font()).rect(x, y, width, height);
    }
    QWidget widget;
};

// Each iteration shows the text of the next second, as a batch does, and paints the control.
template <typename Show> void tick(benchmark::State& state, QWidget& control, Show show)
{
    QImage image(control.size(), QImage::Format_ARGB32_Premultiplied);
    int second = 0;
    for (auto _ : state) {
        show(second++);
        control.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// From 14:59 down to 1 second, over and over.
int countdown(int second)
{
    return 899 - second % 899;
}

void BM_CountingSlot(benchmark::State& state)
{
    Page page;
    auto* button = new vek::SlotButton(&page.widget);
    button->setGeometry(page.rect(6, 48, 54, 48));
    button->setSlotIcon(vek::res::kIconCounting);
    tick(state, *button, [&](int second) {
        button->setSlotText(QStringLiteral("[8 Key]\n중앙 돼지1\n▷DIE◁\n") + remaining(countdown(second)));
    });
}
BENCHMARK(BM_CountingSlot);

void BM_Summary(benchmark::State& state)
{
    Page page;
    auto* summary = new QPlainTextEdit(&page.widget);
    summary->setGeometry(page.rect(6, 18, 114, 28));
    summary->setReadOnly(true);
    summary->setLineWrapMode(QPlainTextEdit::NoWrap);
    summary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summary->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    summary->document()->setDocumentMargin(1);
    tick(state, *summary, [&](int second) {
        const int first = countdown(second);
        summary->document()->setPlainText(remaining(first) + QStringLiteral(" 뒤 [혈돼]\n") +
                                          remaining(first + 40) + QStringLiteral(" 뒤 [중앙 돼지1]\n") +
                                          remaining(first + 95) + QStringLiteral(" 뒤 [언덕 돼지]"));
    });
}
BENCHMARK(BM_Summary);

void BM_Clock(benchmark::State& state)
{
    Page page;
    auto* clock = new QLabel(&page.widget);
    clock->setGeometry(page.rect(6, 3, 114, 12));
    clock->setAlignment(Qt::AlignCenter);
    clock->setTextFormat(Qt::PlainText);
    clock->setFrameShape(QFrame::Box);
    tick(state, *clock, [&](int second) {
        clock->setText(QStringLiteral("현재 시간 : 21:%1:%2")
                           .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(second % 60, 2, 10, QLatin1Char('0')));
    });
}
BENCHMARK(BM_Clock);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vek::initResources();
    vek::installUiFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
