// Printing in-process on a PDF-backed printer: what lands on which page, read back from the PDF.
#include "pdftext.h"

#include "app/Unit1.h"
#include "platform/exception.h"
#include "platform/tprinter.h"
#include "platform/trichedit.h"
#include "support/testsupport.h"
#include "viewer/textpane.h"
#include "viewer/textprint.h"

#include "platform/contrast.h"

#include <QDirIterator>

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// Numbered lines, each one unique, with Cyrillic in every one.
QStringList numberedLines(int count, int from = 1)
{
    // The number is zero-padded to three digits, so up to 999 the lines are equally long: 7 gives
    // "Строка 007 ёлка щука", 20 characters. Tests that work out character positions from the
    // first line's length depend on this.
    QStringList lines;
    for (int i = from; i < from + count; ++i)
        lines.append(QStringLiteral("Строка %1 ёлка щука").arg(i, 3, 10, QLatin1Char('0')));
    return lines;
}

// Reduces text to its words, so a comparison does not care where lines wrap, how many spaces
// separate words or whether there are empty lines in between.
QStringList wordsOf(const QStringList &lines)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return lines.join(QLatin1Char(' ')).split(space, Qt::SkipEmptyParts);
}

// Goes through the lines sorted by position on the sheet, so the words come in the order a reader
// meets them, whatever order the PDF stores them in.
QStringList wordsOf(const PdfPage &page)
{
    return wordsOf(pdfLineTexts(page));
}

// Drops the page boundaries but keeps the order: text lost at a page end shows up as a missing
// word, text printed on both pages as a repeated one.
QStringList allWords(const QList<PdfPage> &pages)
{
    QStringList words;
    for (const PdfPage &p : pages)
        words += wordsOf(p);
    return words;
}

// A device where a twip is a pixel, so a page can be made exactly as tall as whole lines.
QImage twipDevice()
{
    QImage image(16, 16, QImage::Format_RGB32);
    // A twip is 1/1440 inch and an inch is 0.0254 m, which makes 56693 dots per metre after
    // rounding. Layout reads just this resolution, so the 16 by 16 size of the image does not
    // matter.
    const int dotsPerMeter = qRound(1440 / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

} // namespace

// Each test loads text into a fresh pane, prints it to a PDF in a temporary directory and checks
// the words, positions or colours read back from that file. QTest calls init() and cleanup()
// around every data row as well, so nothing carries over from one row to the next.
class TestPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void emptyPaneGivesOneBlankPage();
    void textReadsBackInOrder_data();
    void textReadsBackInOrder();
    void pageBreaks_data();
    void pageBreaks();
    void pageBreakWhereThePageIsFullAddsNoBlankPage();
    void pageHoldsTheLinesThatFitIt_data();
    void pageHoldsTheLinesThatFitIt();
    void lineTallerThanThePageGetsAPageOfItsOwn();
    void tallCellBesideAShortOneIsPrintedWhole();
    void textStartsAtThePrintableAreasCorner();
    void fontsKeepTheirScreenSize();
    void indentsKeepTheirSizeOnPaper();
    void zoomStaysOnScreen();
    void paneIsLeftAlone();
    void measuringMatchesDrawing();
    void printerErrors_data();
    void printerErrors();
    void printingWhilePrintingLeavesTheOpenDocument();
    void menuCommandPrintsThePane();
    void coloursReadOnPaper_data();
    void coloursReadOnPaper();
    void everyTextOfTheDataSetPrintsWhole_data();
    void everyTextOfTheDataSetPrintsWhole();

private:
    // Both helpers return an empty list on failure, which differs from a list holding one empty
    // page: that is a sheet printed blank.
    QList<PdfPage> printPane(TRichEdit &pane);
    QList<PdfPage> printBytes(const QByteArray &bytes, TRichEdit::StreamFormat format);
    int linesPerPage();

    // Owns the directory the PDF is written to; resetting it deletes the directory with its
    // contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TRichEdit> m_pane;
    // Each print through the helpers overwrites this one file. It stays in place after the helper
    // returns, so a test can also render it to look at colours.
    QString m_pdf;
};

