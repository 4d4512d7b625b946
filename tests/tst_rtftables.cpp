// Tables: rows and their cell definitions, merges, nesting, what is past the limits, and table
// words where there is no table.

#include "rtftest.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

using namespace RtfTest;

namespace {

// Parses small RTF inputs into a sink that writes what it is given as one string, and compares
// that string with the expected one. A table reaches the sink in one call and is written
// recursively, so a nested table stands inside the brackets of its cell, in its place among the
// cell's text. The hostile inputs are compared by their readable text alone. The last test reads
// into a QTextDocument instead and looks at the QTextTable frames made there.
QString describe(const Rtf::Table &table)
{
    QString out = QStringLiteral("<table>");
    for (const Rtf::Row &row : table.rows) {
        out += QStringLiteral("<row");
        QStringList x;
        for (int twips : row.cellRightTwips)
            x << QString::number(twips);
        // A row that was given no cell definitions has no x= part at all, as in the flattened
        // nesting below.
        if (!x.isEmpty())
            out += u" x=" + x.join(u',');
        // Flags are written only when one of them is set, but then for each cell definition, so
        // zeros keep the others in place: m=0,0,8 puts the flag on the third cell.
        if (std::any_of(row.cellMerge.begin(), row.cellMerge.end(), [](auto m) { return m; })) {
            QStringList m;
            // The flags are a char type; QString::number writes them as digits, where appending
            // them directly would give a character.
            for (unsigned char flags : row.cellMerge)
                m << QString::number(flags);
            out += u" m=" + m.join(u',');
        }
        out += u'>';
        for (const Rtf::Cell &cell : row.cells) {
            out += u'[';
            // Items keep their order in the cell. A closed cell ends in '|', so "a\cell" gives
            // ["a"|], and a missing bar shows that the cell was never ended.
            for (const Rtf::CellItem &item : cell.items) {
                switch (item.kind) {
                case Rtf::CellItem::Text:
                    out += RtfDump::quoted(item.text);
                    break;
                case Rtf::CellItem::ParagraphEnd:
                    out += u'|';
                    break;
                case Rtf::CellItem::Picture:
                    out += QStringLiteral("<picture>");
                    break;
                case Rtf::CellItem::NestedTable:
                    // The table pointer is followed for this kind only.
                    out += describe(*item.table);
                    break;
                }
            }
            out += u']';
        }
        out += QStringLiteral("</row>");
    }
    return out + QStringLiteral("</table>");
}

// Text and paragraphs as RtfDump::RecordingSink writes them (without formats), tables in full.
class TableSink final : public Rtf::Sink
{
public:
    // Grows in the order of the calls, so a table that came before or after its neighbouring text
    // by mistake changes the result.
    QString out;
    // Each call gets quotes of its own, which shows how the text was split: outside a table
    // "a\cell b" comes as two calls, "a" and then a tab with b.
    void text(QStringView text, const Rtf::CharStyle &) override { out += RtfDump::quoted(text); }
    void paragraphEnd(const Rtf::ParaStyle &) override { out += QStringLiteral("|\n"); }
    void picture(const QImage &, QSizeF, const Rtf::CharStyle &) override
    {
        out += QStringLiteral("<picture>");
    }
    // The line end is added here and not in describe(), so a nested table brings none into its
    // cell.
    void table(const Rtf::Table &table) override { out += describe(table) + u'\n'; }
    // Text left open at the end of the input therefore has no '|' after it, as "end" in the nested
    // case.
    void finish(const Rtf::ParaStyle &) override {}
};

QString tables(const QByteArray &rtf)
{
    TableSink sink;
    Rtf::parse(rtf, sink);
    return sink.out;
}

} // namespace

class TestRtfTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void structure_data();
    void structure();
    void hostile_data();
    void hostile();
    void hugeTableGoesOnInTablesOfItsOwn();
};

