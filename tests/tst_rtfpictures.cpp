// Pictures: PNG and JPEG as hex or binary data, their sizes, and those that are dropped.

#include "rtftest.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE

#include <jpeglib.h>

using namespace RtfTest;

namespace {

// The first picture in the document the RTF makes, as the document holds it.
QImage firstPicture(const QByteArray &rtf)
{
    QTextDocument doc;
    if (!Rtf::read(rtf, doc))
        return QImage();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                return doc
                    .resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                    .value<QImage>();
        }
    }
    return QImage();
}

// Something of every colour, and of every degree of transparency where the format has one.
QImage colourful(QImage::Format format)
{
    QImage image(24, 16, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 10, y * 15, (x * y) % 256, 255 - x * 8));
    }
    if (format == QImage::Format_Indexed8)
        return image.convertToFormat(format, Qt::ThresholdDither);
    return image.convertToFormat(format);
}

// A JPEG in CMYK as Adobe writes it (inverted), which Qt itself cannot write: 8 x 8, one colour.
QByteArray cmykJpeg(const uchar (&cmyk)[4])
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    cinfo.write_Adobe_marker = TRUE;
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    uchar row[8 * 4];
    for (int i = 0; i < 8; ++i)
        std::copy(cmyk, cmyk + 4, row + 4 * i);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(size));
    free(out);
    return bytes;
}

QImage blueRectangle()
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    return image;
}

QString shown(const QByteArray &rtf)
{
    QTextDocument doc;
    if (!Rtf::read(rtf, doc))
        return QStringLiteral("<not rtf>");
    return RtfDump::document(doc);
}

} // namespace

class TestRtfPictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pictures_data();
    void pictures();
    void sizes_data();
    void sizes();
    void hugePictureDropped();
    void tooManyPixelsDropped();
    void hexEscapesAreNotPictureData();
    void decodedAsQtDecodes_data();
    void decodedAsQtDecodes();
    void damaged_data();
    void damaged();
    void hostile_data();
    void hostile();
};

void TestRtfPictures::pictures_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("blip");
    QTest::addColumn<bool>("binary");
    QTest::newRow("png as hex") << QByteArray("PNG") << QByteArray("\\pngblip") << false;
    QTest::newRow("jpeg as hex") << QByteArray("JPEG") << QByteArray("\\jpegblip") << false;
    QTest::newRow("png as bin") << QByteArray("PNG") << QByteArray("\\pngblip") << true;
    QTest::newRow("jpeg as bin") << QByteArray("JPEG") << QByteArray("\\jpegblip") << true;
}

// A picture is shown at its goal size, whether its bytes come as hex or as \bin.
void TestRtfPictures::pictures()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, blip);
    QFETCH(bool, binary);
    const QByteArray bytes = encoded(blueRectangle(), format.constData());
    QVERIFY(!bytes.isEmpty());
    QByteArray rtf = "{\\rtf1 a{\\pict" + blip + "\\picw30\\pich20\\picwgoal900\\pichgoal600";
    if (binary)
        rtf += "\\bin" + QByteArray::number(bytes.size()) + " " + bytes;
    else
        rtf += " " + bytes.toHex();
    rtf += "}b}";
    QTextDocument doc;
    QVERIFY(Rtf::read(rtf, doc));
    QCOMPARE(RtfDump::document(doc),
             QStringLiteral("P {12pt}\"a\" [image 30x20 px shown 900x600 twips] {12pt}\"b\"\n"));
}

void TestRtfPictures::sizes_data()
{
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<QString>("size");
    QTest::newRow("no goal: its pixels at 96 dpi") << QByteArray() << QStringLiteral("450x300");
    QTest::newRow("goal") << QByteArray("\\picwgoal900\\pichgoal600") << QStringLiteral("900x600");
    QTest::newRow("goal and scale")
        << QByteArray("\\picwgoal900\\pichgoal600\\picscalex50\\picscaley200")
        << QStringLiteral("450x1200");
    QTest::newRow("scale of nothing is the least")
        << QByteArray("\\picscalex0\\picscaley-5") << QStringLiteral("5x3");
}

// The size a picture is shown at, in twips.
void TestRtfPictures::sizes()
{
    QFETCH(QByteArray, words);
    QFETCH(QString, size);
    const QByteArray rtf =
        "{\\rtf1 {\\pict\\pngblip" + words + " " + encoded(blueRectangle()).toHex() + "}}";
    QCOMPARE(shown(rtf), u"P [image 30x20 px shown " + size + u" twips]\n");
}

void TestRtfPictures::hugePictureDropped()
{
    // A real PNG followed by padding, which PNG readers ignore: shown while the picture is
    // small, dropped once it is 50 MB of hex, more picture data than is kept. The text stays.
    const QByteArray png = redSquarePng();
    QVERIFY(!png.isEmpty());
    for (const qsizetype padding : {qsizetype(1024), qsizetype(50) * 1024 * 1024}) {
        QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip " + png.toHex();
        rtf += QByteArray(padding, '0');
        rtf += "}b}";
        QTextDocument doc;
        QVERIFY(Rtf::read(rtf, doc));
        const QString expected =
            padding < 1024 * 1024
                ? QStringLiteral("P {12pt}\"a\" [image 4x4 px shown 60x60 twips] {12pt}\"b\"\n")
                : QStringLiteral("P {12pt}\"ab\"\n");
        QCOMPARE(RtfDump::document(doc), expected);
    }
}