void TestPrint::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_pdf = m_dir->filePath(QStringLiteral("out.pdf"));
    // The pane as the main window sets it up: a fixed face, 13 pixels high.
    m_pane = std::make_unique<TRichEdit>();
    QFont font(QStringLiteral("Lucida Console"));
    m_pane->setFont(font);
    m_pane->setFontHeight(13);
    m_pane->resize(600, 400);
}

void TestPrint::cleanup()
{
    m_pane.reset();
    m_dir.reset();
}

// Prints on a printer of its own that lives only for this call, then parses the finished file. If
// the document is still open after print(), the file is not complete, so the result is the empty
// list.
QList<PdfPage> TestPrint::printPane(TRichEdit &pane)
{
    TPrinter printer;
    printer.setOutputFileName(m_pdf);
    print(pane, QString(), printer);
    if (printer.printing())
        return {};
    return readPdf(m_pdf);
}

// Replaces the pane's text with the given bytes before printing; bytes the pane refuses give the
// same empty list as a failed print.
QList<PdfPage> TestPrint::printBytes(const QByteArray &bytes, TRichEdit::StreamFormat format)
{
    if (!m_pane->streamIn(QByteArrayView(bytes), format))
        return {};
    return printPane(*m_pane);
}

// Measures the page capacity instead of assuming it, since it depends on the font and the sheet.
// 400 lines overflow the first page, so the count of lines there is the full capacity. It leaves
// its own text in the pane and its own PDF on disk; a caller must load its text afterwards. 0
// means the print failed.
int TestPrint::linesPerPage()
{
    const QList<PdfPage> pages =
        printBytes(rtfDocument(rtfEscaped(numberedLines(400).join(QLatin1Char('\n')))),
                   TRichEdit::StreamFormat::RichText);
    return pages.isEmpty() ? 0 : int(pdfLines(pages.first()).size());
}

void TestPrint::emptyPaneGivesOneBlankPage()
{
    const QList<PdfPage> pages = printPane(*m_pane);
    // One page without words is the expected result; an unreadable PDF would give no pages and
    // fail here.
    QCOMPARE(pages.size(), 1);
    QVERIFY(pages.first().isEmpty());
}

void TestPrint::textReadsBackInOrder_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("rtf");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("pages"); // 0: more than one, every one full but the last

    const QStringList few = numberedLines(12);
    QTest::newRow("plain text, one page")
        << few.join(QLatin1Char('\n')).toUtf8() << false << wordsOf(few) << 1;
    QTest::newRow("rtf, one page")
        << rtfDocument(rtfEscaped(few.join(QLatin1Char('\n')))) << true << wordsOf(few) << 1;
    const QStringList many = numberedLines(333);
    QTest::newRow("plain text, many pages")
        << many.join(QLatin1Char('\n')).toUtf8() << false << wordsOf(many) << 0;
    QTest::newRow("rtf, many pages")
        << rtfDocument(rtfEscaped(many.join(QLatin1Char('\n')))) << true << wordsOf(many) << 0;
    // One paragraph that wraps into many lines: pages end inside it.
    QStringList words;
    // The words are numbered, so one that is skipped or repeated where a page ends inside the
    // paragraph cannot be mistaken for its neighbour.
    for (int i = 1; i <= 2500; ++i)
        words.append(QStringLiteral("слово%1").arg(i));
    QTest::newRow("one long paragraph")
        << words.join(QLatin1Char(' ')).toUtf8() << false << words << 0;
    // Trailing empty lines are text too, but print as nothing.
    QTest::newRow("trailing line ends")
        << (few.join(QLatin1Char('\n')) + "\n\n\n").toUtf8() << false << wordsOf(few) << 1;
}

void TestPrint::textReadsBackInOrder()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, rtf);
    QFETCH(QStringList, words);
    QFETCH(int, pages);

    const QList<PdfPage> printed = printBytes(bytes, rtf ? TRichEdit::StreamFormat::RichText
                                                         : TRichEdit::StreamFormat::PlainText);
    QVERIFY(!printed.isEmpty());
    // Nothing lost, nothing twice, in order across the page ends.
    QCOMPARE(allWords(printed), words);
    // The rows with a known page count stop here; 0 selects the comparison of page fill below.
    if (pages > 0) {
        QCOMPARE(printed.size(), pages);
        return;
    }
    QVERIFY2(printed.size() > 1, qPrintable(QString::number(printed.size())));
    // The first page sets the measure for the rest. This works because each row uses a single font
    // size, so every full page holds the same number of lines.
    const qsizetype full = pdfLines(printed.first()).size();
    for (int i = 0; i < printed.size(); ++i) {
        const qsizetype lines = pdfLines(printed.at(i)).size();
        QVERIFY2(lines > 0, qPrintable(QStringLiteral("page %1 is blank").arg(i + 1)));
        if (i + 1 < printed.size())
            QCOMPARE(lines, full);
        else
            QVERIFY(lines <= full);
    }
}

