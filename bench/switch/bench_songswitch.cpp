// A song switch as the reader makes one: the main window reading on to the next text, as
// Ctrl+PageDown does, timed from the call until the pane's first screen is painted (and the
// reading view's, when it is open), over every text of the catalogue in the menu's order, round
// after round; the events the window then handles before it is idle are counted in too.
//   bench_songswitch [ROUNDS]     from the repository root (the texts are read from data/text/)
// BENCH_READING=1 switches with the reading view open (F11), which copies and fits each text.

#include "app/Unit1.h"
#include "bench/timingapplication.h"
#include "catalogue/textposition.h"
#include "catalogue/tsongcatalogue.h"
#include "platform/trichedit.h"

#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>

#if __has_include("reader/readingview.h")
#include "reader/readingview.h"
#define BENCH_HAS_READING_VIEW 1
#endif

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argv[0]);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const bool reading = qEnvironmentVariableIsSet("BENCH_READING");

    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "bench_songswitch: the window was not shown\n");
        return 1;
    }
    QWidget *view = nullptr;
    QList<double> switched, settled;
    for (int round = 0; round < rounds; ++round) {
        form.showText({0, 0});
        if (reading && !view) {
#ifdef BENCH_HAS_READING_VIEW
            form.toggleReadingView();
            view = form.readingView().pane()->viewport();
#else
            std::fprintf(stderr, "bench_songswitch: this build has no reading view\n");
            return 1;
#endif
        }
        QCoreApplication::processEvents();
        for (TextPosition before = form.shownText();;) {
            QElapsedTimer clock;
            clock.start();
            // What Ctrl+PageDown does, said so that a build from before it has the same.
            form.showText(nextText(TSongCatalogue::instance().albums(), form.shownText()));
            if (form.shownText() == before)
                break; // the last text
            form.RE->viewport()->repaint();
            if (view)
                view->repaint();
            switched << clock.nsecsElapsed() / 1e6;
            QCoreApplication::processEvents();
            settled << clock.nsecsElapsed() / 1e6;
            before = form.shownText();
        }
    }
    std::sort(switched.begin(), switched.end());
    std::sort(settled.begin(), settled.end());
    const auto at = [](const QList<double> &v, double q) { return v[int(q * (v.size() - 1))]; };
    std::printf("%lld switches%s: to the first screen median %.2f ms, p90 %.2f, max %.2f; "
                "to idle median %.2f ms, max %.2f\n",
                qlonglong(switched.size()), reading ? " with the reading view open" : "",
                median(switched), at(switched, 0.9), switched.last(), median(settled),
                settled.last());
    return 0;
}
