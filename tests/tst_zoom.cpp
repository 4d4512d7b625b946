// The pane's zoom: its steps and keys, what it scales, what it keeps, and what it leaves alone.
#include "platform/announcer.h"
#include "platform/paneindicator.h"
#include "platform/trichedit.h"
#include "support/testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <cmath>

namespace {

// A small PNG as RTF hex, 40 x 40 pixels shown 40 x 40 (600 twips).
QByteArray pictureRtf()
{
    QImage image(40, 40, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill is what makes the picture the same on
    // each run.
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\pict\\pngblip\\picw40\\pich40\\picwgoal600\\pichgoal600 " + png.toHex() + "}";
}

// Text in points, a paragraph with indents, a table of fixed columns, a picture and a line in
// the pane's own font.
QByteArray sampleRtf(int moreLines = 0)
{
    // The extra lines come after the fixed parts, so measure() finds the same paragraphs whatever
    // moreLines is; they are there to make the text longer than one printed page.
    QByteArray more;
    for (int i = 0; i < moreLines; ++i)
        more += "Line " + QByteArray::number(i) + "\\par\n";
    // measure() finds these parts by their exact text, so a word changed here must be changed
    // there too. Lengths are in twips, 15 to a pixel at 96 dpi: \li600 is 40 pixels, \fi300 a
    // further 20, and the two \cellx stops make columns of 100 pixels.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
           "\\pard\\fs24 Twelve points\\par"
           "\\pard\\li600\\fs24 Margin\\par"
           "\\pard\\li600\\fi300\\fs24 Indented\\par"
           "\\trowd\\cellx1500\\cellx3000\\pard\\intbl\\fs24 A\\cell B\\cell\\row"
           "\\pard "
           + pictureRtf()
           + "\\par"
             "\\pard\\plain Default\\par"
           + more + "}";
}

// Walks the blocks in document order, those inside table cells included, and gives the first whose
// whole text matches. Without a match the block is invalid, which the caller has to check before
// asking for its layout.
QTextBlock blockWithText(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text() == text)
            return b;
    return QTextBlock();
}

// Sizes of the sample's parts as laid out in the pane.
struct Measures
{
    // In layout pixels. The zeros also mean "not found": measure() returns them untouched when a
    // part is missing, so a test must check that some are above zero before it compares two sets.
    qreal lineHeight = 0, textWidth = 0, indent = 0, firstLine = 0, cellWidth = 0,
          pictureHeight = 0, defaultWidth = 0;
};

// Reads the sizes from the lines as laid out, not from the formats, so they show what the zoom
// does on screen. The pane must hold sampleRtf() and be at its final size, since the layout takes
// its width from the pane.
Measures measure(TRichEdit &pane)
{
    QTextDocument &doc = *pane.document();
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    Measures m;
    const QTextBlock twelve = blockWithText(doc, QStringLiteral("Twelve points"));
    const QTextBlock margin = blockWithText(doc, QStringLiteral("Margin"));
    const QTextBlock indented = blockWithText(doc, QStringLiteral("Indented"));
    const QTextBlock cell = blockWithText(doc, QStringLiteral("A"));
    const QTextBlock def = blockWithText(doc, QStringLiteral("Default"));
    // Asking an invalid block for its first line would go wrong, so a missing part ends the
    // measuring here with everything still zero.
    if (!twelve.isValid() || !margin.isValid() || !indented.isValid() || !cell.isValid()
        || !def.isValid())
        return m;
    layout->documentSize(); // lays it all out
    m.lineHeight = twelve.layout()->lineAt(0).height();
    m.textWidth = twelve.layout()->lineAt(0).naturalTextWidth();
    m.indent = margin.layout()->lineAt(0).x();
    // Both paragraphs have the same left indent, so taking it off leaves the first line's own: 60
    // - 40 = 20 pixels at 100 %.
    m.firstLine = indented.layout()->lineAt(0).x() - m.indent;
    // The paragraph's box fills its cell, so its width follows the column and not the single
    // letter in it.
    m.cellWidth = layout->blockBoundingRect(cell).width();
    // An inline picture is one object replacement character in the block's text. The height of the
    // line it stands on alone is taken for the picture's; it stays zero if no such block is found.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text() == QString(QChar::ObjectReplacementCharacter))
            m.pictureHeight = b.layout()->lineAt(0).height();
    m.defaultWidth = def.layout()->lineAt(0).naturalTextWidth();
    return m;
}

