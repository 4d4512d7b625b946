#include "reader/readingview.h"

#include "platform/autoscroll.h"
#include "platform/paneindicator.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The line of the document at y (layout coordinates), as top and height; none past the text.
std::pair<qreal, qreal> lineAt(const QTextDocument &doc, qreal y)
{
    QAbstractTextDocumentLayout *layout = doc.documentLayout();
    const int position = layout->hitTest(QPointF(1, y), Qt::FuzzyHit);
    const QTextBlock block = doc.findBlock(position);
    if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0)
        return {0, 0};
    const QRectF box = layout->blockBoundingRect(block);
    const qreal origin = box.top() - block.layout()->boundingRect().top();
    for (int i = 0; i < block.layout()->lineCount(); ++i) {
        const QTextLine line = block.layout()->lineAt(i);
        if (origin + line.y() + line.height() > y)
            return {origin + line.y(), line.height()};
    }
    const QTextLine last = block.layout()->lineAt(block.layout()->lineCount() - 1);
    return {origin + last.y(), last.height()};
}

// A window to a screen reader, as a main window is: a plain widget would be a part of one.
QAccessibleInterface *accessibleView(const QString &className, QObject *object)
{
    if (className == QLatin1String("ReadingView") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

ReadingView::ReadingView(QWidget *owner)
    : QWidget(owner, Qt::Window)
    , m_owner(owner)
    , m_pane(new TRichEdit(this))
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleView);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("ReadingView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pane);
    m_pane->setObjectName(QStringLiteral("ReadingPane"));
    m_pane->setAccessibleName(QStringLiteral("Текст песни"));
    m_pane->setFrameShape(QFrame::NoFrame);
    // Lines wrap rather than scroll sideways; the vertical bar stays, so the width the type is
    // fitted to does not change as a text comes and goes.
    m_pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pane->installEventFilter(this);
    m_pane->viewport()->installEventFilter(this);
    // After the view's own filter, so that it sees the page keys first and pauses for them.
    m_scroll = AutoScroll::attach(*m_pane);
    connect(m_pane, &TRichEdit::zoomChanged, this, &ReadingView::paneZoomed);

    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this), &QShortcut::activated,
            this, &ReadingView::nextWanted);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this), &QShortcut::activated,
            this, &ReadingView::previousWanted);
    for (const auto key : {Qt::Key_Escape, Qt::Key_F11})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                &ReadingView::leave);
}

QScreen *ReadingView::screenFor(const QWidget *window)
{
    QScreen *own = window->screen();
    const QPoint centre = window->frameGeometry().center();
    for (QScreen *screen : own->virtualSiblings()) {
        if (screen->geometry().contains(centre)) {
            own = screen;
            break;
        }
    }
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != own)
            return screen;
    }
    return own;
}

void ReadingView::open(const TRichEdit &pane, const QString &title)
{
    if (!isVisible()) {
        QScreen *screen = m_owner ? screenFor(m_owner) : QGuiApplication::primaryScreen();
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    setWindowTitle(title);
    m_pane->setAccessibleDescription(title);
    m_pane->showCopyOf(pane);
    showFullScreen();
    raise();
    activateWindow();
    m_pane->setFocus(Qt::OtherFocusReason);
    fit();
}

void ReadingView::follow(const TRichEdit &pane, const QString &title)
{
    if (!isVisible())
        return;
    setWindowTitle(title);
    m_pane->setAccessibleDescription(title);
    m_pane->showCopyOf(pane);
    fit();
}

void ReadingView::leave()
{
    hide();
}

void ReadingView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // However it went (a key, the window manager's close): nothing scrolls unseen, and the
    // owner's focus is where it was, Qt giving a window's focus back to the child that had it
    // when the window is active again.
    m_scroll->pause();
    if (m_owner && m_owner->isVisible()) {
        m_owner->raise();
        m_owner->activateWindow();
    }
}

void ReadingView::setZoom(int percent)
{
    percent = std::clamp(percent, TRichEdit::kZoomSteps[0], kMaxFit);
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    fit();
    Q_EMIT zoomChanged(m_zoom);
}

void ReadingView::fit()
{
    const qreal width = m_pane->viewport()->width();
    if (width <= 0)
        return;
    // Prose wraps at its measure: the size at which that many of its characters fill the width
    // is the least a text gets, so a note's long paragraphs do not shrink the type.
    int from = kMinFit;
    if (const qreal character = m_pane->characterWidth(); character > 0)
        from = std::clamp(int(100 * width / (kProseMeasure * character)), kMinFit, kMaxFit);
    m_fit = m_pane->zoomToFit(width, from, kMaxFit);
    m_fitting = true;
    m_pane->setZoom(int(std::lround(m_fit * m_zoom / 100.0)));
    m_fitting = false;
}

void ReadingView::paneZoomed(int percent)
{
    if (m_fitting)
        return;
    // The zoom keys step the pane; the view keeps where they left it against the fitted size.
    const int own =
        std::clamp(int(std::lround(100.0 * percent / m_fit)), TRichEdit::kZoomSteps[0], kMaxFit);
    if (own == m_zoom)
        return;
    m_zoom = own;
    Q_EMIT zoomChanged(m_zoom);
}

void ReadingView::turnPage(int direction)
{
    QScrollBar *bar = m_pane->verticalScrollBar();
    const QTextDocument &doc = *m_pane->document();
    const int height = m_pane->viewport()->height();
    const int top = bar->value();
    int next = top + direction * height;
    if (direction > 0) {
        // The line the view's bottom edge cuts is the next page's first, shown whole.
        const auto [lineTop, lineHeight] = lineAt(doc, top + height);
        if (lineHeight > 0 && lineTop > top)
            next = int(std::floor(lineTop));
    } else {
        // Back to the page that ends where this one's first line starts, its own first line
        // whole: PageDown then comes back here.
        const auto [lineTop, lineHeight] = lineAt(doc, next);
        if (lineHeight > 0 && lineTop < next)
            next = int(std::floor(lineTop));
    }
    bar->setValue(next);
}

bool ReadingView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pane->viewport() && event->type() == QEvent::Resize) {
        fit();
        return false;
    }
    if (watched != m_pane || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier
        && (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp)) {
        turnPage(key->key() == Qt::Key_PageDown ? 1 : -1);
        return true;
    }
    // Ctrl and "0": back to the size that fits, not to the text's own.
    if ((modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier && key->key() == Qt::Key_0) {
        setZoom(100);
        PaneIndicator::of(*m_pane)->flash(QStringLiteral("%1 %").arg(m_pane->zoom()));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
