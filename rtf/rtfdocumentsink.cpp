#include "rtf/rtfdocumentsink.h"

#include "rtf/rtfreport_p.h"

#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

namespace {
// Document units are pixels at 96 dpi; RTF measures in twips, 1440 to the inch.
constexpr double kTwipsPerPixel = 15.0;
// Columns of one QTextTable; wider rows are cut (their cells' text joins the last column).
constexpr int kMaxColumns = 1024;
// Longest stretch of text without a break opportunity; 50 000 took Qt 0.2 s to lay out.
constexpr int kMaxUnbrokenChars = 2000;
} // namespace

namespace Rtf {

DocumentSink::DocumentSink(QTextDocument &doc)
    : m_doc(doc)
{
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
    m_place.cursor.insertBlock();
    // The new block copied the old one's format, whatever that was.
}

void DocumentSink::applyBlockStyle(const ParaStyle &style)
{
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
    // Qt's line breaking takes time quadratic in the length of a stretch it cannot break, so
    // such a stretch gets an invisible break opportunity now and then.
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c <= u' ' || c == u'-' || c == 0x200B || c == 0x2028 || c >= 0x2E80) {
            m_place.unbroken = 0;
        } else if (++m_place.unbroken >= kMaxUnbrokenChars) {
            if (!m_saidUnbroken) {
                m_saidUnbroken = true;
                qCInfo(lcRtf,
                       "a stretch of %d characters without a break gets "
                       "invisible break opportunities",
                       kMaxUnbrokenChars);
            }
            m_run.append(text.sliced(from, i + 1 - from));
            m_run.append(QChar(0x200B));
            from = i + 1;
            m_place.unbroken = 0;
        }
    }
    m_run.append(text.sliced(from));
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
    m_place.unbroken = 0;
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
}

void DocumentSink::replay(const std::vector<CellItem> &items)
{
    for (const CellItem &item : items) {
        switch (item.kind) {
        case CellItem::Text:
            text(item.text, *item.charStyle);
            break;
        case CellItem::ParagraphEnd:
            paragraphEnd(*item.paraStyle);
            break;
        case CellItem::Picture:
            picture(item.picture->image, item.picture->sizeTwips, *item.charStyle);
            break;
        case CellItem::NestedTable:
            table(*item.table);
            break;
        }
    }
}

void DocumentSink::table(const Table &t)
{
    int columns = 0;
    for (const Row &r : t.rows)
        columns = std::max(columns, int(r.cells.size()));
    columns = std::min(columns, kMaxColumns);
    if (columns == 0)
        return;
    flushRun();
    // The table goes after the current paragraph, never into the middle of it.
    // Qt puts a table inserted at the end of a block after that block.
    m_place.pendingBreak = false;
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderCollapse(true);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    tf.setAlignment(Qt::AlignLeft);
    // Column widths from the row that defines the most cells; columns it does not define
    // take what is left.
    const QList<int> *defs = nullptr;
    for (const Row &r : t.rows)
        if (!defs || r.cellRightTwips.size() > defs->size())
            defs = &r.cellRightTwips;
    if (defs && !defs->isEmpty()) {
        QList<QTextLength> widths;
        int left = 0;
        for (int c = 0; c < columns; ++c) {
            if (c >= defs->size()) {
                widths.append(QTextLength(QTextLength::VariableLength, 0));
                continue;
            }
            const int right = (*defs)[c];
            widths.append(
                QTextLength(QTextLength::FixedLength, std::max(right - left, 15) / kTwipsPerPixel));
            left = std::max(left, right);
        }
        tf.setColumnWidthConstraints(widths);
    }
    QTextTable *table = m_place.cursor.insertTable(int(t.rows.size()), columns, tf);
    const Place outer = m_place;
    for (int r = 0; r < int(t.rows.size()); ++r) {
        const Row &row = t.rows[size_t(r)];
        for (int c = 0; c < int(row.cells.size()); ++c) {
            m_place = Place();
            m_place.cursor = table->cellAt(r, std::min(c, columns - 1)).lastCursorPosition();
            m_place.blockEmpty = m_place.cursor.block().length() <= 1;
            if (!m_place.blockEmpty)
                m_place.pendingBreak = true; // a merged surplus cell starts a new paragraph
            replay(row.cells[size_t(c)].items);
            flushRun();
        }
    }
    // Merged cells: a run of "next" cells joins the cell before it, a run of "below" cells the
    // cell above.
    for (int r = 0; r < int(t.rows.size()); ++r) {
        const Row &row = t.rows[size_t(r)];
        const int n = std::min(int(row.cellMerge.size()), columns);
        for (int c = 0; c < n; ++c) {
            if ((row.cellMerge[c] & Row::MergeNext) && c > 0) {
                int start = c - 1;
                while (start > 0 && (row.cellMerge[start] & Row::MergeNext))
                    --start;
                table->mergeCells(r, start, 1, c - start + 1);
            }
            if ((row.cellMerge[c] & Row::MergeBelow) && r > 0) {
                int top = r - 1;
                while (top > 0 && c < t.rows[size_t(top)].cellMerge.size()
                       && (t.rows[size_t(top)].cellMerge[c] & Row::MergeBelow))
                    --top;
                table->mergeCells(top, c, r - top + 1, 1);
            }
        }
    }
    m_place = outer;
    m_place.cursor = table->lastCursorPosition();
    m_place.blockStyleKnown = false;
    m_place.cursor.movePosition(QTextCursor::NextBlock);
    m_place.pendingBreak = false;
    m_place.blockEmpty = true;
}

void DocumentSink::finish(const ParaStyle &style)
{
    if (m_finished)
        return;
    flushRun();
    if (!m_place.pendingBreak && !m_place.blockEmpty)
        applyBlockStyle(style);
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
