// Pages of a bare document, without a pane: the same pages as printing makes of the pane, and
// what a caller that lays out its own pages (a printed book) asks of them.
#include "platform/pagelayout.h"
#include "platform/richtextstream.h"
#include "platform/trichedit.h"
#include "support/testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A page of a 150 dpi device, and the part of it the text fills.
constexpr int kDpi = 150;
constexpr QSize kPage(1000, 1400);
constexpr QRect kText(60, 80, 880, 1200);

QImage blankPage()
{
    QImage page(kPage, QImage::Format_RGB32);
    page.setDotsPerMeterX(int(kDpi / 0.0254));
    page.setDotsPerMeterY(int(kDpi / 0.0254));
    page.fill(Qt::white);
    return page;
}

// The pane's font as the main window's form gives it.
QFont paneFont()
{
    QFont font(QStringLiteral("Lucida Console"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

QByteArray manyParagraphs()
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 300; ++i)
        rtf += "Line " + QByteArray::number(i) + " of a song that goes on and on\\par ";
    return rtf + "}";
}

QByteArray longParagraph()
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 30000; ++i)
        rtf += "alpha" + QByteArray::number(i) + " beta ";
    return rtf + "\\par after}";
}

// Where each page starts as printing finds it: the pane's formatRange, page after page.
QList<int> printedStarts(TRichEdit &pane, QImage &device)
{
    TRichEdit::FormatRange range;
    range.target = &device;
    const int twips = TRichEdit::kTwipsPerInch;
    range.rect = QRect(kText.left() * twips / kDpi, kText.top() * twips / kDpi,
                       kText.width() * twips / kDpi, kText.height() * twips / kDpi);
    QList<int> starts;
    const int length = pane.textLength();
    for (int at = 0;;) {
        starts.append(at);
        const int next = pane.formatRange(range, false);
        range.cpMin = next;
        if (next >= length || next <= at)
            break;
        at = next;
    }
    return starts;
}

// A document of stanzas, each line a paragraph of its own, an empty paragraph between stanzas.
// A stanza in breaks starts with a page break.
std::unique_ptr<QTextDocument> stanzas(const QList<int> &sizes, const QList<int> &breaks)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    QTextCursor cursor(doc.get());
    for (qsizetype s = 0; s < sizes.size(); ++s) {
        if (s > 0) {
            cursor.insertBlock();
            cursor.insertBlock();
        }
        if (breaks.contains(int(s))) {
            QTextBlockFormat format;
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.setBlockFormat(format);
        }
        for (int l = 0; l < sizes[s]; ++l) {
            if (l > 0) {
                cursor.insertBlock();
                cursor.setBlockFormat(QTextBlockFormat());
            }
            cursor.insertText(QStringLiteral("stanza %1 line %2").arg(s).arg(l));
        }
    }
    return doc;
}

// The distance from one line to the next of doc on device.
qreal linePitch(const QTextDocument &source, QPaintDevice &device)
{
    std::unique_ptr<QTextDocument> doc(source.clone());
    doc->documentLayout()->setPaintDevice(&device);
    doc->setDocumentMargin(0);
    doc->setTextWidth(2000);
    const QTextBlock first = doc->begin();
    return doc->documentLayout()->blockBoundingRect(first.next()).top()
           - doc->documentLayout()->blockBoundingRect(first).top();
}

using LineAt = QPair<int, int>; // stanza, and line in it; -1, -1 for an empty paragraph

} // namespace

class TestPageLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void samePagesAsPrinting_data();
    void samePagesAsPrinting();
    void pageBreaksAndOddPages();
    void breaksBetweenStanzas_data();
    void breaksBetweenStanzas();
};

void TestPageLayout::samePagesAsPrinting_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("minimumPages");
    QTest::newRow("many paragraphs") << manyParagraphs() << 3;
    QTest::newRow("a paragraph in pieces") << longParagraph() << 10;
    QTest::newRow("a table and a page break")
        << QByteArray("{\\rtf1 before\\par\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
                      "\\pard\\page after}")
        << 2;
}

void TestPageLayout::samePagesAsPrinting()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, minimumPages);
    TRichEdit pane;
    pane.setFont(paneFont());
    pane.resize(600, 400);
    QVERIFY(pane.streamIn(QByteArrayView(rtf), StreamFormat::RichText));
    pane.finishReading();
    QImage device = blankPage();
    const QList<int> printed = printedStarts(pane, device);
    QVERIFY(printed.size() >= minimumPages);

    // The same file in a bare document, as the data tool reads it.
    QTextDocument doc;
    doc.setDefaultFont(paneFont());
    QVERIFY(readDocument(QByteArrayView(rtf), StreamFormat::RichText, doc));
    const PaneText text(doc);
    QCOMPARE(text.length(), pane.textLength());
    PageLayout layout(text, device, kText.width(), pane.logicalDpiY());
    layout.paginate(kText.height());
    QList<int> starts;
    for (int page = 0; page < layout.pageCount(); ++page)
        starts.append(layout.pageStart(page));
    QCOMPARE(starts, printed);

    // Each page drawn where the caller says is what printing draws there.
    for (int page : {0, int(printed.size()) - 1}) {
        QImage printedPage = blankPage();
        {
            QPainter painter(&printedPage);
            TRichEdit::FormatRange range;
            range.target = &device;
            range.painter = &painter;
            const int twips = TRichEdit::kTwipsPerInch;
            range.rect = QRect(kText.left() * twips / kDpi, kText.top() * twips / kDpi,
                               kText.width() * twips / kDpi, kText.height() * twips / kDpi);
            range.cpMin = printed.at(page);
            pane.formatRange(range, true);
        }
        QImage own = blankPage();
        {
            QPainter painter(&own);
            layout.drawPage(painter, page, QPointF(kText.left(), kText.top()));
        }
        QVERIFY(own != blankPage());
        QVERIFY2(own == printedPage, qPrintable(QStringLiteral("page %1").arg(page)));
    }
}