// Panes compared with each other must share font, height and size, or their layouts would differ
// for reasons other than zoom. The pane comes back hidden; a test that needs real events or a
// settled viewport shows it first.
std::unique_ptr<TRichEdit> makePane()
{
    auto pane = std::make_unique<TRichEdit>();
    pane->setFont(QFont(QStringLiteral("Lucida Console")));
    pane->setFontHeight(13);
    pane->resize(700, 500);
    return pane;
}

QByteArray numberedLines(int count, const QByteArray &paragraph = "\\pard")
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs24 ";
    for (int i = 0; i < count; ++i)
        rtf += paragraph + " Line " + QByteArray::number(i) + "\\par\n";
    return rtf + "}";
}

// The number of the block whose text is at the top of the pane's view.
int topBlock(TRichEdit &pane)
{
    // The point is in the viewport's coordinates, just inside its corner, so the line found is the
    // topmost one even if it is partly scrolled off.
    return pane.cursorForPosition(QPoint(2, 1)).block().blockNumber();
}

// Lines of different lengths in Arial, one of them indented: the widest is the indented one.
QByteArray songRtf()
{
    // The indented line has 31 letters and spaces against 32 in the one before it, and is the
    // widest only through its 40 pixel indent. A fit that measured text without margins would go
    // by the wrong line.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs24 "
           "\\pard A short line\\par"
           "\\pard A line somewhat longer than that\\par"
           "\\pard\\li600 An indented line nearly as long\\par"
           "\\pard\\par"
           "\\pard The last line\\par}";
}

// The blocks of the pane's document laid out on more than one line.
QStringList wrapped(TRichEdit &pane)
{
    QStringList out;
    // A block not yet laid out has no lines and would pass for one that does not wrap, so the
    // whole layout is forced first.
    pane.document()->documentLayout()->documentSize();
    for (QTextBlock b = pane.document()->begin(); b.isValid(); b = b.next())
        if (b.layout()->lineCount() > 1)
            out.append(b.text());
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a _data partner once for
// each of its rows. The class has no fields: each test makes its own panes, so the tests can be
// run singly or reordered.
class TestZoom : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void steps_data();
    void steps();
    void keys_data();
    void keys();
    void wheel();
    void scalesEverythingAlike_data();
    void scalesEverythingAlike();
    void staysWhileTextsChange();
    void documentKeepsItsOwnLengths();
    void textReadInStepsIsZoomedToo();
    void keepsTheSameTextInView();
    void printedPagesAreNotZoomed();
    void indicatorSaysTheZoom_data();
    void indicatorSaysTheZoom();
    void zoomKeysInAnotherWindow_data();
    void zoomKeysInAnotherWindow();
    void aCopyHasItsOwnZoom();
    void fitsTheWidestLine_data();
    void fitsTheWidestLine();
};

void TestZoom::steps_data()
{
    QTest::addColumn<int>("from");
    // Either "in", "out" or "set N", where N is the percentage handed to setZoom().
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("expected");
    QTest::newRow("in from 100") << 100 << "in" << 110;
    QTest::newRow("out from 100") << 100 << "out" << 90;
    QTest::newRow("in from 200") << 200 << "in" << 250;
    QTest::newRow("out from 33") << 33 << "out" << 25;
    QTest::newRow("in stops at 500") << 500 << "in" << 500;
    QTest::newRow("out stops at 25") << 25 << "out" << 25;
    // From between two steps the zoom goes to the next step in that direction, not by a fixed
    // amount: 105 goes up to 110 and down to 100.
    QTest::newRow("in from between steps") << 105 << "in" << 110;
    QTest::newRow("out from between steps") << 105 << "out" << 100;
    // setZoom() holds its argument to 25 to 500, but does not move a value inside that range to a
    // step: 140 stays 140.
    QTest::newRow("set above the range") << 100 << "set 1000" << 500;
    QTest::newRow("set below the range") << 100 << "set 5" << 25;
    QTest::newRow("set between steps") << 100 << "set 140" << 140;
}

