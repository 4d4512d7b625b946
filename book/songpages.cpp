#include "book/songpages.h"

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

// A font given in pixels is sized for the screen; on paper it keeps its size in points.
QFont printedFont(QFont font, int screenDpi)
{
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / screenDpi);
    return font;
}

} // namespace

struct SongPages::Layout
{
    struct Line
    {
        int position;
        qreal top, bottom;
        bool breakBefore; // a page break in the document comes before it
        int stanza;       // -1 on an empty paragraph
        int block, line;  // block number, and line number in its block
    };
    struct Page
    {
        size_t first, next; // lines
    };

    std::unique_ptr<QTextDocument> doc;
    std::vector<Line> lines;
    std::vector<size_t> stanzaStart; // first line of each stanza
    std::vector<Page> pages;
    qreal width = 0;

    void paginate(qreal height);
};

void SongPages::Layout::paginate(qreal height)
{
    const size_t n = lines.size();
    size_t at = 0;
    while (at < n) {
        // A break between stanzas leaves the empty paragraphs behind it.
        if (!pages.empty())
            while (at < n && lines[at].stanza < 0 && !lines[at].breakBefore)
                ++at;
        if (at == n)
            break;
        const qreal top = lines[at].top;
        size_t next = at + 1;
        while (next < n && !lines[next].breakBefore && lines[next].bottom - top <= height)
            ++next;
        if (next < n && !lines[next].breakBefore && lines[next].stanza >= 0) {
            // The page is full inside a stanza: one begun lower on this page goes whole to the
            // next; one begun at its top (or earlier) is cut here.
            const size_t start = stanzaStart[size_t(lines[next].stanza)];
            if (start > at)
                next = start;
        }
        pages.push_back({at, next});
        at = next;
    }
    if (pages.empty())
        pages.push_back({0, 0});
}

SongPages::SongPages(const QTextDocument &source, QPaintDevice &device, QSizeF body, int screenDpi)
    : m_layout(std::make_unique<Layout>())
{
    Layout &l = *m_layout;
    l.width = body.width();
    l.doc.reset(source.clone());
    QTextDocument &doc = *l.doc;
    doc.setUndoRedoEnabled(false);
    doc.setDefaultTextOption(source.defaultTextOption());
    doc.setDefaultFont(printedFont(doc.defaultFont(), screenDpi));
    PaneZoom::scaleBlocks(doc, qreal(device.logicalDpiY()) / PaneZoom::layoutDpi());
    drawOnPaper(doc);
    doc.documentLayout()->setPaintDevice(&device);
    doc.setDocumentMargin(0);
    doc.setTextWidth(body.width());

    QAbstractTextDocumentLayout *docLayout = doc.documentLayout();
    bool breakAfter = false;
    bool afterEmpty = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const auto policy = block.blockFormat().pageBreakPolicy();
        const bool breakBefore = breakAfter || (policy & QTextFormat::PageBreak_AlwaysBefore);
        breakAfter = policy & QTextFormat::PageBreak_AlwaysAfter;
        if (!block.isVisible())
            continue;
        const bool empty = block.length() <= 1;
        if (!empty && afterEmpty)
            l.stanzaStart.push_back(l.lines.size());
        afterEmpty = empty;
        const int stanza = empty ? -1 : int(l.stanzaStart.size()) - 1;
        const QRectF box = docLayout->blockBoundingRect(block);
        const QTextLayout *textLayout = block.layout();
        const qreal originY = box.top() - textLayout->boundingRect().top();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const qreal top = originY + line.y();
            l.lines.push_back({block.position() + line.textStart(), top, top + line.height(),
                               breakBefore && i == 0, stanza, block.blockNumber(), i});
        }
    }
    l.paginate(body.height());
}

SongPages::~SongPages() = default;

int SongPages::pageCount() const
{
    return int(m_layout->pages.size());
}

int SongPages::pageStart(int page) const
{
    const Layout::Page &p = m_layout->pages.at(size_t(page));
    return p.first < m_layout->lines.size() ? m_layout->lines[p.first].position : 0;
}

void SongPages::drawPage(QPainter &painter, int page, const QPointF &topLeft) const
{
    const Layout &l = *m_layout;
    const Layout::Page &p = l.pages.at(size_t(page));
    if (p.first >= p.next)
        return;
    const qreal top = l.lines[p.first].top;
    qreal bottom = top;
    for (size_t i = p.first; i < p.next; ++i)
        bottom = std::max(bottom, l.lines[i].bottom);
    painter.save();
    painter.translate(topLeft.x(), topLeft.y() - top);
    painter.setClipRect(QRectF(0, top, l.width, bottom - top), Qt::IntersectClip);
    painter.setPen(Qt::black);
    // The lines of a paragraph begun on an earlier page are drawn one by one: the layout would
    // draw the lines above the clip too, and their text would be in the page.
    const Layout::Line &first = l.lines[p.first];
    qreal layoutTop = top;
    if (first.line > 0) {
        const QTextBlock block = l.doc->findBlockByNumber(first.block);
        const QTextLayout *textLayout = block.layout();
        const QRectF box = l.doc->documentLayout()->blockBoundingRect(block);
        const QPointF origin = box.topLeft() - textLayout->boundingRect().topLeft();
        for (size_t i = p.first; i < p.next && l.lines[i].block == first.block; ++i)
            textLayout->lineAt(l.lines[i].line).draw(&painter, origin);
        layoutTop = box.bottom();
    }
    if (layoutTop < bottom) {
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip =
            QRectF(0, layoutTop + 0.25, l.width, std::max<qreal>(bottom - layoutTop - 0.5, 0));
        context.palette.setColor(QPalette::Text, Qt::black);
        l.doc->documentLayout()->draw(&painter, context);
    }
    painter.restore();
}
