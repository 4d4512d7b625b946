/*
 * Checks the picture of the about dialog from its stored JPEG bytes to the pixels on screen, and
 * how damaged streams are reported. Loading reads only the header, while the scan is decoded on
 * first use, so the tests watch isDecoded() and decodeCount() to tell the two stages apart.
 * Damaged input is made by cutting or patching the good stream at offsets found through its
 * markers. Errors raised by direct calls are caught by raised(); those met while painting are
 * expected in the error box instead.
 */
#include "about/about.h"
#include "platform/exception.h"
#include "platform/timage.h"
#include "platform/tjpegimage.h"
#include "support/testsupport.h"

#include <QFile>
#include <QPainter>

namespace {

const QString kPicture = QStringLiteral(":/about/picture.jpg");
const QString kLarger = QStringLiteral(":/about/picture@2x.jpg");

// Returns an empty array when the file cannot be opened; storedStream() would then fail on its
// first check of the leading bytes.
QByteArray pictureStream(const QString &path = kPicture)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Offset of the first marker FF xx in a JPEG stream's header part, or -1.
qsizetype findMarker(const QByteArray &stream, uchar marker)
{
    // Skips the two bytes of the start marker FF D8. Four bytes must remain at each step, two for
    // the marker and two for its length.
    qsizetype pos = 2;
    while (pos + 4 <= stream.size() && uchar(stream[pos]) == 0xFF) {
        if (uchar(stream[pos + 1]) == marker)
            return pos;
        if (uchar(stream[pos + 1]) == 0xDA) // the scan: no more header markers
            return -1;
        // The big-endian length counts its own two bytes but not the marker. A segment at 2 with
        // length 16 is therefore followed by the next one at 2 + 2 + 16 = 20.
        pos += 2 + (uchar(stream[pos + 2]) << 8 | uchar(stream[pos + 3]));
    }
    return -1;
}

// The stream with bytes from the middle of the entropy-coded scan replaced by a marker.
QByteArray withMarkerInScan(QByteArray stream)
{
    const qsizetype sos = stream.indexOf("\xFF\xDA");
    // Halfway between the start of the scan and the end of the stream, so the header stays intact
    // and still loads. The stream is taken by value, which leaves the caller's bytes unchanged.
    const qsizetype middle = sos + (stream.size() - sos) / 2;
    stream[middle] = char(0xFF);
    stream[middle + 1] = char(0xD9); // an end of image where the scan still has data
    return stream;
}

// The error message a call raised, or a null string when it raised none.
template <typename Fn> QString raised(Fn fn)
{
    // Only Exception is caught; any other type passes through and is not mistaken for a reported
    // error.
    try {
        fn();
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}

} // namespace

// The tests share no picture object: each creates its own dialog, control or image, so decode
// counts start at zero.
class TestAboutPicture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storedStream_data();
    void storedStream();
    void headerKnownBeforeDrawing();
    void largerRenderingUnusedAtRatioOne();
    void largerRenderingOnlyWhenItFits_data();
    void largerRenderingOnlyWhenItFits();
    void decodedOnceHoweverOftenDrawn();
    void onlyTheUpperRowsAreVisible();
    void brokenStreams_data();
    void brokenStreams();
    void failedLoadKeepsThePicture();
    void missingFile();
    void brokenPictureReachesTheErrorBox();
};

void TestAboutPicture::storedStream_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("bytes"); // 0: any
    QTest::addColumn<QSize>("size");
    QTest::newRow("picture") << kPicture << 4905 << QSize(112, 170);
    QTest::newRow("twice the size") << kLarger << 0 << QSize(224, 340);
}

void TestAboutPicture::storedStream()
{
    QFETCH(QString, path);
    QFETCH(int, bytes);
    QFETCH(QSize, size);
    const QByteArray stream = pictureStream(path);
    QVERIFY(stream.startsWith("\xFF\xD8\xFF\xE0"));
    QVERIFY(stream.endsWith("\xFF\xD9"));
    if (bytes)
        QCOMPARE(stream.size(), bytes);
    // JFIF, with its density in dots per inch.
    const qsizetype app0 = findMarker(stream, 0xE0);
    QCOMPARE(app0, 2);
    // The length 5 is given explicitly so that the terminating zero belongs to the comparison.
    QCOMPARE(stream.mid(app0 + 4, 5), QByteArray("JFIF\0", 5));
    QCOMPARE(int(uchar(stream[app0 + 11])), 1);
    QCOMPARE(uchar(stream[app0 + 12]) << 8 | uchar(stream[app0 + 13]), 100);
    QCOMPARE(uchar(stream[app0 + 14]) << 8 | uchar(stream[app0 + 15]), 100);
    // Baseline, three components.
    const qsizetype sof = findMarker(stream, 0xC0);
    QVERIFY(sof > 0);
    QCOMPARE(findMarker(stream, 0xC2), -1);
    QCOMPARE(int(uchar(stream[sof + 9])), 3);
    QCOMPARE(QSize(uchar(stream[sof + 7]) << 8 | uchar(stream[sof + 8]),
                   uchar(stream[sof + 5]) << 8 | uchar(stream[sof + 6])),
             size);
}