void TestZoom::steps()
{
    QFETCH(int, from);
    QFETCH(QString, action);
    QFETCH(int, expected);
    auto pane = makePane();
    pane->setZoom(from);
    // Makes sure the starting zoom was taken as given; had it been changed, the expected step
    // would be measured from the wrong place.
    QCOMPARE(pane->zoom(), from);
    // The spy starts after the first setZoom(), so the signal from preparing the pane is not
    // counted.
    QSignalSpy changed(pane.get(), &TRichEdit::zoomChanged);
    if (action == QLatin1String("in"))
        pane->zoomIn();
    else if (action == QLatin1String("out"))
        pane->zoomOut();
    else
        pane->setZoom(action.mid(4).toInt());
    QCOMPARE(pane->zoom(), expected);
    // One signal for a real change and none where the zoom stays, as with "in" at 500.
    QCOMPARE(changed.size(), expected == from ? 0 : 1);
}

void TestZoom::keys_data()
{
    QTest::addColumn<int>("key");
    // Kept as plain ints, which Qt Test can store and print without further registration; keys()
    // casts them back.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected"); // from 150
    QTest::newRow("Ctrl +") << int(Qt::Key_Plus) << int(Qt::ControlModifier) << 175;
    QTest::newRow("Ctrl Shift + (plus on most layouts)")
        << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::ShiftModifier) << 175;
    QTest::newRow("Ctrl =") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << 175;
    // Keys on the keypad carry a modifier of their own, so a handler that compared the modifiers
    // with Ctrl alone would miss them.
    QTest::newRow("Ctrl keypad +")
        << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::KeypadModifier) << 175;
    QTest::newRow("Ctrl -") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << 125;
    QTest::newRow("Ctrl keypad -")
        << int(Qt::Key_Minus) << int(Qt::ControlModifier | Qt::KeypadModifier) << 125;
    QTest::newRow("Ctrl 0") << int(Qt::Key_0) << int(Qt::ControlModifier) << 100;
    QTest::newRow("+ alone") << int(Qt::Key_Plus) << int(Qt::NoModifier) << 150;
    // Alt with Ctrl is not a zoom key. On Windows AltGr arrives as this pair, and characters typed
    // with it must not zoom.
    QTest::newRow("Alt Ctrl +") << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::AltModifier)
                                << 150;
    QTest::newRow("Ctrl 1") << int(Qt::Key_1) << int(Qt::ControlModifier) << 150;
}

void TestZoom::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    auto pane = makePane();
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    // From 150 the three actions end at different values, 175, 125 and 100, so one cannot pass for
    // another, nor for a key that did nothing.
    pane->setZoom(150);
    QTest::keyClick(pane.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(pane->zoom(), expected);
    // Zooming never edits the text of a read-only pane.
    QCOMPARE(pane->toPlainText(), QString());
}

void TestZoom::wheel()
{
    auto pane = makePane();
    // Enough lines to overflow the pane, so that the plain wheel at the end has something to
    // scroll.
    QVERIFY(pane->streamIn(QByteArrayView(numberedLines(200)), TRichEdit::StreamFormat::RichText));
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    // Sends a wheel event straight to the viewport and returns when it has been handled, so the
    // zoom can be read at once. A delta of 120 is one notch; a positive one turns away from the
    // user.
    auto turn = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(50, 50);
        QWheelEvent event(at, pane->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pane->viewport(), &event);
    };
    turn(120, Qt::ControlModifier);
    QCOMPARE(pane->zoom(), 110);
    // Two notches in one event count as two steps: 110 to 100, then to 90.
    turn(-240, Qt::ControlModifier);
    QCOMPARE(pane->zoom(), 90);
    // A touchpad's small steps add up to a notch.
    turn(60, Qt::ControlModifier);
    // Half a notch changes nothing yet, but the pane has to remember it until the next event.
    QCOMPARE(pane->zoom(), 90);
    // The second half makes 60 + 60 = 120, one whole notch, and takes 90 to 100.
    turn(60, Qt::ControlModifier);
    QCOMPARE(pane->zoom(), 100);
    // Without Ctrl the wheel scrolls and leaves the zoom alone.
    const int before = pane->verticalScrollBar()->value();
    // A negative delta turns towards the user, which moves the text down and the scroll bar's
    // value up. The value before was read after the zooming, which changes the scroll range
    // itself.
    turn(-120, Qt::NoModifier);
    QCOMPARE(pane->zoom(), 100);
    QVERIFY(pane->verticalScrollBar()->value() > before);
}

void TestZoom::scalesEverythingAlike_data()
{
    QTest::addColumn<int>("zoom");
    QTest::newRow("50 %") << 50;
    QTest::newRow("200 %") << 200;
    QTest::newRow("300 %") << 300;
}

