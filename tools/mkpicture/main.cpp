// Draws every picture of the songbook and writes each where the build takes it from:
//   brumvel-mkpicture ROOT
// with ROOT the repository's root. The about picture is a baseline JFIF file at 100 dpi of the
// size the dialog was laid out for, and a rendering at twice the size for HiDPI screens; the icon
// comes as the compiled-in window icon set and as the hicolor theme's PNGs and SVG.

#include "aboutpicture.h"
#include "icon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgGenerator>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// The stream size the about dialog's picture was laid out for.
constexpr int kAboutBytes = 4905;
constexpr int kDpi = 100;
// A JPEG comment segment's marker and length, before its text.
constexpr int kCommentOverhead = 4;
// The sizes the hicolor theme and the window icon carry, besides the scalable drawing.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
const QString kIconName = QStringLiteral("org.example.songbook");

QByteArray compress(const QImage &image, int quality, int commentBytes = 0)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err); // a tool may just exit on error
    jpeg_create_compress(&cinfo);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1; // dots per inch
    cinfo.X_density = kDpi;
    cinfo.Y_density = kDpi;
    jpeg_start_compress(&cinfo, TRUE);
    if (commentBytes > 0) {
        QByteArray text("Brumvel songbook, about picture");
        text = text.leftJustified(commentBytes, ' ', true);
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET *>(text.constData()),
                          unsigned(text.size()));
    }
    while (cinfo.next_scanline < cinfo.image_height) {
        auto *row = const_cast<JSAMPLE *>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// The quality whose stream is largest without passing target, leaving room for a comment, and
// the stream at that quality brought to target bytes exactly by the comment.
QByteArray compressTo(const QImage &image, int target, int *quality)
{
    *quality = 0;
    qsizetype best = 0;
    for (int q = 10; q <= 95; ++q) {
        const qsizetype size = compress(image, q).size();
        if (size + kCommentOverhead <= target && size > best) {
            best = size;
            *quality = q;
        }
    }
    if (*quality == 0)
        return compress(image, 10);
    const int room = int(target - best - kCommentOverhead);
    return compress(image, *quality, room);
}

// A Windows icon file, as Qt's icon reader takes it: every image becomes one size of a QIcon.
// The images are plain bitmaps, not PNG: the window icon is read while the window first opens,
// and unpacking PNGs was most of its cost (2 ms of the songbook's start); the 16-colour design
// size stays a 16-colour bitmap.
QByteArray iconFile(const QList<QImage> &images)
{
    QList<QByteArray> bitmaps;
    for (const QImage &image : images) {
        QByteArray bits;
        auto put16 = [&bits](quint16 v) { bits.append(char(v & 0xFF)).append(char(v >> 8)); };
        auto put32 = [&](quint32 v) {
            put16(quint16(v & 0xFFFF));
            put16(quint16(v >> 16));
        };
        const int w = image.width();
        const int h = image.height();
        const bool indexed = image.format() == QImage::Format_Indexed8;
        const int depth = indexed ? 4 : 32;
        const int rowBytes = (w * depth + 31) / 32 * 4;
        const int maskRowBytes = (w + 31) / 32 * 4;
        put32(40); // BITMAPINFOHEADER
        put32(quint32(w));
        put32(quint32(2 * h)); // the colours and the mask below them
        put16(1);
        put16(quint16(depth));
        put32(0); // no compression
        put32(quint32((rowBytes + maskRowBytes) * h));
        put32(0);
        put32(0);
        put32(indexed ? 16 : 0);
        put32(0);
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        if (indexed) {
            QList<QRgb> palette = image.colorTable();
            palette.resize(16);
            for (const QRgb c : std::as_const(palette))
                put32(c & 0xFFFFFF); // blue, green, red, 0
        }
        for (int y = h - 1; y >= 0; --y) { // bottom row first
            QByteArray row(rowBytes, '\0');
            for (int x = 0; x < w; ++x) {
                if (indexed) {
                    const int index = image.pixelIndex(x, y) & 0xF;
                    row[x / 2] = char(row[x / 2] | (x % 2 ? index : index << 4));
                } else {
                    const QRgb c = argb.pixel(x, y);
                    row[4 * x] = char(qBlue(c));
                    row[4 * x + 1] = char(qGreen(c));
                    row[4 * x + 2] = char(qRed(c));
                    row[4 * x + 3] = char(qAlpha(c));
                }
            }
            bits += row;
        }
        for (int y = h - 1; y >= 0; --y) { // the mask: a set bit is transparent
            QByteArray row(maskRowBytes, '\0');
            for (int x = 0; x < w; ++x) {
                if (qAlpha(argb.pixel(x, y)) == 0)
                    row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
            }
            bits += row;
        }
        bitmaps.append(bits);
    }
    QByteArray out;
    auto put16 = [&out](quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) {
        put16(quint16(v & 0xFFFF));
        put16(quint16(v >> 16));
    };
    put16(0); // reserved
    put16(1); // an icon, not a cursor
    put16(quint16(images.size()));
    quint32 offset = quint32(6 + 16 * images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QImage &image = images[i];
        const bool indexed = image.format() == QImage::Format_Indexed8;
        out.append(char(image.width() & 0xFF)); // 256 is written as 0
        out.append(char(image.height() & 0xFF));
        out.append(char(indexed ? 16 : 0)); // colours in the palette, 0 for true colour
        out.append(char(0));
        put16(1);                // colour planes
        put16(indexed ? 4 : 32); // bits per pixel
        put32(quint32(bitmaps[i].size()));
        put32(offset);
        offset += quint32(bitmaps[i].size());
    }
    for (const QByteArray &bitmap : bitmaps)
        out.append(bitmap);
    return out;
}

QByteArray svgIcon()
{
    QBuffer buffer;
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(Icon::kDesignSize, Icon::kDesignSize));
    svg.setViewBox(QRect(0, 0, Icon::kDesignSize, Icon::kDesignSize));
    svg.setResolution(96); // so that the design's pixels are CSS pixels
    svg.setTitle(QStringLiteral("Songbook"));
    svg.setDescription(QStringLiteral("A page of song text with a note"));
    QPainter p(&svg);
    p.setRenderHint(QPainter::Antialiasing);
    Icon::draw(p);
    p.end();
    return buffer.data();
}

