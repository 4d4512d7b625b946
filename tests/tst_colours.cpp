// Colours that follow the desktop: the contrast measure, the remap of colours that do not read
// on the pane's background, and paper that has colours of its own.
#include "platform/contrast.h"
#include "platform/trichedit.h"
#include "support/testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <cmath>

namespace {

// All three colour groups get the same values, so the expected colours do not depend on whether
// the test window is active.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xee, 0xee, 0xee);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, window);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, window);
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::Button, window);
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::Highlight, QColor(0x3d, 0x6d, 0xb5));
        p.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    return p;
}

// Sets the application's palette for the life of the object, as a desktop theme does.
class DesktopPalette
{
public:
    // The old palette is saved in the initialiser list, before the new one is set. Objects may be
    // nested: each puts back what it found, so an inner one ending brings back the outer one's
    // palette.
    explicit DesktopPalette(const QPalette &palette)
        : m_old(QApplication::palette())
    {
        QApplication::setPalette(palette);
        // Widgets hear of it from the event loop.
        QCoreApplication::processEvents();
    }
    ~DesktopPalette()
    {
        // Events are processed here as well, so that a pane that outlives this object has taken up
        // the old palette by the next statement.
        QApplication::setPalette(m_old);
        QCoreApplication::processEvents();
    }

private:
    QPalette m_old;
};

// Colour table: 1 black, 2 maroon, 3 navy, 4 white, 5 yellow.
const QByteArray kHeader = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                           "{\\colortbl;\\red0\\green0\\blue0;\\red128\\green0\\blue0;"
                           "\\red0\\green0\\blue128;\\red255\\green255\\blue255;"
                           "\\red255\\green255\\blue0;}";

// Builds a pane of fixed font and size around a piece of RTF. It returns null if the text cannot
// be read, so callers check the pointer before using it.
std::unique_ptr<TRichEdit> paneWith(const QByteArray &body)
{
    auto pane = std::make_unique<TRichEdit>();
    pane->setFont(QFont(QStringLiteral("Lucida Console")));
    pane->setFontHeight(13);
    pane->resize(600, 400);
    // kHeader leaves the outermost RTF group open and the brace added here closes it. The bytes
    // need a named variable because the QByteArrayView passed on does not own them.
    const QByteArray rtf = kHeader + body + "}";
    if (!pane->streamIn(QByteArrayView(rtf), TRichEdit::StreamFormat::RichText))
        return nullptr;
    return pane;
}

// Returns the first block that starts with text, or an invalid block if there is none. Where two
// paragraphs begin alike, only the earlier one can be found.
QTextBlock blockWithText(const QTextDocument &doc, const QString &text)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().startsWith(text))
            return b;
    return QTextBlock();
}

// The colour the pane draws the first character of block's text in.
QColor shownColour(const QTextBlock &block)
{
    QColor colour = block.begin().fragment().charFormat().foreground().color();
    // A brush that was never set still reports black as its colour. Returning an invalid colour
    // instead keeps text without a colour of its own apart from text that is really black.
    if (block.begin().fragment().charFormat().foreground().style() == Qt::NoBrush)
        colour = QColor();
    // Formats on the layout are drawn over the document's own without changing it, and this is
    // where the pane's remapped colours are looked for. Only a range that covers the first
    // character counts; with several, the last one wins.
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        if (r.start == 0 && r.format.hasProperty(QTextFormat::ForegroundBrush))
            colour = r.format.foreground().color();
    return colour;
}

// Hue is in degrees, 0 to 359; saturation and lightness run from 0 to 255.
QColor hsl(int h, int s, int l)
{
    return QColor::fromHsl(h, s, l);
}

} // namespace

class TestColours : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ratio_data();
    void ratio();
    void readable_data();
    void readable();
    void readableTakesTheNearerSide_data();
    void readableTakesTheNearerSide();

    void paneFollowsTheDesktop();
    void unreadableColoursAreRemapped();
    void shadingIsTheBackgroundOfItsText();
    void paperHasColoursOfItsOwn();
};

