// Paragraphs too long for Qt to lay out in one go are held in pieces: their text stays the
// file's to the character, no piece is long enough to make the layout slow, and the pieces
// together keep the paragraph's format.

#include "rtftest.h"

#include "rtf/rtfparagraphpieces.h"

#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

using namespace RtfTest;

namespace {

// Qt lays a block out in time linear in its length, times the longest stretch in which no line
// may break: these are the bounds on both that keep a block within a few milliseconds.
constexpr int kMaxBlockChars = 128 * 1024;
constexpr int kMaxStretch = 8 * 1024;

// The longest stretch of text in the block where Qt's line breaking finds no place to break.
qsizetype longestStretch(const QTextBlock &block)
{
    const QString text = block.text();
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype longest = 0, from = 0;
    for (qsizetype at = lines.toNextBoundary(); at >= 0; at = lines.toNextBoundary()) {
        longest = std::max(longest, at - from);
        from = at;
    }
    return std::max(longest, text.size() - from);
}

struct Shape
{
    int blocks = 0;
    int pieces = 0; // blocks that continue a paragraph
    qsizetype longestBlock = 0;
    qsizetype longestStretch = 0;
    bool pieceStartsInsideCharacter = false;
};

Shape shapeOf(const QTextDocument &doc)
{
    Shape s;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        ++s.blocks;
        s.longestBlock = std::max<qsizetype>(s.longestBlock, b.length() - 1);
        s.longestStretch = std::max(s.longestStretch, longestStretch(b));
        if (Rtf::ParagraphPieces::continues(b)) {
            ++s.pieces;
            const QString text = b.text();
            if (!text.isEmpty() && (text[0].isLowSurrogate() || text[0].isMark()))
                s.pieceStartsInsideCharacter = true;
        }
    }
    return s;
}

QString repeatedText(QStringView piece, int times)
{
    return piece.toString().repeated(times);
}

QByteArray rtfOf(const QString &text)
{
    // Everything outside ASCII as \u escapes, as word processors write it.
    QByteArray rtf = "{\\rtf1\\ansi\\uc0 ";
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            rtf += char(c.unicode());
        else
            rtf += "\\u" + QByteArray::number(qint16(c.unicode())) + ' ';
    }
    return rtf + '}';
}

} // namespace

class TestRtfPieces : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textStaysWhole_data();
    void textStaysWhole();
    void ordinaryParagraphsStayWhole();
    void piecesKeepTheParagraphsFormat();
    void pieceInATableCell();
    void mapsTextAndDocument();
};

void TestRtfPieces::textStaysWhole_data()
{
    QTest::addColumn<bool>("plain"); // read as plain text, else as RTF
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minPieces");

    const QString letters(100000, u'x');
    QTest::newRow("a word of 100000 letters")
        << false << letters + QStringLiteral(" short words stay whole") << 6;
    QTest::newRow("words, 300000 characters") << false << repeatedText(u"слово word ", 30000) << 2;
    // No line may break before "!", spaces or not.
    QTest::newRow("40000 characters of \"! \"") << false << repeatedText(u"! ", 20000) << 2;
    // A line may break between any two ideographs.
    QTest::newRow("ideographs, 300000") << false << QString(300000, QChar(0x65E5)) << 2;
    QTest::newRow("letters with combining accents")
        << false << repeatedText(u"e\u0301", 20000) << 2;
    QTest::newRow("letters outside the BMP")
        << false << repeatedText(QString::fromUcs4(U"\U00010330"), 20000) << 2;
    QTest::newRow("plain text: a line of 1 MB") << true << QString(1 << 20, u'a') << 64;
    QTest::newRow("plain text: 1 MB of NULs") << true << QString(1 << 20, QChar(0)) << 64;
    QTest::newRow("plain text: long lines and short")
        << true << letters + u'\n' + QStringLiteral("short\n\n") + letters + u'\n' << 12;
}

void TestRtfPieces::textStaysWhole()
{
    QFETCH(bool, plain);
    QFETCH(QString, text);
    QFETCH(int, minPieces);
    QTextDocument doc;
    if (plain)
        Rtf::readPlainText(text, doc);
    else
        QVERIFY(Rtf::read(rtfOf(text), doc));
    QCOMPARE(documentText(doc), text);

    const Shape shape = shapeOf(doc);
    QVERIFY2(shape.pieces >= minPieces, qPrintable(QString::number(shape.pieces)));
    QVERIFY2(shape.longestBlock <= kMaxBlockChars, qPrintable(QString::number(shape.longestBlock)));
    QVERIFY2(shape.longestStretch <= kMaxStretch,
             qPrintable(QString::number(shape.longestStretch)));
    QVERIFY(!shape.pieceStartsInsideCharacter);
}