void TestPrint::pageBreaks_data()
{
    // Each entry of "pages" lists the words expected on one sheet, and an empty entry normally
    // stands for a blank sheet. The last row is the exception: its empty first entry is a marker
    // that pageBreaks() recognises.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QList<QStringList>>("pages");

    QTest::newRow("two breaks") << QByteArray("один\\par два\\page три\\page четыре")
                                << QList<QStringList>{{"один", "два"}, {"три"}, {"четыре"}};
    QTest::newRow("break in a paragraph's middle")
        << QByteArray("начало\\page конец") << QList<QStringList>{{"начало"}, {"конец"}};
    QTest::newRow("break before any text")
        << QByteArray("\\page первая") << QList<QStringList>{{}, {"первая"}};
    QTest::newRow("two breaks in a row give a blank page")
        << QByteArray("до\\page\\page после") << QList<QStringList>{{"до"}, {}, {"после"}};

    // A break in the middle of a long text: the text after it starts a page of its own.
    const QStringList first = numberedLines(90);
    // Numbering goes on from 91 to 95, so no line of the second part can be confused with one of
    // the first.
    const QStringList second = numberedLines(5, 91);
    QTest::newRow("break after a page and a half")
        << rtfEscaped(first.join(QLatin1Char('\n'))) + "\\page " + rtfEscaped(second.join('\n'))
        << QList<QStringList>{{}, wordsOf(first), wordsOf(second)};
}

