// Printing end to end through a real scheduler: the tests' own cupsd (see cupsd-start.sh), its
// PDF queue as the default destination, and the spooler's own record of every job.
#include "pdftext.h"

#include "app/Unit1.h"
#include "catalogue/tsongcatalogue.h"
#include "platform/tprinter.h"
#include "platform/trichedit.h"
#include "platform/tstatusbar.h"
#include "support/notificationservice.h"
#include "support/testsupport.h"
#include "viewer/textprint.h"

#include <QFileInfo>
#include <QTextDocument>

#include <optional>

#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The queue name goes as a plain C string to libcups and is converted to QString for command
// lines. The messages expected in queueThatCannotPrint_data spell the name out, so a rename has to
// reach them too.
const char *const kQueue = "songbook-pdf";
const QString kPpd = QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");

struct Job
{
    // Orders the jobs: finishedJobsAfter takes a higher id to mean a later job.
    int id = 0;
    QString title;
    // An IPP_JSTATE value held as int, so QCOMPARE can print it when a test fails.
    int state = 0;
};

// Empty when the variable is not set; initTestCase stops the run in that case, before any path is
// built from it.
QString cupsdDir()
{
    return qEnvironmentVariable("BRUMVEL_CUPSD_DIR");
}

// Each job on the queue writes to this one path. Tests that read it remove the old file before
// printing and wait for finishedJobsAfter before reading.
QString printedPdf()
{
    return cupsdDir() + QStringLiteral("/out/printed.pdf");
}

// Every job the scheduler knows for the queue, finished ones included.
QList<Job> jobs()
{
    cups_job_t *list = nullptr;
    // The 0 asks for the jobs of all users, not only the caller's. A failed request gives a count
    // below one, so the loop does not run and the result is an empty list, the same as for a queue
    // without jobs.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, kQueue, 0, CUPS_WHICHJOBS_ALL);
    QList<Job> out;
    for (int i = 0; i < n; ++i)
        out.append({list[i].id, QString::fromUtf8(list[i].title), int(list[i].state)});
    // The titles were copied into QString above, so the array can be released before sorting.
    cupsFreeJobs(n, list);
    // finishedJobsAfter reads the highest id from the last element, which holds only while the
    // list is ascending.
    std::sort(out.begin(), out.end(), [](const Job &a, const Job &b) { return a.id < b.id; });
    return out;
}

// The jobs that came after the given ones, once the scheduler has finished each of them.
QList<Job> finishedJobsAfter(const QList<Job> &before)
{
    // Scheduler ids start at 1, so 0 lets every job count as new. With earlier ids 3 and 5 the
    // limit is 5, and a job 6 is the first one returned.
    const int last = before.isEmpty() ? 0 : before.last().id;
    QList<Job> fresh;
    QElapsedTimer clock;
    clock.start();
    // After a minute the wait ends and the list is returned as it stands, with unfinished jobs in
    // it. That is why callers compare the state as well as the count.
    while (clock.elapsed() < 60000) {
        // The list is rebuilt on each turn, so the states returned are from the latest look and no
        // job appears twice.
        fresh.clear();
        bool pending = false;
        for (const Job &job : jobs()) {
            if (job.id <= last)
                continue;
            fresh.append(job);
            // Pending, held and processing come before IPP_JSTATE_STOPPED; stopped, canceled,
            // aborted and completed do not. A job that fails therefore ends the wait as well as
            // one that succeeds. With no new job nothing is pending and the loop ends on its first
            // turn.
            pending = pending || job.state < IPP_JSTATE_STOPPED;
        }
        if (!pending)
            break;
        // qWait keeps the event loop running between looks, so the open form still handles its
        // events.
        QTest::qWait(50);
    }
    return fresh;
}

// Gives -1 when the program cannot be started or runs longer than 30 seconds, otherwise its exit
// code. Its error output is passed through to the test's own, where a failing command explains
// itself.
int run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    if (!process.waitForFinished(30000))
        return -1;
    return process.exitCode();
}

bool lpadmin(const QStringList &args)
{
    return run(QStringLiteral("lpadmin"), args) == 0;
}

// Takes what follows the first colon and collapses the padding: "Page size:   612 x 792 pts
// (letter)" becomes "612 x 792 pts (letter)". The result is empty when pdfinfo prints no such
// line.
QString pageSize(const QString &pdf)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {pdf});
    pdfinfo.waitForFinished(30000);
    for (const QString &line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QLatin1String("Page size:")))
            return line.section(QLatin1Char(':'), 1).simplified();
    }
    return QString();
}

