// brumvel-data against the songbook itself: `text` is what the main window's pane holds after a
// load, as a screen reader reads it, and `dump` starts from the pane's own default font. The tool
// reads without a GUI, the pane inside one, so nothing but these tests holds the two together.

#include "app/Unit1.h"
#include "catalogue/tsongcatalogue.h"
#include "platform/trichedit.h"
#include "support/testsupport.h"
#include "viewer/textpane.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <sys/stat.h>

namespace {

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun runTool(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral(BRUMVEL_DATA_TOOL), args);
    ToolRun run;
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = tool.exitCode();
    run.out = tool.readAllStandardOutput();
    run.err = tool.readAllStandardError();
    return run;
}

// What an assistive technology reads from the pane: all of its text through the accessible text
// interface, as it comes, ending in a newline as `text` writes it. Empty when its length is not
// what the interface counts.
QString accessibleText(TRichEdit *pane)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(pane);
    if (!iface || !iface->textInterface())
        return QStringLiteral("<no accessible text>");
    QAccessibleTextInterface *text = iface->textInterface();
    QString out = text->text(0, text->characterCount());
    if (out.size() != text->characterCount() || iface->text(QAccessible::Value) != out)
        return QString();
    if (!out.endsWith(u'\n'))
        out += u'\n';
    return out;
}

// What the pane copies of all of it, ending in a newline as `text` writes it.
QString copiedText(TRichEdit *pane)
{
    pane->selectAll();
    pane->copy();
    QString out = QApplication::clipboard()->text();
    if (!out.endsWith(u'\n'))
        out += u'\n';
    return out;
}

// The text in UTF-16 after its byte-order mark, in the order given.
QByteArray utf16(QStringView text, bool little)
{
    QByteArray bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(little ? low : high).append(little ? high : low);
    }
    return bytes;
}

QByteArray cp1251(const QString &text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

// More than the pane reads at once, so the pane reads it in steps from the event loop.
QByteArray longRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 ";
    for (int i = 0; rtf.size() < (3 << 20); ++i) {
        rtf += "\\pard\\qc\\b " + QByteArray::number(i) + "\\b0\\par ";
        rtf += "\\'cf\\'e5\\'f1\\'ed\\'ff \\u1074?\\u1077?\\u1095?\\u1077?\\u1088?\\line\\tab "
               "{\\i end}\\par\n";
        if (i % 500 == 0)
            rtf += "\\trowd\\cellx2000\\cellx4000 a\\cell b\\cell\\row ";
    }
    return rtf + '}';
}

// A picture the reader cannot show, and a cell outside any table.
constexpr char kDrops[] = "{\\rtf1 a{\\pict\\wmetafile8 0102}b\\cell c}";

// A PNG and a JPEG, each cut short: libpng gives up on the first, libjpeg pads the second.
QByteArray brokenPictures()
{
    QImage image(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 8, (x * y) % 256));
    }
    QByteArray png, jpeg;
    QBuffer pngBuffer(&png), jpegBuffer(&jpeg);
    pngBuffer.open(QIODevice::WriteOnly);
    jpegBuffer.open(QIODevice::WriteOnly);
    image.save(&pngBuffer, "PNG");
    image.save(&jpegBuffer, "JPEG");
    return "{\\rtf1 a{\\pict\\pngblip " + png.first(png.size() / 2).toHex() + "}b{\\pict\\jpegblip "
           + jpeg.first(jpeg.size() * 9 / 10).toHex() + "}c}";
}

} // namespace

class TestDataTool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void textIsWhatThePaneHolds_data();
    void textIsWhatThePaneHolds();
    void utf16IsReadAsUtf16_data();
    void utf16IsReadAsUtf16();
    void dumpStartsFromThePaneFont();
    void dumpShowsWhatThePaneShows_data();
    void dumpShowsWhatThePaneShows();
    void dumpSaysEveryUnderline();
    void errorsAreTheErrorBoxTexts_data();
    void errorsAreTheErrorBoxTexts();
    void tooLargeSaysSoBeforeReading();
    void verboseSaysWhatTheReaderDropped_data();
    void verboseSaysWhatTheReaderDropped();
    void manyFilesAreTheSingleCallsInTurn_data();
    void manyFilesAreTheSingleCallsInTurn();
    void checkNotesWhatTheReaderDropped();
    void checkFindsEachProblem();