void TestPrint::pageBreaks()
{
    QFETCH(QByteArray, body);
    QFETCH(QList<QStringList>, pages);

    // The rows hold Cyrillic as UTF-8; the document gets it as \u escapes.
    const QList<PdfPage> printed = printBytes(rtfDocument(rtfUnicode(QString::fromUtf8(body))),
                                              TRichEdit::StreamFormat::RichText);
    QVERIFY(!printed.isEmpty());
    // Recognises the marker row by its shape: three entries, the first empty and the second longer
    // than ten words (90 lines of four words make 360). "break before any text" also starts with
    // an empty entry but has two entries, so it is compared page by page below. A new row of the
    // marker's shape would be taken for the long one.
    if (pages.first().isEmpty() && pages.size() == 3 && !pages.at(1).isEmpty()
        && pages.at(1).size() > 10) {
        // The long row: its first part fills more than one page, so only its order and the page
        // the break starts are fixed.
        QCOMPARE(printed.size(), 3);
        // Where the first page ends depends on the font, so the two pages are joined before they
        // are compared with the 90 lines.
        QCOMPARE(wordsOf(printed.at(0)) + wordsOf(printed.at(1)), pages.at(1));
        QCOMPARE(wordsOf(printed.at(2)), pages.at(2));
        return;
    }
    QCOMPARE(printed.size(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(wordsOf(printed.at(i)), pages.at(i));
}

// The first part fills the page to its last line, so the page is due to end exactly where the
// explicit break stands. The two must count as one page end; counted separately they would put a
// blank sheet between the parts.
void TestPrint::pageBreakWhereThePageIsFullAddsNoBlankPage()
{
    // Has to run before the test's own text is printed, because it uses the same pane and the same
    // PDF.
    const int perPage = linesPerPage();
    QVERIFY(perPage > 10);
    const QStringList first = numberedLines(perPage);
    const QStringList second = numberedLines(3, perPage + 1);
    const QList<PdfPage> printed =
        printBytes(rtfDocument(rtfEscaped(first.join(QLatin1Char('\n'))) + "\\page "
                               + rtfEscaped(second.join(QLatin1Char('\n')))),
                   TRichEdit::StreamFormat::RichText);
    QCOMPARE(printed.size(), 2);
    QCOMPARE(wordsOf(printed.at(0)), wordsOf(first));
    QCOMPARE(wordsOf(printed.at(1)), wordsOf(second));
}

void TestPrint::pageHoldsTheLinesThatFitIt_data()
{
    QTest::addColumn<int>("lineSixths"); // the page's height, in sixths of a line
    QTest::addColumn<int>("lines");      // how many lines it holds

    // Six sixths are one line, so 18 is three lines and 15 is two and a half. The sign is only a
    // flag for taking one twip off. The last row guards progress: a page too low for even one line
    // must still take one, or printing would never move on.
    QTest::newRow("exactly three lines") << 18 << 3;
    QTest::newRow("a twip short of three lines") << -18 << 2;
    QTest::newRow("two and a half lines") << 15 << 2;
    QTest::newRow("exactly one line") << 6 << 1;
    QTest::newRow("half a line: the first line still goes") << 3 << 1;
}

void TestPrint::pageHoldsTheLinesThatFitIt()
{
    QFETCH(int, lineSixths);
    QFETCH(int, lines);

    // One font in points, so paper and screen agree on it: its line is a whole number of
    // pixels here, as fonts are hinted to whole pixels.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    m_pane->setFont(font);
    const QStringList text = numberedLines(10);
    QVERIFY(m_pane->streamIn(QByteArrayView(text.join(QLatin1Char('\n')).toUtf8()),
                             TRichEdit::StreamFormat::PlainText));
    QImage device = twipDevice();
    // Measures a line on the same device that formatRange() gets below, so both work in the same
    // units and agree on its height.
    QTextLayout probe(QStringLiteral("Строка"), font, &device);
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLineWidth(9000);
    probe.endLayout();
    const qreal lineHeight = line.height();
    QVERIFY(lineHeight > 0);
    // The height is cut to an integer below. With a fractional height that would lose part of a
    // line, and "exactly three lines" would no longer be exact.
    QCOMPARE(lineHeight, std::round(lineHeight));

    TRichEdit::FormatRange range;
    range.target = &device;
    // Negative: a twip less than the height given.
    const int height = int(lineHeight) * std::abs(lineSixths) / 6 - (lineSixths < 0 ? 1 : 0);
    range.rect = QRect(0, 0, 9000, height);
    // The 20 characters of a line plus one for the paragraph end make 21.
    const int lineLength = int(text.first().size()) + 1;
    // The result is the character position where the next page would begin: 3 * 21 = 63 after
    // three lines, 42 after two. Passing false measures without drawing, which is why no painter
    // is set.
    QCOMPARE(m_pane->formatRange(range, false), lines * lineLength);
    // The same from the start of a later line.
    range.cpMin = 4 * lineLength;
    // The fifth line starts at character 84, so a page of three lines ends at 147. That is well
    // short of the end of the ten lines, so the page's height is what ends it.
    QCOMPARE(m_pane->formatRange(range, false), (4 + lines) * lineLength);
}

void TestPrint::lineTallerThanThePageGetsAPageOfItsOwn()
{
    // A title far taller than the sheet between two ordinary lines.
    const QByteArray body = rtfUnicode(QStringLiteral("перед\\par{\\fs3000 Я}\\par после"));
    // RTF counts \fs in half-points, so \fs3000 is a letter of 1500 points, nearly 21 inches. It
    // can fit no page, yet it must neither stall the printing nor drag its neighbours onto its own
    // sheet.
    const QList<PdfPage> printed = printBytes(rtfDocument(body), TRichEdit::StreamFormat::RichText);
    QCOMPARE(printed.size(), 3);
    QCOMPARE(wordsOf(printed.at(0)), QStringList{QStringLiteral("перед")});
    QCOMPARE(wordsOf(printed.at(2)), QStringList{QStringLiteral("после")});
}

void TestPrint::tallCellBesideAShortOneIsPrintedWhole()
{
    // The left cell's lines come before the right cell's in the text but reach further down the
    // page: the page ends below the lowest of them, not below the last one laid out.
    const QByteArray row = rtfUnicode(QStringLiteral(
        "\\trowd\\cellx3000\\cellx6000 \\intbl один\\par два\\par три\\par четыре\\cell "
        "пять\\cell\\row "));
    // The row is printed twice so that something follows the tall cell: the second row has to
    // start below "четыре", not below the short "пять".
    const QList<PdfPage> printed =
        printBytes(rtfDocument(row + row), TRichEdit::StreamFormat::RichText);
    QCOMPARE(printed.size(), 1);
    const QStringList words = {"один", "два", "три", "четыре", "пять"};
    QStringList sorted = wordsOf(printed.first());
    // Read line by line, the two cells mix: "пять" stands beside "один". Sorting both sides checks
    // that each word is there twice without fixing that order.
    sorted.sort();
    QStringList expected = words + words;
    expected.sort();
    QCOMPARE(sorted, expected);
}

void TestPrint::textStartsAtThePrintableAreasCorner()
{
    const QList<PdfPage> printed =
        printBytes(QByteArray("Край"), TRichEdit::StreamFormat::PlainText);
    QCOMPARE(printed.size(), 1);
    QCOMPARE(printed.first().size(), 1);
    // The PDF printer's printable area starts 18 points in; the text has no margin of its own.
    const QRectF box = printed.first().first().box;
    QVERIFY2(box.left() >= 18 && box.left() < 20, qPrintable(QString::number(box.left())));
    QVERIFY2(box.top() >= 18 && box.top() < 21, qPrintable(QString::number(box.top())));
}

void TestPrint::fontsKeepTheirScreenSize()
{
    const QList<PdfPage> printed = printBytes(numberedLines(20).join(QLatin1Char('\n')).toUtf8(),
                                              TRichEdit::StreamFormat::PlainText);
    QCOMPARE(printed.size(), 1);
    const QList<PdfLine> lines = pdfLines(printed.first());
    QCOMPARE(lines.size(), 20);
    // Twenty lines have 19 gaps between them; averaging over all of them evens out the rounding of
    // single positions.
    const qreal pitch = (lines.last().top - lines.first().top) / (lines.size() - 1); // points
    // On screen a line takes this many pixels at the pane's resolution.
    const qreal screen =
        QFontMetricsF(m_pane->document()->defaultFont(), m_pane.get()).lineSpacing() * 72.0
        / m_pane->logicalDpiY();
    // Eight percent leaves room for font metrics that differ between the two resolutions. A line
    // of 13 pixels at 96 dpi, for example, is 9.75 points, so the paper may differ by less than
    // 0.78.
    QVERIFY2(std::abs(pitch - screen) < screen * 0.08,
             qPrintable(QStringLiteral("paper %1 pt, screen %2 pt").arg(pitch).arg(screen)));
}

void TestPrint::indentsKeepTheirSizeOnPaper()
{
    // One inch of left indent; then a first line half an inch further in, and one that hangs
    // half an inch out.
    const QList<PdfPage> printed =
        printBytes(rtfDocument("Edge\\par\\pard\\li1440 Inch\\par\\pard\\li1440\\fi720 Further\\par"
                               "\\pard\\li1440\\fi-720 Hanging\\par"),
                   TRichEdit::StreamFormat::RichText);
    QCOMPARE(printed.size(), 1);
    QMap<QString, qreal> left;
    // Each paragraph is a single distinct word, so the word itself serves as the key to its
    // paragraph's indent.
    for (const PdfWord &word : printed.first())
        left.insert(word.text, word.box.left());
    QCOMPARE(left.size(), 4);
    // Measuring from the unindented word takes the sheet's margin out of the results.
    const qreal edge = left.value(QStringLiteral("Edge"));
    // Twenty twips make a point: 1440 gives 72, 1440 + 720 gives 108 and 1440 - 720 gives 36.
    auto near = [](qreal got, qreal want) { return std::abs(got - want) < 1.5; };
    QVERIFY2(near(left.value(QStringLiteral("Inch")) - edge, 72),
             qPrintable(QString::number(left.value(QStringLiteral("Inch")) - edge)));
    QVERIFY2(near(left.value(QStringLiteral("Further")) - edge, 108),
             qPrintable(QString::number(left.value(QStringLiteral("Further")) - edge)));
    QVERIFY2(near(left.value(QStringLiteral("Hanging")) - edge, 36),
             qPrintable(QString::number(left.value(QStringLiteral("Hanging")) - edge)));
}

// Prints the same text at the normal zoom, then enlarged and reduced, and expects every word in
// the same place. The hanging indent at the start is there because indents could pick up the zoom
// separately from the fonts.
void TestPrint::zoomStaysOnScreen()
{
    QByteArray body =
        "\\pard\\li720\\fi-360 " + rtfEscaped(QStringLiteral("Отступ ёлка")) + "\\par\\pard ";
    body += rtfEscaped(numberedLines(150).join(QLatin1Char('\n')));
    QVERIFY(m_pane->streamIn(QByteArrayView(rtfDocument(body)), TRichEdit::StreamFormat::RichText));
    // The words are parsed into memory here, so the later prints can overwrite the file without
    // touching the reference.
    const QList<PdfPage> plain = printPane(*m_pane);
    QVERIFY(plain.size() > 1);
    for (int zoom : {300, 25}) {
        m_pane->setZoom(zoom);
        const QList<PdfPage> zoomed = printPane(*m_pane);
        QCOMPARE(zoomed.size(), plain.size());
        for (qsizetype p = 0; p < plain.size(); ++p) {
            QCOMPARE(zoomed[p].size(), plain[p].size());
            for (qsizetype w = 0; w < plain[p].size(); ++w) {
                QCOMPARE(zoomed[p][w].text, plain[p][w].text);
                QCOMPARE(zoomed[p][w].box, plain[p][w].box);
            }
        }
    }
}

void TestPrint::paneIsLeftAlone()
{
    const QString text = numberedLines(200).join(QLatin1Char('\n'));
    QVERIFY(m_pane->streamIn(QByteArrayView(text.toUtf8()), TRichEdit::StreamFormat::PlainText));
    // The pane is shown so that its document has a real on-screen layout that printing could
    // disturb.
    m_pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_pane.get()));
    QTextDocument *doc = m_pane->document();
    const QSizeF size = doc->documentLayout()->documentSize();
    const QFont font = doc->defaultFont();
    // The revision grows with each change to the document, so it gives away even an edit that is
    // undone again.
    const int revision = doc->revision();

    QVERIFY(printPane(*m_pane).size() > 1);

    QCOMPARE(m_pane->document(), doc);
    QCOMPARE(doc->revision(), revision);
    QCOMPARE(doc->toPlainText(), text);
    QCOMPARE(doc->defaultFont(), font);
    // The printer is destroyed when printPane() returns; a layout still tied to it would be left
    // with a dangling device.
    QCOMPARE(doc->documentLayout()->paintDevice(), nullptr);
    QCOMPARE(doc->documentLayout()->documentSize(), size);
}

