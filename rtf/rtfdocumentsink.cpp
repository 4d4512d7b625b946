#include "rtf/rtfdocumentsink.h"

#include "rtf/rtfparagraphpieces.h"
#include "rtf/rtfreport_p.h"
#include "rtf/rtfwork_p.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace {
// Qt lays a paragraph out in one go: a piece of this many characters of words takes it about
// 40 ms, so a longer paragraph is held in pieces.
constexpr int kMaxPieceChars = 128 * 1024;
// Qt's line breaking takes time quadratic in a stretch it cannot break (8 K characters 2.5 ms,
// 16 K 7.5 ms, 64 K 95 ms), so a piece ends in such a stretch past this length.
constexpr int kMaxUnbrokenChars = 8 * 1024;
// A piece ends at the last place a line may break within this many characters; where there is
// none, the stretch is longer than any line and breaks anywhere anyway.
constexpr int kSplitWindow = 1024;

// A letter or digit of the scripts whose words spaces surely separate: between two of them,
// after spaces, a line may always break.
bool isWordChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
           || (c >= 0xC0 && c < 0x250 && c != 0xD7 && c != 0xF7) || (c >= 0x391 && c <= 0x3C9)
           || (c >= 0x400 && c <= 0x481) || (c >= 0x48A && c < 0x530);
}

// The last place in text before its end where a line may break, or 0.
qsizetype lastBreakOpportunity(const QString &text)
{
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    lines.setPosition(text.size());
    for (qsizetype at = lines.toPreviousBoundary(); at > 0; at = lines.toPreviousBoundary()) {
        if (lines.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity)
            return at;
    }
    return 0;
}

// The last place in text before its end that is not inside a character, or its end.
qsizetype lastGraphemeBoundary(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(text.size());
    const qsizetype at = graphemes.toPreviousBoundary();
    return at > 0 ? at : text.size();
}
} // namespace