void TestZoom::scalesEverythingAlike()
{
    QFETCH(int, zoom);
    auto plain = makePane();
    auto zoomed = makePane();
    // The zoom is set before the text is read, so this covers text that comes into a pane already
    // zoomed; documentKeepsItsOwnLengths() covers the other order.
    zoomed->setZoom(zoom);
    for (TRichEdit *pane : {plain.get(), zoomed.get()}) {
        QVERIFY(pane->streamIn(QByteArrayView(sampleRtf()), TRichEdit::StreamFormat::RichText));
        pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(pane));
    }
    const Measures a = measure(*plain);
    const Measures b = measure(*zoomed);
    // Without this a missing part would pass: zero times the factor is zero, well within the
    // tolerance.
    QVERIFY(a.lineHeight > 0 && a.indent > 0 && a.firstLine > 0 && a.cellWidth > 0
            && a.pictureHeight > 0 && a.defaultWidth > 0);
    const qreal factor = zoom / 100.0;
    // Font sizes round to whole pixels, so text may be a little off; lengths are exact.
    auto check = [factor](const char *what, qreal before, qreal after, qreal tolerance) {
        // A failed QVERIFY2 returns from the lambda only, so the checks after it still run and
        // report. The 1.5 pixels are slack for rounding: a 40 pixel indent at 300 % should be 120
        // and may be off by 0.01 * 120 + 1.5 = 2.7.
        const qreal want = before * factor;
        QVERIFY2(std::abs(after - want) <= tolerance * want + 1.5,
                 qPrintable(QStringLiteral("%1: %2 at 100 %, %3 zoomed, want %4")
                                .arg(QLatin1String(what))
                                .arg(before)
                                .arg(after)
                                .arg(want)));
    };
    // The wider tolerance is for what depends on a font's size: at 50 % the 13 pixel font would be
    // 6.5, and as 7 it is already about 8 % too large.
    check("line height", a.lineHeight, b.lineHeight, 0.1);
    check("text width", a.textWidth, b.textWidth, 0.1);
    check("default font's text width", a.defaultWidth, b.defaultWidth, 0.1);
    check("left indent", a.indent, b.indent, 0.01);
    check("first-line indent", a.firstLine, b.firstLine, 0.01);
    check("table column", a.cellWidth, b.cellWidth, 0.01);
    check("picture", a.pictureHeight, b.pictureHeight, 0.01);
}

void TestZoom::staysWhileTextsChange()
{
    auto reference = makePane();
    auto pane = makePane();
    pane->setZoom(200);
    reference->setZoom(200);
    QVERIFY(reference->streamIn(QByteArrayView(sampleRtf()), TRichEdit::StreamFormat::RichText));
    // This pane reads another text first, the reference does not. Anything left over from the
    // first text, or a zoom applied twice, would show as a difference between the two.
    QVERIFY(pane->streamIn(QByteArrayView(numberedLines(3)), TRichEdit::StreamFormat::RichText));
    QVERIFY(pane->streamIn(QByteArrayView(sampleRtf()), TRichEdit::StreamFormat::RichText));
    QCOMPARE(pane->zoom(), 200);
    for (TRichEdit *p : {reference.get(), pane.get()}) {
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
    }
    const Measures a = measure(*reference);
    const Measures b = measure(*pane);
    QVERIFY(a.lineHeight > 0);
    // Both panes have the same zoom and font, so rounding falls alike and the sizes must be equal,
    // with no tolerance.
    QCOMPARE(b.lineHeight, a.lineHeight);
    QCOMPARE(b.indent, a.indent);
    QCOMPARE(b.cellWidth, a.cellWidth);
    QCOMPARE(b.defaultWidth, a.defaultWidth);

    // Plain text is shown in the pane's font, zoomed as well.
    auto plainReference = makePane();
    QVERIFY(plainReference->streamIn(QByteArrayView("Plain"), TRichEdit::StreamFormat::PlainText));
    QVERIFY(pane->streamIn(QByteArrayView("Plain"), TRichEdit::StreamFormat::PlainText));
    const qreal w100 = plainReference->document()->begin().layout()->lineAt(0).naturalTextWidth();
    pane->document()->documentLayout()->documentSize();
    plainReference->document()->documentLayout()->documentSize();
    const qreal w200 = pane->document()->begin().layout()->lineAt(0).naturalTextWidth();
    // 13 pixels doubled is a whole 26, so no font rounding comes in, and the width may be 1.9 to
    // 2.1 times that at 100 %.
    QVERIFY2(std::abs(w200 - 2 * w100) <= 0.1 * w100, qPrintable(QString::number(w200)));
}

