// Printing when the scheduler fails in the middle of a job: it dies, or goes silent, after the
// document has begun, or it has no room for the job. A scheduler of this test's own stands
// behind a proxy that makes the fault; the shared one of the other printing tests is not touched.
#include "platform/tprinter.h"
#include "platform/trichedit.h"
#include "support/testsupport.h"
#include "viewer/textprint.h"

#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <map>
#include <optional>
#include <thread>

#include <cups/cups.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char *const kQueue = "songbook-pdf";
// The bound the messages state for a scheduler that stopped answering, and what a loaded machine
// may add to it beyond the time a sound print takes.
constexpr int kStatedBoundMs = 3000;
constexpr int kSlackMs = 400;
// How long the scheduler has to come up, or to drop a withdrawn job.
constexpr int kSettleMs = 30000;

QString scriptDir()
{
    return QStringLiteral(BRUMVEL_SOURCE_DIR "/tests/print");
}

sockaddr_un socketAddress(const QString &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::copy(name.begin(), name.begin() + std::min<qsizetype>(name.size(), 107), addr.sun_path);
    return addr;
}

// A print scheduler of the test's own, which the test may kill and start again with its state.
class Scheduler
{
public:
    explicit Scheduler(const QString &dir)
        : m_dir(dir)
    {
    }
    ~Scheduler() { QProcess::execute(scriptDir() + QStringLiteral("/cupsd-stop.sh"), {m_dir}); }

    // A fresh scheduler. It keeps its queues and jobs on disk at once, not half a minute later,
    // so that what it had when it was killed is there when it starts again.
    bool start()
    {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPSD_CONF_EXTRA"), QStringLiteral("DirtyCleanInterval 0"));
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(scriptDir() + QStringLiteral("/cupsd-start.sh"), {m_dir});
        return script.waitForFinished(60000) && script.exitCode() == 0;
    }

    // The same scheduler with a line more in its configuration, keeping its state.
    bool restartWith(const QByteArray &line)
    {
        QFile conf(m_dir + QStringLiteral("/conf/cupsd.conf"));
        if (!kill() || !conf.open(QIODevice::Append) || conf.write(line + '\n') < 0)
            return false;
        conf.close();
        return restart();
    }

    // The same scheduler again after it was killed: its jobs as it kept them.
    bool restart()
    {
        qint64 pid = 0;
        if (!QProcess::startDetached(
                QStringLiteral("/usr/bin/setsid"),
                {QStringLiteral("/usr/sbin/cupsd"), QStringLiteral("-f"), QStringLiteral("-c"),
                 m_dir + QStringLiteral("/conf/cupsd.conf"), QStringLiteral("-s"),
                 m_dir + QStringLiteral("/conf/cups-files.conf")},
                QString(), &pid))
            return false;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kSettleMs) {
            if (answers())
                return writePid();
            QTest::qWait(100);
        }
        return false;
    }

    // Sets an option of the queue, as its administrator would.
    bool setQueueOption(const char *option) const
    {
        QProcess lpadmin;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUPS_SERVER"), socket());
        lpadmin.setProcessEnvironment(env);
        lpadmin.setProcessChannelMode(QProcess::ForwardedChannels);
        lpadmin.start(QStringLiteral("lpadmin"),
                      {QStringLiteral("-p"), QString::fromLatin1(kQueue), QStringLiteral("-o"),
                       QString::fromLatin1(option)});
        return lpadmin.waitForFinished(30000) && lpadmin.exitCode() == 0;
    }

    bool kill() const
    {
        const pid_t pid = this->pid();
        if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
            return false;
        QElapsedTimer clock;
        clock.start();
        while (::kill(pid, 0) == 0 && clock.elapsed() < kSettleMs)
            QTest::qWait(20);
        return true;
    }

    pid_t pid() const
    {
        QFile file(m_dir + QStringLiteral("/cupsd.pid"));
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }

    QString socket() const { return m_dir + QStringLiteral("/cups.sock"); }

    // Every job the scheduler knows for the queue, finished and cancelled ones included; jobs
    // cancelled with purging are gone.
    QList<int> jobs() const
    {
        http_t *http = httpConnect2(socket().toUtf8().constData(), 0, nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
        if (!http)
            return {-1};
        cups_job_t *list = nullptr;
        const int n = cupsGetJobs2(http, &list, kQueue, 0, CUPS_WHICHJOBS_ALL);
        QList<int> ids;
        for (int i = 0; i < n; ++i)
            ids.append(list[i].id);
        cupsFreeJobs(n, list);
        httpClose(http);
        return ids;
    }

private:
    bool answers() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = socketAddress(socket());
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok && jobs() != QList<int>{-1};
    }
    bool writePid()
    {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"),
                    {QStringLiteral("-f"), QStringLiteral("cupsd -f -c ") + m_dir});
        pgrep.waitForFinished(5000);
        QFile file(m_dir + QStringLiteral("/cupsd.pid"));
        return file.open(QIODevice::WriteOnly) && file.write(pgrep.readAll()) > 0;
    }

    QString m_dir;
};

