#pragma once
// The about dialog's picture: the band's name over a guitar on a stage at night.

#include <QImage>

namespace AboutPicture {

constexpr int kWidth = 112;
constexpr int kHeight = 170;

// The picture at scale times its own size, the same drawing at every scale.
QImage render(int scale);

} // namespace AboutPicture