void TestRtfPieces::ordinaryParagraphsStayWhole()
{
    // A long paragraph of words, a word of 6000 letters, and Qt's own line breaking over text
    // that merely lacks spaces: one block each.
    for (const QString &text :
         QStringList{repeatedText(u"a long paragraph ", 6000),
                     QString(6000, u'x') + QStringLiteral(" end"), QString(60000, QChar(0x65E5))}) {
        QTextDocument doc;
        QVERIFY(Rtf::read(rtfOf(text), doc));
        QCOMPARE(doc.blockCount(), 1);
        QCOMPARE(doc.toPlainText(), text);
    }
}

void TestRtfPieces::piecesKeepTheParagraphsFormat()
{
    // Centred, a first-line indent, space before and after; then a paragraph of its own.
    const QByteArray rtf = "{\\rtf1\\pard\\qc\\fi720\\sb240\\sa360 " + repeated("word ", 60000)
                           + "\\par\\pard next\\par}";
    QTextDocument doc;
    QVERIFY(Rtf::read(rtf, doc));
    const int pieces = doc.blockCount() - 1;
    QVERIFY(pieces >= 3);
    int i = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next(), ++i) {
        const QTextBlockFormat f = b.blockFormat();
        if (i == pieces) {
            QCOMPARE(b.text(), QStringLiteral("next"));
            QVERIFY(!Rtf::ParagraphPieces::continues(b));
            QCOMPARE(f.alignment(), Qt::AlignLeft);
            break;
        }
        QCOMPARE(f.alignment(), Qt::AlignHCenter);
        QCOMPARE(Rtf::ParagraphPieces::continues(b), i > 0);
        QCOMPARE(f.textIndent(), i == 0 ? 48.0 : 0.0);
        QCOMPARE(f.topMargin(), i == 0 ? 16.0 : 0.0);
        QCOMPARE(f.bottomMargin(), i == pieces - 1 ? 24.0 : 0.0);
    }
}

void TestRtfPieces::pieceInATableCell()
{
    const QString word(40000, u'y');
    const QByteArray rtf = "{\\rtf1\\trowd\\cellx5000\\cellx9000\\intbl a\\cell " + word.toLatin1()
                           + "\\cell\\row\\pard after}";
    QTextDocument doc;
    QVERIFY(Rtf::read(rtf, doc));
    QCOMPARE(squeezedText(rtf), QStringLiteral("a\n") + word + QStringLiteral("\nafter"));
    const Shape shape = shapeOf(doc);
    QVERIFY(shape.pieces >= 2);
    QVERIFY(shape.longestStretch <= kMaxStretch);
    // The block after the table is a paragraph of its own.
    QVERIFY(!Rtf::ParagraphPieces::continues(doc.lastBlock()));
    QCOMPARE(doc.lastBlock().text(), QStringLiteral("after"));
}

void TestRtfPieces::mapsTextAndDocument()
{
    const QString text = QString(40000, u'x') + QStringLiteral(" end\nnext");
    QTextDocument doc;
    Rtf::readPlainText(text, doc);
    const Rtf::ParagraphPieces pieces(doc);
    QVERIFY(pieces.breaks().size() >= 2);
    for (size_t i = 0; i < pieces.breaks().size(); ++i) {
        const int at = pieces.breaks()[i];
        QVERIFY(Rtf::ParagraphPieces::continues(doc.findBlock(at + 1)));
        // The break is no character: both sides of it are the same place in the text.
        QCOMPARE(pieces.toText(at), at - int(i));
        QCOMPARE(pieces.toText(at + 1), at - int(i));
        QCOMPARE(pieces.toDocument(at - int(i)), at + 1);
        QCOMPARE(pieces.text(doc, at - 2, at + 3), QStringLiteral("xxxx"));
    }
    const int end = doc.characterCount() - 1;
    QCOMPARE(pieces.toText(end), int(text.size()));
    QCOMPARE(pieces.toDocument(int(text.size())), end);
    QString whole = pieces.text(doc, 0, end);
    whole.replace(QChar::ParagraphSeparator, u'\n');
    QCOMPARE(whole, text);
    // Backwards is the same text.
    QCOMPARE(pieces.text(doc, end, 0), pieces.text(doc, 0, end));

    // A document without pieces needs no search and maps to itself.
    QTextDocument small;
    Rtf::readPlainText(QStringLiteral("a\nb"), small);
    const Rtf::ParagraphPieces none(small);
    QVERIFY(none.isEmpty());
    QCOMPARE(none.toText(2), 2);
    QCOMPARE(none.toDocument(2), 2);
}

QTEST_MAIN(TestRtfPieces)
#include "tst_rtfpieces.moc"
