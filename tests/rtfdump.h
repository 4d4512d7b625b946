/*
 * Turns reader output into text by two routes. document() starts at a finished QTextDocument's
 * root frame and recurses through frames, tables, cells and blocks, adding to one string passed
 * along by reference. RecordingSink sits earlier: it takes the parser's calls and appends each to
 * its own string in the order they arrive. Both routes share quoted() and colour() and use the
 * same short words for run formats, so the two kinds of dump read alike.
 */
#pragma once
// Readable dumps of what the RTF reader produced, for golden files and test tables: one line
// per paragraph with its non-default formats, each run quoted with its own formats.

#include "rtf/rtfsink.h"

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace RtfDump {

// The backslash is escaped along with the quote, so a tab, printed as \t, can't be confused with a
// backslash followed by the letter t.
inline QString quoted(QStringView text)
{
    QString out = QStringLiteral("\"");
    for (QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case 0x2028:
            out += QStringLiteral("\\n");
            break;
        case 0xA0:
            out += QStringLiteral("\\~");
            break;
        case 0xAD:
            out += QStringLiteral("\\-");
            break;
        default:
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) || c.isSurrogate()
                || c.unicode() == 0xFFFD || c.unicode() == 0xFEFF
                || (c.unicode() >= 0x2000 && c.unicode() <= 0x200F))
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                out += c;
        }
    }
    return out + u'"';
}

// HexRgb leaves out alpha, so colours that differ only in opacity print the same.
inline QString colour(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// At 96 dpi a pixel is 1440 / 96 = 15 twips, so 48 px prints as 720. Rounding absorbs the
// fractions left by converting twips to pixels and back.
inline QString twips(double px)
{
    return QString::number(qRound(px * 15));
}

// Formats of a run in the document, as set by the reader (not inherited from the default).
inline QString charFormat(const QTextCharFormat &f)
{
    // The order of the checks is the order of the words in the dump, so moving one changes the
    // expected strings.
    QStringList p;
    // hasProperty() separates a value that was set from one that merely equals a default; a size
    // set to the default size still prints.
    if (f.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
        p << u"font=" + families.join(u',');
    }
    if (f.hasProperty(QTextFormat::FontPointSize))
        p << QString::number(f.fontPointSize()) + u"pt";
    // Heavier weights than Bold also print as b; DemiBold prints nothing.
    if (f.fontWeight() >= QFont::Bold)
        p << QStringLiteral("b");
    if (f.fontItalic())
        p << QStringLiteral("i");
    // The number is Qt's enum value, so a plain single underline is u1.
    if (f.underlineStyle() != QTextCharFormat::NoUnderline)
        p << QStringLiteral("u%1").arg(int(f.underlineStyle()));
    if (f.hasProperty(QTextFormat::TextUnderlineColor))
        p << u"ulc=" + colour(f.underlineColor());
    if (f.fontStrikeOut())
        p << QStringLiteral("s");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        p << QStringLiteral("super");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        p << QStringLiteral("sub");
    if (f.fontCapitalization() == QFont::AllUppercase)
        p << QStringLiteral("caps");
    if (f.fontCapitalization() == QFont::SmallCaps)
        p << QStringLiteral("smallcaps");
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        p << u"fg=" + colour(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        p << u"bg=" + colour(f.background().color());
    if (f.isAnchor())
        p << u"link=" + f.anchorHref();
    return p.join(u' ');
}

// Values are compared with zero, so a margin explicitly set to 0 looks the same as one never set.
inline QString blockFormat(const QTextBlockFormat &f)
{
    QStringList p;
    // The mask drops the vertical flags. Left alignment matches no branch and prints nothing.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        p << QStringLiteral("right");
    else if (a & Qt::AlignHCenter)
        p << QStringLiteral("center");
    else if (a & Qt::AlignJustify)
        p << QStringLiteral("justify");
    if (f.leftMargin())
        p << u"li=" + twips(f.leftMargin());
    if (f.rightMargin())
        p << u"ri=" + twips(f.rightMargin());
    if (f.textIndent())
        p << u"fi=" + twips(f.textIndent());
    if (f.topMargin())
        p << u"sb=" + twips(f.topMargin());
    if (f.bottomMargin())
        p << u"sa=" + twips(f.bottomMargin());
    // The height is printed raw, not in twips, because its unit depends on the type after the
    // slash: 150 percent proportional spacing gives line=150/1.
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        p << QStringLiteral("line=%1/%2").arg(f.lineHeight()).arg(f.lineHeightType());
    for (const QTextOption::Tab &t : f.tabPositions())
        p << QStringLiteral("tab=%1/%2").arg(twips(t.position)).arg(int(t.type));
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        p << QStringLiteral("page-break");
    if (f.nonBreakableLines())
        p << QStringLiteral("keep");
    return p.join(u' ');
}

// Declared early because dumpTable() calls it for frames inside cells, while dumpFrame() calls
// dumpTable(): nesting is handled by this mutual recursion.
inline void dumpFrame(const QTextFrame *frame, const QString &indent, QString &out);

// A centred block with a bold run and a plain one gives P {center} {b}"Hi" "there". An empty block
// still gets its line, so empty paragraphs can be counted.
inline void dumpBlock(const QTextBlock &block, const QString &indent, QString &out)
{
    out += indent + u"P";
    const QString bf = blockFormat(block.blockFormat());
    if (!bf.isEmpty())
        out += u" {" + bf + u'}';
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        const QTextCharFormat cf = frag.charFormat();
        // An image fragment's text is only a placeholder character, so images have to be caught
        // before the text is quoted.
        if (cf.isImageFormat()) {
            const QTextImageFormat img = cf.toImageFormat();
            // The format carries just a name; the pixels are a document resource under that name.
            // A resource that doesn't convert to QImage yields a null image, printed as 0x0.
            const QImage image = block.document()
                                     ->resource(QTextDocument::ImageResource, QUrl(img.name()))
                                     .value<QImage>();
            // The first pair is the stored picture's own pixels, the second its display size: a
            // 4x4 picture shown at 20 by 20 px ends in "shown 300x300 twips".
            out += QStringLiteral(" [image %1x%2 px shown %3x%4 twips]")
                       .arg(image.width())
                       .arg(image.height())
                       .arg(twips(img.width()))
                       .arg(twips(img.height()));
            continue;
        }
        const QString f = charFormat(cf);
        out += u' ';
        if (!f.isEmpty())
            out += u'{' + f + u'}';
        out += quoted(frag.text());
    }
    out += u'\n';
}

inline void dumpTable(const QTextTable *table, const QString &indent, QString &out)
{
    const QTextTableFormat tf = table->format();
    QStringList widths;
    // Each constraint's raw number is taken as pixels, whatever the length's type.
    for (const QTextLength &l : tf.columnWidthConstraints())
        widths << twips(l.rawValue());
    out += indent + QStringLiteral("TABLE %1x%2").arg(table->rows()).arg(table->columns());
    if (!widths.isEmpty())
        out += u" widths=" + widths.join(u',');
    out += u'\n';
    for (int r = 0; r < table->rows(); ++r) {
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // cellAt() returns the same merged cell for each grid position it covers, so only its
            // top left position prints. With a cell spanning columns 0 and 1, position 0,1 reports
            // column 0 and is skipped.
            if (cell.row() != r || cell.column() != c)
                continue;
            out += indent + QStringLiteral("  CELL %1,%2\n").arg(r).arg(c);
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (QTextFrame *child = it.currentFrame())
                    dumpFrame(child, indent + u"    ", out);
                else
                    dumpBlock(it.currentBlock(), indent + u"    ", out);
            }
        }
    }
}