private:
    TForm1 *m_form = nullptr;
    QTemporaryDir m_scratch;
};

void TestDataTool::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(BRUMVEL_DATA_TOOL)).isExecutable());
    QVERIFY(m_scratch.isValid());
    auto write = [this](const char *name, const QByteArray &bytes) {
        QFile f(m_scratch.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // Read as plain text: Windows-1251 with CRLF, and UTF-8 with a byte-order mark.
    write("plain-cp1251.txt",
          cp1251(QStringLiteral("Первая строка\r\nвторая\rтретья\n\nпосле пустой")));
    write("plain-utf8.txt", "\xEF\xBB\xBF" + QStringLiteral("Ёлка\tи ель\n").toUtf8());
    write("table-first.rtf", "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row "
                             "after\\par\\trowd\\cellx1000 last\\cell\\row}");
    write("long.rtf", longRtf());
    // Paragraphs the pane holds in pieces: a word of 100000 letters, 300000 characters of words.
    write("long-paragraphs.rtf", "{\\rtf1 " + QByteArray(100000, 'x') + "\\par "
                                     + QByteArray("word ").repeated(60000) + "\\par end}");
    write("drops.rtf", kDrops);
    write("broken-pictures.rtf", brokenPictures());
    write("sets-nothing.rtf", "{\\rtf1\\ansi Nothing set}");
    write("sets-size.rtf", "{\\rtf1\\ansi\\fs18 Nine points}");
    write("sets-font.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Arial at twelve}");
    // Where what the pane gives out differs most from what the document holds: a NUL, a table's
    // edges, a no-break space (and fields_pictures.rtf, a picture's place).
    write("nul.txt", QByteArray("abc\0def line one\nsecond line\n", 30));
    write("table-picture.rtf",
          "{\\rtf1\\ansi before\\par\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell"
          "\\row after x\\~y\\par}");
    write("underlines.rtf",
          "{\\rtf1 {\\ul a}{\\uld b}{\\uldash c}{\\ulwave d}{\\uldb e}{\\ulth f}g}");
    // Files that are not texts: the tool must neither wait on the FIFO nor read the device.
    QCOMPARE(::mkfifo(QFile::encodeName(m_scratch.filePath(QStringLiteral("fifo.rtf"))), 0600), 0);
    QVERIFY(
        QFile::link(QStringLiteral("/dev/zero"), m_scratch.filePath(QStringLiteral("zero.rtf"))));
    QVERIFY(QFile::link(m_scratch.filePath(QStringLiteral("none.rtf")),
                        m_scratch.filePath(QStringLiteral("gone.rtf"))));

    m_form = new TForm1;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestDataTool::cleanupTestCase()
{
    delete m_form;
    m_form = nullptr;
}

void TestDataTool::textIsWhatThePaneHolds_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("album"); // the catalogue entry that names it, or -1
    QTest::addColumn<int>("entry");
    const auto &albums = TSongCatalogue::instance().albums();
    for (int a = 0; a < albums.size(); ++a) {
        for (int e = 0; e < albums[a].entries.size(); ++e) {
            const QString path = TextPath(albums[a], albums[a].entries[e]);
            QTest::addRow("%s", qPrintable(path)) << path << a << e;
        }
    }
    for (const char *dir : {BRUMVEL_FIXTURES "/rtf", BRUMVEL_FIXTURES "/fuzz"}) {
        QDirIterator it(QLatin1String(dir), {QStringLiteral("*.rtf")}, QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            QTest::addRow("%s", qPrintable(QFileInfo(path).fileName())) << path << -1 << -1;
        }
    }
    for (const char *name : {"plain-cp1251.txt", "plain-utf8.txt", "table-first.rtf", "long.rtf",
                             "long-paragraphs.rtf", "nul.txt", "table-picture.rtf"})
        QTest::addRow("%s", name) << m_scratch.filePath(QLatin1String(name)) << -1 << -1;
}

void TestDataTool::textIsWhatThePaneHolds()
{
    QFETCH(QString, path);
    QFETCH(int, album);
    QFETCH(int, entry);
    if (album >= 0) {
        // As the menu command loads it: the relative path, from the data set's directory.
        const QString old = QDir::currentPath();
        QDir::setCurrent(QStringLiteral(BRUMVEL_SOURCE_DIR));
        const TAlbumEntry &a = TSongCatalogue::instance().albums().at(album);
        m_form->LoadText(a, a.entries.at(entry));
        QDir::setCurrent(old);
        // A song is read in the pane's first step.
        QVERIFY(!m_form->RE->isReading());
    } else {
        loadFromFile(*m_form->RE, path);
        // The long ones are read in steps by the pane (as the hostile ones may be), and at once
        // by the tool.
        if (QFileInfo(path).fileName().startsWith(u"long"))
            QVERIFY(m_form->RE->isReading());
    }
    // A long text is read on from the event loop; the pane holds all of it once that is done.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->RE->isReading(), 30000);
    const QString shown = accessibleText(m_form->RE);
    QVERIFY(shown.size() > 1);

    const ToolRun tool =
        runTool({QStringLiteral("text"),
                 album >= 0 ? QStringLiteral(BRUMVEL_SOURCE_DIR "/") + path : path});
    QCOMPARE(tool.exitCode, 0);
    QCOMPARE(QString::fromUtf8(tool.out), shown);
    QCOMPARE(copiedText(m_form->RE), shown);
    m_form->RE->setTextCursor(QTextCursor(m_form->RE->document()));
}

void TestDataTool::utf16IsReadAsUtf16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QString lines = QStringLiteral("Первая строка\r\nвторая\tи ещё\n\nпосле пустой");
    const QString read = QStringLiteral("Первая строка\nвторая\tи ещё\n\nпосле пустой\n");
    QTest::newRow("text, little end first") << utf16(lines, true) << read;
    QTest::newRow("text, big end first") << utf16(lines, false) << read;
    QTest::newRow("text cut in a code unit") << utf16(u"один", true) + 'x' << u"один\ufffd\n"_qs;
    // The RTF of a song saved from an editor as UTF-16: its code as it was, and words typed in.
    const QString rtf =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 "
                       "\\'cf\\'e5\\'f1\\'ed\\'ff\\par {\\b вторая} строка\\line\\u1105?\\par\n"
                       "\\pard\\qc конец}");
    const QString song = QStringLiteral("Песня\nвторая строка\nё\nконец\n");
    QTest::newRow("RTF, little end first") << utf16(rtf, true) << song;
    QTest::newRow("RTF, big end first") << utf16(rtf, false) << song;
}

