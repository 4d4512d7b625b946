// Pictures: PNG and JPEG as hex or binary data, their sizes, and those that are dropped.

#include "rtftest.h"

#include <QTest>
#include <QTextDocument>

using namespace RtfTest;

namespace {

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
