/*
 * Walks the blocks of a document, works out what each run of text is drawn on, and lays
 * replacement colours over the runs through the formats of the block's QTextLayout. A new document
 * or new colours send the whole text through apply, an edit only the blocks it touched. Nothing
 * happens until both a document and a valid background are set, so the two setters may be called
 * in either order.
 */
#include "platform/panecolours_p.h"

#include "platform/contrast.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

namespace {

// Gradients, textures and no brush at all give an invalid colour, which callers take as "none set
// here" and look further.
QColor solidColour(const QBrush &brush)
{
    return brush.style() == Qt::SolidPattern ? brush.color() : QColor();
}

// What the document paints behind a block: its own shading, else that of the innermost table
// cell, table or frame around it that has one; invalid where the pane's background shows.
QColor blockBackground(const QTextBlock &block, bool framed)
{
    if (const QColor own = solidColour(block.blockFormat().background()); own.isValid())
        return own;
    const QTextDocument *doc = block.document();
    if (!framed)
        return solidColour(doc->rootFrame()->frameFormat().background());
    QTextFrame *frame = QTextCursor(block).currentFrame();
    for (; frame && frame != doc->rootFrame(); frame = frame->parentFrame()) {
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            // A cell's shading is painted over its table's, so it is asked first.
            const QTextTableCell cell = table->cellAt(block.position());
            if (cell.isValid()) {
                if (const QColor c = solidColour(cell.format().background()); c.isValid())
                    return c;
            }
        }
        if (const QColor c = solidColour(frame->frameFormat().background()); c.isValid())
            return c;
    }
    return solidColour(doc->rootFrame()->frameFormat().background());
}

} // namespace

PaneColours::PaneColours(QObject *parent)
    : QObject(parent)
{
}

void PaneColours::setDocument(QTextDocument *doc)
{
    // Edits of the previous document would otherwise still arrive here, with offsets that mean
    // nothing in the new one.
    disconnect(m_connection);
    m_doc = doc;
    m_cache.clear(); // the colours of the texts shown before would pile up over a session
    if (!doc)
        return;
    m_connection = connect(doc, &QTextDocument::contentsChange, this, &PaneColours::contentsChange);
    apply(0, doc->characterCount());
}

void PaneColours::setColours(const QColor &background, const QColor &text)
{
    if (background == m_background && text == m_text)
        return;
    m_background = background;
    m_text = text;
    m_cache.clear();
    if (m_doc)
        apply(0, m_doc->characterCount());
}

QColor PaneColours::shownColour(const QColor &foreground, const QColor &background)
{
    // The default colour on the pane's own background is the palette's business.
    if (!foreground.isValid() && !background.isValid())
        return QColor();
    const QColor fg = foreground.isValid() ? foreground : m_text;
    const QColor bg = background.isValid() ? background : m_background;
    // Built from the resolved colours, text in the high half: opaque black on white is
    // 0xff000000ffffffff. The cast comes before the shift because 32 bits cannot be shifted by 32.
    const quint64 key = (quint64(fg.rgba()) << 32) | bg.rgba();
    auto it = m_cache.constFind(key);
    if (it == m_cache.constEnd()) {
        const QColor shown = Contrast::readable(fg, bg);
        // An invalid entry records that the pair reads as it is, so that answer is cached too.
        it = m_cache.insert(key, shown == fg ? QColor() : shown);
    }
    return *it;
}

void PaneColours::contentsChange(int from, int, int added)
{
    // With a pure deletion added is 0, and the block holding from is still visited.
    apply(from, from + added);
}

void PaneColours::apply(int from, int to)
{
    if (!m_doc || !m_background.isValid())
        return;
    // Finding the frame around a block costs a cursor; most texts have no table at all.
    const bool framed = !m_doc->rootFrame()->childFrames().isEmpty();
    int dirtyFrom = -1, dirtyTo = -1;
    for (QTextBlock block = m_doc->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (!applyBlock(block, framed))
            continue;
        if (dirtyFrom < 0)
            dirtyFrom = block.position();
        // One span covers all changed blocks and those between: changes at 0 (length 10) and 25
        // (length 5) mark 0 to 30.
        dirtyTo = block.position() + block.length();
    }
    if (dirtyFrom >= 0)
        m_doc->markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
}

bool PaneColours::applyBlock(const QTextBlock &block, bool framed)
{
    QList<QTextLayout::FormatRange> ranges;
    const QColor shading = blockBackground(block, framed);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        QColor background = solidColour(format.background());
        if (!background.isValid())
            background = shading;
        const QColor shown = shownColour(solidColour(format.foreground()), background);
        if (!shown.isValid())
            continue;
        QTextLayout::FormatRange range;
        // Format ranges count from the block's start: a fragment at 112 in a block at 100 starts
        // at 12.
        range.start = fragment.position() - block.position();
        range.length = fragment.length();
        range.format.setForeground(shown);
        // A run left as it is makes a gap, so only touching ranges join.
        if (!ranges.isEmpty() && ranges.back().start + ranges.back().length == range.start
            && ranges.back().format == range.format)
            ranges.back().length += range.length;
        else
            ranges.append(range);
    }
    QTextLayout *layout = block.layout();
    // With no ranges but old formats left, the code goes on, so that setFormats removes them.
    if (ranges.isEmpty() && layout->formats().isEmpty())
        return false;
    if (ranges == layout->formats())
        return false;
    layout->setFormats(ranges);
    return true;
}