void TestRtfTables::structure_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two rows") << QByteArray(
        "{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
        "\\trowd\\cellx1500\\intbl c\\cell\\row\\pard after\\par}")
                              << QStringLiteral("<table><row x=1000,2000>[\"a\"|][\"b\"|]</row>"
                                                "<row x=1500>[\"c\"|]</row></table>\n\"after\"|\n");
    // The flags add up for each cell: \clmgf is 1, \clmrg 2, \clvmgf 4 and \clvmrg 8, so the third
    // cell of the first row, with \clvmgf and \clmgf, has 5. They belong to the next \cellx, and
    // the merged cells still come as empty ones.
    QTest::newRow("merges")
        << QByteArray("{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\clvmgf\\clmgf"
                      "\\cellx3000\\intbl a\\cell\\cell b\\cell\\row\\trowd\\cellx1000\\cellx2000"
                      "\\clvmrg\\cellx3000\\intbl c\\cell d\\cell\\cell\\row}")
        << QStringLiteral("<table><row x=1000,2000,3000 m=1,2,5>[\"a\"|][|][\"b\"|]</row>"
                          "<row x=1000,2000,3000 m=0,0,8>[\"c\"|][\"d\"|][|]</row></table>\n");
    // Both definitions come after the text of their cells: the inner one in \nesttableprops, the
    // outer one just before \row. The inner table and "out" share one cell, with no paragraph end
    // between them.
    QTest::newRow("nested") << QByteArray(
        "{\\rtf1\\pard\\intbl\\itap2 in\\nestcell{\\*\\nesttableprops\\trowd"
        "\\cellx900\\nestrow}\\pard\\intbl\\itap1 out\\cell\\trowd\\cellx2000\\row"
        "\\pard end}")
                            << QStringLiteral(
                                   "<table><row x=2000>[<table><row x=900>[\"in\"|]</row></table>"
                                   "\"out\"|]</row></table>\n\"end\"");
    // \pard without \intbl leaves the table, which closes the row. The second cell has no bar
    // because no \cell ended it.
    QTest::newRow("a cell not ended keeps its text")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\pard c}")
        << QStringLiteral("<table><row x=1000,2000>[\"a\"|][\"b\"]</row></table>\n\"c\"");
    QTest::newRow("a row without its definition takes the last one")
        << QByteArray("{\\rtf1\\trowd\\cellx700\\intbl a\\cell\\row\\intbl b\\cell\\row}")
        << QStringLiteral("<table><row x=700>[\"a\"|]</row><row x=700>[\"b\"|]</row></table>\n");
    // With no table to put them in, \cell and \nestcell become tabs and \row ends the paragraph,
    // so the words stay apart.
    QTest::newRow("cell and row outside a table")
        << QByteArray("{\\rtf1 a\\cell b\\row c\\nestcell d}")
        << QStringLiteral("\"a\"\"\\tb\"|\n\"c\"\"\\td\"");
    // The note comes after the body's paragraph, and its \cell and \row are turned into a tab and
    // a paragraph end in the same way.
    QTest::newRow("cell and row in a note") << QByteArray("{\\rtf1 a{\\footnote n\\cell m\\row}}")
                                            << QStringLiteral("\"a\"|\n\"n\"\"\\tm\"|\n");
    {
        // Past 1024 cells a row's cells join its last one.
        QByteArray rtf = "{\\rtf1\\trowd\\cellx100\\intbl ";
        QString want = QStringLiteral("<table><row x=100>");
        for (int i = 0; i < 1030; ++i) {
            rtf += "c" + QByteArray::number(i) + "\\cell ";
            // Brackets open for c0 to c1023 and close for c0 to c1022. The last cell thus stays
            // open and takes c1023 to c1029, seven paragraphs, until the bracket added after the
            // loop.
            want += (i < 1024 ? u"[" : u"") + QStringLiteral("\"c%1\"|").arg(i)
                    + (i < 1023 ? u"]" : u"");
        }
        QTest::newRow("a row of 1030 cells") << rtf + "\\row}" << want + u"]</row></table>\n";
    }
    {
        QByteArray rtf = "{\\rtf1\\trowd";
        QStringList x;
        for (int i = 1; i <= 1100; ++i) {
            rtf += "\\cellx" + QByteArray::number(i);
            // The positions are all different, so the expected list also tells that the first 1024
            // are the ones kept.
            if (i <= 1024)
                x << QString::number(i);
        }
        QTest::newRow("1100 cellx")
            << rtf + "\\intbl a\\cell\\row}"
            << u"<table><row x=" + x.join(u',') + u">[\"a\"|]</row></table>\n";
    }
    {
        // Level 9 is brought down to 6. Only the innermost row is ended by the input; the five
        // around it are closed at its end and hold nothing but the next table, hence no bar of
        // their own.
        QString want;
        for (int level = 0; level < 6; ++level)
            want += QStringLiteral("<table><row>[");
        want += QStringLiteral("\"deep\"|");
        for (int level = 0; level < 6; ++level)
            want += QStringLiteral("]</row></table>");
        QTest::newRow("nesting past six levels is flattened")
            << QByteArray("{\\rtf1\\pard\\intbl\\itap9 deep\\nestcell\\nestrow}") << want + u'\n';
    }
}