// A socket bound at path, or -1.
int bindSocket(const QString &path)
{
    // bind fails on a path that already exists, so a socket file from an earlier run has to go
    // first.
    QFile::remove(path);
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The comparison keeps one byte for the closing zero, which the zeroed structure already
    // holds. Where sun_path has 108 bytes, a name of 107 is the longest accepted.
    if (size_t(name.size()) >= sizeof addr.sun_path)
        return -1;
    std::copy(name.begin(), name.end(), addr.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The descriptor is closed here because the caller gets only -1 and could not close it.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor. It is -1 here too when socket itself failed.
    return fd;
}

// A scheduler that takes every connection and never says a word: the kernel completes each
// connection on the listening socket, and nobody ever reads from it or answers.
class SilentScheduler
{
public:
    explicit SilentScheduler(const QString &path)
        : m_path(path)
        , m_fd(bindSocket(path))
    {
        // The backlog leaves room for clients that connect and are never accepted; up to that
        // limit their connect succeeds and only the wait for an answer fails.
        m_listening = m_fd >= 0 && ::listen(m_fd, 64) == 0;
    }
    ~SilentScheduler()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // Closing a bound socket does not remove its file, so the path is cleared separately.
        QFile::remove(m_path);
    }
    // A copy would close the same descriptor a second time.
    SilentScheduler(const SilentScheduler &) = delete;
    SilentScheduler &operator=(const SilentScheduler &) = delete;
    bool isListening() const { return m_listening; }

private:
    QString m_path;
    int m_fd;
    bool m_listening = false;
};

// A socket file left behind by a scheduler that is gone: nothing listens on it.
bool leaveDeadSocket(const QString &path)
{
    // The socket is bound but never put into listening state. Closing it leaves the file in place,
    // and a connection to that path is refused.
    const int fd = bindSocket(path);
    if (fd < 0)
        return false;
    ::close(fd);
    return QFileInfo::exists(path);
}

