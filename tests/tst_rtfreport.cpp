// What the reader says on its logging category, "brumvel.rtf", about what it drops, cuts and
// repairs: off by default, each kind once per document with the byte it had reached, and how
// often at the end.

#include "rtftest.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>

using namespace RtfTest;

namespace {

// Shared by keep(), said() and unbrokenRun(). It sits at file scope because a Qt message handler
// is a plain function with no object to write into. Whoever installs keep() has to clear the list
// first, or messages from an earlier reading would be compared again.
QStringList g_said;

// While this is installed it stands in for the previous handler and passes nothing on to it, so
// messages of other categories vanish. The message type is not looked at: the category alone
// decides.
void keep(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // The category arrives as a C string, so its characters are compared, not its pointer.
    if (qstrcmp(context.category, "brumvel.rtf") == 0)
        g_said << message;
}

// What reading the document says, with or without the bytes it was said at.
QStringList said(const QByteArray &rtf, bool withPositions = false, bool enable = true)
{
    // With enable false no rule is set, and the category's own default shows through. That works
    // because said() and unbrokenRun() both reset the rules to an empty string when they finish.
    if (enable)
        QLoggingCategory::setFilterRules(QStringLiteral("brumvel.rtf.info=true"));
    g_said.clear();
    // The old handler is kept so that it can be put back straight after parsing, before a test
    // compares anything.
    const QtMessageHandler previous = qInstallMessageHandler(keep);
    RtfDump::RecordingSink sink;
    Rtf::parse(rtf, sink);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // The pattern is anchored at the start, so only a leading position goes: "at byte 33: a
    // picture" becomes "a picture", and a message without that prefix stays as it is.
    if (!withPositions)
        g_said.replaceInStrings(QRegularExpression(QStringLiteral("^at byte \\d+: ")), QString());
    return g_said;
}

// A JPEG of some detail, so that its scan is most of it.
QByteArray detailedJpeg()
{
    // Each channel varies differently: red reaches 39 * 6 = 234, green 29 * 8 = 232, and blue
    // wraps, 39 * 29 = 1131 giving 107.
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
    }
    return encoded(image, "JPEG");
}

// Returns hex digits, ready to stand in a \pict group. A caller that wants to cut the file itself
// must go through fromHex() first.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    // A new QImage has uninitialised pixels; filling it makes the encoded bytes the same on each
    // run.
    image.fill(0);
    return encoded(image).toHex();
}

} // namespace

class TestRtfReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void offByDefault();
    void messages_data();
    void messages();
    void saidAtTheByteReached();
    void unbrokenRun();
};

// The input has a metafile, a \cell outside a table and a missing brace, each of which gives a
// message in messages_data() once the category is on.
void TestRtfReport::offByDefault()
{
    QCOMPARE(said("{\\rtf1 a{\\pict\\wmetafile8 0102}\\cell b", false, false), QStringList());
}