void TestAboutPicture::headerKnownBeforeDrawing()
{
    TAboutBox box;
    // Taken by reference, so the state read below is that of the dialog's own picture. Nothing has
    // been shown or grabbed yet, hence the count of 0.
    TJPEGImage &picture = box.Image1->graphic();
    QCOMPARE(box.Image1->picture(), kPicture);
    QVERIFY(!picture.isEmpty());
    QCOMPARE(picture.width(), 112);
    QCOMPARE(picture.height(), 170);
    QCOMPARE(picture.components(), 3);
    QCOMPARE(picture.colorSpace(), TJPEGImage::ColorSpace::YCbCr);
    QVERIFY(!picture.isDecoded());
    QCOMPARE(picture.decodeCount(), 0);
}

void TestAboutPicture::largerRenderingUnusedAtRatioOne()
{
    TAboutBox box;
    TJPEGImage &larger = box.Image1->graphic2x();
    QCOMPARE(larger.width(), 224);
    QCOMPARE(larger.height(), 340);
    QCOMPARE(larger.devicePixelRatio(), 2.0);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Forces a paint, so that the larger picture is found undecoded after real drawing and not
    // merely because nothing was drawn.
    box.Image1->grab();
    QTRY_VERIFY(box.Image1->graphic().isDecoded());
    QVERIFY(!larger.isDecoded());
    QCOMPARE(box.Image1->graphic().bitmap().devicePixelRatio(), 1.0);
}

// An unsuitable larger file must be ignored without an error: width 0 stands for an empty
// graphic2x(). A copy of the same size is refused as well, since 112 is not twice 112.
void TestAboutPicture::largerRenderingOnlyWhenItFits_data()
{
    QTest::addColumn<QByteArray>("larger"); // null: no such file
    QTest::addColumn<int>("width");
    QTest::newRow("none") << QByteArray() << 0;
    QTest::newRow("twice the size") << pictureStream(kLarger) << 224;
    QTest::newRow("the same size") << pictureStream() << 0;
    QTest::newRow("not a JPEG") << QByteArray("GIF89a not a picture") << 0;
}

void TestAboutPicture::largerRenderingOnlyWhenItFits()
{
    QFETCH(QByteArray, larger);
    QFETCH(int, width);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.jpg"));
    // The file is closed when the lambda returns, so the data is on disk before setPicture() reads
    // it.
    auto write = [](const QString &name, const QByteArray &data) {
        QFile file(name);
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    };
    QVERIFY(write(path, pictureStream()));
    if (!larger.isNull())
        QVERIFY(write(dir.filePath(QStringLiteral("picture@2x.jpg")), larger));
    TImage image;
    image.setPicture(path);
    QCOMPARE(image.graphic().width(), 112);
    QCOMPARE(image.graphic2x().width(), width);
    QCOMPARE(image.graphic2x().isEmpty(), width == 0);
}

void TestAboutPicture::decodedOnceHoweverOftenDrawn()
{
    TAboutBox box;
    TJPEGImage &picture = box.Image1->graphic();
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTRY_VERIFY(picture.isDecoded());
    // Shares the bitmap's data and keeps it alive, so the equal addresses at the end cannot come
    // from freed memory that was used again.
    const QImage first = picture.bitmap();
    for (int i = 0; i < 5; ++i) {
        box.Image1->repaint();
        box.Image1->grab();
        box.hide();
        box.show();
        QCoreApplication::processEvents();
    }
    QCOMPARE(picture.decodeCount(), 1);
    QCOMPARE(picture.bitmap().constBits(), first.constBits()); // the same bitmap, not a copy
    QCOMPARE(picture.bitmap().size(), QSize(112, 170));
}

void TestAboutPicture::onlyTheUpperRowsAreVisible()
{
    TAboutBox box;
    // Both images are brought to the same format without alpha, so pixel values can be compared
    // directly.
    const QImage shown = box.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(113, 153));
    const QImage picture = box.Image1->graphic().bitmap().convertToFormat(QImage::Format_RGB32);
    // Unscaled, from the top-left corner: each shown pixel is the picture's pixel there.
    int differing = 0;
    // Counts over 112 * 153 pixels and compares once, so a failure reports how many differ.
    for (int y = 0; y < 153; ++y) {
        for (int x = 0; x < 112; ++x)
            differing += shown.pixel(x, y) != picture.pixel(x, y);
    }
    QCOMPARE(differing, 0);
    // The rightmost column lies beyond the picture: the panel shows through.
    const QRgb panel = box.palette().color(QPalette::Window).rgb();
    // The image is 112 wide, so column 112 is the control's last one. Steps of 17 sample nine
    // rows, from 0 to 136.
    for (int y = 0; y < 153; y += 17)
        QCOMPARE(shown.pixel(112, y), panel);
    // The rows that are cut off differ from the last row shown, so they would have been seen.
    QVERIFY(picture.copy(0, 153, 112, 17) != picture.copy(0, 136, 112, 17));
}