// Text with a UTF-16 byte-order mark is UTF-16, RTF when it holds RTF, the same in the pane and
// the tool.
void TestDataTool::utf16IsReadAsUtf16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = m_scratch.filePath(QStringLiteral("utf16.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();

    loadFromFile(*m_form->RE, path);
    QCOMPARE(accessibleText(m_form->RE), text);
    const ToolRun tool = runTool({QStringLiteral("text"), path});
    QCOMPARE(tool.exitCode, 0);
    QCOMPARE(QString::fromUtf8(tool.out), text);
}

void TestDataTool::dumpStartsFromThePaneFont()
{
    // Plain text sets no font at all, so every run is in the pane's default font.
    loadFromFile(*m_form->RE, m_scratch.filePath(QStringLiteral("plain-utf8.txt")));
    const QFont pane = m_form->RE->font();
    QVERIFY(pane.pixelSize() > 0);

    const ToolRun tool =
        runTool({QStringLiteral("dump"), m_scratch.filePath(QStringLiteral("plain-utf8.txt"))});
    QCOMPARE(tool.exitCode, 0);
    const QJsonObject para = QJsonDocument::fromJson(tool.out.split('\n').first()).object();
    const QJsonObject run = para.value(QLatin1String("runs")).toArray().first().toObject();
    QCOMPARE(run.value(QLatin1String("text")).toString(), QStringLiteral("Ёлка\tи ель"));
    QCOMPARE(run.value(QLatin1String("font")).toString(), pane.family());
    // Points at the 96 dots per inch the forms are drawn for.
    QCOMPARE(run.value(QLatin1String("size")).toDouble(), pane.pixelSize() * 0.75);
    QCOMPARE(run.value(QLatin1String("bold")).toBool(), pane.bold());
    QCOMPARE(run.value(QLatin1String("italic")).toBool(), pane.italic());
}

void TestDataTool::dumpShowsWhatThePaneShows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("paneFamily"); // else Arial
    QTest::addColumn<double>("points");   // 0: the pane's own size
    QTest::newRow("plain text") << QStringLiteral("plain-utf8.txt") << true << 0.0;
    QTest::newRow("RTF that sets nothing") << QStringLiteral("sets-nothing.rtf") << true << 12.0;
    QTest::newRow("RTF that sets a size") << QStringLiteral("sets-size.rtf") << true << 9.0;
    QTest::newRow("RTF that sets a font") << QStringLiteral("sets-font.rtf") << false << 12.0;
}