void TestZoom::documentKeepsItsOwnLengths()
{
    auto pane = makePane();
    QVERIFY(pane->streamIn(QByteArrayView(sampleRtf()), TRichEdit::StreamFormat::RichText));
    const QTextBlock indented = blockWithText(*pane->document(), QStringLiteral("Indented"));
    // A copy of the format taken before any zooming, to be compared with the one at the end.
    const QTextBlockFormat own = indented.blockFormat();
    QCOMPARE(own.leftMargin(), 40.0); // 600 twips
    QCOMPARE(own.textIndent(), 20.0);

    // The last zoom must work from the document's own lengths, not from those of the zoom before:
    // 40 becomes 120, then 10, then 70. Rounding must not build up on the way.
    for (int zoom : {300, 25, 175})
        pane->setZoom(zoom);
    const QTextBlockFormat zoomed =
        blockWithText(*pane->document(), QStringLiteral("Indented")).blockFormat();
    // 40 * 1.75 = 70 and 20 * 1.75 = 35: while zoomed, the live document's formats hold the scaled
    // lengths.
    QCOMPARE(zoomed.leftMargin(), 70.0);
    QCOMPARE(zoomed.textIndent(), 35.0);

    // A copy carries the document's own lengths.
    QTextCursor all(pane->document());
    all.select(QTextCursor::Document);
    // copy() takes the pane's own selection, so the cursor has to be handed to the pane before it
    // counts.
    pane->setTextCursor(all);
    pane->copy();
    const QString html = QApplication::clipboard()->mimeData()->html();
    QVERIFY2(html.contains(QLatin1String("margin-left:40px")), qPrintable(html));
    QVERIFY(!html.contains(QLatin1String("margin-left:70px")));
    // ... and the pane's text, where a picture is no character.
    QCOMPARE(QApplication::clipboard()->text(), pane->paneText().text());
    QVERIFY(!QApplication::clipboard()->text().contains(QChar::ObjectReplacementCharacter));

    // Back at 100 % nothing of the zoom may remain: the whole block format equals the first one,
    // the layout has no paint device set, and the default font is at makePane()'s 13 pixels again.
    pane->setZoom(100);
    QCOMPARE(blockWithText(*pane->document(), QStringLiteral("Indented")).blockFormat(), own);
    QCOMPARE(pane->document()->documentLayout()->paintDevice(), nullptr);
    QCOMPARE(pane->document()->defaultFont().pixelSize(), 13);
}

void TestZoom::textReadInStepsIsZoomedToo()
{
    // Long enough to be read from the event loop a piece at a time.
    QByteArray rtf = numberedLines(120000, "\\pard\\li300");
    auto pane = makePane();
    pane->setZoom(200);
    QVERIFY(pane->streamIn(QByteArrayView(rtf), TRichEdit::StreamFormat::RichText));
    // Shows that the text really is read in pieces; had streamIn() finished it, the rest would not
    // test what it is meant to.
    QVERIFY(pane->isReading());
    // Runs the event loop while it waits, which is what lets the reading go on.
    QTRY_VERIFY_WITH_TIMEOUT(!pane->isReading(), 30000);
    QCoreApplication::processEvents();
    const QTextDocument &doc = *pane->document();
    // One block for each line: the final \par adds no empty block after it.
    QCOMPARE(doc.blockCount(), 120000);
    // 300 twips are 20 pixels, 40 at 200 %. Each block is looked at, because a piece missed by the
    // zoom would show 20 and one scaled twice 80, anywhere in the text.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        QCOMPARE(b.blockFormat().leftMargin(), 40.0);
    pane->setZoom(100);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        QCOMPARE(b.blockFormat().leftMargin(), 20.0);
}

