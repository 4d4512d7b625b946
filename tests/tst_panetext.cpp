/*
 * Checks how a PaneText turns a loaded QTextDocument into one run of plain characters, and how
 * text offsets and document positions map to each other. The tests fill a document through
 * readDocument, build a PaneText on it and compare what it gives with text worked out by hand. One
 * table of inputs serves both the text test and the position test. Two cases use a paragraph long
 * enough to be held as several blocks, since there the document's blocks and the text's paragraphs
 * differ. The last test covers the free functions alignmentName and runFont.
 */
#include "platform/panetext.h"
#include "platform/richtextstream.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A picture the reader shows: one pixel as PNG, in hex.
QByteArray pictureRtf()
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    // A new QImage's pixels are uninitialised, so the fill gives the picture a defined colour.
    pixel.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    // The space after \pich1 ends that control word and is not picture data; the braces keep the
    // picture's settings from the text around it.
    return "{\\pict\\pngblip\\picw1\\pich1 " + png.toHex() + "}";
}

// Words enough for the reader to hold their paragraph in pieces.
QString longWords()
{
    // The words come to 468890 characters: 11 fixed ones in each of 30000 rounds, plus 138890
    // digits.
    QString words;
    for (int i = 0; i < 30000; ++i)
        words += QStringLiteral("alpha%1 beta ").arg(i);
    return words;
}

// True at the first block that carries on the paragraph before it. Tests about joined pieces call
// this first, or they would pass without any join.
bool hasPieces(const QTextDocument &doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (PaneText::continuesParagraph(b))
            return true;
    return false;
}

} // namespace

class TestPaneText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void givesOut_data();
    void givesOut();
    // Qt Test pairs a test with its table by the _data suffix, so the shared table needs this
    // forwarder.
    void offsetsAndPositions_data() { givesOut_data(); }
    void offsetsAndPositions();
    void paragraphsWithTheirPiecesJoined();
    void formatNames();
};

void TestPaneText::givesOut_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("rtf");
    QTest::addColumn<QString>("text");
    QTest::newRow("paragraphs and a line break") << QByteArray("{\\rtf1 one\\par two\\line three}")
                                                 << true << QStringLiteral("one\ntwo\nthree");
    // Qt marks a table's and each cell's edges with noncharacters, where lines end.
    QTest::newRow("a table's edges end lines") << QByteArray(
        "{\\rtf1 before\\par\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard after}")
                                               << true << QStringLiteral("before\na\nb\nafter");
    QTest::newRow("a picture is no character")
        << "{\\rtf1 left" + pictureRtf() + "right\\par}" << true << QStringLiteral("leftright");
    QTest::newRow("a no-break space stays one")
        << QByteArray("{\\rtf1 x\\~y}") << true << QStringLiteral("x\u00a0y");
    QTest::newRow("a tab stays one")
        << QByteArray("{\\rtf1 x\\tab y}") << true << QStringLiteral("x\ty");
    // The length is given because the constructor would otherwise stop at the NUL. The 29 bytes
    // count it and both newlines.
    QTest::newRow("a NUL of plain text is its symbol")
        << QByteArray("abc\0def line one\nsecond line\n", 29) << false
        << QStringLiteral("abc\u2400def line one\nsecond line\n");
    const QString words = longWords();
    // The word "pieces" in this row's name switches on the hasPieces check in givesOut, so
    // renaming the row can drop that check.
    QTest::newRow("a long paragraph's pieces are one paragraph")
        << "{\\rtf1\\ansi " + words.toLatin1() + "\\par after}" << true
        << QString(words + QStringLiteral("\nafter"));
}

void TestPaneText::givesOut()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    QVERIFY(readDocument(bytes, rtf ? StreamFormat::RichText : StreamFormat::PlainText, doc));
    const PaneText given(doc);
    QCOMPARE(given.text(), text);
    QCOMPARE(given.length(), int(text.size()));
    if (QByteArray(QTest::currentDataTag()).contains("pieces"))
        QVERIFY(hasPieces(doc));
    // Any part is the same characters as the whole has there: a large part (copied out of the
    // whole document) and a small one (block by block).
    const int third = given.length() / 3;
    // text() takes a start and an end, mid() a start and a count. For "one\ntwo\nthree", 13
    // characters, third is 4 and both sides give "two\n".
    QCOMPARE(given.text(third, 2 * third), text.mid(third, third));
    QCOMPARE(given.text(third, third + 7), text.mid(third, 7));
    // An end past the text is cut to its length, leaving the last character.
    QCOMPARE(given.text(given.length() - 1, given.length() + 5), text.right(1));
}