// The pane's default font is for text that sets no font, and for plain text; RTF text that sets
// no size is 12 pt, RTF's own default. The tool says so as the pane shows it.
void TestDataTool::dumpShowsWhatThePaneShows()
{
    QFETCH(QString, file);
    QFETCH(bool, paneFamily);
    QFETCH(double, points);
    const QString path = m_scratch.filePath(file);
    loadFromFile(*m_form->RE, path);
    QTextDocument *doc = m_form->RE->document();
    const QFont pane = doc->defaultFont();
    const QFont shown = doc->begin().begin().fragment().charFormat().font().resolve(pane);
    QCOMPARE(shown.family(), paneFamily ? m_form->RE->font().family() : QStringLiteral("Arial"));
    const double shownPoints =
        shown.pointSizeF() > 0 ? shown.pointSizeF() : shown.pixelSize() * 0.75;
    QCOMPARE(shownPoints, points > 0 ? points : m_form->RE->font().pixelSize() * 0.75);

    const ToolRun tool = runTool({QStringLiteral("dump"), path});
    QCOMPARE(tool.exitCode, 0);
    const QJsonObject para = QJsonDocument::fromJson(tool.out.split('\n').first()).object();
    const QJsonObject run = para.value(QLatin1String("runs")).toArray().first().toObject();
    QCOMPARE(run.value(QLatin1String("font")).toString(), shown.family());
    QCOMPARE(run.value(QLatin1String("size")).toDouble(), shownPoints);
}

// Dotted, dashed and wavy lines are underlines too, though the font's own flag is the single one.
void TestDataTool::dumpSaysEveryUnderline()
{
    const ToolRun tool =
        runTool({QStringLiteral("dump"), m_scratch.filePath(QStringLiteral("underlines.rtf"))});
    QCOMPARE(tool.exitCode, 0);
    const QJsonObject para = QJsonDocument::fromJson(tool.out.split('\n').first()).object();
    QStringList underlined;
    for (const QJsonValue run : para.value(QLatin1String("runs")).toArray()) {
        if (run.toObject().value(QLatin1String("underline")).toBool())
            underlined << run.toObject().value(QLatin1String("text")).toString();
    }
    QCOMPARE(underlined, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"ef"_qs}));
}