// Sets an environment variable for one scope.
class ScopedEnv
{
public:
    // The old value is read in the initialiser list, before the body overwrites it. m_had
    // separates a variable that was not set from one set to an empty value, which qgetenv alone
    // cannot do.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the tests pass string
    // literals.
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

// The scheduler's own record of the requests it took since the given point in its log.
QStringList accessLogSince(qint64 offset)
{
    QFile log(cupsdDir() + QStringLiteral("/log/access_log"));
    // The offset comes from accessLogSize, so requests logged by earlier tests are skipped. A log
    // that cannot be opened gives an empty list, which looks the same as no requests.
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Zero when the log does not exist yet, which makes a later accessLogSince read it from the start.
qint64 accessLogSize()
{
    return QFileInfo(cupsdDir() + QStringLiteral("/log/access_log")).size();
}

// Any run of whitespace, line breaks included, separates words. Text from the editor and text from
// a PDF can then be compared wherever the lines wrapped.
QStringList wordsOf(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QStringList allWords(const QList<PdfPage> &pages)
{
    QStringList words;
    // Lines are joined with a space, otherwise the last word of one line would run into the first
    // word of the next.
    for (const PdfPage &p : pages)
        words += wordsOf(pdfLineTexts(p).join(QLatin1Char(' ')));
    return words;
}

} // namespace

class TestPrintSpooler : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // First: the printer object keeps the default printer once it has found one.
    void noDefaultPrinter();
    void songPrintsAsOneJob();
    void jobCarriesItsTitle_data();
    void jobCarriesItsTitle();
    void printingTwiceGivesTwoJobs();
    void longTextFillsItsPages();
    void queueThatCannotPrint_data();
    void queueThatCannotPrint();
    void unreachableScheduler();
    void schedulerThatCannotBeReached_data();
    void schedulerThatCannotBeReached();
    void queueThatRefusesTheJob();
    void defaultPrinterIsAnInstance();
    void defaultPrinterThatDoesNotExist_data();
    void defaultPrinterThatDoesNotExist();

private:
    SeenBox printByMenu();
    void loadSong();

    TForm1 *m_form = nullptr;
    // The desktop's bus, with its notification service, is the test's own.
    std::unique_ptr<PrivateSessionBus> m_bus;
};

void TestPrintSpooler::initTestCase()
{
    QVERIFY2(!cupsdDir().isEmpty(), "run through ctest: the scheduler is a fixture");
    QVERIFY2(QFileInfo::exists(cupsdDir() + QStringLiteral("/cups.sock")),
             "the tests' scheduler is not running");
    // The texts are read relative to the working directory.
    QVERIFY(QDir::setCurrent(QStringLiteral(BRUMVEL_SOURCE_DIR)));
    m_bus = std::make_unique<PrivateSessionBus>();
    QVERIFY2(!m_bus->address().isEmpty(), "no dbus-daemon (scripts/deps.sh test installs it)");
    QVERIFY(m_bus->startService());
    // Before anything connects to the session bus: the program's connection is to this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
}

void TestPrintSpooler::init()
{
    m_form = new TForm1;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestPrintSpooler::cleanup()
{
    delete m_form;
    m_form = nullptr;
}

SeenBox TestPrintSpooler::printByMenu()
{
    QAction *item = m_form->N83;
    return answerMessageBox([item] {
        // The menu queues its handler; a call queued after it returns once the handler is done.
        item->trigger();
        runAsCommand(item, [] {});
    });
}

void TestPrintSpooler::loadSong()
{
    // The song has to contain Cyrillic text and fit on one sheet, since songPrintsAsOneJob checks
    // both.
    const TAlbumEntry &album = TSongCatalogue::instance().albums().at(0);
    m_form->LoadText(album, album.entries.at(2));
}

void TestPrintSpooler::noDefaultPrinter()
{
    // The queue again, this time not the default.
    QVERIFY(lpadmin({QStringLiteral("-x"), QString::fromLatin1(kQueue)}));
    QVERIFY(lpadmin({QStringLiteral("-p"), QString::fromLatin1(kQueue), QStringLiteral("-E"),
                     QStringLiteral("-v"), QStringLiteral("file://") + printedPdf(),
                     QStringLiteral("-P"), kPpd}));
    loadSong();
    const QString text = m_form->RE->toPlainText();
    const qsizetype notified = m_bus->service()->calls.size();

    const SeenBox box = printByMenu();
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("There is no default printer currently selected."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY(jobs().isEmpty());
    // Nothing was handed over, and nothing says it was.
    QTest::qWait(100);
    QCOMPARE(m_bus->service()->calls.size(), notified);
    QCOMPARE(m_form->RE->toPlainText(), text);
    QVERIFY(!Printer().printing());

    // The next print looks again.
    QVERIFY(lpadmin({QStringLiteral("-d"), QString::fromLatin1(kQueue)}));
    const QList<Job> before = jobs();
    QVERIFY(!printByMenu().shown);
    QCOMPARE(finishedJobsAfter(before).size(), 1);
}

void TestPrintSpooler::songPrintsAsOneJob()
{
    loadSong();
    const QString text = m_form->RE->document()->toPlainText();
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("[А-Яа-яЁё]{3}"))));
    QFile::remove(printedPdf());
    const QList<Job> before = jobs();
    const QString status = m_form->StatusBar1->simpleText();
    const qsizetype notified = m_bus->service()->calls.size();

    const SeenBox box = printByMenu();
    QVERIFY2(!box.shown, qPrintable(box.text));

    const QList<Job> fresh = finishedJobsAfter(before);
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh.first().state, int(IPP_JSTATE_COMPLETED));
    QCOMPARE(fresh.first().title, QString());

    const QList<PdfPage> pages = readPdf(printedPdf());
    QCOMPARE(pages.size(), 1);
    QCOMPARE(allWords(pages), wordsOf(text));
    QCOMPARE(m_form->RE->document()->toPlainText(), text);

    // Handed over: the desktop is told which song went to which printer; the status bar is not.
    QTRY_COMPARE(m_bus->service()->calls.size(), notified + 1);
    const QVariantList said = m_bus->service()->calls.last();
    QCOMPARE(said[0].toString(), Application()->title());
    QCOMPARE(said[3].toString(), QStringLiteral("Отправлено на печать"));
    QCOMPARE(said[4].toString(), QStringLiteral("\"Серый кот\" — \"Брумвель\" - 1989\n"
                                                "Принтер: songbook-pdf"));
    QCOMPARE(m_form->StatusBar1->simpleText(), status);
}

