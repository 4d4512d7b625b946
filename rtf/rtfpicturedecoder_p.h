#pragma once
// PNG and JPEG pictures decoded by libpng and libjpeg themselves rather than through Qt's image
// plugins, which let the libraries write their complaints to standard error ("libpng error:
// Read Error") or log them on Qt's own categories. Here what the decoder said comes back as
// text, for the reader's notes.

#include <QImage>
#include <QSize>
#include <QString>

namespace Rtf {

struct DecodedPicture
{
    QImage image;          // null when the picture was not decoded
    QSize size;            // its pixels, as its header gives them; invalid when there is no header
    QString problem;       // what the decoder said: why it failed, or what it had to make good
    bool tooLarge = false; // its header gave a size the caller would not decode
};

enum class PictureFormat
{
    Png,
    Jpeg
};

// Decodes a picture, or only reads its header when fits(size) says the picture is too large to
// decode (tooLarge). A damaged picture that still decodes (a JPEG cut short is padded) comes with
// its problem; one that does not, with no image.
DecodedPicture decodePicture(PictureFormat format, QByteArrayView data,
                             bool (*fits)(const QSize &size));

} // namespace Rtf
