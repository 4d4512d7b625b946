#pragma once
// Footnotes: their text is kept apart as it is read and shown after the body, as a continuous
// view has no page feet; \chftn shows each note's number.

#include "rtf/rtfsink.h"

namespace Rtf {

class Notes
{
public:
    // Where a note's text, paragraphs and pictures go.
    Cell &cell() { return m_cell; }
    bool isEmpty() const { return m_cell.items.empty(); }
    // A note starts; notes are numbered from 1.
    void begin() { ++m_count; }
    // The number \chftn shows: the note's own inside it, the next one's in the body.
    int mark(bool insideNote) const { return insideNote ? m_count : m_count + 1; }
    // A note's group closes: its last paragraph ends with this format.
    void end(std::shared_ptr<const ParaStyle> style);
    // Hands the notes to the sink, after the body.
    void replay(Sink &sink) const;

private:
    Cell m_cell;
    int m_count = 0;
};

} // namespace Rtf