void TestPrintSpooler::jobCarriesItsTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("empty, as the menu prints") << QString();
    QTest::newRow("a name") << QStringLiteral("Песни");
}

void TestPrintSpooler::jobCarriesItsTitle()
{
    QFETCH(QString, title);
    loadSong();
    const QList<Job> before = jobs();
    // Called directly because the menu always prints with an empty title.
    print(*m_form->RE, title);
    const QList<Job> fresh = finishedJobsAfter(before);
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh.first().title, title);
    QCOMPARE(fresh.first().state, int(IPP_JSTATE_COMPLETED));
}

void TestPrintSpooler::printingTwiceGivesTwoJobs()
{
    loadSong();
    const QStringList words = wordsOf(m_form->RE->toPlainText());
    const QList<Job> before = jobs();
    QList<int> ids;
    for (int i = 0; i < 2; ++i) {
        QFile::remove(printedPdf());
        // Each round has its own snapshot and must add exactly one job; the one taken before the
        // loop covers both rounds.
        const QList<Job> seen = jobs();
        QVERIFY(!printByMenu().shown);
        const QList<Job> fresh = finishedJobsAfter(seen);
        QCOMPARE(fresh.size(), 1);
        QCOMPARE(fresh.first().state, int(IPP_JSTATE_COMPLETED));
        ids.append(fresh.first().id);
        QCOMPARE(allWords(readPdf(printedPdf())), words);
    }
    QVERIFY(ids.at(0) != ids.at(1));
    // Counting again from the start would show a further job that turned up after its round had
    // been checked.
    QCOMPARE(finishedJobsAfter(before).size(), 2);
}

void TestPrintSpooler::longTextFillsItsPages()
{
    QStringList lines;
    // The number is padded to three digits, as in "Куплет 001 и припев". With each line different,
    // a lost, repeated or swapped line shows up when the words are compared.
    for (int i = 1; i <= 240; ++i)
        lines.append(QStringLiteral("Куплет %1 и припев").arg(i, 3, 10, QLatin1Char('0')));
    QVERIFY(m_form->RE->streamIn(QByteArrayView(rtfDocument(rtfEscaped(lines.join('\n')))),
                                 TRichEdit::StreamFormat::RichText));
    QFile::remove(printedPdf());
    const QList<Job> before = jobs();
    QVERIFY(!printByMenu().shown);
    const QList<Job> fresh = finishedJobsAfter(before);
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh.first().state, int(IPP_JSTATE_COMPLETED));

    const QList<PdfPage> pages = readPdf(printedPdf());
    // More than two pages means at least one full page lies between the first and the last.
    QVERIFY2(pages.size() > 2, qPrintable(QString::number(pages.size())));
    QCOMPARE(allWords(pages), wordsOf(lines.join(QLatin1Char(' '))));
    // The first page sets the line count for the others. The last page is left out of the loop
    // because it may be only partly filled.
    const qsizetype full = pdfLines(pages.first()).size();
    for (int i = 0; i + 1 < pages.size(); ++i)
        QCOMPARE(pdfLines(pages.at(i)).size(), full);
    QVERIFY(!pages.last().isEmpty());
    // Laid out for the queue's own sheet (US Letter) and its printable area (18 points in from
    // the sides, 36 from top and bottom), not scaled onto it from another.
    QVERIFY2(pageSize(printedPdf()).startsWith(QLatin1String("612 x 792")),
             qPrintable(pageSize(printedPdf())));
    const QRectF first = pages.first().first().box;
    QVERIFY2(first.left() >= 18 && first.left() < 20 && first.top() >= 36 && first.top() < 40,
             qPrintable(QStringLiteral("first word at %1, %2").arg(first.left()).arg(first.top())));
}

void TestPrintSpooler::queueThatCannotPrint_data()
{
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("resume");
    QTest::addColumn<QString>("message");
    // Each row has the command that blocks the queue, the one that opens it again, and the message
    // the user should see in between.
    QTest::newRow("stopped") << "cupsdisable"
                             << "cupsenable"
                             << "Printer queue songbook-pdf is stopped and cannot print.";
    QTest::newRow("rejecting jobs") << "cupsreject"
                                    << "cupsaccept"
                                    << "Printer queue songbook-pdf is not accepting jobs.";
}

