#include "viewer/findmarks.h"

#include "platform/contrast.h"
#include "platform/panetext.h"
#include "platform/trichedit.h"
#include "viewer/textfind.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextDocument>

#include <algorithm>

namespace {
// No view shows more hits than this, even of one letter on a 4K screen at the smallest zoom; past
// it, the ones nearest the middle of the view are marked, so a redraw stays short.
constexpr int kMostMarked = 4000;
// How much of the tint is the selection colour, the rest the pane's background: enough to see
// at a glance, little enough not to be taken for the current hit.
constexpr qreal kHitTint = 0.35;

QColor mixed(const QColor &a, const QColor &b, qreal share)
{
    return QColor::fromRgbF(a.redF() * share + b.redF() * (1 - share),
                            a.greenF() * share + b.greenF() * (1 - share),
                            a.blueF() * share + b.blueF() * (1 - share));
}
} // namespace

FindMarks::FindMarks(TRichEdit &pane)
    : QObject(&pane)
    , m_pane(pane)
    , m_viewport(pane.viewport())
{
    setObjectName(QStringLiteral("findMarks"));
    pane.installEventFilter(this);
    m_viewport->installEventFilter(this);
    // The reader moved on: a current mark would only mislead; a selected hit leaves the tint.
    connect(&pane, &QTextEdit::selectionChanged, this, [this] {
        if (m_held)
            return;
        if (!m_current.isNull() && m_pane.textCursor() != m_current)
            m_current = QTextCursor();
        if (!m_current.isNull() || !m_hits.empty() || !m_pane.extraSelections().isEmpty())
            refresh();
    });
    // The hits in view change with the scroll.
    for (QScrollBar *bar : {pane.verticalScrollBar(), pane.horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (!m_hits.empty() && !m_held)
                refresh();
        });
}

FindMarks &FindMarks::of(TRichEdit &pane)
{
    auto *marks =
        pane.findChild<FindMarks *>(QStringLiteral("findMarks"), Qt::FindDirectChildrenOnly);
    return marks ? *marks : *new FindMarks(pane);
}

void FindMarks::markCurrent(const QTextCursor &hit)
{
    m_held = false;
    m_current = hit;
    refresh();
}

void FindMarks::clearCurrent()
{
    m_current = QTextCursor();
    refresh();
}

void FindMarks::showHits(const std::vector<int> &hits, int length)
{
    m_hits = hits;
    m_length = length;
    if (m_document != m_pane.document()) {
        disconnect(m_watch);
        m_document = m_pane.document();
        // Another text: the offsets mean nothing in it. A change of format alone (the zoom)
        // keeps every character where it was.
        m_watch = connect(m_document, &QTextDocument::contentsChange, this,
                          [this](int, int removed, int added) {
                              if (removed != added)
                                  hideHits();
                          });
    }
    refresh();
}

void FindMarks::hideHits()
{
    if (m_hits.empty())
        return;
    m_hits.clear();
    refresh();
}

QTextCharFormat FindMarks::currentLook(const QPalette &palette)
{
    const QColor back = palette.color(QPalette::Active, QPalette::Highlight);
    QTextCharFormat look;
    look.setBackground(back);
    look.setForeground(
        Contrast::readable(palette.color(QPalette::Active, QPalette::HighlightedText), back));
    return look;
}

QTextCharFormat FindMarks::hitLook(const QPalette &palette)
{
    const QColor back = mixed(palette.color(QPalette::Active, QPalette::Highlight),
                              palette.color(QPalette::Active, QPalette::Base), kHitTint);
    QTextCharFormat look;
    look.setBackground(back);
    look.setForeground(Contrast::readable(palette.color(QPalette::Active, QPalette::Text), back));
    return look;
}

bool FindMarks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_pane && event->type() == QEvent::FocusIn && !m_current.isNull())
        clearCurrent();
    else if (watched == m_viewport && event->type() == QEvent::Resize && !m_hits.empty())
        refresh();
    return false;
}

void FindMarks::refresh()
{
    QList<QTextEdit::ExtraSelection> marks;
    if (m_document != m_pane.document())
        m_hits.clear();
    if (!m_hits.empty()) {
        const PaneText &text = m_pane.paneText();
        // What is in view and a view's height either side: a step of the scroll bar or a table's
        // cells, whose order on screen is not their order in the text, stay marked.
        const QRect view = m_pane.viewport()->rect();
        const int first =
            text.toText(m_pane.cursorForPosition(QPoint(0, -view.height())).position()) - m_length;
        const int last = text.toText(
            m_pane.cursorForPosition(QPoint(view.width(), 2 * view.height())).position());
        auto from = std::lower_bound(m_hits.begin(), m_hits.end(), first);
        auto to = std::upper_bound(from, m_hits.end(), last);
        if (to - from > kMostMarked) {
            const int middle = text.toText(m_pane.cursorForPosition(view.center()).position());
            const auto centre = std::lower_bound(from, to, middle);
            from = std::max(from, centre - kMostMarked / 2);
            to = std::min(to, from + kMostMarked);
        }
        const QTextCursor selection = m_pane.textCursor();
        const int selected =
            selection.hasSelection() ? text.toText(selection.selectionStart()) : -1;
        const QTextCharFormat look = hitLook(m_pane.palette());
        marks.reserve(int(to - from) + 1);
        for (auto hit = from; hit != to; ++hit) {
            if (*hit == selected || *hit + m_length > text.length())
                continue;
            marks.append({selectInText(text, *hit, m_length), look});
        }
    }
    if (!m_current.isNull())
        marks.append({m_current, currentLook(m_pane.palette())});
    m_pane.setExtraSelections(marks);
}
