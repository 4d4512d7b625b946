#include "aboutpicture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

QImage AboutPicture::render(int scale)
{
    QImage image(kWidth * scale, kHeight * scale, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    // Night sky over a stage.
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0.0, QColor(18, 22, 64));
    sky.setColorAt(0.7, QColor(70, 20, 48));
    sky.setColorAt(1.0, QColor(30, 10, 20));
    p.fillRect(QRect(0, 0, kWidth, kHeight), sky);
    QRadialGradient spot(56, 100, 70);
    spot.setColorAt(0.0, QColor(255, 210, 120, 110));
    spot.setColorAt(1.0, QColor(255, 210, 120, 0));
    p.fillRect(QRect(0, 0, kWidth, kHeight), spot);

    // Boards of the stage; the lowest rows are cut off by the dialog.
    p.fillRect(QRect(0, 146, kWidth, kHeight - 146), QColor(58, 34, 22));
    p.setPen(QColor(36, 20, 12));
    for (int y = 152; y < kHeight; y += 6)
        p.drawLine(0, y, kWidth, y);

    // The band's name along the top.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(250, 220, 90));
    p.drawText(QRect(0, 2, kWidth, 18), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Брумвель"));

    // A guitar, leaning a little: neck up to the right, body below.
    p.save();
    p.translate(58, 106);
    p.rotate(-14);
    // neck and headstock
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 52, 24));
    p.drawRect(QRectF(-4, -74, 8, 52));
    p.setBrush(QColor(60, 32, 14));
    p.drawRoundedRect(QRectF(-6.5, -86, 13, 14), 3, 3);
    p.setBrush(QColor(230, 230, 220));
    for (int i = 0; i < 3; ++i) {
        p.drawEllipse(QPointF(-8, -83 + i * 4.5), 1.6, 1.6);
        p.drawEllipse(QPointF(8, -83 + i * 4.5), 1.6, 1.6);
    }
    // body: two overlapping rounds make the waist
    QPainterPath body;
    body.addEllipse(QPointF(0, -8), 20, 19);
    body.addEllipse(QPointF(0, 20), 27, 25);
    body.setFillRule(Qt::WindingFill);
    QLinearGradient wood(-27, 0, 27, 0);
    wood.setColorAt(0.0, QColor(150, 70, 20));
    wood.setColorAt(0.5, QColor(235, 160, 70));
    wood.setColorAt(1.0, QColor(140, 60, 18));
    p.setBrush(wood);
    p.setPen(QPen(QColor(60, 25, 8), 1.5));
    p.drawPath(body.simplified());
    // sound hole with its ring, and the bridge
    p.setPen(QPen(QColor(250, 230, 180), 1.2));
    p.setBrush(QColor(30, 14, 6));
    p.drawEllipse(QPointF(0, 2), 7.5, 7.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 22, 8));
    p.drawRect(QRectF(-9, 27, 18, 4));
    // frets and strings
    p.setPen(QPen(QColor(200, 200, 190), 0.8));
    for (int y = -70; y < -24; y += 7)
        p.drawLine(QPointF(-4, y), QPointF(4, y));
    p.setPen(QPen(QColor(245, 245, 235), 0.5));
    for (int i = 0; i < 6; ++i) {
        const qreal x = -3 + i * 1.2;
        p.drawLine(QPointF(x, -74), QPointF(x * 1.6, 29));
    }
    p.restore();

    // Notes drifting up from the strings.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 220, 90));
    const QPointF notes[] = {{18, 52}, {92, 64}, {24, 92}};
    for (const QPointF &n : notes) {
        p.drawEllipse(n, 3.2, 2.4);
        p.fillRect(QRectF(n.x() + 2.4, n.y() - 11, 1.2, 11), QColor(250, 220, 90));
    }

    return image;
}
