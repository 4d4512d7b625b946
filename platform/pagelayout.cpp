#include "platform/pagelayout.h"

#include "platform/panezoom_p.h"
#include "platform/papercolours.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

// Lines are drawn when they touch the clip at all; keeping it this far (device pixels) inside
// the lines that fit leaves out the neighbours that merely share an edge with them.
constexpr qreal kClipInset = 0.25;

// A font given in pixels is sized for the screen; on paper it keeps its size in points.
QFont printedFont(QFont font, int screenDpi)
{
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / screenDpi);
    return font;
}

void convertPixelFonts(QTextDocument &doc, int screenDpi)
{
    doc.setDefaultFont(printedFont(doc.defaultFont(), screenDpi));
    struct Span
    {
        int from, to;
        QTextCharFormat format;
    };
    std::vector<Span> spans;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(QTextFormat::FontPixelSize))
                continue;
            const int pixels = format.intProperty(QTextFormat::FontPixelSize);
            format.clearProperty(QTextFormat::FontPixelSize);
            if (pixels > 0)
                format.setFontPointSize(pixels * 72.0 / screenDpi);
            spans.push_back({fragment.position(), fragment.position() + fragment.length(), format});
        }
    }
    QTextCursor cursor(&doc);
    for (const Span &span : spans) {
        cursor.setPosition(span.from);
        cursor.setPosition(span.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(span.format);
    }
}

} // namespace

PageLayout::PageLayout(const PaneText &text, QPaintDevice &device, qreal width, int screenDpi)
    : m_text(text)
    , m_device(&device)
    , m_dpiX(device.logicalDpiX())
    , m_dpiY(device.logicalDpiY())
    , m_width(width)
{
    // A copy, so the original's own layout (the pane's, for the screen) stays as it is.
    m_doc.reset(text.document() ? text.document()->clone() : new QTextDocument);
    QTextDocument &doc = *m_doc;
    doc.setUndoRedoEnabled(false);
    if (text.document())
        doc.setDefaultTextOption(text.document()->defaultTextOption());
    convertPixelFonts(doc, screenDpi);
    drawOnPaper(doc);
    // Paper has the document's own lengths; Qt scales all but the side margins to the device.
    PaneZoom::scaleBlocks(doc, qreal(m_dpiY) / PaneZoom::layoutDpi());
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDocumentMargin(0); // the page rectangle is the text's edge
    doc.setTextWidth(width);

    QAbstractTextDocumentLayout *docLayout = doc.documentLayout();
    bool breakAfter = false;
    bool afterEmpty = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const auto policy = block.blockFormat().pageBreakPolicy();
        const bool breakBefore = breakAfter || (policy & QTextFormat::PageBreak_AlwaysBefore);
        breakAfter = policy & QTextFormat::PageBreak_AlwaysAfter;
        if (!block.isVisible())
            continue;
        // The pieces of a long paragraph are one paragraph, and never an empty one.
        const bool empty = block.length() <= 1 && !PaneText::continuesParagraph(block);
        if (!empty && afterEmpty)
            m_stanzaStart.push_back(m_lines.size());
        afterEmpty = empty;
        const int stanza = empty ? -1 : int(m_stanzaStart.size()) - 1;
        const QRectF box = docLayout->blockBoundingRect(block);
        const QTextLayout *textLayout = block.layout();
        const qreal originY = box.top() - textLayout->boundingRect().top();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const qreal top = originY + line.y();
            m_lines.push_back({block.position() + line.textStart(), top, top + line.height(),
                               block.blockNumber(), i, breakBefore && i == 0, stanza});
        }
    }
}

PageLayout::~PageLayout() = default;

