#pragma once
// What reading a document costs the window that shows it, counted in the unit a stepped read
// steps by: one token. Laying the document out is most of it: Qt 6.4 takes about 0.3 us for a
// character, 7 us for a paragraph and 30 us for a table cell, the parser some 20 ns for a token.

#include <QtGlobal>

#include <algorithm>

namespace Rtf::Work {

inline constexpr qint64 kToken = 1;
inline constexpr qint64 kChar = 16;
inline constexpr qint64 kBlock = 400;
inline constexpr qint64 kCell = 2000;
inline constexpr qint64 kPicture = 2000;
// A control character (plain text keeps them) has no glyph of its own: Qt takes about three
// times as long to lay it out, and more on the first screen.
inline constexpr qint64 kControlChar = 80;

// Qt's table layout slows as the document grows (its cells are looked up in maps of the whole
// document): 800 cells took 50 us each in an empty document, 95 us after 210 K others.
inline constexpr qint64 kCellsDoubling = 200'000;
inline qint64 cell(qint64 cellsBefore)
{
    return kCell + kCell * std::min<qint64>(cellsBefore, 100 * kCellsDoubling) / kCellsDoubling;
}

// Qt lays the content of a nested table out again for each table around it, about 2.3 times
// the work for each level (measured up to six).
inline qint64 nested(qint64 work, int depth)
{
    for (int d = 1; d < depth; ++d)
        work = work * 5 / 2;
    return work;
}

} // namespace Rtf::Work
