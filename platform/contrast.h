#pragma once
// Contrast between two colours as the web's accessibility guidelines measure it, and the colour
// nearest to a given one that reads well on a given background.

#include <QColor>

namespace Contrast {

// Body text needs this ratio against its background to be readable by most people.
inline constexpr qreal kMinRatio = 4.5;

// Relative luminance of an opaque sRGB colour: 0 for black, 1 for white.
qreal luminance(const QColor &colour);

// (L1 + 0.05) / (L2 + 0.05) of the lighter over the darker: 1 to 21.
qreal ratio(const QColor &a, const QColor &b);

// colour itself when it has minRatio against background; otherwise the colour of the same hue and
// saturation whose lightness is nearest to colour's and reaches minRatio (lighter or darker,
// whichever is nearer). Black or white, losing the hue, only when nothing else reaches it.
QColor readable(const QColor &colour, const QColor &background, qreal minRatio = kMinRatio);

} // namespace Contrast