inline void dumpFrame(const QTextFrame *frame, const QString &indent, QString &out)
{
    // A QTextTable is also a QTextFrame, so this test must come before the general walk, which
    // would lose the rows and columns.
    if (auto table = qobject_cast<const QTextTable *>(frame)) {
        dumpTable(table, indent, out);
        return;
    }
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        // currentFrame() is null when the iterator stands on a block, and that picks the branch.
        // Child frames keep the parent's indent; only cells add to it.
        if (QTextFrame *child = it.currentFrame())
            dumpFrame(child, indent, out);
        else
            dumpBlock(it.currentBlock(), indent, out);
    }
}

inline QString document(const QTextDocument &doc)
{
    QString out;
    dumpFrame(doc.rootFrame(), QString(), out);
    return out;
}

// What the reader hands its sink, before any document is built.
class RecordingSink final : public Rtf::Sink
{
public:
    // Grows with each call and isn't cleared here, so a sink reused for a second parse would hold
    // both dumps.
    QString out;

    // Follows charFormat()'s words and order, but judges by value, since a CharStyle has no notion
    // of an unset property.
    static QString style(const Rtf::CharStyle &s)
    {
        QStringList p;
        if (!s.family.isEmpty())
            p << u"font=" + s.family;
        // Dividing by 2.0 keeps half sizes: 21 half-points print as 10.5pt.
        if (s.halfPoints != Rtf::kDefaultHalfPoints) // RTF's own default, 12 pt
            p << QString::number(s.halfPoints / 2.0) + u"pt";
        if (s.bold)
            p << QStringLiteral("b");
        if (s.italic)
            p << QStringLiteral("i");
        // This is the Rtf::Underline value, whereas charFormat() prints Qt's, so the numbers
        // needn't agree between the two dumps.
        if (s.underline != Rtf::Underline::None)
            p << QStringLiteral("u%1").arg(int(s.underline));
        if (s.underlineColor.isValid())
            p << u"ulc=" + colour(s.underlineColor);
        if (s.strike)
            p << QStringLiteral("s");
        if (s.vertical == Rtf::VerticalAlign::Super)
            p << QStringLiteral("super");
        if (s.vertical == Rtf::VerticalAlign::Sub)
            p << QStringLiteral("sub");
        if (s.caps == Rtf::Caps::All)
            p << QStringLiteral("caps");
        if (s.caps == Rtf::Caps::Small)
            p << QStringLiteral("smallcaps");
        if (s.foreground.isValid())
            p << u"fg=" + colour(s.foreground);
        if (s.background.isValid())
            p << u"bg=" + colour(s.background);
        if (!s.link.isEmpty())
            p << u"link=" + s.link;
        return p.join(u' ');
    }