void TestPaneText::offsetsAndPositions()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, rtf);
    QTextDocument doc;
    QVERIFY(readDocument(bytes, rtf ? StreamFormat::RichText : StreamFormat::PlainText, doc));
    const PaneText given(doc);
    const QString whole = given.text();
    int previous = -1;
    for (int pos = 0; pos < doc.characterCount(); ++pos) {
        const int offset = given.toText(pos);
        QVERIFY(offset >= 0 && offset <= given.length());
        // Starting from -1, the first offset must be 0. After that a position may repeat an
        // offset, but none may be skipped.
        QVERIFY(offset == previous || offset == previous + 1);
        previous = offset;
        // A character that is given out is found again at its position.
        if (given.toDocument(offset) == pos && offset < given.length())
            QCOMPARE(given.textBetween(pos, pos + 1), whole.mid(offset, 1));
    }
    // The end offset, equal to the length, must survive the round trip too.
    for (int offset = 0; offset <= given.length(); ++offset)
        QCOMPARE(given.toText(given.toDocument(offset)), offset);
}

void TestPaneText::paragraphsWithTheirPiecesJoined()
{
    const QString words = longWords();
    QTextDocument doc;
    const QByteArray rtf = "{\\rtf1\\ansi first\\par " + words.toLatin1() + "\\par last}";
    QVERIFY(readDocument(rtf, StreamFormat::RichText, doc));
    QVERIFY(hasPieces(doc));
    const PaneText given(doc);
    const int start = int(QStringLiteral("first\n").size());
    // The end is exclusive: it is the offset of the newline after the words, and that offset still
    // belongs to their paragraph.
    const int end = start + int(words.size());
    // From anywhere in it, the paragraph is all its pieces, and only them.
    for (int offset : {start, start + 1, end / 2, end - 1, end}) {
        const PaneText::Span span = given.paragraphAt(offset);
        QCOMPARE(span.from, start);
        QCOMPARE(span.to, end);
    }
    QCOMPARE(given.paragraphAt(0).to, start - 1);
    QCOMPARE(given.paragraphAt(end + 1).from, end + 1);
    QCOMPARE(given.paragraphAt(given.length() + 10).to, given.length());

    // A rich copy across a join is one paragraph again.
    QTextBlock piece = doc.begin();
    // The loop has no end check; the hasPieces check above guarantees that it stops.
    while (!PaneText::continuesParagraph(piece))
        piece = piece.next();
    // A block's position is its first character, so one less is the separator between the two
    // pieces.
    const int join = piece.position() - 1;
    const std::unique_ptr<QTextDocument> copy = given.fragment(join - 10000, join + 10000);
    QVERIFY(given.spansPieces(join - 10000, join + 10000));
    QCOMPARE(copy->blockCount(), 1);
    QCOMPARE(copy->toPlainText(), given.textBetween(join - 10000, join + 10000));
}

void TestPaneText::formatNames()
{
    QCOMPARE(alignmentName(Qt::AlignLeft), QStringLiteral("left"));
    // Flags beside the horizontal ones must not change the name.
    QCOMPARE(alignmentName(Qt::AlignHCenter | Qt::AlignTop), QStringLiteral("center"));
    QCOMPARE(alignmentName(Qt::AlignRight | Qt::AlignAbsolute), QStringLiteral("right"));
    QCOMPARE(alignmentName(Qt::AlignJustify), QStringLiteral("justify"));
    QTextDocument doc;
    // The run's format sets only the weight, so the size of 11 can come only from this default
    // font.
    doc.setDefaultFont(QFont(QStringLiteral("Serif"), 11));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const QFont font = runFont(bold, doc);
    QVERIFY(font.bold());
    QCOMPARE(font.pointSize(), 11);
}

BRUMVEL_TEST_MAIN(TestPaneText)
#include "tst_panetext.moc"