// Stands between the printer and the scheduler, passing every byte on, until one connection
// has carried the start of a PDF document and some bytes more: then it kills the scheduler and
// closes both ends (the scheduler dies), or stops passing anything on that connection and keeps
// it open (the scheduler goes silent), or, once the scheduler has answered for the document, has
// the job cancelled before the answer goes on (somebody cancels it at that moment). Other
// connections are passed on as before.
class Proxy
{
public:
    enum class Fault
    {
        Dies,
        GoesSilent,
        JobCancelled
    };
    // How much of the document reaches the scheduler before the fault.
    static constexpr int kBytesBeforeFault = 200;

    Proxy(const QString &path, const QString &upstream, Fault fault, pid_t victim)
        : m_path(path)
        , m_upstream(upstream)
        , m_fault(fault)
        , m_victim(victim)
    {
        QFile::remove(path);
        m_listen = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = socketAddress(path);
        m_listening = ::bind(m_listen, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0
                      && ::listen(m_listen, 16) == 0 && ::pipe(m_wake) == 0;
        if (m_listening)
            m_thread = std::thread([this] { run(); });
    }
    ~Proxy()
    {
        if (m_thread.joinable()) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
            m_thread.join();
        }
        for (const auto &[client, link] : m_links) {
            ::close(client);
            ::close(link.upstream);
        }
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
        QFile::remove(m_path);
    }
    Proxy(const Proxy &) = delete;
    Proxy &operator=(const Proxy &) = delete;

    bool isListening() const { return m_listening; }
    bool faulted() const { return m_faulted; }

private:
    struct Link
    {
        int upstream = -1;
        QByteArray seen;   // what the client sent, until the document starts
        qint64 after = -1; // bytes of the document passed on, once it started
        bool silent = false;
    };