QByteArray png(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

bool writeFile(const QString &path, const QByteArray &data, const char *note = "")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()
        || !file.flush()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    std::printf("%s: %lld bytes%s\n", qPrintable(path), static_cast<long long>(data.size()), note);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ROOT\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    bool ok = true;

    // The 1x picture at the size the dialog expects; the 2x at the same quality.
    int quality = 0;
    const QByteArray about = compressTo(AboutPicture::render(1), kAboutBytes, &quality);
    const QByteArray note = ", quality " + QByteArray::number(quality);
    ok &= writeFile(root.filePath(QStringLiteral("resources/about/picture.jpg")), about,
                    note.constData());
    ok &= writeFile(root.filePath(QStringLiteral("resources/about/picture@2x.jpg")),
                    compress(AboutPicture::render(2), quality), note.constData());

    QList<QImage> icons;
    for (const int size : kIconSizes) {
        icons.append(Icon::render(size));
        const QString dir = QStringLiteral("packaging/icons/hicolor/%1x%1/apps/").arg(size);
        ok &= writeFile(root.filePath(dir + kIconName + QStringLiteral(".png")), png(icons.last()));
    }
    ok &= writeFile(root.filePath(QStringLiteral("packaging/icons/hicolor/scalable/apps/")
                                  + kIconName + QStringLiteral(".svg")),
                    svgIcon());
    ok &= writeFile(root.filePath(QStringLiteral("resources/songbook.ico")), iconFile(icons));
    return ok ? 0 : 1;
}
