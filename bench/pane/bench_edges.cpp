// Hostile texts in the pane: how long the window stands still while each loads and shows, and
// how much memory it takes against Qt's own QTextDocument holding the same blocks and cells.
//   bench_edges pane FILE         load FILE into a shown 1000 x 700 pane, read and lay it all out
//   bench_edges read FILE         read FILE as brumvel-data does, into a bare document, no layout
//   bench_edges shape FILE OUT    read FILE and write the blocks and cells it made to OUT
//   bench_edges floor SHAPE [W]   Qt alone: insert the blocks and cells of SHAPE through one
//                                 QTextCursor (and lay them out at W pixels)
// Each prints one line of key=value figures; bench/pane/edges.sh runs them all, one process each,
// so that each peak is its own.

#include "bench/timingapplication.h"
#include "platform/richtextstream.h"
#include "platform/trichedit.h"
#include "viewer/textfile.h"
#include "viewer/textpane.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The pane's size in the other window benchmarks.
constexpr int kPaneWidth = 1000;
constexpr int kPaneHeight = 700;
// After the text is in, Qt goes on laying it out from its own timer: watch this long for more.
constexpr int kSettleMs = 1500;

double peakMb()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

// The document's blocks and tables, in order, as a stream: a block is 'B', its format and its
// fragments (format, text); a table 'T', its format, rows and columns, then each cell's content
// and 'E'; the end of a frame 'E'. Tables in cells are written as in the root frame.
void writeBlock(QDataStream &out, const QTextBlock &b)
{
    out << qint8('B') << QTextFormat(b.blockFormat());
    for (auto f = b.begin(); !f.atEnd(); ++f)
        out << qint8('F') << QTextFormat(f.fragment().charFormat()) << f.fragment().text();
    out << qint8('b');
}

void writeItems(QDataStream &out, QTextFrame::iterator it)
{
    for (; !it.atEnd(); ++it) {
        QTextFrame *child = it.currentFrame();
        if (!child) {
            if (it.currentBlock().isValid())
                writeBlock(out, it.currentBlock());
            continue;
        }
        auto *table = qobject_cast<QTextTable *>(child);
        if (!table)
            continue;
        out << qint8('T') << QTextFormat(table->format()) << qint32(table->rows())
            << qint32(table->columns());
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() == r && cell.column() == c)
                    writeItems(out, cell.begin());
                else
                    out << qint8('E'); // part of a merged cell: empty here
            }
        }
    }
    out << qint8('E');
}

// Reads one frame's content from the stream into the cursor's place; `first` is set while the
// cursor is in a block nothing was written to yet.
void readFrame(QDataStream &in, QTextCursor &cursor)
{
    bool first = true;
    for (;;) {
        qint8 kind = 0;
        in >> kind;
        if (in.status() != QDataStream::Ok || kind == 'E')
            return;
        if (kind == 'B') {
            QTextFormat format;
            in >> format;
            if (first)
                cursor.setBlockFormat(format.toBlockFormat());
            else
                cursor.insertBlock(format.toBlockFormat());
            first = false;
            for (;;) {
                in >> kind;
                if (kind != 'F')
                    break;
                QTextFormat charFormat;
                QString text;
                in >> charFormat >> text;
                cursor.insertText(text, charFormat.toCharFormat());
            }
        } else if (kind == 'T') {
            QTextFormat format;
            qint32 rows = 0, columns = 0;
            in >> format >> rows >> columns;
            QTextTable *table = cursor.insertTable(rows, columns, format.toTableFormat());
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    QTextCursor cell = table->cellAt(r, c).firstCursorPosition();
                    readFrame(in, cell);
                }
            }
            cursor = table->lastCursorPosition();
            cursor.movePosition(QTextCursor::NextBlock);
            first = true;
        }
    }
}

int pane(TimingApplication &app, const QString &path)
{
    TRichEdit pane;
    pane.resize(kPaneWidth, kPaneHeight);
    pane.show();
    QCoreApplication::processEvents();
    const double before = peakMb();

    QElapsedTimer clock;
    clock.start();
    loadFromFile(pane, path); // what the menu command's event does
    const double loadMs = clock.nsecsElapsed() / 1e6;
    pane.viewport()->repaint();
    const double firstScreenMs = clock.nsecsElapsed() / 1e6;
    app.longestNs = 0;
    while (pane.isReading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double readMs = clock.nsecsElapsed() / 1e6;
    const qint64 until = clock.nsecsElapsed() + kSettleMs * 1'000'000LL;
    while (clock.nsecsElapsed() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double longestMs = std::max(loadMs, app.longestNs / 1e6);
    // Scrolled to the end, the whole text is laid out; that too is an event the reader may make.
    clock.restart();
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
    pane.viewport()->repaint();
    const double toEndMs = clock.nsecsElapsed() / 1e6;
    std::printf("load_ms=%.1f first_screen_ms=%.1f read_ms=%.1f longest_event_ms=%.1f "
                "scroll_to_end_ms=%.1f blocks=%d chars=%d idle_mb=%.1f peak_mb=%.1f\n",
                loadMs, firstScreenMs, readMs, longestMs, toEndMs, pane.document()->blockCount(),
                pane.textLength(), before, peakMb());
    return 0;
}

int read(const QString &path)
{
    QTextDocument doc;
    QElapsedTimer clock;
    clock.start();
    loadFromFile(doc, path);
    std::printf("read_ms=%.1f blocks=%d peak_mb=%.1f\n", clock.nsecsElapsed() / 1e6,
                doc.blockCount(), peakMb());
    return 0;
}

int shape(const QString &path, const QString &out)
{
    QTextDocument doc;
    loadFromFile(doc, path);
    QFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    QDataStream stream(&file);
    writeItems(stream, doc.rootFrame()->begin());
    return 0;
}

int floor(const QString &shapePath, int width)
{
    QFile file(shapePath);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // The shape is streamed in, so that only the document grows.
    QDataStream in(&file);
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    QElapsedTimer clock;
    clock.start();
    {
        QTextCursor cursor(&doc);
        cursor.beginEditBlock();
        readFrame(in, cursor);
        cursor.endEditBlock();
    }
    const double insertMs = clock.nsecsElapsed() / 1e6;
    if (width > 0) {
        QTextOption option = doc.defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(option);
        doc.setTextWidth(width);
        doc.documentLayout()->documentSize();
    }
    std::printf("insert_ms=%.1f all_ms=%.1f blocks=%d peak_mb=%.1f\n", insertMs,
                clock.nsecsElapsed() / 1e6, doc.blockCount(), peakMb());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argv[0]);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString arg = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (mode == QLatin1String("pane") && argc == 3)
        return pane(app, arg);
    if (mode == QLatin1String("read") && argc == 3)
        return read(arg);
    if (mode == QLatin1String("shape") && argc == 4)
        return shape(arg, QString::fromLocal8Bit(argv[3]));
    if (mode == QLatin1String("floor") && argc >= 3)
        return floor(arg, argc > 3 ? atoi(argv[3]) : 0);
    std::fprintf(stderr, "usage: bench_edges pane FILE | read FILE | shape FILE OUT | "
                         "floor SHAPE [WIDTH]\n");
    return 2;
}