// Drives formatRange() page by page in two passes, first measuring and then drawing. The page ends
// must match, otherwise a measured page count would not fit what is printed.
void TestPrint::measuringMatchesDrawing()
{
    const QStringList lines = numberedLines(300);
    QVERIFY(m_pane->streamIn(QByteArrayView(lines.join(QLatin1Char('\n')).toUtf8()),
                             TRichEdit::StreamFormat::PlainText));
    // Page ends found by laying out only, then by laying out and drawing.
    QList<int> ends[2];
    for (int render = 0; render < 2; ++render) {
        TPrinter printer;
        printer.setOutputFileName(m_pdf);
        printer.beginDoc();
        TRichEdit::FormatRange range;
        range.painter = printer.canvas();
        range.target = printer.device();
        // Converts the page from printer pixels to twips: 4800 pixels at 600 dpi, for example, are
        // 8 inches or 11520 twips.
        range.rect = QRect(0, 0, printer.pageWidth() * 1440 / printer.dpiX(),
                           printer.pageHeight() * 1440 / printer.dpiY());
        // Each returned position is the start of the next page. The limit of 100 pages ends the
        // loop if a call fails to advance.
        for (int index = 0; index < m_pane->textLength() && ends[render].size() < 100;) {
            // A new page is started before each page but the first, not after each one, so no
            // blank sheet is left at the end and the PDF has as many pages as there are ends.
            if (!ends[render].isEmpty())
                printer.newPage();
            range.cpMin = index;
            index = m_pane->formatRange(range, render);
            ends[render].append(index);
        }
        // A range that ends before the page is full ends where it ends.
        range.cpMin = 0;
        // 3 * 21 + 5 = 68 lies five characters into the fourth line. The returned position must be
        // 68 itself, not rounded to a line's end.
        range.cpMax = 3 * int(lines.first().size() + 1) + 5;
        QCOMPARE(m_pane->formatRange(range, false), range.cpMax);
        range.cpMax = -1;
        m_pane->releaseFormatCache();
        printer.endDoc();
        const QList<PdfPage> pages = readPdf(m_pdf);
        QCOMPARE(pages.size(), ends[render].size());
        if (!render) // measuring draws nothing
            QVERIFY(allWords(pages).isEmpty());
        else
            QCOMPARE(allWords(pages), wordsOf(lines));
    }
    QCOMPARE(ends[0], ends[1]);
    QVERIFY(ends[0].size() > 2);
    QCOMPARE(ends[0].last(), m_pane->textLength());
}