void TestColours::ratio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("expected");
    // White has luminance 1 and black 0, so the ratio is (1 + 0.05) / (0 + 0.05) = 21, the largest
    // there is.
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("white on black, either order") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("a colour on itself")
        << QColor(0x80, 0x20, 0x40) << QColor(0x80, 0x20, 0x40) << 1.0;
    // Reference values of the guidelines' own examples.
    QTest::newRow("#777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
    QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
    QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
    // Navy's luminance is about 0.0156, so (0.0156 + 0.05) / 0.05 gives 1.31, within the 0.01
    // allowed.
    QTest::newRow("navy on black") << QColor(0, 0, 0x80) << QColor(Qt::black) << 1.32;
}

void TestColours::ratio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, expected);
    QVERIFY2(std::abs(Contrast::ratio(a, b) - expected) < 0.01,
             qPrintable(QString::number(Contrast::ratio(a, b))));
}

void TestColours::readable_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");

    const QColor dark(0x1e, 0x1e, 0x1e), white(Qt::white);
    QTest::newRow("black on white is kept") << QColor(Qt::black) << white << true;
    QTest::newRow("maroon on white is kept") << QColor(0x80, 0, 0) << white << true;
    QTest::newRow("light grey on dark is kept") << QColor(0xcc, 0xcc, 0xcc) << dark << true;
    // This row and "just short on white" enclose the limit: #767676 reaches 4.54 on white and is
    // kept, #777777 reaches 4.48 and is not.
    QTest::newRow("just enough is kept") << QColor(0x76, 0x76, 0x76) << white << true;

    QTest::newRow("black on dark") << QColor(Qt::black) << dark << false;
    QTest::newRow("maroon on dark") << QColor(0x80, 0, 0) << dark << false;
    QTest::newRow("navy on dark") << QColor(0, 0, 0x80) << dark << false;
    QTest::newRow("dark green on dark") << QColor(0, 0x60, 0x40) << dark << false;
    QTest::newRow("yellow on white") << QColor(Qt::yellow) << white << false;
    QTest::newRow("just short on white") << QColor(0x77, 0x77, 0x77) << white << false;
    QTest::newRow("white on white") << QColor(Qt::white) << white << false;
    QTest::newRow("pale blue on white") << hsl(210, 200, 200) << white << false;
    // Only one direction works here. White on this grey gives about 3.95, too little, while black
    // gives about 5.3, so the result has to be darker.
    QTest::newRow("mid grey on mid grey")
        << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << false;
    QTest::newRow("red on a yellow shading") << QColor(Qt::red) << QColor(Qt::yellow) << false;
    // The other way round: black on navy gives only 1.31, so the blue has to become lighter.
    QTest::newRow("blue on a navy shading") << QColor(0, 0, 0xff) << QColor(0, 0, 0x80) << false;
}

void TestColours::readable()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    QFETCH(bool, kept);
    const QColor result = Contrast::readable(colour, background);
    const qreal reached = Contrast::ratio(result, background);
    // A colour that already reads must come back exactly as it went in, without rounding from a
    // trip through HSL.
    if (kept) {
        QCOMPARE(result, colour);
        return;
    }
    QVERIFY(result != colour);
    QVERIFY2(reached >= Contrast::kMinRatio, qPrintable(QString::number(reached)));
    const QColor in = colour.toHsl(), out = result.toHsl();
    // The hue stays unless the colour had to go all the way to black or white.
    const bool extreme = out.lightness() == 0 || out.lightness() == 255;
    // Greys have no hue to compare, and at pure black or white the hue is lost. The small margins
    // below allow for rounding to 8-bit channels.
    if (in.hslSaturation() > 0 && !extreme) {
        QVERIFY2(std::abs(in.hslHue() - out.hslHue()) <= 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(in.hslHue()).arg(out.hslHue())));
        QVERIFY2(std::abs(in.hslSaturation() - out.hslSaturation()) <= 3,
                 qPrintable(
                     QStringLiteral("%1 -> %2").arg(in.hslSaturation()).arg(out.hslSaturation())));
    }
    // Nearest: no lightness nearer to the colour's own reads, lighter or darker (found here by
    // walking out from it in small steps).
    const float h = std::max(in.hslHueF(), 0.0f), s = in.hslSaturationF(), l = in.lightnessF();
    // Two lightnesses differ by at most 1, so 2 means nothing found yet, and it also keeps the
    // loop going. If no step reads, it stays 2 and the final check fails.
    qreal nearest = 2;
    for (int i = 1; i <= 1000 && nearest > 1; ++i) {
        // Both directions are tried at each distance before moving further out, so the first hit
        // is the nearest. From black, l = 0, the darker side falls outside the range and is
        // skipped.
        for (int sign : {1, -1}) {
            const qreal at = l + sign * i / 1000.0;
            if (at < 0 || at > 1)
                continue;
            if (Contrast::ratio(QColor::fromHslF(h, s, float(at)), background)
                >= Contrast::kMinRatio)
                nearest = std::min(nearest, std::abs(at - l));
        }
    }
    // The margin of 0.006 covers the search step of 0.001 plus one 8-bit step of lightness, 1/255
    // or about 0.004.
    QVERIFY2(std::abs(std::abs(out.lightnessF() - l) - nearest) <= 0.006,
             qPrintable(QStringLiteral("moved %1, nearest %2")
                            .arg(std::abs(out.lightnessF() - l))
                            .arg(nearest)));
}

