#include "platform/tpanel.h"

#include <QPainter>

namespace {

// One ring of a bevel: top and left edges in one colour, right and bottom in the other, the
// second owning the top-right and bottom-left corners.
void drawRing(QPainter &painter, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

} // namespace

TPanel::TPanel(QWidget *parent)
    : QWidget(parent)
{
}

void TPanel::setBevelOuter(Bevel bevel)
{
    m_outer = bevel;
    update();
}

void TPanel::setBevelInner(Bevel bevel)
{
    m_inner = bevel;
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    QRect ring = rect();
    for (Bevel bevel : {m_outer, m_inner}) {
        if (bevel == NoBevel || ring.width() < 2 || ring.height() < 2)
            continue;
        if (bevel == Raised)
            drawRing(painter, ring, light, shadow);
        else
            drawRing(painter, ring, shadow, light);
        ring.adjust(1, 1, -1, -1);
    }
}