void TestZoom::keepsTheSameTextInView()
{
    auto pane = makePane();
    QVERIFY(pane->streamIn(QByteArrayView(numberedLines(600)), TRichEdit::StreamFormat::RichText));
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));

    // At the start, the start stays in view.
    pane->setZoom(250);
    // Scaling a position of zero must not push the first line out of view.
    QCOMPARE(pane->verticalScrollBar()->value(), 0);
    pane->setZoom(100);

    // From the middle of the text: enough lines must follow for this one to reach the top even at
    // 25 %, where the pane shows the most text and the scroll range is shortest.
    const QTextBlock target = pane->document()->findBlockByNumber(300);
    pane->verticalScrollBar()->setValue(
        int(pane->document()->documentLayout()->blockBoundingRect(target).top()));
    QCOMPARE(topBlock(*pane), 300);
    // Large jumps up and down one after another, so that a small drift in one would carry into the
    // next and show.
    for (int zoom : {200, 500, 25, 67, 100}) {
        pane->setZoom(zoom);
        QCOMPARE(topBlock(*pane), 300);
    }
    // Zoomed in steps from the keyboard as well.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(pane.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(topBlock(*pane), 300);
    }
}

void TestZoom::printedPagesAreNotZoomed()
{
    // A page drawn as printing draws it, on a 300 dpi image.
    auto page = [](TRichEdit &pane, int *next) {
        QImage image(1200, 1600, QImage::Format_RGB32);
        // 300 dots per inch times 39.37 inches per metre is 11811.
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        image.fill(Qt::white);
        QPainter painter(&image);
        TRichEdit::FormatRange range;
        range.painter = &painter;
        range.target = &image;
        // The rectangle is in twips, 1440 to the inch: 1200 dots at 300 dpi are 4 inches or 5760
        // twips, and 1600 dots are 7680.
        range.rect = QRect(0, 0, 1200 * 1440 / 300, 1600 * 1440 / 300);
        *next = pane.formatRange(range, true);
        // Called after each page, so the one drawn at 300 % does not lean on what was kept for the
        // one at 100 %.
        pane.releaseFormatCache();
        return image;
    };
    auto pane = makePane();
    QVERIFY(pane->streamIn(QByteArrayView(sampleRtf(80)), TRichEdit::StreamFormat::RichText));
    int next100 = 0, nextZoomed = 0;
    const QImage plain = page(*pane, &next100);
    // The page must end inside the text; if all of it fitted, equal end positions would say
    // nothing about where pages break.
    QVERIFY(next100 > 0 && next100 < pane->textLength());
    pane->setZoom(300);
    const QImage zoomed = page(*pane, &nextZoomed);
    QCOMPARE(nextZoomed, next100);
    // Pixel for pixel, which also catches a change of fonts or indents too small to move the page
    // break.
    QVERIFY(zoomed == plain);
}

// Each zoom key says the zoom on the pane, over the viewport's top right corner, for about a
// second, and to a screen reader; the zoom set by the program says nothing.
void TestZoom::indicatorSaysTheZoom_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("said"); // empty: nothing shown
    QTest::newRow("Ctrl =") << 100 << "Ctrl ="
                            << "110 %";
    QTest::newRow("Ctrl -") << 150 << "Ctrl -"
                            << "125 %";
    QTest::newRow("Ctrl 0") << 250 << "Ctrl 0"
                            << "100 %";
    // The zoom does not change here and zoomChanged is not sent, as steps() shows, yet the key is
    // still answered. What is said cannot depend on that signal.
    QTest::newRow("Ctrl = at the last step") << 500 << "Ctrl ="
                                             << "500 %";
    QTest::newRow("Ctrl and the wheel, two notches") << 100 << "wheel"
                                                     << "125 %";
    QTest::newRow("set by the program") << 100 << "set"
                                        << "";
}