void TestColours::readableTakesTheNearerSide_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("lighter");

    // On this grey both white (4.54:1) and black (4.62:1) read, so a colour that does not can
    // go either way: the nearer wins.
    const QColor even(0x76, 0x76, 0x76);
    QVERIFY(Contrast::ratio(Qt::white, even) >= Contrast::kMinRatio);
    QVERIFY(Contrast::ratio(Qt::black, even) >= Contrast::kMinRatio);
    QTest::newRow("light grey goes lighter") << QColor(0xa0, 0xa0, 0xa0) << even << true;
    QTest::newRow("dark grey goes darker") << QColor(0x50, 0x50, 0x50) << even << false;
    QTest::newRow("pale blue goes lighter") << hsl(210, 120, 170) << even << true;
    QTest::newRow("dark red goes darker") << hsl(0, 200, 70) << even << false;
}

void TestColours::readableTakesTheNearerSide()
{
    QFETCH(QColor, colour);
    QFETCH(QColor, background);
    QFETCH(bool, lighter);
    QVERIFY(Contrast::ratio(colour, background) < Contrast::kMinRatio);
    const QColor result = Contrast::readable(colour, background);
    QVERIFY2(Contrast::ratio(result, background) >= Contrast::kMinRatio, qPrintable(result.name()));
    if (lighter)
        QVERIFY2(result.lightness() > colour.lightness(), qPrintable(result.name()));
    else
        QVERIFY2(result.lightness() < colour.lightness(), qPrintable(result.name()));
}

void TestColours::paneFollowsTheDesktop()
{
    // Declared outside the block so that the pane outlives the dark palette and can be checked
    // after the change back.
    std::unique_ptr<TRichEdit> pane;
    {
        DesktopPalette dark(darkPalette());
        pane = paneWith("Default text\\par");
        QVERIFY(pane);
        pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
        QCOMPARE(pane->viewport()->palette().color(pane->viewport()->backgroundRole()),
                 QColor(0x1e, 0x1e, 0x1e));
        QCOMPARE(pane->palette().color(QPalette::Text), QColor(0xee, 0xee, 0xee));
        // Drawn: light text on the dark pane.
        const QImage shot = pane->viewport()->grab().toImage();
        // One short line at the top leaves the bottom right corner free of text, so this pixel
        // shows plain background.
        QCOMPARE(shot.pixelColor(shot.width() - 5, shot.height() - 5), QColor(0x1e, 0x1e, 0x1e));
        // Text is drawn at lightness 238 on 30. Counting only pixels above 0xc0 (192) leaves out
        // most of the blended glyph edges, and the area covers the start of the first line.
        int light = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 150; ++x)
                light += shot.pixelColor(x, y).lightness() > 0xc0;
        QVERIFY2(light > 20, qPrintable(QString::number(light)));
    }
    // The desktop changes back: so does the pane, with no setting of its own in the way.
    QCOMPARE(pane->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    QCOMPARE(pane->palette().color(QPalette::Text), QApplication::palette().color(QPalette::Text));
    // The selection is still hidden while the pane is not focused.
    QCOMPARE(pane->palette().brush(QPalette::Inactive, QPalette::Highlight).style(), Qt::NoBrush);
}