void TestPrintSpooler::queueThatCannotPrint()
{
    QFETCH(QString, stop);
    QFETCH(QString, resume);
    QFETCH(QString, message);

    loadSong();
    const QString text = m_form->RE->toPlainText();
    const QList<Job> before = jobs();
    QCOMPARE(run(stop, {QString::fromLatin1(kQueue)}), 0);
    const SeenBox box = printByMenu();
    // The queue is opened again before the message box is checked, so a failed check below cannot
    // leave it blocked for the tests that follow.
    QCOMPARE(run(resume, {QString::fromLatin1(kQueue)}), 0);

    QVERIFY(box.shown);
    QCOMPARE(box.text, message);
    QCOMPARE(box.icon, QMessageBox::Critical);
    // Nothing waits in the queue, and the program goes on as before.
    QVERIFY(finishedJobsAfter(before).isEmpty());
    QVERIFY(!Printer().printing());
    QCOMPARE(m_form->RE->toPlainText(), text);
    QVERIFY(!printByMenu().shown);
    // Still counted from before the refused print, so one job in total also shows that the refused
    // attempt left nothing behind.
    const QList<Job> fresh = finishedJobsAfter(before);
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh.first().state, int(IPP_JSTATE_COMPLETED));
}

void TestPrintSpooler::unreachableScheduler()
{
    loadSong();
    const QList<Job> before = jobs();
    QVERIFY(!printByMenu().shown); // the default printer is known from here on
    QCOMPARE(finishedJobsAfter(before).size(), 1);

    const QString gone = cupsdDir() + QStringLiteral("/no-such.sock");
    // libcups takes a name that starts with a slash as the path of a local socket. Nothing exists
    // at this one, so connecting fails at once.
    cupsSetServer(gone.toUtf8().constData());
    const SeenBox box = printByMenu();
    // A null name returns libcups to its default server. This comes before the checks because
    // jobs() uses the same setting and has to ask the real scheduler again.
    cupsSetServer(nullptr);

    QVERIFY(box.shown);
    QVERIFY2(box.text.startsWith(QStringLiteral("Cannot reach the print spooler at ") + gone),
             qPrintable(box.text));
    QVERIFY(!Printer().printing());
    QVERIFY(!printByMenu().shown);
    // One job from the print before the failure and one from the print after it; the failed one
    // adds none.
    QCOMPARE(finishedJobsAfter(before).size(), 2);
}

void TestPrintSpooler::schedulerThatCannotBeReached_data()
{
    QTest::addColumn<QString>("server"); // a socket in the fixture's directory, or host:port
    QTest::addColumn<bool>("printedBefore");
    QTest::addColumn<QString>("why");
    const QString silent = QStringLiteral("it did not answer within 3 seconds");
    const QString none = QStringLiteral("no scheduler is running there");
    for (bool printed : {false, true}) {
        // Before it, the default printer is still to find; after it, it is known.
        const char *when = printed ? "after a good print" : "the first print";
        QTest::addRow("silent scheduler, %s", when) << "/silent.sock" << printed << silent;
        QTest::addRow("no socket, %s", when) << "/none.sock" << printed << none;
        QTest::addRow("a socket nobody listens on, %s", when) << "/dead.sock" << printed << none;
        QTest::addRow("a port nobody listens on, %s", when) << "localhost:1" << printed << none;
    }
}

void TestPrintSpooler::schedulerThatCannotBeReached()
{
    QFETCH(QString, server);
    QFETCH(bool, printedBefore);
    QFETCH(QString, why);
    loadSong();
    TPrinter printer;
    const QList<Job> before = jobs();
    if (printedBefore) {
        print(*m_form->RE, QString(), printer);
        QCOMPARE(finishedJobsAfter(before).size(), 1);
    }

    QString address = server;
    std::optional<SilentScheduler> silent;
    if (server.startsWith(QLatin1Char('/'))) {
        address = cupsdDir() + server;
        if (server == QLatin1String("/silent.sock")) {
            silent.emplace(address);
            QVERIFY(silent->isListening());
        } else if (server == QLatin1String("/dead.sock")) {
            QVERIFY(leaveDeadSocket(address));
        } else {
            QVERIFY(!QFileInfo::exists(address));
        }
    }
    cupsSetServer(address.toUtf8().constData());
    QElapsedTimer clock;
    clock.start();
    const QString error = errorMessage([&] { print(*m_form->RE, QString(), printer); });
    const qint64 waited = clock.elapsed();
    cupsSetServer(nullptr);

    QCOMPARE(error, QStringLiteral("Cannot reach the print spooler at %1: %2").arg(address, why));
    // No longer than the message says, with room for a loaded machine; with no bound a silent
    // scheduler held the window for one to two minutes, and libcups's own wait for the go-ahead
    // once made it four seconds.
    QVERIFY2(waited < 3600, qPrintable(QStringLiteral("%1 ms").arg(waited)));
    QVERIFY(!printer.printing());
    QCOMPARE(printer.printerName(), printedBefore ? QString::fromLatin1(kQueue) : QString());
    QCOMPARE(finishedJobsAfter(before).size(), printedBefore ? 1 : 0);
    // The real scheduler again: the same printer object prints.
    print(*m_form->RE, QString(), printer);
    QCOMPARE(finishedJobsAfter(before).size(), printedBefore ? 2 : 1);
}