// headerReads says at which stage the error is due: false for loading, true for decoding.
void TestAboutPicture::brokenStreams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("headerReads");
    QTest::addColumn<QString>("message");

    const QByteArray good = pictureStream();
    const qsizetype sos = good.indexOf("\xFF\xDA");
    QVERIFY(sos > 0);
    QByteArray zeroHeight = good;
    const qsizetype sof = findMarker(good, 0xC0);
    // Clears both bytes of the height in the frame header, so the marker structure stays valid and
    // only the size is wrong.
    zeroHeight[sof + 5] = 0;
    zeroHeight[sof + 6] = 0;

    QTest::newRow("empty") << QByteArray() << false << "Empty input file";
    QTest::newRow("not a JPEG") << QByteArray("GIF89a not a picture at all") << false
                                << "Not a JPEG file: starts with 0x47 0x49";
    QTest::newRow("truncated in the header")
        << good.left(sos / 2) << false << "Premature end of JPEG file";
    QTest::newRow("no height") << zeroHeight << false << "Empty JPEG image (DNL not supported)";
    QTest::newRow("truncated in the scan")
        << good.left(sos + (good.size() - sos) / 2) << true << "Premature end of JPEG file";
    QTest::newRow("marker inside the scan")
        << withMarkerInScan(good) << true << "Corrupt JPEG data: premature end of data segment";
}

void TestAboutPicture::brokenStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, headerReads);
    QFETCH(QString, message);

    TJPEGImage picture;
    const QString loadError = raised([&] { picture.loadFromData(stream); });
    // With an unreadable header the picture must stay empty, and there is nothing to decode.
    if (!headerReads) {
        QCOMPARE(loadError, message);
        QVERIFY(picture.isEmpty());
        QCOMPARE(picture.width(), 0);
        return;
    }
    QVERIFY2(loadError.isNull(), qPrintable(loadError));
    QCOMPARE(picture.width(), 112);
    // Loading succeeded because the header is whole; the damage shows only when the bitmap is
    // asked for. A failed attempt must not count as a decode.
    QCOMPARE(raised([&] { picture.bitmap(); }), message);
    QVERIFY(!picture.isDecoded());
    QCOMPARE(picture.decodeCount(), 0);
    // Asking again fails the same way; the process is still here.
    QCOMPARE(raised([&] { picture.bitmap(); }), message);
}

void TestAboutPicture::failedLoadKeepsThePicture()
{
    TJPEGImage picture;
    picture.loadFromData(pictureStream());
    // The new data must be checked before the old is replaced: a failed load leaves both the size
    // and the ability to decode.
    QVERIFY(!raised([&] { picture.loadFromData(QByteArray("junk")); }).isNull());
    QCOMPARE(picture.width(), 112);
    QCOMPARE(picture.bitmap().size(), QSize(112, 170));
}

void TestAboutPicture::missingFile()
{
    TImage image;
    QCOMPARE(raised([&] { image.setPicture(QStringLiteral(":/about/none.jpg")); }),
             QStringLiteral("Cannot open file :/about/none.jpg"));
    QVERIFY(image.graphic().isEmpty());
}

void TestAboutPicture::brokenPictureReachesTheErrorBox()
{
    // A stream whose header reads but whose scan is cut: the error comes when it is drawn, and
    // reaches the error box from the event loop, once.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.jpg"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray good = pictureStream();
        file.write(good.left(good.size() - 1500));
    }
    TImage image;
    image.resize(113, 153);
    image.setPicture(path);
    // Two paints but one expected report. The wait lets the event loop deliver the error, which is
    // not thrown out of grab().
    const SeenBox box = answerMessageBox([&] {
        image.grab();
        image.grab();
        QTest::qWait(100);
    });
    QVERIFY(box.shown);
    // The box adds a full stop to the exception's message, which brokenStreams() sees without one.
    QCOMPARE(box.text, QStringLiteral("Premature end of JPEG file."));
    // A later paint must stay silent too; otherwise each repaint of a broken picture would open
    // another box.
    const SeenBox again = answerMessageBox([&] {
        image.grab();
        QTest::qWait(100);
    });
    QVERIFY(!again.shown);
}

BRUMVEL_TEST_MAIN(TestAboutPicture)
#include "tst_aboutpicture.moc"
