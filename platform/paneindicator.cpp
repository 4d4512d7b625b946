#include "platform/paneindicator.h"

#include "platform/announcer.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>

namespace {
// The label's type against the area's: large enough to read from a music stand's distance.
constexpr qreal kFontScale = 1.5;
} // namespace

PaneIndicator::PaneIndicator(QAbstractScrollArea &area)
    : QLabel(&area)
    , m_area(area)
{
    setObjectName(QStringLiteral("PaneIndicator"));
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setMargin(kMargin);
    setAutoFillBackground(true);
    QFont f = font();
    if (f.pixelSize() > 0)
        f.setPixelSize(int(f.pixelSize() * kFontScale));
    else
        f.setPointSizeF(f.pointSizeF() * kFontScale);
    f.setBold(true);
    setFont(f);
    followPalette();
    hide();
    m_hide.setSingleShot(true);
    m_hide.setInterval(kShownMs);
    connect(&m_hide, &QTimer::timeout, this, &QWidget::hide);
    // Over the viewport, not in it: a child of the viewport would scroll with the text.
    area.installEventFilter(this);
}

PaneIndicator *PaneIndicator::of(QAbstractScrollArea &area)
{
    if (auto *existing = area.findChild<PaneIndicator *>(QStringLiteral("PaneIndicator"),
                                                         Qt::FindDirectChildrenOnly))
        return existing;
    return new PaneIndicator(area);
}

void PaneIndicator::flash(const QString &message)
{
    setText(message);
    place();
    raise();
    show();
    m_hide.start();
    // Where the keyboard is: a key pressed in a window of the pane's own (find) is answered there.
    QWidget *active = QApplication::activeWindow();
    Announcer::of(active ? active : &m_area)->announce(message);
}

void PaneIndicator::place()
{
    adjustSize();
    const QRect view = m_area.viewport()->geometry();
    move(view.right() + 1 - width() - kMargin, view.top() + kMargin);
}

void PaneIndicator::followPalette()
{
    // The pane's own colours, the other way round: as readable as its text, and plainly not text.
    const QPalette area = m_area.palette();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, area.color(QPalette::Active, QPalette::Text));
    pal.setColor(QPalette::WindowText, area.color(QPalette::Active, QPalette::Base));
    setPalette(pal);
}

bool PaneIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_area) {
        if (event->type() == QEvent::Resize && isVisible())
            place();
        else if (event->type() == QEvent::PaletteChange)
            followPalette();
    }
    return QLabel::eventFilter(watched, event);
}