namespace Rtf {

DocumentSink::DocumentSink(QTextDocument &doc)
    : m_doc(doc)
{
    // Nobody undoes a read: its commands would take as much memory as the text.
    m_doc.setUndoRedoEnabled(false);
    m_doc.clear();
    m_place.cursor = QTextCursor(&m_doc);
    m_place.cursor.beginEditBlock();
}

DocumentSink::~DocumentSink()
{
    if (!m_finished)
        finish(ParaStyle());
}

QTextCharFormat DocumentSink::charFormat(const CharStyle &style)
{
    QTextCharFormat f;
    if (!style.family.isEmpty())
        f.setFontFamilies({style.family});
    if (style.halfPoints > 0)
        f.setFontPointSize(style.halfPoints / 2.0);
    if (style.bold)
        f.setFontWeight(QFont::Bold);
    if (style.italic)
        f.setFontItalic(true);
    if (style.strike)
        f.setFontStrikeOut(true);
    // Qt draws no double or thick line: theirs is the nearest it has (the words say which).
    switch (style.underline) {
    case Underline::None:
        break;
    case Underline::Single:
    case Underline::Double:
        f.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        break;
    case Underline::Dotted:
        f.setUnderlineStyle(QTextCharFormat::DotLine);
        break;
    case Underline::Dashed:
        f.setUnderlineStyle(QTextCharFormat::DashUnderline);
        break;
    case Underline::DashDot:
        f.setUnderlineStyle(QTextCharFormat::DashDotLine);
        break;
    case Underline::DashDotDot:
        f.setUnderlineStyle(QTextCharFormat::DashDotDotLine);
        break;
    case Underline::Wave:
        f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        break;
    }
    if (style.vertical == VerticalAlign::Super)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (style.vertical == VerticalAlign::Sub)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (style.caps == Caps::All)
        f.setFontCapitalization(QFont::AllUppercase);
    else if (style.caps == Caps::Small)
        f.setFontCapitalization(QFont::SmallCaps);
    if (style.foreground.isValid())
        f.setForeground(style.foreground);
    if (style.underlineColor.isValid() && style.underline != Underline::None)
        f.setUnderlineColor(style.underlineColor);
    if (style.background.isValid())
        f.setBackground(style.background);
    if (!style.link.isEmpty()) {
        // Shown as a link; the pane never follows it.
        f.setAnchor(true);
        f.setAnchorHref(style.link);
    }
    return f;
}

QTextBlockFormat DocumentSink::blockFormat(const ParaStyle &style)
{
    QTextBlockFormat f;
    switch (style.align) {
    case Align::Left:
        f.setAlignment(Qt::AlignLeft);
        break;
    case Align::Right:
        f.setAlignment(Qt::AlignRight);
        break;
    case Align::Center:
        f.setAlignment(Qt::AlignHCenter);
        break;
    case Align::Justify:
        f.setAlignment(Qt::AlignJustify);
        break;
    }
    if (style.leftTwips)
        f.setLeftMargin(style.leftTwips / kTwipsPerPixel);
    if (style.rightTwips)
        f.setRightMargin(style.rightTwips / kTwipsPerPixel);
    if (style.firstLineTwips)
        f.setTextIndent(style.firstLineTwips / kTwipsPerPixel);
    if (style.spaceBeforeTwips)
        f.setTopMargin(style.spaceBeforeTwips / kTwipsPerPixel);
    if (style.spaceAfterTwips)
        f.setBottomMargin(style.spaceAfterTwips / kTwipsPerPixel);
    if (style.lineSpacing != 0) {
        if (style.lineMultiple && style.lineSpacing > 0)
            f.setLineHeight(style.lineSpacing * 100.0 / 240.0,
                            QTextBlockFormat::ProportionalHeight);
        else if (style.lineSpacing > 0)
            f.setLineHeight(style.lineSpacing / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-style.lineSpacing / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
    }
    // RTF measures tab stops from the paragraph's left edge, Qt from where the line starts:
    // the first line starts at the left indent plus the first-line indent. A hanging first line
    // also stops at the left indent, as a list item's bullet is followed by its text there.
    const int lineStart = style.leftTwips + style.firstLineTwips;
    QList<QTextOption::Tab> tabs;
    for (const TabStop &t : style.tabs) {
        if (t.twips <= lineStart)
            continue;
        QTextOption::TabType type = QTextOption::LeftTab;
        if (t.kind == TabStop::Right)
            type = QTextOption::RightTab;
        else if (t.kind == TabStop::Center)
            type = QTextOption::CenterTab;
        else if (t.kind == TabStop::Decimal)
            type = QTextOption::DelimiterTab;
        tabs.append(QTextOption::Tab((t.twips - lineStart) / kTwipsPerPixel, type,
                                     type == QTextOption::DelimiterTab ? QChar(u'.') : QChar()));
    }
    if (style.firstLineTwips < 0) {
        const qreal hanging = -style.firstLineTwips / kTwipsPerPixel;
        const auto at =
            std::find_if(tabs.begin(), tabs.end(),
                         [hanging](const QTextOption::Tab &t) { return t.position >= hanging; });
        if (at == tabs.end() || at->position != hanging)
            tabs.insert(at, QTextOption::Tab(hanging, QTextOption::LeftTab));
    }
    if (!tabs.isEmpty())
        f.setTabPositions(tabs);
    if (style.keepTogether)
        f.setNonBreakableLines(true);
    if (style.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

void DocumentSink::flushRun()
{
    if (m_run.isEmpty())
        return;
    if (!m_haveFormat || !(m_formatStyle == m_runStyle)) {
        m_format = charFormat(m_runStyle);
        m_formatStyle = m_runStyle;
        m_haveFormat = true;
    }
    m_place.cursor.insertText(m_run, m_format);
    m_run.clear();
}

void DocumentSink::addText(QStringView text)
{
    *m_work += Work::nested(Work::kChar * text.size(), m_depth);
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        Place &p = m_place;
        if (isWordChar(c)) {
            if (p.afterSpace)
                p.unbroken = 0;
            p.afterWord = true;
            p.afterSpace = false;
        } else if (c == u' ' && p.afterWord) {
            p.afterSpace = true;
        } else {
            p.afterWord = p.afterSpace = false;
            if (c < u' ')
                *m_work += Work::nested(Work::kControlChar - Work::kChar, m_depth);
        }
        ++p.unbroken;
        if (++p.blockChars >= kMaxPieceChars || p.unbroken >= kMaxUnbrokenChars) {
            m_run.append(text.sliced(from, i + 1 - from));
            from = i + 1;
            splitBlock();
        }
    }
    m_run.append(text.sliced(from));
}

void DocumentSink::splitBlock()
{
    flushRun();
    Place &p = m_place;
    const QTextBlock block = p.cursor.block();
    const int end = p.cursor.position();
    const int from = std::max(block.position(), end - kSplitWindow);
    QTextCursor window(p.cursor);
    window.setPosition(from);
    window.setPosition(end, QTextCursor::KeepAnchor);
    const QString text = window.selectedText();
    qsizetype at = lastBreakOpportunity(text);
    if (at > 0 && p.blockChars < kMaxPieceChars) {
        // Qt can break the line there after all.
        p.unbroken = int(text.size() - at);
        return;
    }
    const bool unbroken = at == 0;
    if (unbroken)
        at = lastGraphemeBoundary(text);
    if (!m_saidPieces) {
        m_saidPieces = true;
        qCInfo(lcRtf,
               "a paragraph longer than %d characters, or with %d in a row where no line may "
               "break, is laid out in pieces",
               kMaxPieceChars, kMaxUnbrokenChars);
    }
    // The pieces are given the paragraph's format as it stands, so that they need not be laid
    // out again when it ends, unless it changed.
    QTextCursor finished(block);
    if (p.paragraphStart < 0) {
        p.paragraphStart = block.position();
        p.pieceStyle = m_paragraphSoFar;
        if (!m_plain)
            finished.setBlockFormat(pieceFormat(p.pieceStyle, true, false));
    } else if (!m_plain) {
        finished.setBlockFormat(pieceFormat(p.pieceStyle, false, false));
    }
    QTextCursor split(p.cursor);
    split.setPosition(from + int(at));
    split.insertBlock(m_plain ? pieceFormat(ParaStyle(), false, true)
                              : pieceFormat(p.pieceStyle, false, true));
    ParagraphPieces::markDocument(m_doc);
    p.inPiece = true;
    p.blockChars = int(text.size() - at);
    p.unbroken = unbroken ? p.blockChars : std::min(p.unbroken, p.blockChars);
    p.blockStyleKnown = false;
    *m_work += Work::nested(Work::kBlock, m_depth);
}

QTextBlockFormat DocumentSink::pieceFormat(const ParaStyle &style, bool first, bool last)
{
    QTextBlockFormat f = m_plain ? QTextBlockFormat() : blockFormat(style);
    // Each piece is a part of one paragraph: the first line, and the space before and after,
    // belong to the whole.
    if (!first) {
        f.clearProperty(QTextFormat::TextIndent);
        f.clearProperty(QTextFormat::BlockTopMargin);
        f.clearProperty(QTextFormat::PageBreakPolicy);
        f.setProperty(ParagraphPieces::kContinues, true);
    }
    if (!last)
        f.clearProperty(QTextFormat::BlockBottomMargin);
    return f;
}

void DocumentSink::formatPieces(const ParaStyle &style)
{
    Place &p = m_place;
    const QTextBlock last = p.cursor.block();
    if (!m_plain) {
        // Only the last piece, unless the format changed since the pieces were made.
        QTextBlock b = style == p.pieceStyle ? last : m_doc.findBlock(p.paragraphStart);
        for (; b.isValid(); b = b.next()) {
            QTextCursor(b).setBlockFormat(
                pieceFormat(style, b.position() == p.paragraphStart, b == last));
            if (b == last)
                break;
        }
    }
    p.paragraphStart = -1;
    p.blockStyleKnown = false; // the last piece's format is not the paragraph's own
}

void DocumentSink::startContent()
{
    if (m_place.pendingBreak) {
        flushRun();
        newBlock();
        m_place.pendingBreak = false;
    }
    m_place.blockEmpty = false;
}

void DocumentSink::newBlock()
{
    QTextCursor &cursor = m_place.cursor;
    // The new block copies the old one's format, whatever that was, but for being a piece.
    if (m_place.inPiece) {
        QTextBlockFormat f = cursor.blockFormat();
        f.clearProperty(ParagraphPieces::kContinues);
        cursor.insertBlock(f);
        m_place.blockStyleKnown = false;
        m_place.inPiece = false;
    } else {
        cursor.insertBlock();
    }
    m_place.blockChars = m_place.unbroken = 0;
    m_place.afterWord = m_place.afterSpace = false;
}

void DocumentSink::applyBlockStyle(const ParaStyle &style)
{
    if (m_place.paragraphStart >= 0) {
        formatPieces(style);
        return;
    }
    if (m_plain)
        return;
    if (m_place.blockStyleKnown && m_place.blockStyle == style)
        return;
    if (!m_haveBlockFormat || !(m_blockFormatStyle == style)) {
        m_blockFormat = blockFormat(style);
        m_blockFormatStyle = style;
        m_haveBlockFormat = true;
    }
    m_place.cursor.setBlockFormat(m_blockFormat);
    m_place.blockStyle = style;
    m_place.blockStyleKnown = true;
}

void DocumentSink::text(QStringView text, const CharStyle &style)
{
    if (text.isEmpty())
        return;
    if (!m_run.isEmpty() && !(style == m_runStyle))
        flushRun();
    startContent();
    if (m_run.isEmpty())
        m_runStyle = style;
    addText(text);
}

void DocumentSink::paragraphEnd(const ParaStyle &style)
{
    flushRun();
    if (m_place.pendingBreak) {
        newBlock();
        m_place.pendingBreak = false;
    }
    applyBlockStyle(style);
    m_place.pendingBreak = true;
    m_place.blockEmpty = true;
    *m_work += Work::nested(Work::kBlock, m_depth);
}

void DocumentSink::picture(const QImage &image, QSizeF sizeTwips, const CharStyle &style)
{
    flushRun();
    startContent();
    const QUrl name(QStringLiteral("rtf-picture:%1").arg(++m_images));
    m_doc.addResource(QTextDocument::ImageResource, name, image);
    QTextImageFormat f;
    f.merge(charFormat(style));
    f.setName(name.toString());
    f.setWidth(sizeTwips.width() / kTwipsPerPixel);
    f.setHeight(sizeTwips.height() / kTwipsPerPixel);
    m_place.cursor.insertImage(f);
    ++m_place.blockChars;
    m_place.afterWord = m_place.afterSpace = false;
    *m_work += Work::nested(Work::kPicture, m_depth);
}

void DocumentSink::finish(const ParaStyle &style)
{
    if (m_finished)
        return;
    flushRun();
    if (!m_place.pendingBreak && !m_place.blockEmpty)
        applyBlockStyle(style);
    // In plain text a line end starts a line, empty or not.
    if (m_plain && m_place.pendingBreak)
        newBlock();
    if (!m_paused)
        m_place.cursor.endEditBlock();
    m_paused = false;
    m_finished = true;
}

void DocumentSink::pause()
{
    if (m_paused || m_finished)
        return;
    flushRun();
    m_place.cursor.endEditBlock();
    m_paused = true;
}

void DocumentSink::resume()
{
    if (!m_paused)
        return;
    m_place.cursor.beginEditBlock();
    m_paused = false;
}

} // namespace Rtf
