/*
 * Searches a document paragraph by paragraph and shows the result in the pane. findInDocument()
 * folds the needle and each block's text alike, passes them to findInText(), and turns the offset
 * it gets back into document positions, which works only because folding keeps the length.
 * showFound() selects the hit and has the pane's FoundMark colour it; the mark is a child of the
 * pane and watches its selection and focus.
 */
#include "viewer/textfind.h"

#include "platform/trichedit.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace {

// Only the neighbours are looked at, and an edge of the text counts as a word's edge. "cat" in
// "cats" fails because text[3] is a letter.
bool isWholeWord(QStringView text, qsizetype at, qsizetype length)
{
    return (at == 0 || !isWordCharacter(text[at - 1]))
           && (at + length >= text.size() || !isWordCharacter(text[at + length]));
}

// Marks the pane's find hit, which its own selection shows only while it has the focus, until the
// pane gets the focus back or the selection moves elsewhere.
class FoundMark : public QObject
{
public:
    explicit FoundMark(TRichEdit &pane)
        : QObject(&pane)
        , m_pane(pane)
    {
        setObjectName(QStringLiteral("foundMark"));
        pane.installEventFilter(this);
        // The reader moved on: the mark would only mislead.
        connect(&pane, &QTextEdit::selectionChanged, this, [this] {
            // A null m_hit means that no mark is shown, so there is nothing to clear.
            if (!m_hit.isNull() && m_pane.textCursor() != m_hit)
                clear();
        });
    }

    static FoundMark &of(TRichEdit &pane)
    {
        auto *mark =
            pane.findChild<FoundMark *>(QStringLiteral("foundMark"), Qt::FindDirectChildrenOnly);
        return mark ? *mark : *new FoundMark(pane);
    }

    void mark(const QTextCursor &hit)
    {
        m_hit = hit;
        QTextEdit::ExtraSelection selection;
        selection.cursor = hit;
        const QPalette &palette = m_pane.palette();
        // The Active colours are named outright, so the mark looks like a focused selection while
        // the pane is without focus.
        selection.format.setBackground(palette.brush(QPalette::Active, QPalette::Highlight));
        selection.format.setForeground(palette.brush(QPalette::Active, QPalette::HighlightedText));
        m_pane.setExtraSelections({selection});
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_pane && event->type() == QEvent::FocusIn)
            clear();
        // The event is only observed; returning true would keep the focus change from the pane.
        return false;
    }

private:
    void clear()
    {
        m_hit = QTextCursor();
        m_pane.setExtraSelections({});
    }

    TRichEdit &m_pane;
    QTextCursor m_hit;
};

} // namespace

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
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

QTextCursor findInDocument(const QTextDocument &doc, const QString &needle, int from,
                           const FindOptions &options, bool backward)
{
    const QString wanted = foldedForFind(needle, options.matchCase);
    if (wanted.isEmpty())
        return QTextCursor();
    // A hit never spans paragraphs: each block's text is searched on its own.
    QTextBlock block = doc.findBlock(std::clamp(from, 0, doc.characterCount() - 1));
    qsizetype offset = from - block.position();
    for (; block.isValid(); block = backward ? block.previous() : block.next()) {
        const QString text = foldedForFind(block.text(), options.matchCase);
        const qsizetype at = findInText(text, wanted, offset, backward, options.wholeWords);
        if (at >= 0) {
            QTextCursor hit(const_cast<QTextDocument *>(&doc));
            hit.setPosition(block.position() + int(at));
            hit.setPosition(block.position() + int(at + wanted.size()), QTextCursor::KeepAnchor);
            return hit;
        }
        // from applies to the first block alone; later ones are searched whole, and findInText()
        // cuts the maximum down to the text's length.
        offset = backward ? std::numeric_limits<qsizetype>::max() : 0;
    }
    return QTextCursor();
}

void showFound(TRichEdit &pane, const QTextCursor &hit)
{
    pane.setTextCursor(hit);
    // Off screen, the hit comes to the middle of the view, where the eye looks for it.
    const QRect at = pane.cursorRect(hit);
    const QRect view = pane.viewport()->rect();
    if (!view.contains(at)) {
        QScrollBar *bar = pane.verticalScrollBar();
        // With the bar at 100, the hit's centre at 900 and a view 400 high, the new value is 800,
        // which puts the hit at 200.
        bar->setValue(bar->value() + at.center().y() - view.height() / 2);
    }
    pane.ensureCursorVisible();
    FoundMark::of(pane).mark(hit);
}