void TestDataTool::errorsAreTheErrorBoxTexts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QStringLiteral("data/text/none/1.rtf")
                             << QStringLiteral("Cannot open file data/text/none/1.rtf: there is no "
                                               "such file.");
    QTest::newRow("a directory") << QStringLiteral(BRUMVEL_FIXTURES)
                                 << QStringLiteral("Cannot open file " BRUMVEL_FIXTURES
                                                   ": it is a directory.");
    const QString fifo = m_scratch.filePath(QStringLiteral("fifo.rtf"));
    QTest::newRow("a FIFO") << fifo
                            << u"Cannot open file "_qs + fifo
                                   + u": it is a FIFO, not a regular file."_qs;
    const QString zero = m_scratch.filePath(QStringLiteral("zero.rtf"));
    QTest::newRow("a link to a device") << zero
                                        << u"Cannot open file "_qs + zero
                                               + u": it is a link to a device, not a regular "
                                                 u"file."_qs;
    const QString gone = m_scratch.filePath(QStringLiteral("gone.rtf"));
    QTest::newRow("a link that points nowhere")
        << gone << u"Cannot open file "_qs + gone + u": it is a link that points nowhere."_qs;
}

// The error box's words, and after them why, where the box does not say it.
void TestDataTool::errorsAreTheErrorBoxTexts()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    for (const char *command : {"text", "dump"}) {
        const ToolRun tool = runTool({QLatin1String(command), path});
        QCOMPARE(tool.exitCode, 1);
        QVERIFY(tool.out.isEmpty());
        QCOMPARE(QString::fromUtf8(tool.err).trimmed(), message);
    }
}

// A file the pane cannot hold is refused before it is read, with the reason; a text just as long
// but cheaper to hold is read whole. The memory there is to take is made small with a limit on
// the process's address space.
void TestDataTool::tooLargeSaysSoBeforeReading()
{
    // Sparse: they take no room on disk, and would take minutes to read.
    const QString huge = m_scratch.filePath(QStringLiteral("huge.txt"));
    const QString zeros = m_scratch.filePath(QStringLiteral("zeros.txt"));
    for (const auto &[path, size] : {std::pair{huge, qint64(3) << 30}, {zeros, qint64(64) << 20}}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size));
    }
    auto write = [this](const char *name, const QByteArray &bytes) {
        QFile f(m_scratch.filePath(QLatin1String(name)));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? f.fileName()
                                                                              : QString();
    };
    // 800000 paragraphs in 4 MB, and 800000 words.
    const QString paragraphs =
        write("paragraphs.rtf", "{\\rtf1 " + QByteArray("\\par ").repeated(800000) + '}');
    const QString words =
        write("words.rtf", "{\\rtf1 " + QByteArray("word ").repeated(800000) + '}');
    // The same paragraphs in UTF-16: 8 MB.
    const QString paragraphs16 =
        write("paragraphs16.rtf",
              utf16(QString(u"{\\rtf1 " + u"\\par "_qs.repeated(800000) + u'}'), true));
    QVERIFY(!paragraphs.isEmpty() && !words.isEmpty() && !paragraphs16.isEmpty());

    const ToolRun unlimited = runTool({QStringLiteral("text"), huge});
    QCOMPARE(unlimited.exitCode, 1);
    QVERIFY(unlimited.out.isEmpty());
    QCOMPARE(QString::fromUtf8(unlimited.err).trimmed(),
             u"Cannot load file " + huge
                 + u": it is larger than the 2147483632 characters the pane can hold."_qs);

