#pragma once
// Footnotes and endnotes: their text is kept apart as it is read and shown after the body, the
// footnotes first, as a continuous view has no page feet; \chftn shows each note's number in
// the format its kind is numbered in.

#include "rtf/rtfsink.h"

#include <array>

namespace Rtf {

class Notes
{
public:
    enum Kind : unsigned char
    {
        Footnote,
        Endnote
    };
    enum Format : unsigned char
    {
        Arabic,     // 1, 2, 3
        LowerAlpha, // a, b, ... z, aa, bb
        UpperAlpha, // A, B, ... Z, AA, BB
        LowerRoman, // i, ii, iii
        UpperRoman, // I, II, III
        Chicago,    // *, †, ‡, §, **, ††
        FullWidth,  // １, ２, ３
    };

    // Where the open note's text, paragraphs and pictures go.
    Cell &cell() { return m_cells[m_openKind]; }
    bool isEmpty() const
    {
        return m_cells[Footnote].items.empty() && m_cells[Endnote].items.empty();
    }
    // A note starts, as a footnote until endnote() says otherwise.
    void begin();
    // The open note is an endnote (\ftnalt): what it holds so far moves with it.
    void endnote();
    // \ftnnrlc and the like, \ftnstartN and the like.
    void setFormat(Kind kind, Format format) { m_numbering[kind].format = format; }
    void setStart(Kind kind, int start);
    // The number \chftn shows: the open note's own inside it, else the next one's of `next`.
    QString mark(bool insideNote, Kind next) const;
    // A note's group closes: its last paragraph ends with this format.
    void end(std::shared_ptr<const ParaStyle> style);
    // Hands the notes to the sink, after the body, from item `at` on, until `work` reaches
    // `limit` (the sink counts into it); true once all are handed on.
    bool replay(Sink &sink, size_t &at, const qint64 &work, qint64 limit) const;

    // The number in a format, as a word processor writes it.
    static QString number(int n, Format format);

private:
    struct Numbering
    {
        Format format = Arabic;
        int start = 1;
        int count = 0; // notes of the kind begun so far
    };
    std::array<Cell, 2> m_cells;
    std::array<Numbering, 2> m_numbering;
    Kind m_openKind = Footnote;
    size_t m_openFrom = 0; // where the open note's items start in its cell
};

} // namespace Rtf