void TestPrint::printerErrors_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<bool>("begun");
    QTest::addColumn<QString>("message");
    // printerErrors() switches on the plain numbers 0 and 1 and treats the rest as End, so the
    // order here must stay in step with it.
    enum
    {
        Begin,
        NewPage,
        End
    };
    QTest::newRow("begin while printing") << int(Begin) << true << "Printing in progress";
    QTest::newRow("new page when idle")
        << int(NewPage) << false << "Printer is not currently printing";
    QTest::newRow("end when idle") << int(End) << false << "Printer is not currently printing";
}

void TestPrint::printerErrors()
{
    QFETCH(int, op);
    QFETCH(bool, begun);
    QFETCH(QString, message);

    TPrinter printer;
    printer.setOutputFileName(m_pdf);
    if (begun)
        printer.beginDoc();
    const QString error = errorMessage([&] {
        switch (op) {
        case 0:
            printer.beginDoc();
            break;
        case 1:
            printer.newPage();
            break;
        default:
            printer.endDoc();
        }
    });
    QCOMPARE(error, message);
    // A refused call must not change the state: an open document stays open and an idle printer
    // stays idle.
    QCOMPARE(printer.printing(), begun);
    // The printer is still usable afterwards.
    if (printer.printing())
        printer.endDoc();
    // Prints a complete document of two pages after the error; it replaces the file of any
    // document that was open before.
    printer.beginDoc();
    printer.newPage();
    printer.endDoc();
    QCOMPARE(readPdf(m_pdf).size(), 2);
}