#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow memory does not fit under a limit on the address space");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer's shadow memory does not fit under a limit on the address space");
#endif
#endif
    // About 320 MB left to take once the tool has started.
    auto limited = [](const QString &path) {
        QProcess tool;
        tool.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("ulimit -v 400000 && exec \"$0\" text \"$1\""),
                    QStringLiteral(BRUMVEL_DATA_TOOL), path});
        ToolRun run;
        if (tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit) {
            run.exitCode = tool.exitCode();
            run.out = tool.readAllStandardOutput();
            run.err = tool.readAllStandardError();
        }
        return run;
    };
    for (const QString &path : {zeros, paragraphs, paragraphs16}) {
        const ToolRun run = limited(path);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.out.isEmpty());
        const QString message = QString::fromUtf8(run.err).trimmed();
        QVERIFY2(
            QRegularExpression(
                u"^Cannot load file "_qs + QRegularExpression::escape(path)
                + u": showing it would take about \\d+ MB of memory, and \\d+ MB are free\\.$"_qs)
                .match(message)
                .hasMatch(),
            qPrintable(message));
    }
    const ToolRun whole = limited(words);
    QCOMPARE(whole.exitCode, 0);
    QCOMPARE(whole.out, QByteArray("word ").repeated(800000) + '\n');
}

void TestDataTool::verboseSaysWhatTheReaderDropped_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("notes");
    QTest::newRow("a metafile and a cell outside a table")
        << QStringLiteral("drops.rtf")
        << QStringList{u"at byte 31: a picture in a format other than PNG or JPEG is dropped"_qs,
                       u"at byte 38: \\cell outside a table (or in a note) is read as a tab"_qs};
    // The decoders would say so on stderr themselves; here they are notes like any other.
    QTest::newRow("a PNG and a JPEG cut short")
        << QStringLiteral("broken-pictures.rtf")
        << QStringList{u"at byte 390: a PNG picture cannot be decoded (read beyond end of data); "
                       u"it is dropped"_qs,
                       u"at byte 2050: a JPEG picture is damaged (Premature end of JPEG file); "
                       u"it is shown as far as it reads"_qs};
}

// With --verbose, what the reader dropped or repaired goes to stderr, each line naming the file;
// without, nothing does. The text is the same.
void TestDataTool::verboseSaysWhatTheReaderDropped()
{
    QFETCH(QString, file);
    QFETCH(QStringList, notes);
    const QString path = m_scratch.filePath(file);
    const ToolRun quiet = runTool({QStringLiteral("text"), path});
    QCOMPARE(quiet.exitCode, 0);
    QCOMPARE(quiet.err, QByteArray());
    const ToolRun verbose = runTool({QStringLiteral("text"), QStringLiteral("--verbose"), path});
    QCOMPARE(verbose.exitCode, 0);
    QCOMPARE(verbose.out, quiet.out);
    QStringList said = QString::fromUtf8(verbose.err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(said, notes.replaceInStrings(QRegularExpression(QStringLiteral("^")),
                                          path + u": note: "_qs));
}

void TestDataTool::manyFilesAreTheSingleCallsInTurn_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("verbose");
    QTest::addColumn<int>("status");
    const QString song = QStringLiteral(BRUMVEL_SOURCE_DIR "/data/text/1989brumvel/2.rtf");
    const QString drops = m_scratch.filePath(QStringLiteral("drops.rtf"));
    const QString plain = m_scratch.filePath(QStringLiteral("plain-cp1251.txt"));
    const QString table = m_scratch.filePath(QStringLiteral("table-first.rtf"));
    const QString missing = m_scratch.filePath(QStringLiteral("missing.rtf"));
    const QString fifo = m_scratch.filePath(QStringLiteral("fifo.rtf"));
    QTest::newRow("all read") << QStringList{song, plain, table, song} << false << 0;
    QTest::newRow("some fail") << QStringList{missing, song, fifo, plain} << false << 1;
    QTest::newRow("the last fails") << QStringList{song, missing} << false << 1;
    QTest::newRow("--verbose") << QStringList{drops, song, drops, missing} << true << 1;
}

