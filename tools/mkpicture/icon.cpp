#include "icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The classic sixteen-colour palette has these among its colours.
const QColor kBlack(0x00, 0x00, 0x00);
const QColor kMaroon(0x80, 0x00, 0x00);
const QColor kGrey(0x80, 0x80, 0x80);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kBlue(0x00, 0x00, 0xFF);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kWhite(0xFF, 0xFF, 0xFF);

} // namespace

void Icon::draw(QPainter &p)
{
    p.save();
    p.setPen(Qt::NoPen);
    // A page with a black edge and a maroon border, its shadow to the lower right.
    p.fillRect(QRectF(3, 2, 26, 29), kGrey);
    p.fillRect(QRectF(2, 1, 26, 29), kBlack);
    p.fillRect(QRectF(3, 2, 24, 27), kMaroon);
    p.fillRect(QRectF(4, 3, 22, 25), kWhite);
    // Three lines of text and a yellow one of chords.
    for (const int y : {19, 21, 24})
        p.fillRect(QRectF(6, y, 18, 1), kNavy);
    p.fillRect(QRectF(6, 26, 18, 1), kYellow);

    // An eighth note above them: a tilted head, its stem and a curled flag.
    p.fillRect(QRectF(19, 4, 1, 11), kBlue);
    p.save();
    p.translate(17.0, 14.7);
    p.rotate(-20);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(0, 0), 2.6, 1.9);
    p.restore();
    QPainterPath flag;
    flag.moveTo(20, 4);
    flag.cubicTo(21.5, 4.5, 23, 6.5, 21.5, 8.8);
    QPen pen(kBlue, 1.0);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(flag);
    p.restore();
}

QImage Icon::render(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, size != kDesignSize);
    p.scale(qreal(size) / kDesignSize, qreal(size) / kDesignSize);
    draw(p);
    p.end();
    if (size != kDesignSize)
        return image.convertToFormat(QImage::Format_ARGB32);
    // Drawn without antialiasing, every pixel is one of the palette's or clear: keep it indexed.
    QList<QRgb> table{qRgba(0, 0, 0, 0)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255 && !table.contains(pixel))
                table.append(pixel);
        }
    }
    return image.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
}