// Each row lists all the messages expected, in order, so an additional message fails the row as
// surely as a missing one.
void TestRtfReport::messages_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("nothing to say")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0\\'cf\\par}\r\n")
        << QStringList();
    QTest::newRow("a metafile")
        << QByteArray("{\\rtf1 a{\\pict\\wmetafile8 0102}b}")
        << QStringList{u"a picture in a format other than PNG or JPEG is dropped"_qs};
    QTest::newRow("a picture without data")
        << QByteArray("{\\rtf1{\\pict\\jpegblip}}")
        << QStringList{u"a JPEG picture has no data; it is dropped"_qs};
    QTest::newRow("a picture of too many pixels")
        << QByteArray("{\\rtf1{\\pict\\pngblip " + png(16385, 1) + "}}")
        << QStringList{u"a picture of 16385 x 1 pixels is too large to show; it is dropped"_qs};
    // What the decoders say, rather than on standard error.
    const QByteArray cutPng = QByteArray::fromHex(png(30, 20));
    // The cut is made in the raw bytes and the half is turned into hex again, so the digits stay
    // even in number and the complaint is the decoder's own.
    QTest::newRow("a picture the decoder gives up on")
        << QByteArray("{\\rtf1{\\pict\\pngblip " + cutPng.first(cutPng.size() / 2).toHex() + "}}")
        << QStringList{u"a PNG picture cannot be decoded (read beyond end of data); it is "
                       u"dropped"_qs};
    const QByteArray jpeg = detailedJpeg();
    // Nine tenths of the file reach past the headers into the scan, so there is an image to show,
    // unlike the halved PNG above.
    QTest::newRow("a picture the decoder makes good")
        << QByteArray("{\\rtf1{\\pict\\jpegblip " + jpeg.first(jpeg.size() * 9 / 10).toHex() + "}}")
        << QStringList{u"a JPEG picture is damaged (Premature end of JPEG file); it is shown as "
                       u"far as it reads"_qs};
    // The ignored escape leaves the lone 0 after it as one digit too many, hence two messages.
    QTest::newRow("a picture's data with an escape and an odd digit")
        << QByteArray("{\\rtf1{\\pict\\pngblip " + png(2, 2) + "\\'ff0}}")
        << QStringList{u"\\' escapes in a picture's data are ignored"_qs,
                       u"a picture's hex data has an odd number of digits; the last is ignored"_qs};
    // The metafile and the \emfblip picture are one kind, so the second is only counted. The empty
    // PNG is another kind, met once, and gets no count.
    QTest::newRow("the same, twice")
        << QByteArray("{\\rtf1{\\pict\\wmetafile8 01}{\\pict\\emfblip 02}{\\pict\\pngblip}}")
        << QStringList{u"a picture in a format other than PNG or JPEG is dropped"_qs,
                       u"a PNG picture has no data; it is dropped"_qs,
                       u"2 times in all, the first: a picture in a format other than PNG or "
                       u"JPEG is dropped"_qs};
    // With the outer group this is 5001 deep, 905 beyond the limit, yet a single message without a
    // count is expected.
    QTest::newRow("groups too deep")
        << QByteArray("{\\rtf1 " + repeated("{", 5000) + repeated("}", 5000) + "}")
        << QStringList{u"groups nested deeper than 4096; the deeper ones share its state"_qs};
    QTest::newRow("closing braces missing")
        << QByteArray("{\\rtf1 {\\b a")
        << QStringList{u"closing braces missing at the document's end: 2"_qs};
    // The 7 is 2 + 3 + 2: the line breaks around xyz count too.
    QTest::newRow("bytes after the end")
        << QByteArray("{\\rtf1 a}\r\nxyz\r\n")
        << QStringList{u"7 bytes after the document's last closing brace are ignored"_qs};
    // The length is given because the literal holds a NUL, where QByteArray would otherwise stop:
    // 9 bytes of document and 4 of blanks.
    QTest::newRow("blank after the end") << QByteArray("{\\rtf1 a}\r\n\0 ", 13) << QStringList();
    QTest::newRow("cell and row outside a table")
        << QByteArray("{\\rtf1 a\\cell b\\row c\\cell}")
        << QStringList{u"\\cell outside a table (or in a note) is read as a tab"_qs,
                       u"\\row outside a table (or in a note) ends a paragraph"_qs,
                       u"2 times in all, the first: \\cell outside a table (or in a note) is "
                       u"read as a tab"_qs};
    QTest::newRow("a row of 1025 cells")
        << QByteArray("{\\rtf1\\trowd\\cellx100\\intbl " + repeated("x\\cell ", 1025) + "\\row}")
        << QStringList{u"a table row has more than 1024 cells; the rest join its last cell"_qs,
                       u"a table too big to lay out at once goes on as a table of its own"_qs};
    QTest::newRow("a table of 500 cells")
        << QByteArray("{\\rtf1\\trowd\\cellx100\\pard\\intbl " + repeated("x\\cell\\row ", 500)
                      + "\\pard}")
        << QStringList{u"a table too big to lay out at once goes on as a table of its own"_qs};
    // Level 7 is read as 6. \nestcell ends the cell at the deepest level, which leaves the five
    // around it open: hence 5 times.
    QTest::newRow("tables too deep")
        << QByteArray("{\\rtf1\\intbl\\itap7 a\\nestcell\\nestrow}")
        << QStringList{u"tables nested deeper than 6 are read into the deepest"_qs,
                       u"a table cell not ended by \\cell is kept"_qs,
                       u"5 times in all, the first: a table cell not ended by \\cell is kept"_qs};
    QTest::newRow("uc out of range") << QByteArray("{\\rtf1\\uc99\\u1044 a}")
                                     << QStringList{u"\\uc99 is out of range; 16 is used"_qs};
    QTest::newRow("u out of range")
        << QByteArray("{\\rtf1\\u99999?}")
        << QStringList{u"\\u99999 is not a character; U+FFFD is shown"_qs};
    // As a signed 16-bit number, -10179 is 65536 - 10179 = 55357, or 0xD83D, a high surrogate; the
    // x that follows is no low one.
    QTest::newRow("lone surrogate")
        << QByteArray("{\\rtf1\\u-10179?x}")
        << QStringList{
               u"half of a UTF-16 surrogate pair without the other half; U+FFFD is shown"_qs};
    // The space before b also ends the escape: "\x02b" would be the single character 0x2B.
    QTest::newRow("control characters")
        << QByteArray("{\\rtf1 a\x01\x02 b}")
        << QStringList{u"control characters in the text are dropped"_qs};
    // In code page 932 the byte 0x82 opens a two-byte character, and \par comes where the second
    // byte should be.
    QTest::newRow("a lead byte without its trail")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932 a\\'82\\par}")
        << QStringList{u"bytes that are no character in code page 932 (or a lead byte without its "
                       u"trail) are dropped or shown as U+FFFD"_qs};
    QTest::newRow("unknown code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg99999 a}")
        << QStringList{u"\\ansicpg99999 is no code page this reader knows; it is ignored"_qs};
    QTest::newRow("unknown charset")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset777 X;}}\\f0 a}")
        << QStringList{u"\\fcharset777 is no character set this reader knows; the document's "
                       u"code page is used"_qs};
    // The two styles name each other, but the loop is reported once, under style 1.
    QTest::newRow("style based on itself")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\sbasedon2 A;}{\\s2\\sbasedon1 B;}}\\s1 a}")
        << QStringList{u"style 1 is based on itself through \\sbasedon; the loop is cut"_qs};
    QTest::newRow("font size") << QByteArray("{\\rtf1\\fs99999 a}")
                               << QStringList{u"\\fs99999 is larger than any font; the default "
                                              u"size is used"_qs};
    QTest::newRow("indent") << QByteArray("{\\rtf1\\li99999999 a}")
                            << QStringList{u"a length of 99999999 twips is out of range; 2000000 "
                                           u"is used"_qs};
    QTest::newRow("a star that lost its backslash")
        << QByteArray("{\\rtf1 a{*\\keyword 2450}b}")
        << QStringList{u"a group starts with \"*\" and a word: read as \\*, its backslash lost"_qs};
    QTest::newRow("a control word too long")
        << QByteArray("{\\rtf1 a\\" + QByteArray(100, 'q') + " b}")
        << QStringList{u"a control word too long to be one is ignored"_qs};
}

