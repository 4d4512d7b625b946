#include "viewer/textfind.h"

#include "platform/panetext.h"
#include "platform/trichedit.h"

#include <QEvent>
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
        selection.format.setBackground(palette.brush(QPalette::Active, QPalette::Highlight));
        selection.format.setForeground(palette.brush(QPalette::Active, QPalette::HighlightedText));
        m_pane.setExtraSelections({selection});
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_pane && event->type() == QEvent::FocusIn)
            clear();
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
        for (qsizetype at = text.indexOf(needle, std::max<qsizetype>(from, 0)); at >= 0;
             at = text.indexOf(needle, at + 1)) {
            if (!wholeWords || isWholeWord(text, at, needle.size()))
                return at;
        }
        return -1;
    }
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
    pane.setTextCursor(hit);
    // Off screen, the hit comes to the middle of the view, where the eye looks for it.
    const QRect at = pane.cursorRect(hit);
    const QRect view = pane.viewport()->rect();
    if (!view.contains(at)) {
        QScrollBar *bar = pane.verticalScrollBar();
        bar->setValue(bar->value() + at.center().y() - view.height() / 2);
    }
    pane.ensureCursorVisible();
    FoundMark::of(pane).mark(hit);
}