void TestPrintSpooler::queueThatRefusesTheJob()
{
    // It answers every question and refuses every job: no job id, so nothing to send or cancel.
    const QString queue = QStringLiteral("songbook-nojobs");
    QVERIFY(lpadmin({QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                     QStringLiteral("file:///dev/null"), QStringLiteral("-o"),
                     QStringLiteral("printer-op-policy=no-jobs")}));
    loadSong();
    const qint64 logStart = accessLogSize();
    QString error;
    {
        const ScopedEnv dest("LPDEST", queue.toUtf8());
        TPrinter printer;
        error = errorMessage([&] { print(*m_form->RE, QString(), printer); });
        QCOMPARE(printer.printerName(), queue);
        QVERIFY(!printer.printing());
    }
    QVERIFY(lpadmin({QStringLiteral("-x"), queue}));

    QCOMPARE(error, QStringLiteral("The print spooler did not take the job (songbook-nojobs): "
                                   "it does not let this user print (Forbidden)"));
    const QStringList requests = accessLogSince(logStart);
    QVERIFY2(requests.filter(QStringLiteral("Create-Job")).size() > 0,
             qPrintable(requests.join('\n')));
    for (const char *op : {"Send-Document", "Cancel-Job"})
        QVERIFY2(requests.filter(QLatin1String(op)).isEmpty(), qPrintable(requests.join('\n')));
}

void TestPrintSpooler::defaultPrinterIsAnInstance()
{
    // A user's instance of the queue, with its own saved options: the job goes to the queue.
    loadSong();
    const QList<Job> before = jobs();
    // A destination is written as queue/instance, here "songbook-pdf/draft". The instance is a
    // client-side name for saved options and has no queue of its own.
    const ScopedEnv dest("LPDEST", QByteArray(kQueue) + "/draft");
    TPrinter printer;
    const QString error = errorMessage([&] { print(*m_form->RE, QString(), printer); });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The printer keeps the full name with the instance, while jobs() asks only for the plain
    // queue. Finding the job there shows that it was sent without the suffix.
    QCOMPARE(printer.printerName(), QString::fromLatin1(kQueue) + QStringLiteral("/draft"));
    const QList<Job> fresh = finishedJobsAfter(before);
    QCOMPARE(fresh.size(), 1);
    QCOMPARE(fresh.first().state, int(IPP_JSTATE_COMPLETED));
}

void TestPrintSpooler::defaultPrinterThatDoesNotExist_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("LPDEST") << QByteArray("LPDEST");
    QTest::newRow("PRINTER") << QByteArray("PRINTER");
}

void TestPrintSpooler::defaultPrinterThatDoesNotExist()
{
    QFETCH(QByteArray, variable);
    loadSong();
    const QList<Job> before = jobs();
    const ScopedEnv dest(variable.constData(), "songbook-gone/draft");
    TPrinter printer;
    const QString error = errorMessage([&] { print(*m_form->RE, QString(), printer); });
    QCOMPARE(error, QStringLiteral("The default printer songbook-gone/draft (set by %1) does not "
                                   "exist: the print spooler has no queue songbook-gone")
                        .arg(QString::fromLatin1(variable)));
    QVERIFY(!printer.printing());
    QVERIFY(finishedJobsAfter(before).isEmpty());
}

BRUMVEL_TEST_MAIN(TestPrintSpooler)
#include "tst_print_spooler.moc"