void TestColours::unreadableColoursAreRemapped()
{
    // \cf0 means no colour of its own, so "Auto" takes the pane's text colour. The last paragraph
    // has white text on colour 1, black, as its highlight.
    const QByteArray body = "\\cf1 Black\\par \\cf2 Maroon\\par \\cf3 Navy\\par"
                            " \\cf4 White\\par \\cf0 Auto\\par"
                            " \\cf4\\highlight1 Highlighted\\par";
    DesktopPalette dark(darkPalette());
    auto pane = paneWith(body);
    QVERIFY(pane);
    const QColor background(0x1e, 0x1e, 0x1e);
    const QTextDocument &doc = *pane->document();

    for (const char *name : {"Black", "Maroon", "Navy"}) {
        const QTextBlock block = blockWithText(doc, QLatin1String(name));
        const QColor own = block.begin().fragment().charFormat().foreground().color();
        const QColor shown = shownColour(block);
        // The expected value comes from the same function the pane is to use, so this checks which
        // two colours go in; readable() checks the function itself.
        QCOMPARE(shown, Contrast::readable(own, background));
        QVERIFY2(Contrast::ratio(shown, background) >= Contrast::kMinRatio, name);
        // The document itself keeps its colour.
        QVERIFY(own != shown);
    }
    // Colours that read already, and the default colour, are drawn as they are.
    for (const char *name : {"White", "Auto"})
        QVERIFY2(blockWithText(doc, QLatin1String(name)).layout()->formats().isEmpty(), name);
    // White on its own black highlight reads: kept.
    QVERIFY(blockWithText(doc, QStringLiteral("Highlighted")).layout()->formats().isEmpty());

    // The same document on a light desktop needs nothing.
    {
        // Base and Text are set outright, because the outcome below rests on these two whatever
        // the rest of the palette holds.
        QPalette light;
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Text, Qt::black);
        // Ends with this block, which brings the dark palette back for the picture taken further
        // down.
        DesktopPalette desk(light);
        for (const char *name : {"Black", "Maroon", "Navy", "Auto"})
            QVERIFY2(blockWithText(doc, QLatin1String(name)).layout()->formats().isEmpty(), name);
        // White on white does not read there.
        QCOMPARE(shownColour(blockWithText(doc, QStringLiteral("White"))),
                 Contrast::readable(Qt::white, Qt::white));
    }

    // On screen: none of the black text is left on the dark pane.
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    const QImage shot = pane->viewport()->grab().toImage();
    const QTextBlock black = blockWithText(doc, QStringLiteral("Black"));
    // The layout's coordinates serve as viewport coordinates here because the pane has not been
    // scrolled.
    const QRect line = doc.documentLayout()->blockBoundingRect(black).toAlignedRect();
    // The background has lightness 30, so pixels below 22 count as darker. Leftover black text
    // would give 0; the gap of 8 leaves room for small rounding differences.
    int darkerThanThePane = 0;
    for (int y = line.top(); y < line.bottom(); ++y)
        for (int x = line.left(); x < line.left() + 60; ++x)
            darkerThanThePane += shot.pixelColor(x, y).lightness() < background.lightness() - 8;
    QCOMPARE(darkerThanThePane, 0);
}

