#pragma once
// The songbook's icon: a page of song text with a note on it, designed on a 32 x 32 grid in the
// sixteen colours of the classic palette. Drawn as shapes, so every size is the same drawing.

#include <QImage>

class QPainter;

namespace Icon {

constexpr int kDesignSize = 32;

// Draws the icon in design units, 0 to kDesignSize on both axes.
void draw(QPainter &painter);

// The icon at size x size pixels, transparent around it. At the design size it is drawn without
// antialiasing, pixel for pixel in the sixteen colours; every other size is antialiased.
QImage render(int size);

} // namespace Icon
