#include "platform/tjpegimage.h"

#include "platform/exception.h"

#include <QFile>
#include <QPainter>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>

#include <jpeglib.h>

namespace {

// A damaged header must not make us allocate without bound; the pictures we show are small.
constexpr qint64 kMaxPixels = 16 * 1024 * 1024;

// libjpeg's default error_exit ends the process: ours jumps back to the caller instead.
struct ErrorManager
{
    jpeg_error_mgr pub; // first, so that libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// libjpeg pads a truncated or corrupt stream and only warns; a picture with grey holes is not
// one we want to show, so a warning is an error. Trace messages are dropped.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        errorExit(cinfo);
}

struct Header
{
    int width = 0;
    int height = 0;
    int components = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
};

// The only place that calls libjpeg. An error longjmps back into this frame, so nothing here may
// need a destructor; whatever the path, the decompressor is destroyed before returning.
// With pixels null only the header is read; otherwise the picture, whose header must be
// expected, is decoded into pixels as out.
bool runDecoder(const QByteArray &stream, Header *header, const Header *expected, uchar *pixels,
                qsizetype bytesPerLine, J_COLOR_SPACE out, char *message)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.emit_message = emitMessage;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::memcpy(message, err.message, sizeof err.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(stream.constData()),
                 static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&cinfo, TRUE);
    header->width = int(cinfo.image_width);
    header->height = int(cinfo.image_height);
    header->components = cinfo.num_components;
    header->space = cinfo.jpeg_color_space;
    if (pixels) {
        cinfo.out_color_space = out;
        jpeg_start_decompress(&cinfo);
        if (header->width != expected->width || header->height != expected->height
            || int(cinfo.output_width) != expected->width
            || int(cinfo.output_height) != expected->height) {
            jpeg_destroy_decompress(&cinfo);
            std::snprintf(message, JMSG_LENGTH_MAX, "JPEG stream does not match its header");
            return false;
        }
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels + qsizetype(cinfo.output_scanline) * bytesPerLine;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return true;
}

TJPEGImage::ColorSpace colorSpaceOf(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_GRAYSCALE:
        return TJPEGImage::ColorSpace::Grayscale;
    case JCS_RGB:
        return TJPEGImage::ColorSpace::RGB;
    case JCS_YCbCr:
        return TJPEGImage::ColorSpace::YCbCr;
    case JCS_CMYK:
        return TJPEGImage::ColorSpace::CMYK;
    case JCS_YCCK:
        return TJPEGImage::ColorSpace::YCCK;
    default:
        return TJPEGImage::ColorSpace::Unknown;
    }
}

Exception jpegError(const char *message)
{
    return Exception(QString::fromLocal8Bit(message));
}

} // namespace

void TJPEGImage::loadFromData(const QByteArray &stream)
{
    Header header;
    char message[JMSG_LENGTH_MAX];
    if (!runDecoder(stream, &header, nullptr, nullptr, 0, JCS_UNKNOWN, message))
        throw jpegError(message);
    const ColorSpace space = colorSpaceOf(header.space);
    if (space != ColorSpace::Grayscale && space != ColorSpace::RGB && space != ColorSpace::YCbCr)
        throw Exception(QStringLiteral("Unsupported JPEG colour space"));
    if (qint64(header.width) * header.height > kMaxPixels)
        throw Exception(QStringLiteral("JPEG image is too large"));

    m_stream = stream;
    m_width = header.width;
    m_height = header.height;
    m_components = header.components;
    m_colorSpace = space;
    m_bitmap = QImage();
    m_decodeCount = 0;
}

void TJPEGImage::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file ") + path);
    loadFromData(file.readAll());
}

const QImage &TJPEGImage::bitmap()
{
    if (!m_bitmap.isNull() || m_stream.isEmpty())
        return m_bitmap;
    const bool gray = m_colorSpace == ColorSpace::Grayscale;
    QImage image(m_width, m_height, gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull())
        throw Exception(QStringLiteral("Out of memory"));
    const Header expected{m_width, m_height, m_components, JCS_UNKNOWN};
    Header header;
    char message[JMSG_LENGTH_MAX];
    if (!runDecoder(m_stream, &header, &expected, image.bits(), image.bytesPerLine(),
                    gray ? JCS_GRAYSCALE : JCS_RGB, message))
        throw jpegError(message);
    image.setDevicePixelRatio(m_devicePixelRatio);
    m_bitmap = std::move(image);
    ++m_decodeCount;
    return m_bitmap;
}

void TJPEGImage::setDevicePixelRatio(qreal ratio)
{
    m_devicePixelRatio = ratio;
    if (!m_bitmap.isNull())
        m_bitmap.setDevicePixelRatio(ratio);
}

void TJPEGImage::draw(QPainter &painter, const QPoint &topLeft)
{
    const QImage &image = bitmap();
    if (!image.isNull())
        painter.drawImage(topLeft, image);
}