void TestColours::shadingIsTheBackgroundOfItsText()
{
    DesktopPalette dark(darkPalette());
    auto pane = paneWith("\\cf1 Shaded black\\par \\cf0 Shaded auto\\par \\cf2 Maroon"
                         "\\par\\trowd\\cellx2000\\pard\\intbl\\cf0 In a cell\\cell\\row"
                         "\\pard\\cf5 Yellow\\par");
    QVERIFY(pane);
    QTextDocument &doc = *pane->document();
    const QColor paleYellow(0xff, 0xf5, 0xc0);

    // A paragraph shading the document sets, as a word processor's: light, for paper.
    QTextCursor cursor(&doc);
    for (const char *name : {"Shaded black", "Shaded auto"}) {
        // With no selection, mergeBlockFormat() applies to the block the cursor is in. Merging
        // changes only the background and leaves the paragraph's other settings alone.
        cursor.setPosition(blockWithText(doc, QLatin1String(name)).position());
        QTextBlockFormat f;
        f.setBackground(paleYellow);
        cursor.mergeBlockFormat(f);
    }
    // Black on the pale shading reads: kept. The pane's light default colour does not.
    QVERIFY(blockWithText(doc, QStringLiteral("Shaded black")).layout()->formats().isEmpty());
    // Read straight after the edit with no events processed in between, so the pane has to update
    // its colours as part of the document change.
    const QColor autoShown = shownColour(blockWithText(doc, QStringLiteral("Shaded auto")));
    QCOMPARE(autoShown, Contrast::readable(QColor(0xee, 0xee, 0xee), paleYellow));
    // The pane's default colour is light; a result under half lightness shows that it was moved to
    // the dark side, the only one that reads on pale yellow.
    QVERIFY(autoShown.lightness() < 0x80);

    // A table cell's shading likewise.
    const QTextBlock cellBlock = blockWithText(doc, QStringLiteral("In a cell"));
    // currentTable() is null when the cursor is not inside a table, which would mean that the RTF
    // row did not become one.
    QTextTable *table = QTextCursor(cellBlock).currentTable();
    QVERIFY(table);
    QTextTableCell cell = table->cellAt(cellBlock.position());
    // format() returns a copy, so the changed shading takes effect only when setFormat() writes it
    // back.
    QTextTableCellFormat cf = cell.format().toTableCellFormat();
    cf.setBackground(paleYellow);
    cell.setFormat(cf);
    const QColor inCell = shownColour(blockWithText(doc, QStringLiteral("In a cell")));
    QCOMPARE(inCell, Contrast::readable(QColor(0xee, 0xee, 0xee), paleYellow));

    // Yellow on the dark pane reads; on a pale shading it would not.
    QVERIFY(blockWithText(doc, QStringLiteral("Yellow")).layout()->formats().isEmpty());
    cursor.setPosition(blockWithText(doc, QStringLiteral("Yellow")).position());
    QTextBlockFormat f;
    f.setBackground(paleYellow);
    cursor.mergeBlockFormat(f);
    const QColor yellow = shownColour(blockWithText(doc, QStringLiteral("Yellow")));
    QVERIFY(Contrast::ratio(yellow, paleYellow) >= Contrast::kMinRatio);
    // Pure yellow has hue 60, and the remap may change its lightness but not its hue.
    QVERIFY2(std::abs(yellow.toHsl().hslHue() - 60) <= 2, qPrintable(yellow.name()));
}

void TestColours::paperHasColoursOfItsOwn()
{
    // A dark desktop: the screen lightens maroon, and leaves yellow as it is.
    DesktopPalette dark(darkPalette());
    auto pane = paneWith("\\fs144\\cf2 MMM\\par \\cf0 MMM\\par \\cf5 MMM\\par");
    QVERIFY(pane);
    const QColor maroon(0x80, 0, 0), yellow(Qt::yellow);
    const QColor remapped = shownColour(blockWithText(*pane->document(), QStringLiteral("MMM")));
    QCOMPARE(remapped, Contrast::readable(maroon, QColor(0x1e, 0x1e, 0x1e)));

    QImage page(1200, 1800, QImage::Format_RGB32);
    page.setDotsPerMeterX(3780); // 96 dpi
    page.setDotsPerMeterY(3780);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        TRichEdit::FormatRange range;
        range.painter = &painter;
        range.target = &page;
        range.rect = QRect(0, 0, 1200 * 15, 1800 * 15);
        QCOMPARE(pane->formatRange(range, true), pane->textLength());
        pane->releaseFormatCache();
    }
    // The text's solid insides, as white paper wants them whatever the desktop: maroon reads
    // there and stays, the default is black, and yellow is darkened as the light screen does.
    const QColor darkened = Contrast::readable(yellow, Qt::white);
    QVERIFY(darkened != yellow);
    int own = 0, black = 0, screen = 0, pureYellow = 0, yellowOnPaper = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            own += c == maroon;
            black += c == QColor(Qt::black);
            screen += c == remapped;
            pureYellow += c == yellow;
            yellowOnPaper += c == darkened;
        }
    }
    QVERIFY2(own > 500, qPrintable(QString::number(own)));
    QVERIFY2(black > 500, qPrintable(QString::number(black)));
    QVERIFY2(yellowOnPaper > 500, qPrintable(QString::number(yellowOnPaper)));
    QCOMPARE(screen, 0);
    QCOMPARE(pureYellow, 0);
    // The pane's own document keeps its colours.
    QCOMPARE(blockWithText(*pane->document(), QStringLiteral("MMM"))
                 .next()
                 .next()
                 .begin()
                 .fragment()
                 .charFormat()
                 .foreground()
                 .color(),
             yellow);
}

BRUMVEL_TEST_MAIN(TestColours)
#include "tst_colours.moc"