    // Lengths are already in twips here and print without conversion.
    static QString para(const Rtf::ParaStyle &s)
    {
        QStringList p;
        if (s.align == Rtf::Align::Right)
            p << QStringLiteral("right");
        if (s.align == Rtf::Align::Center)
            p << QStringLiteral("center");
        if (s.align == Rtf::Align::Justify)
            p << QStringLiteral("justify");
        if (s.leftTwips)
            p << QStringLiteral("li=%1").arg(s.leftTwips);
        if (s.rightTwips)
            p << QStringLiteral("ri=%1").arg(s.rightTwips);
        if (s.firstLineTwips)
            p << QStringLiteral("fi=%1").arg(s.firstLineTwips);
        if (s.spaceBeforeTwips)
            p << QStringLiteral("sb=%1").arg(s.spaceBeforeTwips);
        if (s.spaceAfterTwips)
            p << QStringLiteral("sa=%1").arg(s.spaceAfterTwips);
        // A trailing x marks the spacing as a multiple: 360 prints as sl=360x with lineMultiple
        // set and as sl=360 without.
        if (s.lineSpacing)
            p << QStringLiteral("sl=%1%2").arg(s.lineSpacing).arg(s.lineMultiple ? u"x" : u"");
        for (const Rtf::TabStop &t : s.tabs)
            p << QStringLiteral("tab=%1/%2").arg(t.twips).arg(int(t.kind));
        if (s.pageBreakBefore)
            p << QStringLiteral("page-break");
        return p.join(u' ');
    }

    // Each call gets its own pair of quotes, even when the style hasn't changed, so the dump also
    // shows where the reader split the text.
    void text(QStringView text, const Rtf::CharStyle &s) override
    {
        const QString f = style(s);
        if (!f.isEmpty())
            out += u'{' + f + u'}';
        out += quoted(text);
    }
    // The paragraph's style arrives with its end, so it follows the text: "Hi"|{center}.
    void paragraphEnd(const Rtf::ParaStyle &s) override
    {
        const QString f = para(s);
        out += f.isEmpty() ? QStringLiteral("|\n") : u"|{" + f + u"}\n";
    }
    // The size is printed as handed over, and the character style is left out.
    void picture(const QImage &image, QSizeF size, const Rtf::CharStyle &) override
    {
        out += QStringLiteral("[image %1x%2 %3x%4]")
                   .arg(image.width())
                   .arg(image.height())
                   .arg(size.width())
                   .arg(size.height());
    }
    // Rows and cells have opening marks only. A single cell with the text a and a paragraph end
    // gives <table><row><cell>"a"|</table>.
    void table(const Rtf::Table &t) override
    {
        out += u"<table>";
        for (const Rtf::Row &r : t.rows) {
            out += u"<row>";
            for (const Rtf::Cell &c : r.cells) {
                out += u"<cell>";
                for (const Rtf::CellItem &i : c.items) {
                    // The kind decides which pointer is followed: charStyle must be set for Text
                    // and table for NestedTable. Paragraph styles inside cells aren't printed.
                    if (i.kind == Rtf::CellItem::Text)
                        text(i.text, *i.charStyle);
                    else if (i.kind == Rtf::CellItem::ParagraphEnd)
                        out += u'|';
                    else if (i.kind == Rtf::CellItem::NestedTable)
                        table(*i.table);
                    else
                        out += u"[image]";
                }
            }
        }
        out += u"</table>\n";
    }
    // The closing paragraph style is ignored, so the dump ends with the last content call.
    void finish(const Rtf::ParaStyle &) override {}
};

} // namespace RtfDump