// A picture is dropped when its pixels would take too much memory, whatever its file's size.
void TestRtfPictures::tooManyPixelsDropped()
{
    for (const int width : {16384, 16385}) {
        QImage image(width, 1, QImage::Format_Mono);
        image.fill(0);
        const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip " + encoded(image).toHex() + "}b}";
        const QString expected =
            width <= 16384
                ? QStringLiteral("P {12pt}\"a\" [image %1x1 px shown %2x15 twips] {12pt}\"b\"\n")
                      .arg(width)
                      .arg(width * 15)
                : QStringLiteral("P {12pt}\"ab\"\n");
        QCOMPARE(shown(rtf), expected);
    }
}

void TestRtfPictures::hexEscapesAreNotPictureData()
{
    const QByteArray png = redSquarePng();
    QVERIFY(!png.isEmpty());
    const QByteArray hex = png.toHex();
    // A run of escapes in the middle of the hex, and a lone one: neither is picture data.
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip " + hex.first(10) + "\\'ff\\'ff\\'ff"
                           + hex.sliced(10, 10) + "\\'ff" + hex.sliced(20) + "}b}";
    QTextDocument doc;
    QVERIFY(Rtf::read(rtf, doc));
    QCOMPARE(RtfDump::document(doc),
             QStringLiteral("P {12pt}\"a\" [image 4x4 px shown 60x60 twips] {12pt}\"b\"\n"));
}

void TestRtfPictures::decodedAsQtDecodes_data()
{
    QTest::addColumn<QByteArray>("blip");
    QTest::addColumn<QByteArray>("bytes");
    for (const auto &[name, format] : {std::pair{"colour", QImage::Format_RGB32},
                                       {"palette", QImage::Format_Indexed8},
                                       {"transparent", QImage::Format_ARGB32},
                                       {"grey", QImage::Format_Grayscale8},
                                       {"16-bit grey", QImage::Format_Grayscale16},
                                       {"16-bit colour", QImage::Format_RGBA64}})
        QTest::addRow("PNG, %s", name) << QByteArray("\\pngblip") << encoded(colourful(format));
    QTest::newRow("JPEG, colour") << QByteArray("\\jpegblip")
                                  << encoded(colourful(QImage::Format_RGB32), "JPEG");
    QTest::newRow("JPEG, grey") << QByteArray("\\jpegblip")
                                << encoded(colourful(QImage::Format_Grayscale8), "JPEG");
    QTest::newRow("JPEG, CMYK") << QByteArray("\\jpegblip") << cmykJpeg({20, 200, 90, 30});
}

// The reader decodes its pictures itself; they look exactly as Qt's own reader shows them.
void TestRtfPictures::decodedAsQtDecodes()
{
    QFETCH(QByteArray, blip);
    QFETCH(QByteArray, bytes);
    QVERIFY(!bytes.isEmpty());
    const QImage qt = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!qt.isNull());
    const QImage ours = firstPicture("{\\rtf1 {\\pict" + blip + ' ' + bytes.toHex() + "}}")
                            .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(ours.size(), qt.size());
    for (int y = 0; y < qt.height(); ++y) {
        for (int x = 0; x < qt.width(); ++x) {
            if (ours.pixel(x, y) != qt.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("at %1,%2: #%3, Qt #%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(ours.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(qt.pixel(x, y), 8, 16, QLatin1Char('0'))));
        }
    }
}

void TestRtfPictures::damaged_data()
{
    QTest::addColumn<QByteArray>("blip");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept");
    const QByteArray png = encoded(colourful(QImage::Format_RGB32));
    const QByteArray jpeg = encoded(colourful(QImage::Format_RGB32), "JPEG");
    QByteArray corrupt = png;
    corrupt[png.indexOf("IDAT") + 8] ^= 0x5a; // a compressed byte; the chunk's check fails
    QTest::newRow("PNG cut short") << QByteArray("\\pngblip") << png.first(png.size() / 2) << false;
    QTest::newRow("PNG with a corrupt chunk") << QByteArray("\\pngblip") << corrupt << false;
    // A JPEG cut in its scan is padded out; cut in its header it has no picture at all.
    QTest::newRow("JPEG cut in its scan")
        << QByteArray("\\jpegblip") << jpeg.first(jpeg.size() * 9 / 10) << true;
    QTest::newRow("JPEG cut in its header") << QByteArray("\\jpegblip") << jpeg.first(100) << false;
}

// A picture the decoder gives up on is dropped, its text kept; one it can make good is shown.
void TestRtfPictures::damaged()
{
    QFETCH(QByteArray, blip);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    const QByteArray rtf = "{\\rtf1 a{\\pict" + blip + ' ' + bytes.toHex() + "}b}";
    QCOMPARE(shown(rtf), kept ? QStringLiteral("P {12pt}\"a\" [image 24x16 px shown 360x240 "
                                               "twips] {12pt}\"b\"\n")
                              : QStringLiteral("P {12pt}\"ab\"\n"));
}

void TestRtfPictures::hostile_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("odd-length picture")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e470}b}") << QStringLiteral("ab");
    QTest::newRow("truncated inside a picture")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47") << QStringLiteral("a");
    QTest::newRow("a metafile is dropped, its text kept")
        << QByteArray("{\\rtf1 a{\\pict\\wmetafile8\\picw10\\pich10 0100090000}b}")
        << QStringLiteral("ab");
    QTest::newRow("a picture inside another destination")
        << QByteArray("{\\rtf1 a{\\fonttbl{\\pict\\pngblip 89504e47}}b}") << QStringLiteral("ab");
}

void TestRtfPictures::hostile()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(squeezedText(rtf), expected);
}

QTEST_MAIN(TestRtfPictures)
#include "tst_rtfpictures.moc"
