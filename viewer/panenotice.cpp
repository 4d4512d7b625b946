#include "viewer/panenotice.h"

#include "platform/contrast.h"
#include "platform/trichedit.h"

#include <QTimer>

#include <algorithm>

namespace {
// Long enough to read a line twice, short enough not to stand over the text.
constexpr int kShownMs = 3000;
// Away from the pane's top edge, in pixels.
constexpr int kMargin = 8;
} // namespace

PaneNotice::PaneNotice(TRichEdit &pane)
    : QLabel(&pane)
    , m_pane(pane)
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("paneNotice"));
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setMargin(6);
    setWordWrap(true);
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    // The colours of a tooltip, made readable if the style's are not.
    QPalette colours = palette();
    const QColor back = colours.color(QPalette::ToolTipBase);
    colours.setColor(QPalette::Window, back);
    colours.setColor(QPalette::WindowText,
                     Contrast::readable(colours.color(QPalette::ToolTipText), back));
    setPalette(colours);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kShownMs);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    hide();
}

PaneNotice *PaneNotice::of(const TRichEdit &pane)
{
    return pane.findChild<PaneNotice *>(QStringLiteral("paneNotice"), Qt::FindDirectChildrenOnly);
}

void PaneNotice::say(TRichEdit &pane, const QString &message)
{
    PaneNotice *notice = of(pane);
    if (!notice)
        notice = new PaneNotice(pane);
    notice->setText(message);
    notice->place();
    notice->show();
    notice->raise();
    notice->m_timer->start();
}

void PaneNotice::place()
{
    adjustSize();
    const QRect view = m_pane.viewport()->geometry();
    const int width = std::min(sizeHint().width(), std::max(view.width() - 2 * kMargin, 1));
    resize(width, heightForWidth(width));
    move(view.left() + (view.width() - width) / 2, view.top() + kMargin);
}
