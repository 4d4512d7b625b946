/*
 * Stores the content of footnotes and endnotes in two cells while the body is read, numbers them,
 * and later plays them to the sink. A note runs from begin() to end(); in between, its content is
 * added through cell(), and endnote() may turn it from a footnote into an endnote. replay() can
 * stop part way and go on from the same item in a later call.
 */
#include "rtf/rtfnotes_p.h"

#include <algorithm>
#include <iterator>

namespace {
// Word takes no larger first number; a bigger \ftnstart is nonsense.
constexpr int kMaxNoteStart = 32767;
// Roman numerals are written up to this; larger numbers are shown in digits.
constexpr int kMaxRoman = 3999;
// Letters and marks repeat once per round (aa, **); past this many the number is in digits.
constexpr int kMaxRepeats = 32;

// Takes the largest value that still fits, again and again; as pairs like CM and IV are in the
// table, no step back is needed. 1994 gives M, CM, XC, IV. Zero gives an empty string, and the
// length grows with n, so the caller keeps n within 1 to kMaxRoman.
QString roman(int n, bool upper)
{
    static constexpr struct
    {
        int value;
        const char *upper;
        const char *lower;
    } kDigits[] = {{1000, "M", "m"}, {900, "CM", "cm"}, {500, "D", "d"}, {400, "CD", "cd"},
                   {100, "C", "c"},  {90, "XC", "xc"},  {50, "L", "l"},  {40, "XL", "xl"},
                   {10, "X", "x"},   {9, "IX", "ix"},   {5, "V", "v"},   {4, "IV", "iv"},
                   {1, "I", "i"}};
    QString out;
    for (const auto &d : kDigits) {
        for (; n >= d.value; n -= d.value)
            out += QLatin1String(upper ? d.upper : d.lower);
    }
    return out;
}
} // namespace

namespace Rtf {

// Numbers a format cannot write, such as 0 or those past its limit, come out in plain digits.
QString Notes::number(int n, Format format)
{
    static constexpr char16_t kChicago[] = {u'*', 0x2020, 0x2021, 0x00A7};
    switch (format) {
    case Arabic:
        break;
    case LowerAlpha:
    case UpperAlpha:
        // 28 gives (28 - 1) / 26 + 1 = 2 copies of letter 27 % 26 = 1, so "bb". The last number in
        // letters is 832, with 32 copies.
        if (n >= 1 && (n - 1) / 26 < kMaxRepeats)
            return QString((n - 1) / 26 + 1,
                           QChar(char16_t((format == LowerAlpha ? u'a' : u'A') + (n - 1) % 26)));
        break;
    case LowerRoman:
    case UpperRoman:
        if (n >= 1 && n <= kMaxRoman)
            return roman(n, format == UpperRoman);
        break;
    case Chicago:
        // The same scheme with four marks: 6 is two daggers, and from 129 on digits are used.
        if (n >= 1 && (n - 1) / 4 < kMaxRepeats)
            return QString((n - 1) / 4 + 1, QChar(kChicago[(n - 1) % 4]));
        break;
    case FullWidth: {
        QString digits = QString::number(n);
        for (QChar &c : digits) {
            // A minus sign is no digit and stays as it is.
            if (c.isDigit())
                c = QChar(char16_t(0xFF10 + (c.unicode() - u'0')));
        }
        return digits;
    }
    }
    return QString::number(n);
}

// The count rises at the start of a note, not its end; mark() relies on this when it takes 1 off
// inside the note.
void Notes::begin()
{
    m_openKind = Footnote;
    m_openFrom = m_cells[Footnote].items.size();
    ++m_numbering[Footnote].count;
}

void Notes::endnote()
{
    // A repeated \ftnalt must not move and count the note twice.
    if (m_openKind == Endnote)
        return;
    std::vector<CellItem> &from = m_cells[Footnote].items;
    std::vector<CellItem> &to = m_cells[Endnote].items;
    // Taken before the insert, as it becomes the note's new start in the endnotes' cell.
    const size_t at = to.size();
    to.insert(to.end(), std::make_move_iterator(from.begin() + qsizetype(m_openFrom)),
              std::make_move_iterator(from.end()));
    // Cuts off the emptied items left by the move. The footnote count drops too, so the next
    // footnote takes the number this one gave up.
    from.resize(m_openFrom);
    --m_numbering[Footnote].count;
    ++m_numbering[Endnote].count;
    m_openKind = Endnote;
    m_openFrom = at;
}

void Notes::setStart(Kind kind, int start)
{
    m_numbering[kind].start = std::clamp(start, 0, kMaxNoteStart);
}

QString Notes::mark(bool insideNote, Kind next) const
{
    const Kind kind = insideNote ? m_openKind : next;
    const Numbering &n = m_numbering[kind];
    // With a start of 5 and one note begun, the next mark in the body is 6. Once begin() has
    // counted that note, its own mark is 5 + 2 - 1 = 6, so both agree.
    return number(n.start + n.count - (insideNote ? 1 : 0), n.format);
}

void Notes::end(std::shared_ptr<const ParaStyle> style)
{
    std::vector<CellItem> &items = cell().items;
    // Without a closing paragraph end, the next note would run on in the same paragraph. If the
    // cell ends with one already, `style` is not used.
    if (items.empty() || items.back().kind != CellItem::ParagraphEnd) {
        CellItem item;
        item.kind = CellItem::ParagraphEnd;
        item.paraStyle = std::move(style);
        items.push_back(std::move(item));
    }
    m_openKind = Footnote;
    m_openFrom = m_cells[Footnote].items.size();
}

bool Notes::replay(Sink &sink, size_t &at, const qint64 &work, qint64 limit) const
{
    // Both kinds' items, one after the other, counted as one list.
    for (;;) {
        const size_t footnotes = m_cells[Footnote].items.size();
        const bool endnote = at >= footnotes;
        const auto &items = m_cells[endnote ? Endnote : Footnote].items;
        // With 3 footnotes, an `at` of 4 is the second endnote, index 1.
        const size_t i = endnote ? at - footnotes : at;
        // Only the endnotes can run out here, as an `at` past the footnotes already selects them;
        // the result is then true. Testing this before the limit reports the end even when the
        // work is used up.
        if (i >= items.size())
            return endnote;
        // `work` is a reference that the sink raises during the loop, so it is read afresh before
        // each item. One item may overshoot the limit.
        if (work >= limit)
            return false;
        const CellItem &item = items[i];
        ++at;
        switch (item.kind) {
        case CellItem::Text:
            sink.text(item.text, *item.charStyle);
            break;
        case CellItem::ParagraphEnd:
            sink.paragraphEnd(*item.paraStyle);
            break;
        case CellItem::Picture:
            sink.picture(item.picture->image, item.picture->sizeTwips, *item.charStyle);
            break;
        case CellItem::NestedTable:
            break; // tables are not read inside notes
        }
    }
}

} // namespace Rtf