    static bool sendAll(int fd, const char *data, qsizetype size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    void accept()
    {
        const int client = ::accept(m_listen, nullptr, nullptr);
        const int upstream = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = socketAddress(m_upstream);
        if (client < 0
            || ::connect(upstream, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(client);
            ::close(upstream);
            return;
        }
        m_links[client].upstream = upstream;
    }

    // What of a chunk from the client may pass before the fault; -1 when all of it.
    qsizetype passBeforeFault(Link &link, const QByteArray &chunk)
    {
        if (m_faulted)
            return -1;
        if (link.after < 0) {
            link.seen += chunk;
            const qsizetype start = link.seen.indexOf("%PDF");
            if (start < 0)
                return -1;
            link.after = link.seen.size() - start;
            link.seen.clear();
        } else {
            link.after += chunk.size();
        }
        if (m_fault == Fault::JobCancelled)
            return -1;
        if (link.after < kBytesBeforeFault)
            return -1;
        return chunk.size() - (link.after - kBytesBeforeFault);
    }

    // Returns false when the link is to be closed.
    bool fromClient(int client, Link &link)
    {
        char buffer[16384];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        const QByteArray chunk(buffer, n);
        const qsizetype pass = passBeforeFault(link, chunk);
        if (pass < 0)
            return sendAll(link.upstream, chunk.constData(), chunk.size());
        sendAll(link.upstream, chunk.constData(), pass);
        m_faulted = true;
        if (m_fault == Fault::GoesSilent) {
            link.silent = true;
            return true;
        }
        ::kill(m_victim, SIGKILL);
        return false;
    }

    // Every job of the queue, cancelled and kept in the scheduler's history.
    void cancelJobs()
    {
        m_faulted = true;
        if (http_t *http = httpConnect2(m_upstream.toUtf8().constData(), 0, nullptr, AF_UNSPEC,
                                        HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr)) {
            cupsCancelJob2(http, kQueue, CUPS_JOBID_ALL, 0);
            httpClose(http);
        }
    }

    void run()
    {
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const auto &[client, link] : m_links) {
                if (link.silent)
                    continue;
                fds.push_back({client, POLLIN, 0});
                fds.push_back({link.upstream, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                return;
            if (fds[1].revents & POLLIN)
                accept();
            for (size_t i = 2; i + 1 < fds.size(); i += 2) {
                const int client = fds[i].fd;
                Link &link = m_links[client];
                bool open = true;
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                    open = fromClient(client, link);
                if (open && !link.silent && (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) {
                    char buffer[16384];
                    const ssize_t n = ::recv(link.upstream, buffer, sizeof buffer, 0);
                    if (n > 0 && m_fault == Fault::JobCancelled && link.after >= 0 && !m_faulted)
                        cancelJobs();
                    open = n > 0 && sendAll(client, buffer, n);
                }
                if (!open) {
                    ::close(client);
                    ::close(link.upstream);
                    m_links.erase(client);
                }
            }
        }
    }

    QString m_path, m_upstream;
    Fault m_fault;
    pid_t m_victim;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    bool m_listening = false;
    std::atomic<bool> m_faulted = false;
    std::map<int, Link> m_links; // by the client's end
    std::thread m_thread;
};

// libcups keeps its server per thread; this one for one scope.
class ScopedServer
{
public:
    explicit ScopedServer(const QString &path) { cupsSetServer(path.toUtf8().constData()); }
    ~ScopedServer() { cupsSetServer(nullptr); }
};

} // namespace

class TestPrintFaults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void schedulerFailsDuringTheJob_data();
    void schedulerFailsDuringTheJob();
    void jobCancelledMeanwhile();
    void spoolWithoutRoom();

private:
    // Prints the pane, returning the error and how long the window waited for it.
    QString printTimed(TPrinter &printer, qint64 *waited);
    // Waits until the scheduler knows no job beyond those given.
    bool noJobBeyond(const QList<int> &before);

    std::optional<Scheduler> m_scheduler;
    TRichEdit m_pane;
    QString m_dir;
};

void TestPrintFaults::initTestCase()
{
    // Its own home, beside the shared scheduler's; socket paths must stay short.
    const QString shared = qEnvironmentVariable("BRUMVEL_CUPSD_DIR");
    QVERIFY2(!shared.isEmpty(), "run through ctest");
    m_dir = shared + QStringLiteral("-faults");
    m_scheduler.emplace(m_dir);
    QVERIFY(m_scheduler->start());
    qputenv("CUPS_SERVERROOT", (m_dir + QStringLiteral("/conf")).toUtf8());
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines.append(QStringLiteral("Строка %1 песни, которую печатают").arg(i));
    QVERIFY(m_pane.streamIn(QByteArrayView(lines.join(QLatin1Char('\n')).toUtf8()),
                            TRichEdit::StreamFormat::PlainText));
}

void TestPrintFaults::cleanupTestCase()
{
    m_scheduler.reset();
}

QString TestPrintFaults::printTimed(TPrinter &printer, qint64 *waited)
{
    QElapsedTimer clock;
    clock.start();
    const QString error = errorMessage([&] { print(m_pane, QString(), printer); });
    *waited = clock.elapsed();
    return error;
}

bool TestPrintFaults::noJobBeyond(const QList<int> &before)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kSettleMs) {
        const QList<int> now = m_scheduler->jobs();
        if (now != QList<int>{-1}
            && std::all_of(now.begin(), now.end(), [&](int id) { return before.contains(id); }))
            return true;
        QTest::qWait(100);
    }
    return false;
}

