// How long a reader waits from choosing a big text to seeing its first screen, and how long the
// window stays unresponsive while the rest is read and laid out.
//   bench_firstpaint FILE [RUNS]     (default 5 runs; BENCH_SETTLE_MS, default 6000)
// BENCH_ZOOM=PERCENT shows the text zoomed; BENCH_DARK=1 on a dark desktop palette, where the
// colours of the text are remapped for contrast; BENCH_AUTOSCROLL=1 with the auto-scroll attached
// to the pane, as the main window has it.
// A book to read: python3 bench/peers/genbook.py 20 /tmp/book20.rtf

#include "bench/timingapplication.h"
#include "platform/autoscroll.h"
#include "platform/trichedit.h"
#include "viewer/textpane.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKb()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argv[0]);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_firstpaint FILE [RUNS]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? atoi(argv[2]) : 5;
    const qint64 fileKb = QFileInfo(path).size() / 1024;

    const int settleMs = qEnvironmentVariableIsSet("BENCH_SETTLE_MS")
                             ? qEnvironmentVariableIntValue("BENCH_SETTLE_MS")
                             : 6000;
    if (qEnvironmentVariableIsSet("BENCH_DARK")) {
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        QApplication::setPalette(dark);
    }
    QList<double> loaded, firstPaint, longestStall;
    for (int run = 0; run < runs; ++run) {
        TRichEdit pane;
        pane.resize(1000, 700);
        if (qEnvironmentVariableIsSet("BENCH_ZOOM"))
            pane.setZoom(qEnvironmentVariableIntValue("BENCH_ZOOM"));
        if (qEnvironmentVariableIsSet("BENCH_AUTOSCROLL"))
            AutoScroll::attach(pane);
        pane.show();
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        loadFromFile(pane, path);
        loaded << clock.nsecsElapsed() / 1e6;
        pane.viewport()->repaint(); // the first screen, painted
        firstPaint << clock.nsecsElapsed() / 1e6;

        // The rest is laid out from the event loop, a step at a time, while the window stays
        // responsive: it stands still at most for the longest single event. (How far Qt's lazy
        // layout has got is not public, so the loop simply runs for a while.)
        app.longestNs = 0;
        const qint64 until = clock.nsecsElapsed() + settleMs * 1'000'000LL;
        while (clock.nsecsElapsed() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestStall << app.longestNs / 1e6;
    }
    std::printf("%lld MB file, %d runs, medians:\n", fileKb / 1024, runs);
    std::printf("  chosen to load returning:       %8.1f ms\n", median(loaded));
    std::printf("  chosen to first screen painted: %8.1f ms\n", median(firstPaint));
    std::printf("  longest single event in the next %d s: %.1f ms\n", settleMs / 1000,
                median(longestStall));
    std::printf("  peak memory %ld MB for a %lld MB file\n", peakKb() / 1024, fileKb / 1024);
    return 0;
}