void TestPrint::printingWhilePrintingLeavesTheOpenDocument()
{
    TPrinter printer;
    printer.setOutputFileName(m_pdf);
    printer.setTitle(QStringLiteral("open"));
    printer.beginDoc();
    QVERIFY(m_pane->streamIn(QByteArrayView("текст"), TRichEdit::StreamFormat::PlainText));
    QCOMPARE(errorMessage([&] { print(*m_pane, QString(), printer); }),
             QStringLiteral("Printing in progress"));
    QVERIFY(printer.printing());
    // print() sets its own title, empty here, before its attempt to begin is refused. The title
    // "open" is therefore gone although the document itself goes on.
    QCOMPARE(printer.title(), QStringLiteral(""));
    // The canvas still belongs to the first document, and its single page must end up with this
    // word alone and nothing from the pane.
    printer.canvas()->drawText(100, 100, QStringLiteral("первый"));
    printer.endDoc();
    const QList<PdfPage> pages = readPdf(m_pdf);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(wordsOf(pages.first()), QStringList{QStringLiteral("первый")});
}

void TestPrint::menuCommandPrintsThePane()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QStringList lines = numberedLines(100);
    QVERIFY(form.RE->streamIn(QByteArrayView(rtfDocument(rtfEscaped(lines.join('\n')))),
                              TRichEdit::StreamFormat::RichText));
    // Printer() hands out one shared printer that outlives this test, and the menu command prints
    // on it. The file name sends that output to the PDF.
    Printer().setOutputFileName(m_pdf);
    // The menu queues its handler; a call queued after it returns once the handler is done.
    const SeenBox box = answerMessageBox([&] {
        form.N83->trigger();
        runAsCommand(form.N83, [] {});
    });
    // Reset ahead of the checks, because a failing check returns from the function and would leave
    // the shared printer writing to a directory that is about to be deleted.
    Printer().setOutputFileName(QString());
    QVERIFY2(!box.shown, qPrintable(box.text));
    QVERIFY(!Printer().printing());
    const QList<PdfPage> pages = readPdf(m_pdf);
    QVERIFY(pages.size() > 1);
    QCOMPARE(allWords(pages), wordsOf(lines));
    QCOMPARE(Printer().title(), QString());
}