void TestPrintFaults::schedulerFailsDuringTheJob_data()
{
    QTest::addColumn<Proxy::Fault>("fault");
    QTest::addColumn<QString>("why");
    QTest::newRow("it dies") << Proxy::Fault::Dies << "it closed the connection before it answered";
    QTest::newRow("it goes silent")
        << Proxy::Fault::GoesSilent << "it did not answer within 3 seconds";
}

void TestPrintFaults::schedulerFailsDuringTheJob()
{
    QFETCH(Proxy::Fault, fault);
    QFETCH(QString, why);
    TPrinter printer;
    // What a print costs here without any fault: the floor the wait is measured above.
    qint64 sound = 0;
    {
        const ScopedServer server(m_scheduler->socket());
        QCOMPARE(printTimed(printer, &sound), QString());
    }
    const QList<int> before = m_scheduler->jobs();
    QVERIFY(before != QList<int>{-1});
    const QString path = m_dir + QStringLiteral("/proxy.sock");
    QString error;
    qint64 waited = 0;
    {
        Proxy proxy(path, m_scheduler->socket(), fault, m_scheduler->pid());
        QVERIFY(proxy.isListening());
        const ScopedServer server(path);
        error = printTimed(printer, &waited);
        QVERIFY(proxy.faulted());
        if (fault == Proxy::Fault::Dies) {
            // It comes back with what it kept of the job; the job is withdrawn all the same.
            QVERIFY(m_scheduler->restart());
        }
        QVERIFY2(
            noJobBeyond(before),
            qPrintable(
                QStringLiteral("jobs left: %1").arg(QString::number(m_scheduler->jobs().size()))));
    }
    QCOMPARE(error,
             QStringLiteral("The print spooler did not take the job (songbook-pdf): ") + why);
    // No longer than the bound the message states, over what a sound print takes.
    QVERIFY2(waited < kStatedBoundMs + sound + kSlackMs,
             qPrintable(QStringLiteral("%1 ms, a sound print %2 ms").arg(waited).arg(sound)));
    QVERIFY(!printer.printing());

    // The same printer object prints again once the scheduler is sound.
    const ScopedServer server(m_scheduler->socket());
    QCOMPARE(printTimed(printer, &waited), QString());
    QCOMPARE(m_scheduler->jobs().size(), before.size() + 1);
}

void TestPrintFaults::jobCancelledMeanwhile()
{
    // The scheduler took the whole document, but the job is gone before the printer hears of it.
    // The queue holds its jobs meanwhile, so that none is printed and done before it is
    // cancelled, however slow the machine.
    QVERIFY(m_scheduler->setQueueOption("job-hold-until-default=indefinite"));
    const QList<int> before = m_scheduler->jobs();
    const QString path = m_dir + QStringLiteral("/proxy.sock");
    QString error;
    qint64 waited = 0;
    {
        Proxy proxy(path, m_scheduler->socket(), Proxy::Fault::JobCancelled, 0);
        QVERIFY(proxy.isListening());
        const ScopedServer server(path);
        TPrinter printer;
        error = printTimed(printer, &waited);
        QVERIFY(proxy.faulted());
    }
    QCOMPARE(error,
             QStringLiteral("The print spooler dropped the job (songbook-pdf): it was cancelled"));
    // Cancelled, not withdrawn: it stays in the scheduler's history as what became of it.
    QCOMPARE(m_scheduler->jobs().size(), before.size() + 1);
    QVERIFY(m_scheduler->setQueueOption("job-hold-until-default=no-hold"));
}

void TestPrintFaults::spoolWithoutRoom()
{
    // A request larger than the scheduler may keep gets the answer a full spool gives.
    QVERIFY(m_scheduler->restartWith("MaxRequestSize 2k"));
    const QList<int> before = m_scheduler->jobs();
    TPrinter printer;
    qint64 waited = 0;
    QString error;
    {
        const ScopedServer server(m_scheduler->socket());
        error = printTimed(printer, &waited);
    }
    QCOMPARE(error, QStringLiteral("The print spooler did not take the job (songbook-pdf): it has "
                                   "no room for the job (Request Entity Too Large)"));
    QVERIFY(noJobBeyond(before));
    QVERIFY(m_scheduler->start());
}

BRUMVEL_TEST_MAIN(TestPrintFaults)
#include "tst_print_faults.moc"
