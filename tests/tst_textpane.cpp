/*
 * Loads texts into the read-only pane and checks what it then shows, copies, measures and reports
 * when a load fails. Most tests write a file into a scratch working folder, load it by a relative
 * path through loadFromFile() and compare the pane's text; the others feed streamIn() or
 * loadFromStream() from memory. The failure tests put a known text in the pane first where they
 * must show that a refused load leaves it alone. Long texts are watched in two stages, because the
 * first screen is there when the load returns and the rest arrives from the event loop, or at once
 * when something asks for the whole.
 */
#include "platform/exception.h"
#include "platform/trichedit.h"
#include "rtf/rtfreader.h"
#include "support/testsupport.h"
#include "viewer/textfile.h"
#include "viewer/textpane.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Two paragraphs with the Cyrillic as Windows-1251 escapes: \'cf\'e5\'f1\'ed\'ff is "Песня", \par
// ends the paragraph, and the second run is "Вторая". The tests that load it expect
// "Песня\nВторая".
const QByteArray kSong = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                         "\\f0 \\'cf\\'e5\\'f1\\'ed\\'ff\\par \\'c2\\'f2\\'ee\\'f0\\'e0\\'ff}";

// The error message a load throws, or an empty string when it does not throw.
QString loadError(TRichEdit &pane, const QString &path)
{
    // Only Exception is caught: anything else thrown goes on to the test runner and fails the
    // test, rather than passing for a message.
    try {
        loadFromFile(pane, path);
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}

// A stream whose reads fail part-way.
class BrokenStream : public QIODevice
{
public:
    // The base class refuses to read from a device that is not open, so the stream opens itself.
    BrokenStream() { open(QIODevice::ReadOnly); }
    // Sequential: there is no size or position to consult, so a reader learns where the data ends
    // only by reading.
    bool isSequential() const override { return true; }
    // Promises 100 bytes beyond what is buffered, so that a reader has reason to ask again after
    // the first 16 bytes and then meets the error.
    qint64 bytesAvailable() const override { return 100 + QIODevice::bytesAvailable(); }

protected:
    // The first call gives the head, "{\rtf1 half a te", 16 bytes or fewer if max is smaller.
    // Later calls return -1, which QIODevice takes as an error; a return of 0 would not mean a
    // failed read.
    qint64 readData(char *data, qint64 max) override
    {
        if (m_sent)
            return -1;
        m_sent = true;
        const QByteArray head = "{\\rtf1 half a te";
        const qint64 n = qMin(max, qint64(head.size()));
        memcpy(data, head.constData(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool m_sent = false;
};

} // namespace

// Qt Test runs the private slots in the order declared, and a slot named like another with _data
// added supplies its rows. The tests share no members: a pane, and a scratch folder where one is
// needed, are made anew inside the test, so a row cannot see what an earlier one loaded.
class TestTextPane : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void settings();
    void scrollBarsEnableWhenThereIsSomethingToScroll();
    void selectAndCopy();
    void loadsRtf_data();
    void loadsRtf();
    void loadingTwiceShowsTheSameText();
    void unopenable_data();
    void unopenable();
    void writeLockedFileIsRefused();
    void readLockByOthersIsFine();
    void plainText_data();
    void plainText();
    void failedReadKeepsTheOldText();
    void tooLargeIsRefusedBeforeReading();
    void changedWhileReadIsRefused_data();
    void changedWhileReadIsRefused();
    void longTextIsShownWhole();
    void longParagraphIsTheFilesText_data();
    void longParagraphIsTheFilesText();
    void veryLongTextIsShownFromItsStart();
    void newTextWhileTheLastIsStillComingIn();
    void droppedDocumentIsFreed_data();
    void droppedDocumentIsFreed();
};

void TestTextPane::settings()
{
    TRichEdit pane;
    pane.setFont(QFont(QStringLiteral("Lucida Console")));
    pane.setFontHeight(13);
    QVERIFY(pane.isReadOnly());
    QCOMPARE(pane.textLength(), 0);
    QCOMPARE(pane.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(pane.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(pane.lineWrapMode(), QTextEdit::WidgetWidth);
    QCOMPARE(pane.font().pixelSize(), 13);
    QCOMPARE(pane.document()->defaultFont().pixelSize(), 13);
    // Where the named face is missing, a fixed-pitch face stands in.
    const QFontMetrics metrics(pane.font());
    // The narrowest and the widest of ordinary letters advance equally only in a fixed-pitch face;
    // the family found is printed when they do not.
    QVERIFY2(metrics.horizontalAdvance(QLatin1Char('i'))
                 == metrics.horizontalAdvance(QLatin1Char('W')),
             qPrintable(QFontInfo(pane.font()).family()));
    QVERIFY(pane.textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(pane.textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QVERIFY(!(pane.textInteractionFlags() & Qt::TextEditable));
    // The selection is not painted while the pane lacks the focus.
    QCOMPARE(pane.palette().brush(QPalette::Inactive, QPalette::Highlight).style(), Qt::NoBrush);
}

void TestTextPane::scrollBarsEnableWhenThereIsSomethingToScroll()
{
    TRichEdit pane;
    pane.resize(300, 200);
    pane.show();
    // Scroll ranges depend on a layout at the real size, so the window has to be up before the
    // bars are looked at.
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QVERIFY(pane.verticalScrollBar()->isVisible());
    // The bars are visible even with an empty pane, as the always-on policy says; what changes
    // with the text is whether they are enabled.
    QVERIFY(!pane.verticalScrollBar()->isEnabled());
    QVERIFY(!pane.horizontalScrollBar()->isEnabled());
    // 200 lines cannot fit in a pane 200 pixels high.
    QByteArray many;
    for (int i = 0; i < 200; ++i)
        many += "line " + QByteArray::number(i) + '\n';
    QVERIFY(pane.streamIn(QByteArrayView(many), TRichEdit::StreamFormat::PlainText));
    // Tried repeatedly while events run, since the range may be set only when the layout has
    // caught up.
    QTRY_VERIFY(pane.verticalScrollBar()->isEnabled());
    QVERIFY(!pane.horizontalScrollBar()->isEnabled()); // wrapped at the pane's width
}

void TestTextPane::selectAndCopy()
{
    TRichEdit pane;
    QVERIFY(pane.streamIn(QByteArrayView("one two"), TRichEdit::StreamFormat::PlainText));
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.setFocus();
    QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(pane.textCursor().selectedText(), QStringLiteral("one two"));
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("one two"));
    // As Qt's own text edit copies: rich forms too, for word processors.
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    // The clipboard's data is asked for while this copy is still the clipboard's content; the
    // pointer belongs to the clipboard and must not be kept past a later copy.
    QVERIFY(copied->html().contains(QLatin1String("one two")));
    const QByteArray odf = copied->data(QStringLiteral("application/vnd.oasis.opendocument.text"));
    QVERIFY(odf.startsWith("PK")); // an ODF package is a zip file
    // Typing, pasting and deleting change nothing.
    QTest::keyClicks(&pane, QStringLiteral("xyz"));
    QTest::keyClick(&pane, Qt::Key_Delete);
    QTest::keyClick(&pane, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(pane.toPlainText(), QStringLiteral("one two"));
}

void TestTextPane::loadsRtf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("as written") << kSong;
    // Some editors save RTF with a UTF-8 byte-order mark; word processors still read it as RTF.
    QTest::newRow("after a byte-order mark") << "\xEF\xBB\xBF" + kSong;
}

void TestTextPane::loadsRtf()
{
    QFETCH(QByteArray, bytes);
    ScratchCwd cwd;
    // The path has the folders in it, so a load by a relative path through several of them is
    // covered too.
    cwd.write(QStringLiteral("data/text/1989brumvel/3.rtf"), bytes);
    TRichEdit pane;
    QCOMPARE(loadError(pane, QStringLiteral("data/text/1989brumvel/3.rtf")), QString());
    QCOMPARE(pane.toPlainText(), QStringLiteral("Песня\nВторая"));
}

void TestTextPane::loadingTwiceShowsTheSameText()
{
    ScratchCwd cwd;
    cwd.write(QStringLiteral("a.rtf"), kSong);
    TRichEdit pane;
    loadFromFile(pane, QStringLiteral("a.rtf"));
    const QString once = pane.toPlainText();
    const int blocks = pane.document()->blockCount();
    loadFromFile(pane, QStringLiteral("a.rtf"));
    // A load that added to the text instead of replacing it would show the song twice here; the
    // block count also catches an empty paragraph left behind, whatever the text looks like.
    QCOMPARE(pane.toPlainText(), once);
    QCOMPARE(pane.document()->blockCount(), blocks);
}

void TestTextPane::unopenable_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind");
    // Compared with Exception::reason(), while the message itself stays "Cannot open file " and
    // the path for all the rows.
    QTest::addColumn<QString>("why"); // the exception's reason, never in the box
    QTest::newRow("missing") << "data/text/1989brumvel/1.rtf"
                             << "missing"
                             << "there is no such file";
    QTest::newRow("directory") << "data/text/1989brumvel"
                               << "directory"
                               << "it is a directory";
    // An ordinary open for reading of a FIFO blocks until a writer comes, so a loader that opened
    // it that way would hang the test rather than fail it.
    QTest::newRow("FIFO without a writer") << "data/text/fifo.rtf"
                                           << "fifo"
                                           << "it is a FIFO, not a regular file";
    QTest::newRow("no read access") << "data/text/secret.rtf"
                                    << "noaccess"
                                    << "it may not be read (Permission denied)";
    // /dev/zero can be opened and has no end, so it must be refused for what it is and not by
    // reading it.
    QTest::newRow("device") << "/dev/zero"
                            << "device"
                            << "it is a device, not a regular file";
    QTest::newRow("link to a device") << "data/text/zero.rtf"
                                      << "devicelink"
                                      << "it is a link to a device, not a regular file";
    QTest::newRow("link that points nowhere") << "data/text/gone.rtf"
                                              << "dangling"
                                              << "it is a link that points nowhere";
}

void TestTextPane::unopenable()
{
    QFETCH(QString, path);
    QFETCH(QString, kind);
    QFETCH(QString, why);
    ScratchCwd cwd;
    // Needed by the rows as well as by the first load: it brings the folder data/text into being
    // for the FIFO and the links, and data/text/1989brumvel is itself the path of the "directory"
    // row.
    cwd.write(QStringLiteral("data/text/1989brumvel/2.rtf"), kSong);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo("data/text/fifo.rtf", 0600), 0);
    if (kind == QLatin1String("devicelink"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    // Nothing writes none.rtf, so the link has no target.
    if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(QStringLiteral("data/text/none.rtf"), path));
    if (kind == QLatin1String("noaccess")) {
        // Permission bits do not hold root back, so the load would succeed and the row would fail
        // for no fault of the loader.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        cwd.write(path, kSong);
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    TRichEdit pane;
    // A good text goes in first: with an empty pane, the last comparison could not tell a kept
    // text from a cleared one.
    loadFromFile(pane, QStringLiteral("data/text/1989brumvel/2.rtf"));
    const QString before = pane.toPlainText();
    QString message, reason;
    try {
        loadFromFile(pane, path);
    } catch (const Exception &error) {
        message = error.message();
        reason = error.reason();
    }
    // If nothing was thrown, message is still empty and this comparison fails, so a load that
    // wrongly succeeds is caught here.
    QCOMPARE(message, QLatin1String("Cannot open file ") + path);
    QCOMPARE(reason, why);
    QCOMPARE(pane.toPlainText(), before);
}

void TestTextPane::writeLockedFileIsRefused()
{
    ScratchCwd cwd;
    cwd.write(QStringLiteral("locked.rtf"), kSong);
    // The child reports through this pipe once it has tried to take the lock; without it the load
    // could run before the lock is there.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    // A process does not conflict with its own fcntl() locks of this kind, so the lock has to be
    // held by another one. The child inherits the working folder, and the relative name means the
    // same file to both.
    const pid_t child = ::fork();
    if (child == 0) {
        // Another process holds the file open for writing, under a write lock.
        const int fd = ::open("locked.rtf", O_RDWR);
        // Zeroed start and length, with SEEK_SET, cover the file from its first byte to its end
        // however long it grows.
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // '1' only if both the open and the lock succeeded. O_RDWR matters, since a write lock
        // needs a descriptor open for writing.
        const char ok = (fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0) ? '1' : '0';
        (void)::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    // Blocks until the child has written its byte; the lock is then held for as long as the child
    // sits in pause().
    QCOMPARE(::read(ready[0], &ok, 1), ssize_t(1));
    QCOMPARE(ok, '1');
    TRichEdit pane;
    // Kept in a variable and compared only after the child is killed and reaped and the pipe
    // closed: a failed QCOMPARE returns from the test at once and would leave the child waiting.
    // Reaping it first also ensures that its lock is gone before the file is loaded again.
    const QString error = loadError(pane, QStringLiteral("locked.rtf"));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    QCOMPARE(error, QStringLiteral("Cannot open file locked.rtf"));
    QCOMPARE(pane.textLength(), 0);
    // Once the writer is gone the file loads.
    QCOMPARE(loadError(pane, QStringLiteral("locked.rtf")), QString());
}

void TestTextPane::readLockByOthersIsFine()
{
    ScratchCwd cwd;
    cwd.write(QStringLiteral("shared.rtf"), kSong);
    // A read lock needs a descriptor open for reading, and read locks do not exclude one another.
    const int fd = ::open("shared.rtf", O_RDONLY);
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    // An open-file-description lock belongs to the descriptor and not to the process, so it counts
    // as another's even though this same process loads the file; no child is needed. It requires
    // l_pid to be 0, which the zeroed structure gives.
    QCOMPARE(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    TRichEdit pane;
    QCOMPARE(loadError(pane, QStringLiteral("shared.rtf")), QString());
    ::close(fd);
    QCOMPARE(pane.toPlainText(), QStringLiteral("Песня\nВторая"));
}

void TestTextPane::plainText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("markup stays literal")
        << QByteArray("<html><b>bold?</b> &amp; # *x*</html>")
        << QStringLiteral("<html><b>bold?</b> &amp; # *x*</html>");
    QTest::newRow("UTF-8") << QByteArray("Привет") << QStringLiteral("Привет");
    QTest::newRow("UTF-8 BOM dropped")
        << QByteArray("\xEF\xBB\xBFПривет") << QStringLiteral("Привет");
    // The bytes are not valid UTF-8: 0xcf opens a two-byte sequence and 0xf0 cannot continue it.
    // Read as Windows-1251 they are the six letters of the word.
    QTest::newRow("Windows-1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2")
                                  << QStringLiteral("Привет");
    // The three kinds of line end in one text. "\r\n" must count once: four lines are expected,
    // and taking its halves apart would give a blank fifth.
    QTest::newRow("line ends") << QByteArray("a\r\nb\rc\nd") << QStringLiteral("a\nb\nc\nd");
    // One letter short of "{\rtf", so it is text to be shown with its brace and backslash.
    QTest::newRow("not quite RTF") << QByteArray("{\\rt nope}") << QStringLiteral("{\\rt nope}");
    QTest::newRow("empty file") << QByteArray() << QString();
}

void TestTextPane::plainText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    ScratchCwd cwd;
    // Named .rtf for all rows on purpose of the check: what is in the file, not its name, decides
    // that it is plain text.
    cwd.write(QStringLiteral("t.rtf"), bytes);
    TRichEdit pane;
    pane.setFont(QFont(QStringLiteral("Lucida Console")));
    pane.setFontHeight(13);
    loadFromFile(pane, QStringLiteral("t.rtf"));
    QCOMPARE(pane.toPlainText(), shown);
    // Plain text carries no formatting: all of it is in the pane's default font.
    const QTextCharFormat format = pane.document()->begin().charFormat();
    // A family set on the first block's characters would override the pane's default font.
    QVERIFY(!format.hasProperty(QTextFormat::FontFamilies));
    QCOMPARE(pane.document()->defaultFont().pixelSize(), 13);
}

void TestTextPane::failedReadKeepsTheOldText()
{
    TRichEdit pane;
    // The old text can survive only if the pane is left untouched until the whole stream has been
    // read, because the failure comes after a first piece that already looks like RTF.
    QVERIFY(pane.streamIn(QByteArrayView("old text"), TRichEdit::StreamFormat::PlainText));
    BrokenStream broken;
    QString error;
    try {
        loadFromStream(pane, broken);
    } catch (const Exception &e) {
        error = e.message();
    }
    QCOMPARE(error, QStringLiteral("Failed to Load Stream"));
    QCOMPARE(pane.toPlainText(), QStringLiteral("old text"));
}

void TestTextPane::tooLargeIsRefusedBeforeReading()
{
    ScratchCwd cwd;
    {
        // Sparse: no room on disk, and minutes to read.
        QFile huge(QStringLiteral("huge.rtf"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // 3 << 30 is 3221225472 bytes, above the limit of 2147483632 named in the message. The
        // cast comes before the shift because the result does not fit in an int.
        QVERIFY(huge.resize(qint64(3) << 30));
    }
    TRichEdit pane;
    QVERIFY(pane.streamIn(QByteArrayView("old text"), TRichEdit::StreamFormat::PlainText));
    QCOMPARE(loadError(pane, QStringLiteral("huge.rtf")),
             QStringLiteral("Cannot load file huge.rtf: it is larger than the 2147483632 "
                            "characters the pane can hold"));
    QCOMPARE(pane.toPlainText(), QStringLiteral("old text"));
}

void TestTextPane::changedWhileReadIsRefused_data()
{
    QTest::addColumn<qint64>("resizeTo"); // after the first piece; -1: a line appended
    QTest::addColumn<QString>("why");
    QTest::newRow("cut short") << qint64(1000)
                               << QStringLiteral("it was cut short while it was read, after "
                                                 "1048576 of its 3145728 bytes");
    QTest::newRow("grew") << qint64(-1)
                          << QStringLiteral("it grew while it was read, past its 3145728 "
                                            "bytes");
}

// Another process changes the file's size between two pieces of the read: the pane and the tool
// say so, rather than show a text that stops where the file was cut.
void TestTextPane::changedWhileReadIsRefused()
{
    QFETCH(qint64, resizeTo);
    QFETCH(QString, why);
    ScratchCwd cwd;
    // Built to exactly three read pieces: the loop goes on until the text is at least that long,
    // the cut leaves one byte free and the closing brace fills it. The byte counts in the expected
    // messages, 1048576 of 3145728, rest on this size.
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; rtf.size() < 3 * TextFile::kReadPiece; ++i)
        rtf += "Line " + QByteArray::number(i) + " of a text that is cut short\\par\n";
    rtf.truncate(3 * TextFile::kReadPiece - 1);
    rtf += '}';
    cwd.write(QStringLiteral("long.rtf"), rtf);
    QCOMPARE(QFileInfo(QStringLiteral("long.rtf")).size(), 3 * TextFile::kReadPiece);
    // Acts once in a load, when just the first piece has been read. Cut to 1000 bytes, the file
    // then ends before the place the reader has reached; with a line appended, it goes on past the
    // size the reader started from.
    auto change = [resizeTo](qint64 done) {
        if (done != TextFile::kReadPiece)
            return;
        QFile file(QStringLiteral("long.rtf"));
        if (resizeTo >= 0) {
            QVERIFY(file.resize(resizeTo));
        } else {
            QVERIFY(file.open(QIODevice::Append));
            file.write("{\\b more}\n");
        }
    };
    const QString message = u"Cannot load file long.rtf: "_qs + why;

    TRichEdit pane;
    QVERIFY(pane.streamIn(QByteArrayView("old text"), TRichEdit::StreamFormat::PlainText));
    // The hook is shared by all loads, not tied to this pane, so it stays in force for the load
    // into the bare document below and has to be cleared before the last load, which must find the
    // file unchanged.
    TextFile::afterPieceHook = change;
    QCOMPARE(loadError(pane, QStringLiteral("long.rtf")), message);
    QCOMPARE(pane.toPlainText(), QStringLiteral("old text"));

    // The tool's and the search's load, into a bare document.
    cwd.write(QStringLiteral("long.rtf"), rtf);
    // The file was written anew just before, since the first load's hook had changed its size.
    QTextDocument doc;
    QString error;
    try {
        loadFromFile(doc, QStringLiteral("long.rtf"));
    } catch (const Exception &e) {
        error = e.message();
    }
    TextFile::afterPieceHook = nullptr;
    QCOMPARE(error, message);
    QVERIFY(doc.isEmpty());

    // Left alone, the same file reads whole.
    cwd.write(QStringLiteral("long.rtf"), rtf);
    QCOMPARE(loadError(pane, QStringLiteral("long.rtf")), QString());
    QVERIFY(pane.toPlainText().startsWith(QLatin1String("Line 0 of")));
}

void TestTextPane::longTextIsShownWhole()
{
    ScratchCwd cwd;
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 20000; ++i)
        rtf += "Line number " + QByteArray::number(i) + " of a long text\\par\n";
    rtf += "The end}";
    cwd.write(QStringLiteral("long.rtf"), rtf);
    TRichEdit pane;
    loadFromFile(pane, QStringLiteral("long.rtf"));
    // The lines come to about 649000 characters. Asking for the length also brings in whatever is
    // still to be read, so the checks after it look at the whole text.
    QVERIFY(pane.textLength() > 500000);
    QVERIFY(pane.toPlainText().endsWith(QLatin1String("The end")));
    QVERIFY(pane.toPlainText().contains(QLatin1String("Line number 19999 of a long text")));
}

void TestTextPane::longParagraphIsTheFilesText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    // 11 characters, 30000 times: 330000 in a single paragraph.
    const QString words = QStringLiteral("слово word ").repeated(30000);
    // The same words in RTF, the Cyrillic as escapes of Windows-1251.
    QTest::newRow("RTF, 300000 characters of words")
        << "{\\rtf1\\ansi\\ansicpg1251 "
               + QByteArray("\\'f1\\'eb\\'ee\\'e2\\'ee word ").repeated(30000) + '}'
        << words;
    // A word without a single space, so the pieces cannot all be cut between words.
    QTest::newRow("plain text, a word of 100000 letters")
        << QByteArray(100000, 'x') + "\nnext" << QString(100000, u'x') + QStringLiteral("\nnext");
    QTest::newRow("plain text, 300000 characters of words") << words.toUtf8() << words;
}

// Held in pieces for the layout, a long paragraph is still the file's characters: its length,
// what is copied of it and what is printed of it.
void TestTextPane::longParagraphIsTheFilesText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    ScratchCwd cwd;
    cwd.write(QStringLiteral("long.txt"), file);
    TRichEdit pane;
    pane.resize(600, 400);
    pane.show();
    loadFromFile(pane, QStringLiteral("long.txt"));
    QCOMPARE(pane.textLength(), int(text.size()));
    // Newlines plus one is the number of the file's paragraphs; more blocks than that means that
    // at least one paragraph was split. Without this check the rest could pass with no piece break
    // to test.
    QVERIFY(pane.document()->blockCount() > text.count(u'\n') + 1); // it is in pieces

    pane.setFocus();
    QTest::keyClick(&pane, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), text);
    // A part that spans the break between two pieces.
    QTextBlock piece = pane.document()->begin();
    // Stops at the first block that carries on the paragraph of the block before it.
    while (piece.isValid() && !PaneText::continuesParagraph(piece))
        piece = piece.next();
    QVERIFY(piece.isValid());
    // The block's position less one is the separator between the two pieces, which the document
    // counts as a character and the file does not have.
    const int at = piece.position() - 1;
    QTextCursor part(pane.document());
    part.setPosition(at - 5);
    // Eleven document positions: five characters, the separator, and five more. The copy must
    // leave the separator out, hence the ten characters compared below.
    part.setPosition(at + 6, QTextCursor::KeepAnchor);
    pane.setTextCursor(part);
    QTest::keyClick(&pane, Qt::Key_C, Qt::ControlModifier);
    // Document positions and offsets in the file's text drift apart by one at each piece break, so
    // the start is converted before it is used on text.
    const int from = pane.paneText().toText(at - 5);
    QCOMPARE(QApplication::clipboard()->text(), text.mid(from, 10));

    // Laid out for a page as tall as all of it, the text ends where its length says.
    QImage page(400, 100000, QImage::Format_RGB32);
    TRichEdit::FormatRange range;
    range.target = &page;
    // The rectangle is in 1440ths of an inch. At 96 dots per inch the 400 pixels become 6000 and
    // the 100000 become 1500000.
    range.rect = QRect(0, 0, 400 * 1440 / page.logicalDpiX(), 100000 * 1440 / page.logicalDpiY());
    const int firstPage = pane.formatRange(range, false);
    QVERIFY(firstPage > 0 && firstPage <= text.size());
    range.cpMin = firstPage;
    int end = firstPage;
    // Each call starts where the one before ended. The guard ends the loop after 1000 rounds if
    // the position stops advancing, so that the comparison fails instead of the test hanging.
    for (int guard = 0; end < text.size() && guard < 1000; ++guard) {
        range.cpMin = end;
        end = pane.formatRange(range, false);
    }
    QCOMPARE(end, int(text.size()));
}

namespace {
// An RTF text of at least `bytes`, with formatting and Cyrillic throughout.
QByteArray longRtf(qsizetype bytes, const QByteArray &tail)
{
    // The loop stops once the size is reached, and the tail and closing brace come on top. The
    // escapes spell "Строка", so a line reads "Строка 0 of a very long text"; the number makes a
    // lost or repeated line show up in a comparison.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 ";
    for (int i = 0; rtf.size() < bytes; ++i) {
        rtf += "{\\b \\'d1\\'f2\\'f0\\'ee\\'ea\\'e0} " + QByteArray::number(i)
               + " {\\i of a very long text}\\par\n";
    }
    return rtf + tail + "}";
}
} // namespace

void TestTextPane::veryLongTextIsShownFromItsStart()
{
    const QByteArray rtf = longRtf(6 << 20, "The end");
    // The same bytes read in one go, as the measure for what the pane puts together bit by bit.
    QTextDocument whole;
    QVERIFY(Rtf::read(rtf, whole));

    ScratchCwd cwd;
    cwd.write(QStringLiteral("huge.rtf"), rtf);
    TRichEdit pane;
    pane.resize(600, 400);
    pane.show();
    loadFromFile(pane, QStringLiteral("huge.rtf"));
    // The first screen is there at once, the rest still coming in from the event loop.
    QVERIFY(pane.isReading());
    // The document is asked directly: the pane's textLength() would bring in the rest and end the
    // state being tested.
    QVERIFY(pane.document()->begin().text().startsWith(QStringLiteral("Строка 0 of")));
    QVERIFY(!pane.document()->toPlainText().endsWith(QLatin1String("The end")));
    QTRY_VERIFY_WITH_TIMEOUT(!pane.isReading(), 60000);
    QCOMPARE(pane.document()->toPlainText(), whole.toPlainText());
    // The text alone could match with the blocks divided differently, so their number is compared
    // too.
    QCOMPARE(pane.document()->blockCount(), whole.blockCount());
}

void TestTextPane::newTextWhileTheLastIsStillComingIn()
{
    const QByteArray rtf = longRtf(6 << 20, "The end");
    QTextDocument whole;
    QVERIFY(Rtf::read(rtf, whole));
    ScratchCwd cwd;
    cwd.write(QStringLiteral("huge.rtf"), rtf);
    cwd.write(QStringLiteral("small.rtf"), kSong);
    TRichEdit pane;
    loadFromFile(pane, QStringLiteral("huge.rtf"));
    QVERIFY(pane.isReading());
    loadFromFile(pane, QStringLiteral("small.rtf"));
    // The small text has to end the long one's reading, not merely take its place on the screen.
    QVERIFY(!pane.isReading());
    // Lets the event loop run, so that a step left over from the dropped text would have its
    // chance to add to the new one.
    QTest::qWait(50);
    QCOMPARE(pane.toPlainText(), QStringLiteral("Песня\nВторая"));
    // Whatever needs the whole text gets it at once.
    loadFromFile(pane, QStringLiteral("huge.rtf"));
    QVERIFY(pane.isReading());
    // characterCount() includes the separator that closes the last block, which is not part of the
    // text, hence one less.
    QCOMPARE(pane.textLength(), whole.characterCount() - 1);
    QVERIFY(!pane.isReading());
    QVERIFY(pane.toPlainText().endsWith(QLatin1String("The end")));
}

void TestTextPane::droppedDocumentIsFreed_data()
{
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<bool>("reading");
    QTest::newRow("the empty one the pane starts with") << QByteArray() << false;
    QTest::newRow("a song") << kSong << false;
    // Long enough that streamIn() returns with the text unfinished, so the document is dropped in
    // the middle of its reading.
    QTest::newRow("a long text still coming in") << longRtf(3 << 20, "The end") << true;
}

void TestTextPane::droppedDocumentIsFreed()
{
    QFETCH(QByteArray, shown);
    QFETCH(bool, reading);
    TRichEdit pane;
    if (!shown.isEmpty())
        QVERIFY(pane.streamIn(QByteArrayView(shown), TRichEdit::StreamFormat::RichText));
    // Confirms the state the row is about; a long text already finished would make its row no
    // different from the song's.
    QCOMPARE(pane.isReading(), reading);
    // A QPointer turns null when its object is destroyed, so it can be asked about the document
    // without touching freed memory.
    const QPointer<QTextDocument> dropped = pane.document();
    QVERIFY(pane.streamIn(QByteArrayView(kSong), TRichEdit::StreamFormat::RichText));
    // Asked straight after the new text, with no wait for events in between: a document merely
    // queued for deletion, or kept as a child of the pane, would still be there.
    QVERIFY(dropped.isNull());
    QVERIFY(!pane.isReading());
    QCOMPARE(pane.toPlainText(), QStringLiteral("Песня\nВторая"));
}

BRUMVEL_TEST_MAIN(TestTextPane)
#include "tst_textpane.moc"