// Many files in one process write what the single calls would, one after another, on stdout and
// on stderr alike; one that fails does not stop the rest, and makes the status 1.
void TestDataTool::manyFilesAreTheSingleCallsInTurn()
{
    QFETCH(QStringList, files);
    QFETCH(bool, verbose);
    QFETCH(int, status);
    const QStringList command =
        verbose ? QStringList{u"text"_qs, u"--verbose"_qs} : QStringList{u"text"_qs};
    QByteArray out, err;
    int worst = 0;
    for (const QString &file : files) {
        const ToolRun one = runTool(command + QStringList{file});
        QVERIFY(one.exitCode == 0 || one.exitCode == 1);
        out += one.out;
        err += one.err;
        worst = std::max(worst, one.exitCode);
    }
    QCOMPARE(worst, status);
    QVERIFY(!out.isEmpty());
    const ToolRun many = runTool(command + files);
    QCOMPARE(many.exitCode, status);
    QCOMPARE(many.out, out);
    QCOMPARE(many.err, err);
}

namespace {
// A copy of the shipped data set under root; how many files it has, or -1.
int copyDataSet(const QTemporaryDir &root)
{
    const QDir source(QStringLiteral(BRUMVEL_SOURCE_DIR));
    QDirIterator it(source.filePath(QStringLiteral("data/text")), QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = root.filePath(source.relativeFilePath(from));
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to))
            return -1;
        ++files;
    }
    return files;
}

bool rewrite(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}
} // namespace

// check notes what the reader dropped, file by file, but counts no problem for it.
void TestDataTool::checkNotesWhatTheReaderDropped()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const int files = copyDataSet(root);
    QVERIFY(files > 0);
    const TAlbumEntry &album = TSongCatalogue::instance().albums().first();
    const QString changed = TextPath(album, album.entries.first());
    QVERIFY(rewrite(root.filePath(changed), kDrops));

    const ToolRun tool = runTool({QStringLiteral("check"), root.path()});
    QCOMPARE(tool.exitCode, 0);
    const QStringList lines = QString::fromUtf8(tool.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, QStringList({changed
                                     + u": note: at byte 31: a picture in a format other than "
                                       u"PNG or JPEG is dropped",
                                 changed
                                     + u": note: at byte 38: \\cell outside a table (or in a "
                                       u"note) is read as a tab",
                                 QString::number(files) + u" texts ok"}));
}

// A tree with one of each problem: check says each where it is, counts them, and fails.
void TestDataTool::checkFindsEachProblem()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(copyDataSet(root) > 0);
    const TAlbumEntry &album = TSongCatalogue::instance().albums().at(1);
    QVERIFY(album.entries.size() >= 4);
    const QString missing = TextPath(album, album.entries.at(0));
    const QString plain = TextPath(album, album.entries.at(1));
    const QString replaced = TextPath(album, album.entries.at(2));
    const QString fifo = TextPath(album, album.entries.at(3));
    const QString stray = QFileInfo(missing).path() + u"/draft.rtf";
    QVERIFY(QFile::remove(root.filePath(missing)));
    QVERIFY(rewrite(root.filePath(plain), "Just words, no RTF.\n"));
    QVERIFY(rewrite(root.filePath(replaced), "{\\rtf1 a\\u65533?b}"));
    QVERIFY(QFile::remove(root.filePath(fifo)));
    QCOMPARE(::mkfifo(QFile::encodeName(root.filePath(fifo)).constData(), 0600), 0);
    QVERIFY(rewrite(root.filePath(stray), kDrops));

    const ToolRun tool = runTool({QStringLiteral("check"), root.path()});
    QCOMPARE(tool.exitCode, 1);
    QCOMPARE(QString::fromUtf8(tool.out).split(u'\n', Qt::SkipEmptyParts),
             QStringList({missing + u": missing or unreadable (there is no such file)",
                          plain + u": not read as RTF",
                          replaced + u": text holds a replacement character",
                          fifo + u": missing or unreadable (it is a FIFO, not a regular file)",
                          stray + u": not named by the catalogue", u"5 problems"_qs}));
}

BRUMVEL_TEST_MAIN(TestDataTool)
#include "tst_datatool.moc"