void TestPrint::everyTextOfTheDataSetPrintsWhole_data()
{
    QTest::addColumn<QString>("path");
    const QString root = QStringLiteral(BRUMVEL_SOURCE_DIR "/data/text");
    QStringList paths;
    for (QDirIterator it(root, {QStringLiteral("*.rtf")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        paths.append(it.next());
    // QDirIterator promises no order; sorting keeps the rows the same from run to run.
    paths.sort();
    for (const QString &path : paths)
        QTest::newRow(qPrintable(QDir(root).relativeFilePath(path))) << path;
}

void TestPrint::everyTextOfTheDataSetPrintsWhole()
{
    QFETCH(QString, path);
    loadFromFile(*m_pane, path);
    // The expected words come from the loaded pane, not from the file, so this compares paper with
    // screen and does not judge how the RTF was read.
    const QStringList words = wordsOf(m_pane->document()->toPlainText().split(QChar::LineFeed));
    const QList<PdfPage> pages = printPane(*m_pane);
    QVERIFY(!pages.isEmpty());
    for (int i = 1; i < pages.size(); ++i)
        QVERIFY2(!pages.at(i).isEmpty(), qPrintable(QStringLiteral("page %1 blank").arg(i + 1)));
    QCOMPARE(allWords(pages), words);
}

void TestPrint::coloursReadOnPaper_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QColor>("shown");  // on every page
    QTest::addColumn<QColor>("absent"); // on none
    QTest::addColumn<int>("pages");     // at least

    const QColor yellow(Qt::yellow), pale(0xdd, 0xdd, 0xdd);
    // The expected colour comes from the same function the program offers for readable colours, so
    // the rows hold even if its shade changes, as long as it differs from the original.
    const QColor darkened = Contrast::readable(yellow, Qt::white);
    QTest::newRow("yellow is darkened")
        << QByteArray("\\cf1 Жёлтый текст\\par") << darkened << yellow << 1;
    QTest::newRow("pale grey is darkened") << QByteArray("\\cf3 Бледный текст\\par")
                                           << Contrast::readable(pale, Qt::white) << pale << 1;
    // Judged against its shading, as on the screen: yellow reads on navy and stays.
    QTest::newRow("yellow on navy stays")
        << QByteArray("\\highlight2\\cf1 Жёлтый на синем\\par") << yellow << darkened << 1;
    // A paragraph that runs over pages is drawn line by line where it goes on: darkened there too.
    QByteArray longYellow = "\\cf1 ";
    for (int i = 0; i < 1500; ++i)
        longYellow += rtfUnicode(QStringLiteral("слово%1 ").arg(i));
    // At least two pages are required, so the colour check is sure to see a page on which the
    // paragraph goes on.
    QTest::newRow("yellow over several pages") << longYellow << darkened << yellow << 2;
}

void TestPrint::coloursReadOnPaper()
{
    QFETCH(QByteArray, body);
    QFETCH(QColor, shown);
    QFETCH(QColor, absent);
    QFETCH(int, pages);
    // Colour table: 1 yellow, 2 navy, 3 pale grey.
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;"
                           "\\red255\\green255\\blue0;\\red0\\green0\\blue128;"
                           "\\red221\\green221\\blue221;}\\fs28 "
                           + rtfUnicode(QString::fromUtf8(body)) + "}";
    const QList<PdfPage> printed = printBytes(rtf, TRichEdit::StreamFormat::RichText);
    QVERIFY2(printed.size() >= pages, qPrintable(QString::number(printed.size())));
    for (int page = 1; page <= printed.size(); ++page) {
        // Renders the PDF that printBytes() left behind. Without smoothing a glyph has no blended
        // edge pixels, so exact colour values can be counted.
        const QHash<QRgb, int> colours = pdfColours(m_pdf, page);
        QVERIFY(!colours.isEmpty());
        // A colour that does not occur counts as 0. More than 50 pixels means real text on each
        // page, not a stray dot.
        QVERIFY2(colours.value(shown.rgb()) > 50,
                 qPrintable(QStringLiteral("page %1: %2 pixels of %3")
                                .arg(page)
                                .arg(colours.value(shown.rgb()))
                                .arg(shown.name())));
        QCOMPARE(colours.value(absent.rgb()), 0);
    }
}

BRUMVEL_TEST_MAIN(TestPrint)
#include "tst_print.moc"