void TestPageLayout::pageBreaksAndOddPages()
{
    QImage device = blankPage();
    QTextDocument empty;
    PageLayout none(PaneText(empty), device, 500, 96);
    none.paginate(500);
    QCOMPARE(none.pageCount(), 1); // an empty text is one empty page
    QCOMPARE(none.pageStart(0), 0);

    // A page break starts a page, however much room is left; a line taller than the page still
    // gets a page of its own.
    QTextDocument doc;
    QVERIFY(
        readDocument(QByteArrayView("{\\rtf1 one\\par two\\page three\\par{\\fs400 X}\\par four}"),
                     StreamFormat::RichText, doc));
    const PaneText text(doc);
    PageLayout layout(text, device, 800, 96);
    layout.paginate(150);
    QList<QString> pages;
    for (int page = 0; page < layout.pageCount(); ++page) {
        const int next = page + 1 < layout.pageCount() ? layout.pageStart(page + 1) : text.length();
        pages.append(text.text(layout.pageStart(page), next).trimmed());
    }
    QCOMPARE(pages, (QList<QString>{QStringLiteral("one\ntwo"), QStringLiteral("three"),
                                    QStringLiteral("X"), QStringLiteral("four")}));
    // A range may start anywhere: the line that holds it comes whole.
    const PageLayout::Range range = layout.fit(text.text().indexOf(u'w'), text.length(), 150);
    QCOMPARE(range.from, text.text().indexOf(u'w'));
    QCOMPARE(range.next, layout.pageStart(1));
}

void TestPageLayout::breaksBetweenStanzas_data()
{
    QTest::addColumn<QList<int>>("sizes"); // lines of each stanza
    QTest::addColumn<QList<int>>("breaks");
    QTest::addColumn<QList<LineAt>>("stanzaStarts");  // where each page starts, between stanzas
    QTest::addColumn<QList<LineAt>>("anyLineStarts"); // and as printing breaks

    // Pages of ten lines.
    QTest::newRow("stanzas that fit stay on one page")
        << QList<int>{3, 3} << QList<int>{} << QList<LineAt>{{0, 0}} << QList<LineAt>{{0, 0}};
    QTest::newRow("the last line of the page ends a stanza")
        << QList<int>{4, 5} << QList<int>{} << QList<LineAt>{{0, 0}} << QList<LineAt>{{0, 0}};
    QTest::newRow("a stanza over the page's end goes whole to the next")
        << QList<int>{4, 6} << QList<int>{} << QList<LineAt>{{0, 0}, {1, 0}}
        << QList<LineAt>{{0, 0}, {1, 5}};
    QTest::newRow("the empty paragraph at the break is left behind")
        << QList<int>{4, 5, 2} << QList<int>{} << QList<LineAt>{{0, 0}, {2, 0}}
        << QList<LineAt>{{0, 0}, {-1, -1}};
    QTest::newRow("a stanza taller than a page starts one and fills it")
        << QList<int>{3, 15} << QList<int>{} << QList<LineAt>{{0, 0}, {1, 0}, {1, 10}}
        << QList<LineAt>{{0, 0}, {1, 6}};
    QTest::newRow("a stanza taller than a page at its top is cut where it is full")
        << QList<int>{15, 2, 4} << QList<int>{} << QList<LineAt>{{0, 0}, {0, 10}, {2, 0}}
        << QList<LineAt>{{0, 0}, {0, 10}, {2, 1}};
    QTest::newRow("a page break in the text is kept")
        << QList<int>{2, 2} << QList<int>{1} << QList<LineAt>{{0, 0}, {1, 0}}
        << QList<LineAt>{{0, 0}, {1, 0}};
}

void TestPageLayout::breaksBetweenStanzas()
{
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, breaks);
    QFETCH(QList<LineAt>, stanzaStarts);
    QFETCH(QList<LineAt>, anyLineStarts);
    constexpr int kLinesPerPage = 10;

    QImage device = blankPage();
    const auto doc = stanzas(sizes, breaks);
    const qreal pitch = linePitch(*doc, device);
    QVERIFY(pitch > 0);
    const PaneText text(*doc);
    PageLayout layout(text, device, kText.width(), 96);
    for (const auto breaksAt :
         {PageLayout::Breaks::BetweenStanzas, PageLayout::Breaks::AtAnyLine}) {
        // Room for the lines and half of one more, which does not fit.
        layout.paginate(pitch * (kLinesPerPage + 0.5), breaksAt);
        QList<LineAt> starts;
        for (int page = 0; page < layout.pageCount(); ++page) {
            const QTextBlock block = doc->findBlock(text.toDocument(layout.pageStart(page)));
            const QStringList words = block.text().split(QLatin1Char(' '));
            starts.append(words.size() == 4 ? LineAt{words[1].toInt(), words[3].toInt()}
                                            : LineAt{-1, -1});
        }
        QCOMPARE(starts,
                 breaksAt == PageLayout::Breaks::BetweenStanzas ? stanzaStarts : anyLineStarts);
    }
}

BRUMVEL_TEST_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
