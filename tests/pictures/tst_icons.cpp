/*
 * Checks that the main window's icon, the PNG renderings in the icon theme and the scalable SVG
 * all show one drawing. The PNG files are the reference: the window's pixmaps must equal them
 * pixel for pixel, while the SVG, drawn afresh at each size, may differ by a small mean. Images
 * are brought to one premultiplied 32-bit format first, so that they can be compared directly and
 * meanDifference can read their rows as QRgb.
 */
#include "app/Unit1.h"
#include "support/testsupport.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Kept in ascending order, because the window icon's sizes are sorted by width and compared with
// this list as it stands.
const int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int kDesignSize = 32;

QString themeIcon(const QString &size, const QString &suffix)
{
    return QStringLiteral(BRUMVEL_SOURCE_DIR "/packaging/icons/hicolor/%1/apps/"
                                             "org.example.songbook.%2")
        .arg(size, suffix);
}

QImage themePng(int size)
{
    // One argument fills both places: 16 gives "16x16". A file that cannot be loaded gives a null
    // image, which the size checks catch.
    return QImage(themeIcon(QStringLiteral("%1x%1").arg(size), QStringLiteral("png")))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage rgba(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Mean difference per channel, alpha included, of two images of one size, in 0..255.
double meanDifference(const QImage &a, const QImage &b)
{
    // Both images must have the same size and four bytes a pixel. One channel off by 255 in a
    // single pixel of a 32 by 32 image gives 255 / 4096, about 0.06.
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum += qAbs(qRed(pa[x]) - qRed(pb[x])) + qAbs(qGreen(pa[x]) - qGreen(pb[x]))
                   + qAbs(qBlue(pa[x]) - qBlue(pb[x])) + qAbs(qAlpha(pa[x]) - qAlpha(pb[x]));
        }
    }
    return double(sum) / (4.0 * a.width() * a.height());
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowIconCarriesEveryRendering();
    void windowIconIsSharpAtDoubleRatio();
    void designSizeHasSixteenColours();
    void scalableIsTheSameDrawing_data();
    void scalableIsTheSameDrawing();
};

void TestIcons::windowIconCarriesEveryRendering()
{
    TForm1 form;
    const QIcon icon = form.windowIcon();
    QList<QSize> want;
    for (const int size : kSizes)
        want.append(QSize(size, size));
    QList<QSize> have = icon.availableSizes();
    std::sort(have.begin(), have.end(),
              [](const QSize &a, const QSize &b) { return a.width() < b.width(); });
    QCOMPARE(have, want);
    // Each size is the theme's rendering itself, not another one scaled.
    for (const int size : kSizes) {
        const QImage theme = themePng(size);
        QCOMPARE(theme.size(), QSize(size, size));
        // The ratio is passed explicitly, so the screen the test runs on has no say in which
        // rendering is chosen.
        QVERIFY2(rgba(icon.pixmap(QSize(size, size), 1.0)) == theme,
                 qPrintable(QString::number(size)));
    }
}

void TestIcons::windowIconIsSharpAtDoubleRatio()
{
    TForm1 form;
    // 32 units at ratio 2 call for 64 pixels, which must come from the 64-pixel rendering and not
    // from the 32-pixel one enlarged.
    const QPixmap pixmap = form.windowIcon().pixmap(QSize(kDesignSize, kDesignSize), 2.0);
    QCOMPARE(pixmap.size(), QSize(2 * kDesignSize, 2 * kDesignSize));
    QImage image = rgba(pixmap);
    image.setDevicePixelRatio(1);
    QCOMPARE(image, themePng(2 * kDesignSize));
}

void TestIcons::designSizeHasSixteenColours()
{
    static const QRgb palette[] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const QImage image = themePng(kDesignSize).convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            // Beyond fully clear pixels only opaque ones pass, so a softened edge fails here. The
            // palette holds no alpha, hence the mask in the next check.
            QCOMPARE(qAlpha(pixel), 255);
            QVERIFY2(std::find(std::begin(palette), std::end(palette), pixel & 0xFFFFFF)
                         != std::end(palette),
                     qPrintable(QStringLiteral("%1,%2: #%3").arg(x).arg(y).arg(pixel, 6, 16)));
            seen.insert(pixel);
        }
    }
    // The page, its edge, border and shadow, the text, the chords and the note.
    QCOMPARE(seen.size(), 7);
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
}

void TestIcons::scalableIsTheSameDrawing_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("within");
    for (const int size : kSizes) {
        // The design size is drawn without antialiasing: only the note's edges differ.
        QTest::addRow("%d px", size) << size << (size == kDesignSize ? 2.0 : 0.5);
    }
}

void TestIcons::scalableIsTheSameDrawing()
{
    QFETCH(int, size);
    QFETCH(double, within);
    QSvgRenderer svg(themeIcon(QStringLiteral("scalable"), QStringLiteral("svg")));
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox(), QRect(0, 0, kDesignSize, kDesignSize));
    QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds arbitrary memory, and the drawing leaves parts of it uncovered.
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    svg.render(&p);
    p.end();
    const double difference = meanDifference(drawn, themePng(size));
    // The limit is 2.0 at the design size and 0.5 elsewhere, on a scale of 0 to 255.
    QVERIFY2(difference < within, qPrintable(QString::number(difference)));
    // A drawing that differs shows: the same icon a pixel or a design pixel to the right.
    QImage moved(size, size, QImage::Format_ARGB32_Premultiplied);
    moved.fill(Qt::transparent);
    // The shift is 1 pixel at 16 and 32, and 8 at 256. The temporary painter is gone at the end of
    // the statement, so the image is complete when compared. The shifted copy must miss by more
    // than twice the limit, which proves the limit tight enough to notice.
    QPainter(&moved).drawImage(qMax(1, size / kDesignSize), 0, drawn);
    const double movedDifference = meanDifference(moved, themePng(size));
    QVERIFY2(movedDifference > 2 * within, qPrintable(QString::number(movedDifference)));
}

BRUMVEL_TEST_MAIN(TestIcons)
#include "tst_icons.moc"