PageLayout::Range PageLayout::fit(int from, int to, qreal height) const
{
    // Text offsets, laid out as positions in the document.
    const int length = m_text.length();
    const int end = m_text.toDocument(to < 0 ? length : std::min(to, length));
    const int start = m_text.toDocument(std::clamp(from, 0, length));
    Range range;
    range.from = m_text.toText(start);
    range.next = m_text.toText(end);
    if (start >= end || m_lines.empty())
        return range;

    auto first = std::upper_bound(m_lines.begin(), m_lines.end(), start,
                                  [](int pos, const Line &l) { return pos < l.position; });
    if (first != m_lines.begin())
        --first;
    const qreal top = first->top;
    qreal bottom = first->bottom;
    auto next = first + 1;
    for (; next != m_lines.end() && next->position < end; ++next) {
        if (next->breakBefore || next->bottom - top > height)
            break;
        bottom = std::max(bottom, next->bottom);
    }
    if (next != m_lines.end() && next->position < end)
        range.next = m_text.toText(next->position);
    range.firstLine = size_t(first - m_lines.begin());
    range.nextLine = size_t(next - m_lines.begin());
    range.top = top;
    range.bottom = bottom;
    return range;
}

void PageLayout::draw(QPainter &painter, const Range &range, const QPointF &topLeft) const
{
    if (range.firstLine >= range.nextLine)
        return;
    const QTextDocument &doc = *m_doc;
    const auto first = m_lines.begin() + qsizetype(range.firstLine);
    const auto next = m_lines.begin() + qsizetype(range.nextLine);
    const qreal top = range.top, bottom = range.bottom;
    painter.save();
    painter.translate(topLeft.x(), topLeft.y() - top);
    painter.setClipRect(QRectF(0, top, m_width, bottom - top), Qt::IntersectClip);
    painter.setPen(Qt::black);

    // Qt draws a paragraph's line just above the clip too; on paper it is cut away, but its text
    // would still be in the page. So the lines of a paragraph begun on an earlier page are drawn
    // one by one, and the layout draws only from the next paragraph on.
    qreal layoutTop = top;
    if (first->line > 0) {
        const QTextBlock block = doc.findBlockByNumber(first->block);
        const QTextLayout *textLayout = block.layout();
        const QRectF box = doc.documentLayout()->blockBoundingRect(block);
        const QPointF origin = box.topLeft() - textLayout->boundingRect().topLeft();
        for (auto it = first; it != next && it->block == first->block; ++it)
            textLayout->lineAt(it->line).draw(&painter, origin);
        layoutTop = box.bottom();
    }
    if (layoutTop < bottom) {
        QAbstractTextDocumentLayout::PaintContext context;
        // Inside by a hair: a neighbour that only shares an edge with the page stays out.
        context.clip = QRectF(0, layoutTop + kClipInset, m_width,
                              std::max<qreal>(bottom - layoutTop - 2 * kClipInset, 0));
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, context);
    }
    painter.restore();
}

PageLayout::Range PageLayout::keepStanza(const Range &range) const
{
    if (range.nextLine >= m_lines.size())
        return range;
    const Line &next = m_lines[range.nextLine];
    if (next.breakBefore || next.stanza < 0)
        return range;
    const size_t start = m_stanzaStart[size_t(next.stanza)];
    if (start <= range.firstLine)
        return range; // begun at the page's top, or earlier: cut where the page is full
    Range kept = range;
    kept.nextLine = start;
    kept.next = m_text.toText(m_lines[start].position);
    kept.bottom = kept.top;
    for (size_t i = range.firstLine; i < start; ++i)
        kept.bottom = std::max(kept.bottom, m_lines[i].bottom);
    return kept;
}

void PageLayout::paginate(qreal height, Breaks breaks)
{
    m_pages.clear();
    const int length = m_text.length();
    int at = 0;
    do {
        Range range = fit(at, length, height);
        if (breaks == Breaks::BetweenStanzas)
            range = keepStanza(range);
        m_pages.push_back(range);
        // No progress would mean an endless run of empty pages.
        if (range.next <= at)
            break;
        at = range.next;
        if (breaks == Breaks::BetweenStanzas) {
            // The empty paragraphs at a break between stanzas stay behind it.
            size_t line = range.nextLine;
            while (line < m_lines.size() && m_lines[line].stanza < 0 && !m_lines[line].breakBefore)
                ++line;
            if (line == m_lines.size())
                break;
            at = std::max(at, m_text.toText(m_lines[line].position));
        }
    } while (at < length);
}

void PageLayout::drawPage(QPainter &painter, int page, const QPointF &topLeft) const
{
    draw(painter, m_pages.at(size_t(page)), topLeft);
}
