/*
 * Sends each finished piece of the document to the sink, to the open table's cell or to the notes.
 * With no table open and outside a note, pieces go straight to the sink; otherwise they are kept
 * as items with shared formats. Work in tables is added up as items arrive, and tables grown too
 * large are handed over in parts. At the end finish() closes the body and starts on the notes, and
 * finishing() is called until it returns true.
 */
#include "rtf/rtfoutput_p.h"

#include "rtf/rtfwork_p.h"

#include <algorithm>

namespace Rtf {

void Output::changeNest(int level)
{
    // A level deeper than the builder allows is held at its limit, so the loop below ends at a
    // depth that can be reached.
    level = std::clamp(level, 0, TableBuilder::kMaxNesting);
    if (m_tables.depth() < level) {
        m_tables.open(level);
        return;
    }
    while (m_tables.depth() > level) {
        if (const std::shared_ptr<Table> table = m_tables.closeInnermost()) {
            m_sink.table(*table);
            m_bodyOpen = false;
        }
    }
}

void Output::endRow()
{
    m_tables.endRow();
    // A row of the outermost table is the place to go on in a table of its own.
    if (m_tables.depth() == 1 && m_tables.overRow())
        splitTables();
    else
        checkTableWork();
}

void Output::splitTables()
{
    if (const std::shared_ptr<Table> table = m_tables.split()) {
        m_sink.table(*table);
        m_bodyOpen = false;
    }
}

// Needs a note or an open table, as target() is used without a null test; text() and
// paragraphEnd() see to that.
void Output::keep(const QString &text, const CharStyle &style, bool note)
{
    CellItem item;
    item.kind = CellItem::Text;
    item.text = text;
    item.charStyle = shared(style);
    target(note)->items.push_back(std::move(item));
    // Notes are not part of the table's work; replay() limits them later. The check comes last,
    // since it may split the table just added to.
    if (!note) {
        m_tables.addWork(Work::kChar * text.size());
        checkTableWork();
    }
}

void Output::keep(const ParaStyle &style, bool note)
{
    CellItem item;
    item.kind = CellItem::ParagraphEnd;
    item.paraStyle = shared(style);
    target(note)->items.push_back(std::move(item));
    if (!note) {
        m_tables.addWork(Work::kBlock);
        checkTableWork();
    }
}

void Output::picture(const CellPicture &picture, const CharStyle &style, bool note)
{
    // target() is null only in the body with no table open, which sends the picture straight to
    // the sink.
    if (Cell *cell = target(note)) {
        CellItem item;
        item.kind = CellItem::Picture;
        item.picture = std::make_shared<const CellPicture>(picture);
        item.charStyle = shared(style);
        cell->items.push_back(std::move(item));
        if (!note) {
            m_tables.addWork(Work::kPicture);
            checkTableWork();
        }
    } else {
        m_sink.picture(picture.image, picture.sizeTwips, style);
        m_bodyOpen = true;
    }
}

bool Output::finish(const ParaStyle &body, const qint64 &work, qint64 limit)
{
    if (m_notes.isEmpty()) {
        // The last paragraph needs no \par.
        m_sink.finish(body);
        return true;
    }
    // Footnotes are shown after the body, as a continuous view has no page feet.
    if (m_bodyOpen)
        m_sink.paragraphEnd(body);
    m_bodyOpen = false;
    return finishing(work, limit);
}

// m_notesReplayed holds the place between calls. The sink is finished only after the last item,
// with a plain format, as the notes' paragraphs have been ended already; do not call this again
// after it returned true.
bool Output::finishing(const qint64 &work, qint64 limit)
{
    if (!m_notes.replay(m_sink, m_notesReplayed, work, limit))
        return false;
    m_sink.finish(ParaStyle());
    return true;
}

// Compares with the last format only, so a run of items in one format shares a single object,
// while switching back and forth makes new ones.
std::shared_ptr<const CharStyle> Output::shared(const CharStyle &style)
{
    if (!m_lastCharStyle || !(*m_lastCharStyle == style))
        m_lastCharStyle = std::make_shared<const CharStyle>(style);
    return m_lastCharStyle;
}

std::shared_ptr<const ParaStyle> Output::shared(const ParaStyle &style)
{
    if (!m_lastParaStyle || !(*m_lastParaStyle == style))
        m_lastParaStyle = std::make_shared<const ParaStyle>(style);
    return m_lastParaStyle;
}

} // namespace Rtf
