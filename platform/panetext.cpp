#include "platform/panetext.h"

#include "rtf/rtfparagraphpieces.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <iterator>

namespace {

// Characters before position in a sorted list of positions.
int countBefore(const std::vector<int> &positions, int position)
{
    return int(std::lower_bound(positions.begin(), positions.end(), position) - positions.begin());
}

bool endsLine(char16_t c)
{
    // Qt's paragraph and line separators, and the marks it keeps where a table or a cell starts
    // or ends (noncharacters, never to be given out).
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == 0xfdd0
           || c == 0xfdd1;
}

void mapLineEnds(QString &text)
{
    for (QChar &c : text) {
        if (endsLine(c.unicode()))
            c = QLatin1Char('\n');
    }
}

// A range of at least 1/kRawShare of the document is copied out of the document's whole text;
// a shorter one block by block, so a screen reader's word or line costs no copy of it all.
constexpr int kRawShare = 4;
// A range this short is read character by character, so a screen reader walking a long block a
// character at a time costs no copy of the block for each.
constexpr int kFewCharacters = 64;

} // namespace

PaneText::PaneText(const QTextDocument &doc)
    : m_doc(&doc)
{
    m_breaks = Rtf::ParagraphPieces(doc).breaks();
    // A picture holds a place in the document but is no character of the text.
    std::vector<int> pictures;
    const QString raw = doc.toRawText();
    for (qsizetype at = raw.indexOf(QChar::ObjectReplacementCharacter); at >= 0;
         at = raw.indexOf(QChar::ObjectReplacementCharacter, at + 1))
        pictures.push_back(int(at));
    if (pictures.empty()) {
        m_skipped = m_breaks;
    } else {
        m_skipped.reserve(m_breaks.size() + pictures.size());
        std::merge(m_breaks.begin(), m_breaks.end(), pictures.begin(), pictures.end(),
                   std::back_inserter(m_skipped));
    }
    m_length = doc.characterCount() - 1 - int(m_skipped.size());
}

int PaneText::toText(int position) const
{
    return position - countBefore(m_skipped, position);
}

int PaneText::toDocument(int offset) const
{
    // The i-th character left out sits after skipped[i] - i characters of text.
    int lo = 0, hi = int(m_skipped.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (m_skipped[size_t(mid)] - mid <= offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return offset + lo;
}

QString PaneText::text(int from, int to) const
{
    from = std::clamp(from, 0, m_length);
    to = std::clamp(to, from, m_length);
    return textBetween(toDocument(from), toDocument(to));
}

QString PaneText::textBetween(int fromPosition, int toPosition) const
{
    if (!m_doc)
        return QString();
    const int end = m_doc->characterCount() - 1;
    const int from = std::clamp(std::min(fromPosition, toPosition), 0, end);
    const int to = std::clamp(std::max(fromPosition, toPosition), 0, end);
    QString out;
    if (from >= to)
        return out;
    out.reserve(to - from);
    auto skipped = std::lower_bound(m_skipped.begin(), m_skipped.end(), from);
    if (qint64(to - from) * kRawShare >= end) {
        // Much of the document: its characters in one copy, in order, cost less than its blocks.
        const QString raw = m_doc->toRawText();
        for (int pos = from; pos < to;) {
            const int until = skipped != m_skipped.end() && *skipped < to ? *skipped : to;
            out.append(QStringView(raw).sliced(pos, until - pos));
            pos = until;
            if (pos < to) {
                ++skipped;
                ++pos;
            }
        }
        mapLineEnds(out);
        return out;
    }
    if (to - from <= kFewCharacters) {
        for (int pos = from; pos < to; ++pos) {
            if (skipped != m_skipped.end() && *skipped == pos)
                ++skipped;
            else
                out += m_doc->characterAt(pos);
        }
        mapLineEnds(out);
        return out;
    }
    // Every character of the document is in a block's text or is the separator after it.
    for (QTextBlock block = m_doc->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        const int start = block.position();
        const QString text = block.text();
        const int separator = start + int(text.size());
        // The block's characters in range, in slices between those left out.
        for (int pos = std::max(from, start), stop = std::min(to, separator); pos < stop;) {
            const int until = skipped != m_skipped.end() && *skipped < stop ? *skipped : stop;
            out.append(QStringView(text).sliced(pos - start, until - pos));
            pos = until;
            if (pos < stop) {
                ++skipped;
                ++pos;
            }
        }
        if (separator >= from && separator < to) {
            if (skipped != m_skipped.end() && *skipped == separator)
                ++skipped;
            else
                out += QLatin1Char('\n');
        }
    }
    mapLineEnds(out);
    return out;
}

std::pair<int, int> PaneText::paragraphPositions(int position) const
{
    if (!m_doc)
        return {0, 0};
    const QTextBlock at = m_doc->findBlock(std::clamp(position, 0, m_doc->characterCount() - 1));
    QTextBlock first = at;
    while (first.previous().isValid() && continuesParagraph(first))
        first = first.previous();
    QTextBlock last = at;
    while (last.next().isValid() && continuesParagraph(last.next()))
        last = last.next();
    return {first.position(), last.position() + last.length() - 1};
}

PaneText::Span PaneText::paragraphAt(int offset) const
{
    const auto [from, to] = paragraphPositions(toDocument(std::clamp(offset, 0, m_length)));
    return {toText(from), toText(to)};
}

bool PaneText::spansPieces(int fromPosition, int toPosition) const
{
    return countBefore(m_breaks, std::min(fromPosition, toPosition))
           != countBefore(m_breaks, std::max(fromPosition, toPosition));
}

std::unique_ptr<QTextDocument> PaneText::fragment(int fromPosition, int toPosition) const
{
    auto own = std::make_unique<QTextDocument>();
    own->setUndoRedoEnabled(false);
    if (!m_doc)
        return own;
    QTextCursor selection(const_cast<QTextDocument *>(m_doc));
    selection.setPosition(fromPosition);
    selection.setPosition(toPosition, QTextCursor::KeepAnchor);
    QTextCursor(own.get()).insertFragment(selection.selection());
    if (!spansPieces(fromPosition, toPosition))
        return own;
    QTextCursor join(own.get());
    for (QTextBlock b = own->begin().next(); b.isValid();) {
        const QTextBlock next = b.next();
        if (continuesParagraph(b)) {
            join.setPosition(b.position() - 1);
            join.deleteChar();
        }
        b = next;
    }
    return own;
}

bool PaneText::continuesParagraph(const QTextBlock &block)
{
    return Rtf::ParagraphPieces::continues(block);
}

QString alignmentName(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (alignment & Qt::AlignJustify)
        return QStringLiteral("justify");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QFont runFont(const QTextCharFormat &format, const QTextDocument &doc)
{
    return format.font().resolve(doc.defaultFont());
}
