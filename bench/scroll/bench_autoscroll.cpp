// The auto-scroll's timing over a whole song: at each speed the song is scrolled from its top to
// its end by the real clock, at the display's rate, in a pane of 1000 x 600; every frame's
// interval and step, and the view's place at every paint, are written down. The floor in the same
// run: a bare precise timer at the same interval, doing nothing, for as long.
//   bench_autoscroll [FILE] [ZOOM] [SPEED...]
// (defaults: the data set's longest song, 150 %, 12 30 60 lines a minute). QT_QPA_PLATFORM as
// set, else offscreen.

#include "bench/timingapplication.h"
#include "platform/autoscroll.h"
#include "platform/trichedit.h"
#include "viewer/textpane.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// No song takes longer at the slowest speed; a run past it is broken.
constexpr qint64 kLongestRunMs = 30 * 60 * 1000;

double cpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Spread
{
    double median = 0, p99 = 0, max = 0;
};

Spread spread(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, std::size_t(q * v.size()))]; };
    return {at(0.5), at(0.99), v.back()};
}

// Where the view is each time the viewport is painted: what the eye sees move, frame by frame.
class PaintWatch : public QObject
{
public:
    PaintWatch(QScrollBar &bar)
        : m_bar(bar)
    {
    }
    std::vector<int> places;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            places.push_back(m_bar.value());
        return false;
    }

private:
    QScrollBar &m_bar;
};

// A bare precise timer at the interval, for the time given: the intervals it gave.
std::vector<double> floorIntervals(int intervalMs, qint64 forMs)
{
    std::vector<double> out;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(intervalMs);
    QElapsedTimer since;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        out.push_back(since.nsecsElapsed() / 1e6);
        since.start();
    });
    QEventLoop loop;
    QTimer::singleShot(forMs, &loop, &QEventLoop::quit);
    timer.start();
    since.start();
    loop.exec();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argv[0]);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each speed's lines as they come, into a file too
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(BRUMVEL_SOURCE_DIR "/data/text/1993vomik/4.rtf");
    const int zoom = argc > 2 ? atoi(argv[2]) : 150;
    std::vector<int> speeds;
    for (int i = 3; i < argc; ++i)
        speeds.push_back(atoi(argv[i]));
    if (speeds.empty())
        speeds = {12, 30, 60};

    std::printf("%s at %d %%, pane 1000 x 600, %s, screen %.0f Hz\n", qPrintable(path), zoom,
                qPrintable(QGuiApplication::platformName()),
                QGuiApplication::primaryScreen()->refreshRate());
    for (const int speed : speeds) {
        TRichEdit pane;
        pane.resize(1000, 600);
        pane.setZoom(zoom);
        pane.show();
        loadFromFile(pane, path);
        QCoreApplication::processEvents();
        QScrollBar *bar = pane.verticalScrollBar();
        AutoScroll *scroll = AutoScroll::attach(pane);
        scroll->setSpeed(speed);
        PaintWatch paints(*bar);
        pane.viewport()->installEventFilter(&paints);

        std::vector<double> intervals;
        std::vector<int> steps;
        QObject::connect(scroll, &AutoScroll::stepped, [&](qint64 ns, int pixels) {
            intervals.push_back(ns / 1e6);
            steps.push_back(pixels);
        });
        const int distance = bar->maximum();
        app.longestNs = 0;
        QElapsedTimer wall;
        const double cpuFrom = cpuSeconds();
        QEventLoop loop;
        QObject::connect(scroll, &AutoScroll::runningChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(kLongestRunMs, &loop, &QEventLoop::quit);
        wall.start();
        scroll->start();
        const qreal line = scroll->lineHeight();
        const qreal perSecond = scroll->pixelsPerSecond();
        loop.exec();
        const double seconds = wall.nsecsElapsed() / 1e9;
        const double cpu = cpuSeconds() - cpuFrom;
        const qint64 longestEventNs = app.longestNs;

        int biggestStep = 0, idle = 0;
        for (const int s : steps) {
            biggestStep = std::max(biggestStep, s);
            idle += s == 0;
        }
        int biggestJump = 0;
        for (std::size_t i = 1; i < paints.places.size(); ++i)
            biggestJump = std::max(biggestJump, paints.places[i] - paints.places[i - 1]);
        int overALine = 0;
        for (const int s : steps)
            overALine += s > line;
        const Spread frame = spread(intervals);
        const int intervalMs =
            std::max(1, int(1000 / QGuiApplication::primaryScreen()->refreshRate()));
        const Spread floor = spread(floorIntervals(intervalMs, 5000));

        std::printf("\n%d lines/min: %d px to scroll, line %.1f px, %.2f px/s, at the end %s\n",
                    speed, distance, line, perSecond,
                    bar->value() == bar->maximum() ? "yes" : "NO");
        std::printf("  whole song      %8.2f s (the speed says %.2f s), CPU %.1f %% of a core\n",
                    seconds, distance / perSecond, 100 * cpu / seconds);
        std::printf("  frames          %8zu, %d moved none, %d more than a line\n",
                    intervals.size(), idle, overALine);
        std::printf("  frame interval  median %.2f ms, 99th %.2f ms, max %.2f ms\n", frame.median,
                    frame.p99, frame.max);
        std::printf("  bare timer      median %.2f ms, 99th %.2f ms, max %.2f ms (5 s)\n",
                    floor.median, floor.p99, floor.max);
        std::printf("  step            max %d px = %.3f lines; between paints max %d px = %.3f "
                    "lines, %zu paints\n",
                    biggestStep, biggestStep / line, biggestJump, biggestJump / line,
                    paints.places.size());
        std::printf("  longest event   %.2f ms\n", longestEventNs / 1e6);
    }
    return 0;
}
