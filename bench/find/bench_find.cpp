// How long find takes in a long song, a step at a time, and what marking every hit costs a redraw
// and a scroll: a word found now and then, and one letter found everywhere, against the same
// pane with the find window closed (no marks) in the same run. Uses only what the find window
// offered before it marked and counted hits, so the same file builds against an older tree.
//   bench_find [ROUNDS]      (default 30)

#include "bench/timingapplication.h"
#include "platform/trichedit.h"
#include "viewer/findwindow.h"

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <cstdio>

namespace {

// About 1.3 MB of verse: long enough that a walk over it all shows, as a long song book would.
QByteArray longSong()
{
    QByteArray text;
    for (int i = 0; i < 16000; ++i) {
        text += "Радио на кухне бубнит, как старый дед, строка " + QByteArray::number(i) + "\n";
        if (i % 40 == 0)
            text += "А ночью, только весь подъезд уснёт, кручу приёмник\n";
    }
    return text;
}

struct Figures
{
    double firstMs = 0, stepMs = 0, paintMs = 0, scrollMs = 0;
};

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// One word, found with the window open or closed: the first search, then F3 after F3, then a
// redraw of the view and a page of scroll with whatever marks there are.
Figures measure(TRichEdit &pane, const QString &word, bool open, int rounds)
{
    Figures out;
    FindWindow window(pane, nullptr);
    window.setText(word);
    if (open) {
        window.show();
        QCoreApplication::processEvents();
    }
    pane.moveCursor(QTextCursor::Start);
    QElapsedTimer t;
    t.start();
    window.findNext();
    out.firstMs = ms(t);
    QList<double> steps, paints, scrolls;
    for (int i = 0; i < rounds; ++i) {
        t.restart();
        window.findNext();
        steps.append(ms(t));
        t.restart();
        pane.viewport()->repaint();
        paints.append(ms(t));
        QScrollBar *bar = pane.verticalScrollBar();
        t.restart();
        bar->setValue(bar->value() + bar->pageStep());
        pane.viewport()->repaint();
        scrolls.append(ms(t));
    }
    out.stepMs = median(steps);
    out.paintMs = median(paints);
    out.scrollMs = median(scrolls);
    window.close();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argv[0]);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    TRichEdit pane;
    pane.resize(900, 700);
    const QByteArray text = longSong();
    if (!pane.streamIn(QByteArrayView(text), StreamFormat::PlainText))
        return 1;
    pane.show();
    QCoreApplication::processEvents();
    std::printf("text: %.1f MB, %d rounds\n", text.size() / 1e6, rounds);
    std::printf("%-18s %10s %10s %10s %10s\n", "find", "first_ms", "step_ms", "paint_ms",
                "scroll_ms");
    measure(pane, QStringLiteral("строка"), false, 3); // the first layout and paint, untimed
    for (const QString &word : {QStringLiteral("приёмник"), QStringLiteral("а")}) {
        for (bool open : {false, true}) {
            const Figures f = measure(pane, word, open, rounds);
            const QString name =
                QStringLiteral("%1, %2").arg(word, open ? QStringLiteral("open") : "closed");
            std::printf("%s %10.2f %10.3f %10.3f %10.3f\n", qPrintable(name.leftJustified(18)),
                        f.firstMs, f.stepMs, f.paintMs, f.scrollMs);
        }
    }
    return 0;
}
