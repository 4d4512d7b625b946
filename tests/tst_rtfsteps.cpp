// Reading in steps: every hostile family comes out the same as read at once, no step does much
// more than its share of work, and what the document is given stays within what Qt lays out
// quickly: tables of a bounded number of cells, blocks of a bounded length.

#include "rtftest.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace RtfTest;

namespace {

// What one step may do beyond its share: the last thing it read may be a whole table's worth
// of work (a table ends within twice 2 million units) or a run of text (64 K characters).
constexpr qint64 kMaxStepWork = Rtf::SteppedRead::kStepWork + 4'000'000 + 64 * 1024 * 16;
// The cells a table (with all its nested tables, each level weighing 2.5 times the one around
// it) may make, Qt laying every row out as wide as the widest: about 80 ms of Qt's layout.
constexpr double kMaxTableCells = 4096;
constexpr int kMaxBlockChars = 128 * 1024;

double weightedCells(QTextFrame *frame, double weight)
{
    double cells = 0;
    for (QTextFrame *child : frame->childFrames()) {
        if (const auto *table = qobject_cast<QTextTable *>(child))
            cells += table->rows() * table->columns() * weight;
        cells += weightedCells(child, qobject_cast<QTextTable *>(child) ? weight * 2.5 : weight);
    }
    return cells;
}

struct Steps
{
    int count = 0;
    qint64 largest = 0; // the most work one step did
    qint64 total = 0;
};

Steps readInSteps(Rtf::SteppedRead &read)
{
    Steps s;
    for (bool done = false; !done;) {
        const qint64 before = read.work();
        done = read.step();
        s.largest = std::max(s.largest, read.work() - before);
        ++s.count;
    }
    s.total = read.work();
    return s;
}

} // namespace

class TestRtfSteps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void families_data();
    void families();
    void notesComeInSteps();
    void aStepOfNoWorkStillReads_data();
    void aStepOfNoWorkStillReads();
};

void TestRtfSteps::families_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("plain text: a line of 200 KB") << true << QByteArray(200 << 10, 'a');
    QTest::newRow("plain text: 200 KB of NULs") << true << QByteArray(200 << 10, '\0');
    QTest::newRow("\\itap1000 and 250 nested cells")
        << false
        << "{\\rtf1 \\trowd\\cellx1000 \\itap1000 " + repeated("x\\nestcell ", 250)
               + repeated("{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}", 250) + '}';
    QByteArray ramp = "{\\rtf1 ";
    for (int i = 1; i <= 1000; ++i)
        ramp += "\\trowd\\cellx1000 \\itap" + QByteArray::number(i)
                + " x\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}\\cell\\row\n";
    QTest::newRow("1000 rows from \\itap1 to \\itap1000") << false << ramp + '}';
    QTest::newRow("20000 empty paragraphs")
        << false << "{\\rtf1 " + repeated("x\\par\n", 20000) + '}';
    QTest::newRow("a paragraph of 1 MB without spaces")
        << false << "{\\rtf1 " + QByteArray(1 << 20, 'a') + '}';
    QTest::newRow("40000 one-cell rows")
        << false << "{\\rtf1 " + repeated("\\trowd\\cellx1000\\intbl x\\cell\\row\n", 40000) + '}';
    // Qt makes every row as wide as the widest: 2000 rows of 1024 cells, for 2000 cells.
    QTest::newRow("a row of 1024 cells, then 2000 of one")
        << false
        << "{\\rtf1\\trowd" + repeated("\\cellx100", 1024) + "\\intbl " + repeated("a\\cell ", 1024)
               + "\\row " + repeated("\\trowd\\cellx100\\intbl x\\cell\\row\n", 2000) + '}';
    QTest::newRow("100000 groups never closed")
        << false << "{\\rtf1 a" + QByteArray(100000, '{') + "b";
    QTest::newRow("1 MB of \\'hh escapes")
        << false << "{\\rtf1\\ansicpg1251 " + repeated("\\'e0", 256 << 10) + '}';
}