void TestRtfReport::messages()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, expected);
    QCOMPARE(said(rtf), expected);
}

// The picture's closing brace is the 33rd byte: 10 up to "abc", 1 for the brace, 5 for \pict, 11
// for \wmetafile8, a space, 4 digits, and the brace.
void TestRtfReport::saidAtTheByteReached()
{
    // Once the picture's group has closed, after byte 32.
    QCOMPARE(
        said("{\\rtf1 abc{\\pict\\wmetafile8 0102}}", true),
        QStringList{u"at byte 33: a picture in a format other than PNG or JPEG is dropped"_qs});
}

// The document, not the reader, holds an endless word in pieces: it says so too.
void TestRtfReport::unbrokenRun()
{
    // said() cannot serve here, since it parses into a sink without a document; its set-up and
    // clean-up are repeated around Rtf::read().
    QLoggingCategory::setFilterRules(QStringLiteral("brumvel.rtf.info=true"));
    g_said.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keep);
    QTextDocument doc;
    Rtf::read(QByteArray("{\\rtf1 " + QByteArray(40000, 'x') + "}"), doc);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // 40000 characters are well under 131072, so it is the 8192 without a possible line break that
    // counts. The list is compared unstripped: this message carries no byte position.
    QCOMPARE(g_said, QStringList{u"a paragraph longer than 131072 characters, or with 8192 in a "
                                 u"row where no line may break, is laid out in pieces"_qs});
}

QTEST_MAIN(TestRtfReport)
#include "tst_rtfreport.moc"
