/*
 * Converts between positions in a document and offsets in its text when one paragraph is laid out
 * as several blocks. The break before a continuing block takes up a position in the document but
 * is no character of the text. The constructor records these breaks once, so an object made before
 * an edit of the document no longer fits it.
 */
#include "rtf/rtfparagraphpieces.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {
// A dynamic property of a document that holds pieces.
constexpr char kHasPieces[] = "brumvelParagraphPieces";
} // namespace

namespace Rtf {

bool ParagraphPieces::continues(const QTextBlockFormat &format)
{
    return format.boolProperty(kContinues);
}

bool ParagraphPieces::continues(const QTextBlock &block)
{
    return continues(block.blockFormat());
}

void ParagraphPieces::markDocument(QTextDocument &doc)
{
    doc.setProperty(kHasPieces, true);
}

ParagraphPieces::ParagraphPieces(const QTextDocument &doc)
{
    // Unmarked documents skip the walk over all blocks; with no breaks, both conversions return
    // their input.
    if (!doc.property(kHasPieces).toBool())
        return;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (continues(block))
            m_breaks.push_back(block.position() - 1);
    }
}

int ParagraphPieces::toText(int pos) const
{
    // Takes off the breaks before `pos`. With breaks at 10 and 21, position 15 is offset 14, and
    // 10 and 11 are both 10.
    return pos - int(std::lower_bound(m_breaks.begin(), m_breaks.end(), pos) - m_breaks.begin());
}

int ParagraphPieces::toDocument(int offset) const
{
    // The i-th break sits after breaks[i] - i characters of text; an offset at a break means
    // the character after it.
    int lo = 0, hi = int(m_breaks.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (m_breaks[size_t(mid)] - mid <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return offset + lo;
}

QString ParagraphPieces::text(const QTextDocument &doc, int from, int to) const
{
    QTextCursor cursor(const_cast<QTextDocument *>(&doc));
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    const QString text = cursor.selectedText();
    const int start = std::min(from, to);
    const auto first = std::lower_bound(m_breaks.begin(), m_breaks.end(), start);
    // A break at the end position is outside the selection.
    const auto last = std::lower_bound(first, m_breaks.end(), std::max(from, to));
    if (first == last)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (auto it = first; it != last; ++it) {
        // From 8 to 13 with a break at 10, this copies two characters, skips the third, and the
        // last append adds two.
        out.append(QStringView(text).sliced(at, *it - start - at));
        at = *it - start + 1;
    }
    out.append(QStringView(text).sliced(at));
    return out;
}

} // namespace Rtf
