// How soon the search window answers a key press over every text of the catalogue, against a bare
// scan of the same lines; and how long the window stands still while the texts are read.
//   bench_search [ROUNDS]     (default 20; reads the data set of the source tree)

#include "bench/timingapplication.h"
#include "search/searchwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

double maximum(const QList<double> &v)
{
    return v.isEmpty() ? 0 : *std::max_element(v.begin(), v.end());
}

// What a reader types, a key at a time: one letter matches nearly every line, a word few, the
// last nothing at all.
const QStringList kTyped = {QStringLiteral("о"),      QStringLiteral("ночь"),
                            QStringLiteral("вокзал"), QStringLiteral("радио на кухне"),
                            QStringLiteral("ёлка"),   QStringLiteral("щщщ")};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argv[0]);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    QDir::setCurrent(QStringLiteral(BRUMVEL_SOURCE_DIR));

    SearchWindow window(
        TSongCatalogue::instance().albums(), [](const FoundPlace &) {}, nullptr);
    window.show();
    QCoreApplication::processEvents();

    // Reading, in the background: the window keeps taking events meanwhile.
    QElapsedTimer clock;
    clock.start();
    app.longestNs = 0;
    window.start();
    while (!window.index().isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double readMs = clock.nsecsElapsed() / 1e6;
    const double stallMs = app.longestNs / 1e6;
    int lines = 0;
    for (const IndexedText &t : window.index().texts())
        lines += int(t.lines.size());

    QLineEdit *field = window.queryField();
    QListView *list = window.resultList();
    QList<double> answer, floor;
    int hitsOfOneLetter = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const QString &word : kTyped) {
            field->clear();
            for (qsizetype i = 0; i < word.size(); ++i) {
                // From the key press to the list drawn anew with the hits.
                const QChar c = word[i];
                clock.restart();
                QTest::sendKeyEvent(QTest::Press, field, Qt::Key(c.toUpper().unicode()), QString(c),
                                    Qt::NoModifier);
                list->viewport()->repaint();
                answer << clock.nsecsElapsed() / 1e6;
                QTest::sendKeyEvent(QTest::Release, field, Qt::Key(c.toUpper().unicode()),
                                    QString(c), Qt::NoModifier);
                if (word.size() == 1)
                    hitsOfOneLetter = int(list->model()->rowCount());

                // The floor: the same lines scanned for the same text, nothing ranked or shown.
                const QString typed = word.left(i + 1);
                clock.restart();
                int found = 0;
                for (const IndexedText &t : window.index().texts())
                    for (const IndexedText::Line &line : t.lines)
                        found += line.text.contains(typed, Qt::CaseInsensitive);
                floor << clock.nsecsElapsed() / 1e6;
                if (found < 0)
                    std::printf("unreachable\n");
            }
        }
    }
    std::printf("%d texts, %d lines, read in the background in %.1f ms; longest event "
                "meanwhile %.1f ms\n",
                int(window.index().texts().size()), lines, readMs, stallMs);
    std::printf("%lld key presses (%d rounds of %lld words), one letter lists %d lines:\n",
                answer.size(), rounds, kTyped.size(), hitsOfOneLetter);
    std::printf("  key press to the list drawn anew: median %6.2f ms, max %6.2f ms\n",
                median(answer), maximum(answer));
    std::printf("  bare scan of the same lines:      median %6.2f ms, max %6.2f ms\n",
                median(floor), maximum(floor));
    return 0;
}
