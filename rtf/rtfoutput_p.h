#pragma once
// Where the reader's finished pieces go: straight to the sink in the body, into the cell being
// built of the innermost open table, or into the notes, which follow the body.

#include "rtf/rtfnotes_p.h"
#include "rtf/rtftablebuilder_p.h"

#include <memory>

namespace Rtf {

class Output
{
public:
    Output(Sink &sink, Report &report)
        : m_sink(sink)
        , m_tables(report)
    {
    }

    TableBuilder &tables() { return m_tables; }
    Notes &notes() { return m_notes; }

    // Opens or closes tables until `level` are open; a closed outermost table goes to the sink.
    // Pending text must have been put out first.
    void enterNest(int level)
    {
        if (level != m_tables.depth())
            changeNest(level);
    }

    // A run of text of one format, a paragraph's end, a picture; `note` when inside a note.
    // Most go straight into the body.
    void text(const QString &text, const CharStyle &style, const ParaStyle &paragraph, bool note)
    {
        if (note || m_tables.depth() > 0) {
            keep(text, style, note);
            return;
        }
        if (!(paragraph == m_paragraphSoFar)) {
            m_paragraphSoFar = paragraph;
            m_sink.paragraphSoFar(paragraph);
        }
        m_sink.text(text, style);
        m_bodyOpen = true;
    }
    void paragraphEnd(const ParaStyle &style, bool note)
    {
        if (note || m_tables.depth() > 0) {
            keep(style, note);
            return;
        }
        m_sink.paragraphEnd(style);
        m_bodyOpen = false;
    }
    void picture(const CellPicture &picture, const CharStyle &style, bool note);
    // The innermost table's cell ends with a paragraph of this format.
    void endCell(const ParaStyle &style)
    {
        m_tables.endCell(shared(style));
        checkTableWork();
    }
    // The innermost table's row ends.
    void endRow();
    // A note ends; its last paragraph has this format.
    void endNote(const ParaStyle &style) { m_notes.end(shared(style)); }
    // The document ends; the body's last paragraph has this format. The notes follow it until
    // `work` reaches `limit`: false until they are all in, and finishing() goes on with them.
    bool finish(const ParaStyle &body, const qint64 &work, qint64 limit);
    bool finishing(const qint64 &work, qint64 limit);

private:
    void changeNest(int level);
    // Ends the open tables where they are once they are too much to lay out in one go.
    void checkTableWork()
    {
        if (m_tables.overCell())
            splitTables();
    }
    void splitTables();
    // Text and paragraph ends kept in a cell or a note.
    void keep(const QString &text, const CharStyle &style, bool note);
    void keep(const ParaStyle &style, bool note);
    Cell *target(bool note) { return note ? &m_notes.cell() : m_tables.cell(); }
    // The formats of buffered items, shared with the previous item when they are the same.
    std::shared_ptr<const CharStyle> shared(const CharStyle &style);
    std::shared_ptr<const ParaStyle> shared(const ParaStyle &style);

    Sink &m_sink;
    TableBuilder m_tables;
    Notes m_notes;
    std::shared_ptr<const CharStyle> m_lastCharStyle;
    std::shared_ptr<const ParaStyle> m_lastParaStyle;
    bool m_bodyOpen = false; // the body's last paragraph has content not yet ended
    size_t m_notesReplayed = 0;
    ParaStyle m_paragraphSoFar;
};

} // namespace Rtf
