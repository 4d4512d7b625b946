// Run with QT_SCALE_FACTOR=2: the about picture on a screen of pixel ratio 2.
#include "about/about.h"
#include "platform/timage.h"
#include "support/testsupport.h"

#include <QPainter>

namespace {

// Mean squared step between neighbouring pixels' luminance over the rectangle: the sharper the
// edges, the steeper the steps.
double edgeEnergy(const QImage &image, const QRect &rect)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    int count = 0;
    for (int y = rect.top(); y < rect.bottom(); ++y) {
        const uchar *row = gray.constScanLine(y);
        const uchar *below = gray.constScanLine(y + 1);
        for (int x = rect.left(); x < rect.right(); ++x) {
            const int dx = row[x + 1] - row[x];
            const int dy = below[x] - row[x];
            sum += dx * dx + dy * dy;
            ++count;
        }
    }
    return sum / count;
}

// The picture scaled by two as a painter does it, smoothly or pixel by pixel.
QImage upscaled(const QImage &picture, bool smooth)
{
    QImage out(picture.size() * 2, QImage::Format_RGB32);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.drawImage(QRect(QPoint(0, 0), out.size()), picture);
    return out;
}

} // namespace

class TestHiDpiPicture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void drawnFromTheLargerRendering();
    void sharperThanThePictureUpscaled();
    void brokenLargerRenderingGivesWayToThePicture();
};

void TestHiDpiPicture::initTestCase()
{
    QVERIFY2(qApp->devicePixelRatio() == 2, "run with QT_SCALE_FACTOR=2");
}

void TestHiDpiPicture::drawnFromTheLargerRendering()
{
    TAboutBox box;
    TJPEGImage &picture = box.Image1->graphic();
    TJPEGImage &larger = box.Image1->graphic2x();
    QCOMPARE(larger.width(), 224);
    QCOMPARE(larger.height(), 340);
    QVERIFY(!larger.isDecoded());
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QPixmap grabbed = box.Image1->grab();
    QCOMPARE(grabbed.devicePixelRatio(), 2.0);
    QCOMPARE(grabbed.deviceIndependentSize(), QSizeF(113, 153));
    // The larger rendering is decoded, once; the picture itself only had its header read.
    QCOMPARE(larger.decodeCount(), 1);
    QCOMPARE(picture.decodeCount(), 0);
    QCOMPARE(picture.width(), 112);

    // Each device pixel shown is the larger rendering's, from the top-left corner, its upper 306
    // rows; the panel shows beside it.
    const QImage shown = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    const QImage source = larger.bitmap().convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < 306; ++y) {
        for (int x = 0; x < 224; ++x)
            differing += shown.pixel(x, y) != source.pixel(x, y);
    }
    QCOMPARE(differing, 0);
    const QRgb panel = box.palette().color(QPalette::Window).rgb();
    QCOMPARE(shown.pixel(225, 100), panel);
}

void TestHiDpiPicture::sharperThanThePictureUpscaled()
{
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QImage shown = box.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picture = box.Image1->graphic().bitmap();
    const QRect visible(0, 0, 224, 306);
    const double sharp = edgeEnergy(shown, visible);
    const double smooth = edgeEnergy(upscaled(picture, true), visible);
    const double blocky = edgeEnergy(upscaled(picture, false), visible);
    qInfo("edge energy: shown %.1f, the picture upscaled smoothly %.1f, pixel by pixel %.1f", sharp,
          smooth, blocky);
    QVERIFY2(sharp > 2 * smooth, qPrintable(QStringLiteral("%1 vs %2").arg(sharp).arg(smooth)));
    QVERIFY2(sharp > 1.3 * blocky, qPrintable(QStringLiteral("%1 vs %2").arg(sharp).arg(blocky)));
}

void TestHiDpiPicture::brokenLargerRenderingGivesWayToThePicture()
{
    // The larger rendering's header reads but its scan is cut: the picture is drawn instead,
    // with no error box, since the picture itself is fine.
    auto stream = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray larger = stream(QStringLiteral(":/about/picture@2x.jpg"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.jpg"));
    QFile one(path), two(dir.filePath(QStringLiteral("picture@2x.jpg")));
    QVERIFY(one.open(QIODevice::WriteOnly) && two.open(QIODevice::WriteOnly));
    one.write(stream(QStringLiteral(":/about/picture.jpg")));
    two.write(larger.left(larger.size() / 2));
    one.close();
    two.close();

    TImage image;
    image.resize(113, 153);
    image.setPicture(path);
    QCOMPARE(image.graphic2x().width(), 224);
    QImage shown;
    const SeenBox box = answerMessageBox([&] {
        shown = image.grab().toImage();
        QTest::qWait(50);
    });
    QVERIFY(!box.shown);
    QVERIFY(image.graphic2x().isEmpty());
    QCOMPARE(image.graphic().decodeCount(), 1);
    // The picture, each of its pixels twice as wide and high.
    const QImage picture = image.graphic().bitmap().convertToFormat(QImage::Format_RGB32);
    shown = shown.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.pixel(2 * 40 + 1, 2 * 60 + 1), picture.pixel(40, 60));
    QCOMPARE(shown.pixel(2 * 100, 2 * 150), picture.pixel(100, 150));
}

BRUMVEL_TEST_MAIN(TestHiDpiPicture)
#include "tst_hidpipicture.moc"
