// Pages of a bare document, without a pane: the same pages as printing makes of the pane, and
// what a caller that lays out its own pages (a printed book) asks of them.
#include "platform/pagelayout.h"
#include "platform/richtextstream.h"
#include "platform/trichedit.h"
#include "support/testsupport.h"

#include <QImage>
#include <QPainter>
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

} // namespace

class TestPageLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void samePagesAsPrinting_data();
    void samePagesAsPrinting();
    void pageBreaksAndOddPages();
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

BRUMVEL_TEST_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