void TestZoom::indicatorSaysTheZoom()
{
    QFETCH(int, from);
    QFETCH(QString, act);
    QFETCH(QString, said);
    auto pane = makePane();
    QVERIFY(pane->streamIn(QByteArrayView(numberedLines(300)), TRichEdit::StreamFormat::RichText));
    pane->setZoom(from);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    if (act == QLatin1String("Ctrl ="))
        QTest::keyClick(pane.get(), Qt::Key_Equal, Qt::ControlModifier);
    else if (act == QLatin1String("Ctrl -"))
        QTest::keyClick(pane.get(), Qt::Key_Minus, Qt::ControlModifier);
    else if (act == QLatin1String("Ctrl 0"))
        QTest::keyClick(pane.get(), Qt::Key_0, Qt::ControlModifier);
    else if (act == QLatin1String("wheel")) {
        const QPointF at(50, 50);
        QWheelEvent event(at, pane->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 240),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(pane->viewport(), &event);
    } else
        pane->setZoom(200);
    // May be null if no zoom key has been used on this pane, which is why the row with nothing
    // said accepts either a missing or a hidden indicator.
    auto *indicator = pane->findChild<PaneIndicator *>();
    if (said.isEmpty()) {
        QVERIFY(!indicator || !indicator->isVisible());
        return;
    }
    QVERIFY(indicator);
    QVERIFY(indicator->isVisible());
    QCOMPARE(indicator->text(), said);
    QCOMPARE(Announcer::of(pane.get())->message(), said);
    // Over the viewport, at its top right, and not carried off when the text scrolls.
    const QRect view = pane->viewport()->geometry();
    const QRect box = indicator->geometry();
    QVERIFY2(view.contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                .arg(box.x())
                                                .arg(box.y())
                                                .arg(box.width())
                                                .arg(box.height())));
    // Loose bounds, a quarter of the view each way, so the indicator's margins can change without
    // breaking the test.
    QVERIFY(view.right() - box.right() < view.width() / 4);
    QVERIFY(box.top() - view.top() < view.height() / 4);
    // Scrolling a widget's contents in Qt moves its child widgets along, so an indicator placed
    // inside the viewport would be carried off here.
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum() / 2);
    QCOMPARE(indicator->geometry(), box);
    // Drawn in the pane's colours the other way round.
    QCOMPARE(indicator->palette().color(QPalette::Window), pane->palette().color(QPalette::Text));
    // The wait ends as soon as the indicator hides; five times its normal time is slack for a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(!indicator->isVisible(), 5 * PaneIndicator::kShownMs);
}

// A window of the pane's own, its keyboard in a text field: the zoom keys zoom the pane and type
// nothing; other keys are the field's.
void TestZoom::zoomKeysInAnotherWindow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected"); // from 150
    QTest::newRow("Ctrl =") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << 175;
    QTest::newRow("Ctrl +") << int(Qt::Key_Plus) << int(Qt::ControlModifier) << 175;
    QTest::newRow("Ctrl Shift +") << int(Qt::Key_Plus)
                                  << int(Qt::ControlModifier | Qt::ShiftModifier) << 175;
    QTest::newRow("Ctrl keypad +")
        << int(Qt::Key_Plus) << int(Qt::ControlModifier | Qt::KeypadModifier) << 175;
    QTest::newRow("Ctrl -") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << 125;
    QTest::newRow("Ctrl 0") << int(Qt::Key_0) << int(Qt::ControlModifier) << 100;
    QTest::newRow("= alone is typed") << int(Qt::Key_Equal) << int(Qt::NoModifier) << 150;
}

void TestZoom::zoomKeysInAnotherWindow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    auto pane = makePane();
    pane->setZoom(150);
    pane->show();
    QWidget other;
    auto *field = new QLineEdit(&other);
    pane->addZoomKeys(other);
    other.show();
    other.activateWindow();
    // Active, not just exposed: keyboard focus belongs to the active window, so the field would
    // not have it otherwise.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    field->setFocus();
    // The key goes to the field, not the pane, so it reaches the zoom only through what
    // addZoomKeys() set up on the other window.
    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(pane->zoom(), expected);
    auto *indicator = pane->findChild<PaneIndicator *>();
    // An expected 150 marks the row whose key is left to the field. The text compared is that
    // row's "=", so another row of this sort needs its own text here.
    if (expected == 150) {
        QCOMPARE(field->text(), QStringLiteral("="));
        QVERIFY(!indicator || !indicator->isVisible());
        return;
    }
    QCOMPARE(field->text(), QString());
    QVERIFY(indicator && indicator->isVisible());
    QCOMPARE(indicator->text(), QStringLiteral("%1 %").arg(expected));
    // Said where the keyboard is.
    QCOMPARE(Announcer::of(&other)->message(), indicator->text());
}

