#pragma once
// A JPEG picture held as its compressed stream. Loading reads only the stream's header; the
// bitmap is decoded the first time the picture is drawn and kept for every later drawing.

#include <QByteArray>
#include <QImage>

class QPainter;
class QPoint;

class TJPEGImage
{
public:
    // The colour space the stream declares.
    enum class ColorSpace
    {
        Unknown,
        Grayscale,
        RGB,
        YCbCr,
        CMYK,
        YCCK
    };

    TJPEGImage() = default;

    // Takes the stream and reads its header; raises an Exception with libjpeg's message when
    // the header cannot be read, and then keeps the picture it had.
    void loadFromData(const QByteArray &stream);
    // Reads the stream from a file or a resource (":/...").
    void loadFromFile(const QString &path);

    bool isEmpty() const { return m_stream.isEmpty(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int components() const { return m_components; }
    ColorSpace colorSpace() const { return m_colorSpace; }

    // The decoded picture; decodes on the first call. Raises an Exception for a damaged stream.
    const QImage &bitmap();
    bool isDecoded() const { return !m_bitmap.isNull(); }
    // How often the stream was decoded in full since it was loaded.
    int decodeCount() const { return m_decodeCount; }

    // How many of the stream's pixels make one device-independent pixel: 2 for a picture made
    // for HiDPI screens, drawn at half its pixel size there.
    qreal devicePixelRatio() const { return m_devicePixelRatio; }
    void setDevicePixelRatio(qreal ratio);

    // Draws the picture at its own size with its top-left corner at topLeft.
    void draw(QPainter &painter, const QPoint &topLeft);

private:
    QByteArray m_stream;
    int m_width = 0;
    int m_height = 0;
    int m_components = 0;
    ColorSpace m_colorSpace = ColorSpace::Unknown;
    qreal m_devicePixelRatio = 1;
    QImage m_bitmap;
    int m_decodeCount = 0;
};
