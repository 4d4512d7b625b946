#include "viewer/textfind.h"

#include "platform/panetext.h"
#include "platform/trichedit.h"
#include "viewer/findmarks.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace {

bool isWholeWord(QStringView text, qsizetype at, qsizetype length)
{
    const WordEdges edges = wordEdges(text, at, length);
    return edges.starts && edges.ends;
}

} // namespace

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

WordEdges wordEdges(QStringView text, qsizetype at, qsizetype length)
{
    return {at <= 0 || !isWordCharacter(text[at - 1]),
            at + length >= text.size() || !isWordCharacter(text[at + length])};
}

QString foldedForFind(QStringView text, bool matchCase)
{
    if (matchCase)
        return text.toString();
    QString folded(text.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    for (QChar c : text) {
        // Folding first turns Ё into ё, so one comparison covers both cases.
        c = c.toCaseFolded();
        *out++ = c == u'ё' ? QChar(u'е') : c;
    }
    return folded;
}

qsizetype findInText(QStringView text, QStringView needle, qsizetype from, bool backward,
                     bool wholeWords)
{
    if (needle.isEmpty())
        return -1;
    if (!backward) {
        // A rejected hit moves the search on by one character. For the whole word "cat" in "cats
        // cat", the hit at 0 is refused and the one at 5 returned.
        for (qsizetype at = text.indexOf(needle, std::max<qsizetype>(from, 0)); at >= 0;
             at = text.indexOf(needle, at + 1)) {
            if (!wholeWords || isWholeWord(text, at, needle.size()))
                return at;
        }
        return -1;
    }
    // start must not go below 0, as lastIndexOf() counts a negative position from the end. With
    // from at 0 the loop is never entered and the result is -1.
    for (qsizetype start = std::min(from, text.size()) - 1; start >= 0;) {
        const qsizetype at = text.lastIndexOf(needle, start);
        if (at < 0)
            return -1;
        if (!wholeWords || isWholeWord(text, at, needle.size()))
            return at;
        start = at - 1;
    }
    return -1;
}

QTextCursor findInDocument(const PaneText &text, const QString &needle, int from,
                           const FindOptions &options, bool backward)
{
    const QString wanted = foldedForFind(needle, options.matchCase);
    if (wanted.isEmpty() || !text.document())
        return QTextCursor();
    // Paragraph by paragraph, each with its pieces together; its lines are lines of its text.
    const int offset = std::clamp(text.toText(std::max(from, 0)), 0, text.length());
    PaneText::Span span = text.paragraphAt(offset);
    qsizetype at = offset - span.from;
    for (;;) {
        const QString paragraph = foldedForFind(text.text(span.from, span.to), options.matchCase);
        const qsizetype hit = findInText(paragraph, wanted, at, backward, options.wholeWords);
        if (hit >= 0)
            return selectInText(text, span.from + int(hit), int(wanted.size()));
        if (backward ? span.from <= 0 : span.to >= text.length())
            return QTextCursor();
        span = text.paragraphAt(backward ? span.from - 1 : span.to + 1);
        at = backward ? std::numeric_limits<qsizetype>::max() : 0;
    }
}

std::vector<int> findAllInDocument(const PaneText &text, const QString &needle,
                                   const FindOptions &options)
{
    std::vector<int> hits;
    const QString wanted = foldedForFind(needle, options.matchCase);
    if (wanted.isEmpty() || !text.document())
        return hits;
    // As findInDocument goes forward, from the end of each hit, but in one copy of the whole
    // text: a line end is no word character, so a paragraph's edges are seen alike, and a needle
    // without one never runs across two paragraphs. With one, as there, nothing is found.
    if (wanted.contains(u'\n'))
        return hits;
    const QString all = foldedForFind(text.text(), options.matchCase);
    for (qsizetype at = findInText(all, wanted, 0, false, options.wholeWords); at >= 0;
         at = findInText(all, wanted, at + wanted.size(), false, options.wholeWords))
        hits.push_back(int(at));
    return hits;
}

QString lineAround(QStringView text, qsizetype at, qsizetype length, qsizetype longest)
{
    at = std::clamp<qsizetype>(at, 0, text.size());
    length = std::clamp<qsizetype>(length, 0, text.size() - at);
    qsizetype from = at > 0 ? text.lastIndexOf(u'\n', at - 1) + 1 : 0;
    qsizetype to = text.indexOf(u'\n', at + length);
    if (to < 0)
        to = text.size();
    if (to - from <= longest)
        return text.mid(from, to - from).toString();
    // Around the hit: what is left of longest, half before it and half after, cut at a blank.
    const qsizetype room = std::max<qsizetype>(longest - length, 0);
    qsizetype start = std::max(from, at - room / 2);
    qsizetype end = std::min(to, start + length + room);
    start = std::max(from, std::min(start, end - length - room));
    if (start > from) {
        const qsizetype blank = text.indexOf(u' ', start);
        if (blank >= 0 && blank < at)
            start = blank + 1;
    }
    if (end < to) {
        const qsizetype blank = text.lastIndexOf(u' ', end - 1);
        if (blank >= at + length)
            end = blank;
    }
    QString line = text.mid(start, end - start).toString();
    if (start > from)
        line.prepend(u'…');
    if (end < to)
        line.append(u'…');
    return line;
}

QTextCursor selectInText(const PaneText &text, int offset, int length)
{
    QTextCursor cursor(const_cast<QTextDocument *>(text.document()));
    cursor.setPosition(text.toDocument(offset));
    // To just after its last character, not past a break that may follow it.
    const int end = length > 0 ? text.toDocument(offset + length - 1) + 1 : cursor.position();
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    return cursor;
}

void showFound(TRichEdit &pane, const QTextCursor &hit)
{
    FindMarks &marks = FindMarks::of(pane);
    marks.holdForHit();
    pane.setTextCursor(hit);
    // Off screen, the hit comes to the middle of the view, where the eye looks for it.
    const QRect at = pane.cursorRect(hit);
    const QRect view = pane.viewport()->rect();
    if (!view.contains(at)) {
        QScrollBar *bar = pane.verticalScrollBar();
        bar->setValue(bar->value() + at.center().y() - view.height() / 2);
    }
    pane.ensureCursorVisible();
    marks.markCurrent(hit);
}
