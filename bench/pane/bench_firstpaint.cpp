// How long a reader waits from choosing a big text to seeing its first screen, and how long the
// window stays unresponsive while the rest is read and laid out.
//   bench_firstpaint [MB] [RUNS]     (default 20 MB, 5 runs; BENCH_SETTLE_MS, default 6000)
// The book is made of the data set's song sources, as the peers' benchmark writes it.

#include "platform/tapplication.h"
#include "platform/trichedit.h"
#include "viewer/textpane.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

QByteArray escaped(const QString &text, bool unicode)
{
    QStringEncoder cp1251("windows-1251");
    QByteArray out;
    for (QChar c : text) {
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c.unicode());
        } else if (c.unicode() < 128) {
            out += char(c.unicode());
        } else if (unicode) {
            out += "\\u" + QByteArray::number(c.unicode()) + '?';
        } else {
            for (char b : QByteArray(cp1251(QString(c))))
                out += "\\'" + QByteArray::number(uchar(b), 16).rightJustified(2, '0');
        }
    }
    return out;
}

QByteArray book(qsizetype bytes)
{
    QList<QByteArray> songs;
    QDirIterator it(QStringLiteral(BRUMVEL_SOURCE_DIR "/tools/lyrics"), {QStringLiteral("*.txt")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        QByteArray s = "\\pard\\qc\\sb240\\sa120\\b\\f0\\fs32\\cf1 "
                       + escaped(lines.value(0), false) + "\\b0\\fs24\\cf0\\par\n";
        bool refrain = false;
        for (const QString &line : lines.mid(2)) {
            if (line == QStringLiteral("[Припев]")) {
                refrain = true;
            } else if (line.isEmpty()) {
                refrain = false;
                s += "\\pard\\par\n";
            } else if (refrain) {
                s += "\\pard\\li360\\f1\\i " + escaped(line, true) + "\\i0\\par\n";
            } else {
                s += "\\pard\\f1 " + escaped(line, false) + "\\par\n";
            }
        }
        songs.append(s);
    }
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 "
                     "Arial;}{\\f1\\froman\\fcharset204 Times New Roman;}}"
                     "{\\colortbl;\\red128\\green0\\blue0;}\n";
    for (qsizetype i = 0; out.size() < bytes && !songs.isEmpty(); ++i)
        out += songs[i % songs.size()];
    return out + "}\n";
}

// The window stands still for as long as one event takes to deliver: keep the longest.
class TimingApplication : public TApplication
{
public:
    using TApplication::TApplication;
    qint64 longestNs = 0;
    bool notify(QObject *receiver, QEvent *event) override
    {
        QElapsedTimer t;
        t.start();
        const bool handled = TApplication::notify(receiver, event);
        longestNs = std::max(longestNs, t.nsecsElapsed());
        return handled;
    }
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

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
    const int mb = argc > 1 ? atoi(argv[1]) : 20;
    const int runs = argc > 2 ? atoi(argv[2]) : 5;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.rtf"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(book(qsizetype(mb) * 1024 * 1024));
    }
    const qint64 fileKb = QFileInfo(path).size() / 1024;

    const int settleMs = qEnvironmentVariableIsSet("BENCH_SETTLE_MS")
                             ? qEnvironmentVariableIntValue("BENCH_SETTLE_MS")
                             : 6000;
    QList<double> loaded, firstPaint, longestStall;
    for (int run = 0; run < runs; ++run) {
        TRichEdit pane;
        pane.resize(1000, 700);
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
    std::printf("%d MB file, %d runs, medians:\n", mb, runs);
    std::printf("  chosen to load returning:       %8.1f ms\n", median(loaded));
    std::printf("  chosen to first screen painted: %8.1f ms\n", median(firstPaint));
    std::printf("  longest single event in the next %d s: %.1f ms\n", settleMs / 1000,
                median(longestStall));
    std::printf("  peak memory %ld MB for a %lld MB file\n", peakKb() / 1024, fileKb / 1024);
    return 0;
}