void TestRtfSteps::families()
{
    QFETCH(bool, plain);
    QFETCH(QByteArray, input);
    QTextDocument whole;
    QTextDocument stepped;
    std::unique_ptr<Rtf::SteppedRead> read;
    if (plain) {
        Rtf::readPlainText(QString::fromLatin1(input), whole);
        read = std::make_unique<Rtf::SteppedRead>(QString::fromLatin1(input), stepped);
    } else {
        QVERIFY(Rtf::read(input, whole));
        read = std::make_unique<Rtf::SteppedRead>(input, stepped);
    }
    const Steps steps = readInSteps(*read);
    QCOMPARE(documentText(stepped), documentText(whole));
    QCOMPARE(stepped.blockCount(), whole.blockCount());

    QVERIFY2(steps.largest <= kMaxStepWork, qPrintable(QString::number(steps.largest)));
    // Steps are as many as the work needs, give or take the last one.
    QVERIFY(steps.count <= steps.total / Rtf::SteppedRead::kStepWork + 1);
    // What the work measures, Qt's layout, is bounded for each table and block.
    for (QTextFrame *frame : stepped.rootFrame()->childFrames()) {
        const auto *table = qobject_cast<QTextTable *>(frame);
        QVERIFY(table);
        const double cells = table->rows() * table->columns() + weightedCells(frame, 2.5);
        QVERIFY2(cells <= kMaxTableCells, qPrintable(QString::number(cells)));
    }
    for (QTextBlock b = stepped.begin(); b.isValid(); b = b.next())
        QVERIFY(b.length() - 1 <= kMaxBlockChars);
}

// A note is shown after the body, all of it in one go unless it comes in steps like the rest.
void TestRtfSteps::notesComeInSteps()
{
    const QByteArray rtf =
        "{\\rtf1 body{\\footnote " + repeated("a note's words\\par ", 60000) + "}after}";
    QTextDocument whole;
    QVERIFY(Rtf::read(rtf, whole));
    QTextDocument stepped;
    Rtf::SteppedRead read(rtf, stepped);
    const Steps steps = readInSteps(read);
    QCOMPARE(documentText(stepped), documentText(whole));
    QVERIFY(steps.count > 10);
    QVERIFY2(steps.largest <= kMaxStepWork, qPrintable(QString::number(steps.largest)));
}

void TestRtfSteps::aStepOfNoWorkStillReads_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("RTF") << false << QByteArray("{\\rtf1 one {\\b two}\\par three\\cell}");
    QTest::newRow("plain text") << true << QByteArray("one\ntwo\n\nthree");
}

// A step asked to do no work (or less than nothing) still reads something: a token, or a piece
// of a line. A caller that steps by what is left of its time never stands still.
void TestRtfSteps::aStepOfNoWorkStillReads()
{
    QFETCH(bool, plain);
    QFETCH(QByteArray, input);
    QTextDocument whole;
    QTextDocument stepped;
    std::unique_ptr<Rtf::SteppedRead> read;
    if (plain) {
        Rtf::readPlainText(QString::fromLatin1(input), whole);
        read = std::make_unique<Rtf::SteppedRead>(QString::fromLatin1(input), stepped);
    } else {
        QVERIFY(Rtf::read(input, whole));
        read = std::make_unique<Rtf::SteppedRead>(input, stepped);
    }
    int steps = 0;
    for (bool done = false; !done; ++steps) {
        const qint64 before = read->work();
        done = read->step(steps % 2 ? 0 : -5);
        QVERIFY2(done || read->work() > before, qPrintable(QString::number(steps)));
        QVERIFY(steps < input.size() + 10);
    }
    QVERIFY(steps > 2); // in more than one step, or the test would show nothing
    QCOMPARE(documentText(stepped), documentText(whole));
}

QTEST_MAIN(TestRtfSteps)
#include "tst_rtfsteps.moc"