void TestRtfTables::structure()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(tables(rtf), expected);
}

void TestRtfTables::hostile_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("itap two billion")
        << QByteArray("{\\rtf1\\intbl\\itap2000000000 a\\nestcell\\nestrow b\\cell\\row}")
        << QStringLiteral("a\nb");
    QTest::newRow("cell and row outside a table")
        << QByteArray("{\\rtf1 a\\cell b\\row c}") << QStringLiteral("a\tb\nc");
    QTest::newRow("10000 cellx") << QByteArray("{\\rtf1\\trowd" + repeated("\\cellx100", 10000)
                                               + "\\intbl a\\cell\\row}")
                                 << QStringLiteral("a");
}

// What can be read is shown; how many empty paragraphs table cells leave does not matter here.
void TestRtfTables::hostile()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(squeezedText(rtf), expected);
}

// Qt lays a table out in one go, with everything in it: a table too big for that goes on as
// tables of its own, one after the other, each a bounded number of cells. No row is lost or
// merged, and no text.
void TestRtfTables::hugeTableGoesOnInTablesOfItsOwn()
{
    // The definition is given once, and the 39999 rows after the first take it over. That makes
    // 80000 cells, so with at most 1024 in a table there must be at least 79 tables.
    const QByteArray rtf = "{\\rtf1\\trowd\\cellx500\\cellx1000"
                           + repeated("\\pard\\intbl x\\cell y\\cell\\row", 40000) + "\\pard end}";
    QTextDocument doc;
    QVERIFY(Rtf::read(rtf, doc));
    // Only the top level is listed, so the tables have to be neighbours and not nested in each
    // other.
    const QList<QTextFrame *> frames = doc.rootFrame()->childFrames();
    QVERIFY(frames.size() > 1);
    int rows = 0;
    for (QTextFrame *frame : frames) {
        const auto *table = qobject_cast<QTextTable *>(frame);
        QVERIFY(table);
        QCOMPARE(table->columns(), 2);
        // With two columns this allows 512 rows in one table.
        QVERIFY2(table->rows() * table->columns() <= 1024,
                 qPrintable(QString::number(table->rows())));
        for (int r = 0; r < table->rows(); ++r) {
            // Looking at both cells of each row finds a row that was cut apart where one table
            // stops and the next begins.
            QCOMPARE(table->cellAt(r, 0).firstCursorPosition().block().text(), QStringLiteral("x"));
            QCOMPARE(table->cellAt(r, 1).firstCursorPosition().block().text(), QStringLiteral("y"));
        }
        rows += table->rows();
    }
    // The sum must be exact: a row repeated or an empty one added at a seam fails here just as a
    // lost one does.
    QCOMPARE(rows, 40000);
    QVERIFY(doc.toPlainText().endsWith(u"end"));
}

QTEST_MAIN(TestRtfTables)
#include "tst_rtftables.moc"