// A copy of another pane's text: the same text, with the lengths of its own size under this
// pane's zoom, whatever the source's; the source keeps its document and zoom.
void TestZoom::aCopyHasItsOwnZoom()
{
    auto source = makePane();
    source->setZoom(150);
    QVERIFY(source->streamIn(QByteArrayView(sampleRtf()), TRichEdit::StreamFormat::RichText));
    // Kept to check by address that copying did not give the source another document.
    const QTextDocument *shown = source->document();
    // Made without makePane(), so the right font can only have come from showCopyOf().
    TRichEdit copy;
    copy.setZoom(200);
    copy.showCopyOf(*source);
    QCOMPARE(copy.paneText().text(), source->paneText().text());
    QCOMPARE(copy.font(), source->font());
    QVERIFY(copy.document() != shown);
    QCOMPARE(source->document(), shown);
    QCOMPARE(source->zoom(), 150);
    QCOMPARE(copy.zoom(), 200);
    // What the copy should look like: the same text read directly at 200 %. The 40 pixel indent
    // must be 80 there; scaling the source's already zoomed 60 would give 120.
    auto reference = makePane();
    reference->setZoom(200);
    QVERIFY(reference->streamIn(QByteArrayView(sampleRtf()), TRichEdit::StreamFormat::RichText));
    for (TRichEdit *p : {reference.get(), &copy}) {
        p->resize(700, 500);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
    }
    const Measures a = measure(*reference);
    const Measures b = measure(copy);
    QVERIFY(a.lineHeight > 0);
    QCOMPARE(b.indent, a.indent);
    QCOMPARE(b.firstLine, a.firstLine);
    QCOMPARE(b.cellWidth, a.cellWidth);
    QCOMPARE(b.pictureHeight, a.pictureHeight);
    QCOMPARE(b.defaultWidth, a.defaultWidth);

    // A text still being read is copied whole.
    QVERIFY(
        source->streamIn(QByteArrayView(numberedLines(120000)), TRichEdit::StreamFormat::RichText));
    // The source must still be reading at this point, or the copy below would be of a finished
    // text.
    QVERIFY(source->isReading());
    copy.showCopyOf(*source);
    // Checked straight after the call, with no wait between: the copy has all its lines when
    // showCopyOf() returns, and the source's length agrees.
    QCOMPARE(copy.document()->blockCount(), 120000);
    QCOMPARE(copy.textLength(), source->textLength());
}

// The zoom at which the widest line just fits: no line wraps there, one does a percent above;
// the bounds hold where the text is too wide or too narrow for them.
void TestZoom::fitsTheWidestLine_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("bound"); // the bound the fit stops at, if any
    QTest::newRow("wide") << 900 << 25 << 500 << QString();
    QTest::newRow("narrow") << 300 << 25 << 500 << QString();
    // The lower bound wins over fitting: the answer is 100 although the widest line still wraps
    // there.
    QTest::newRow("too wide for the lower bound") << 120 << 100 << 500 << QStringLiteral("from");
    QTest::newRow("room for more than the upper bound") << 900 << 25 << 110 << QStringLiteral("to");
}

void TestZoom::fitsTheWidestLine()
{
    QFETCH(int, width);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, bound);
    auto pane = makePane();
    pane->setZoom(75); // the pane's own zoom does not count
    QVERIFY(pane->streamIn(QByteArrayView(songRtf()), TRichEdit::StreamFormat::RichText));
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    // The width wanted is the viewport's, so what the pane has around it, such as frame and scroll
    // bar, is added: with 20 pixels of those, 900 asks for 920.
    pane->resize(width + pane->width() - pane->viewport()->width(), 500);
    QCOMPARE(pane->viewport()->width(), width);
    const QString before = pane->paneText().text();

    const int fit = pane->zoomToFit(width, from, to);
    // zoomToFit() only answers a question; the pane's zoom and text are the same afterwards, and
    // using the result is up to the caller.
    QCOMPARE(pane->zoom(), 75);
    QCOMPARE(pane->paneText().text(), before);
    if (bound == QLatin1String("from")) {
        QCOMPARE(fit, from);
        pane->setZoom(fit);
        QVERIFY(!wrapped(*pane).isEmpty());
        return;
    }
    if (bound == QLatin1String("to")) {
        QCOMPARE(fit, to);
        pane->setZoom(fit);
        QCOMPARE(wrapped(*pane), QStringList());
        return;
    }
    // Strictly between the bounds, so the text's width settled the result and there is room to try
    // one percent more.
    QVERIFY2(fit > from && fit < to, qPrintable(QString::number(fit)));
    pane->setZoom(fit);
    QCOMPARE(wrapped(*pane), QStringList());
    // One percent more must wrap the indented line and no other. That shows the fit is the largest
    // possible and that the indent was counted.
    pane->setZoom(fit + 1);
    QCOMPARE(wrapped(*pane), QStringList{QStringLiteral("An indented line nearly as long")});
}

BRUMVEL_TEST_MAIN(TestZoom)
#include "tst_zoom.moc"
