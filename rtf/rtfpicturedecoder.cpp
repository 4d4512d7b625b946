#include "rtf/rtfpicturedecoder_p.h"

#include <climits>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace {

using Rtf::DecodedPicture;

DecodedPicture decodePng(QByteArrayView data, bool (*fits)(const QSize &))
{
    DecodedPicture out;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    // The simplified interface keeps its messages in the structure and never prints them.
    if (!png_image_begin_read_from_memory(&png, data.data(), size_t(data.size()))) {
        out.problem = QString::fromLatin1(png.message);
        png_image_free(&png);
        return out;
    }
    out.size = QSize(int(png.width), int(png.height));
    if (png.width > INT_MAX || png.height > INT_MAX || !fits(out.size)) {
        png_image_free(&png);
        out.tooLarge = true;
        return out;
    }
    // 16-bit samples are taken as the 8-bit ones are, not as linear light.
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    const bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
    const bool colour = png.format & PNG_FORMAT_FLAG_COLOR;
    QImage::Format format = QImage::Format_RGBA8888;
    png.format = PNG_FORMAT_RGBA;
    if (!alpha) {
        format = colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8;
        png.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    }
    QImage image(out.size, format);
    if (image.isNull()) {
        png_image_free(&png);
        out.problem = QStringLiteral("no memory for its pixels");
        return out;
    }
    const bool read = png_image_finish_read(&png, nullptr, image.bits(),
                                            png_int_32(image.bytesPerLine()), nullptr);
    if (png.warning_or_error)
        out.problem = QString::fromLatin1(png.message);
    png_image_free(&png);
    if (read)
        out.image = std::move(image);
    return out;
}

// libjpeg's default error_exit ends the process: ours jumps back to the decoder instead, and
// its messages, which would go to standard error, are kept.
struct JpegErrors
{
    jpeg_error_mgr pub; // first, so that libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char error[JMSG_LENGTH_MAX];
    char warning[JMSG_LENGTH_MAX]; // the first; libjpeg's emit_message passes on only that one
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo)
{
    auto *errors = reinterpret_cast<JpegErrors *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->error);
    std::longjmp(errors->jump, 1);
}

void jpegOutputMessage(j_common_ptr cinfo)
{
    auto *errors = reinterpret_cast<JpegErrors *>(cinfo->err);
    if (!errors->warning[0])
        (*cinfo->err->format_message)(cinfo, errors->warning);
}

struct JpegHeader
{
    int width = 0, height = 0;
    J_COLOR_SPACE space = JCS_UNKNOWN;
};

// The only place that calls libjpeg. An error longjmps back into this frame, so nothing here may
// need a destructor; whatever the path, the decompressor is destroyed before returning. With
// pixels null only the header is read; else the picture, whose header must be as expected, is
// decoded into pixels in the colour space out.
bool runJpeg(QByteArrayView data, JpegHeader *header, uchar *pixels, qsizetype bytesPerLine,
             J_COLOR_SPACE out, JpegErrors &errors)
{
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegErrorExit;
    errors.pub.output_message = jpegOutputMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!pixels) {
        header->width = int(cinfo.image_width);
        header->height = int(cinfo.image_height);
        header->space = cinfo.jpeg_color_space;
    } else {
        cinfo.out_color_space = out;
        jpeg_start_decompress(&cinfo);
        if (int(cinfo.output_width) != header->width || int(cinfo.output_height) != header->height
            || cinfo.output_components
                   != (out == JCS_GRAYSCALE ? 1
                       : out == JCS_RGB     ? 3
                                            : 4)) {
            jpeg_destroy_decompress(&cinfo);
            std::snprintf(errors.error, JMSG_LENGTH_MAX, "JPEG stream does not match its header");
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

DecodedPicture decodeJpeg(QByteArrayView data, bool (*fits)(const QSize &))
{
    DecodedPicture out;
    JpegErrors errors;
    errors.error[0] = errors.warning[0] = '\0';
    JpegHeader header;
    if (!runJpeg(data, &header, nullptr, 0, JCS_UNKNOWN, errors)) {
        out.problem = QString::fromLocal8Bit(errors.error);
        return out;
    }
    out.size = QSize(header.width, header.height);
    if (!fits(out.size)) {
        out.tooLarge = true;
        return out;
    }
    // CMYK as Adobe writes it, inverted, which is what Qt's own reader assumes too.
    const bool cmyk = header.space == JCS_CMYK || header.space == JCS_YCCK;
    const bool grey = header.space == JCS_GRAYSCALE;
    const J_COLOR_SPACE space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    QImage image(out.size, cmyk   ? QImage::Format_RGB32
                           : grey ? QImage::Format_Grayscale8
                                  : QImage::Format_RGB888);
    if (image.isNull()) {
        out.problem = QStringLiteral("no memory for its pixels");
        return out;
    }
    errors.warning[0] = '\0';
    const bool read = runJpeg(data, &header, image.bits(), image.bytesPerLine(), space, errors);
    if (!read) {
        out.problem = QString::fromLocal8Bit(errors.error);
        return out;
    }
    if (cmyk) {
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            const uchar *cmykLine = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                const uchar *p = cmykLine + 4 * x;
                const int k = p[3];
                line[x] = qRgb(k * p[0] / 255, k * p[1] / 255, k * p[2] / 255);
            }
        }
    }
    out.problem = QString::fromLocal8Bit(errors.warning);
    out.image = std::move(image);
    return out;
}

} // namespace

namespace Rtf {

DecodedPicture decodePicture(PictureFormat format, QByteArrayView data,
                             bool (*fits)(const QSize &size))
{
    return format == PictureFormat::Png ? decodePng(data, fits) : decodeJpeg(data, fits);
}

} // namespace Rtf
