#include "platform/tprinter.h"

#include "platform/exception.h"
#include "platform/spoolerconnection_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A PDF printer has no hardware margins of its own; these stand in for a laser printer's, so
// the printable area is not the sheet.
const QMarginsF kPdfMargins(18, 18, 18, 18); // points
// Also the resolution for a queue that states none.
constexpr int kPdfResolution = 600;
// What one write to the spooler sends.
constexpr qint64 kChunk = 64 * 1024;

struct IppDelete
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// A queue name without the instance part, as the spooler knows it.
QByteArray queueName(const QString &printerName)
{
    return printerName.section(QLatin1Char('/'), 0, 0).toUtf8();
}

bool failed()
{
    return cupsLastError() > IPP_STATUS_OK_CONFLICTING;
}

[[noreturn]] void refused(const SpoolerConnection &spooler, const QByteArray &queue)
{
    if (spooler.lost())
        spooler.throwUnreachable();
    throw Exception(QStringLiteral("The print spooler did not take the job (%1): %2")
                        .arg(QString::fromUtf8(queue), spooler.refusal()));
}

[[noreturn]] void noDefaultPrinter()
{
    throw Exception(QStringLiteral("There is no default printer currently selected"));
}

// The environment variable the user chose the default printer with, if any: libcups looks at
// these first, in this order.
QString chosenBy()
{
    for (const char *variable : {"LPDEST", "PRINTER"}) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return QStringLiteral(" (set by %1)").arg(QLatin1String(variable));
    }
    return QString();
}

[[noreturn]] void noSuchDefault(const QString &name, const QByteArray &queue)
{
    throw Exception(QStringLiteral("The default printer %1%2 does not exist: the print spooler "
                                   "has no queue %3")
                        .arg(name, chosenBy(), QString::fromUtf8(queue)));
}

// The user's own choice (LPDEST, PRINTER, lpoptions) first, else the scheduler's default.
QString defaultPrinter(SpoolerConnection &spooler)
{
    const char *name = cupsGetDefault2(spooler.exchange());
    if (name && *name)
        return QString::fromUtf8(name);
    if (spooler.lost())
        spooler.throwUnreachable();
    if (failed() && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND)
        throw Exception(QStringLiteral("The print spooler did not name the default printer: %1")
                            .arg(lastSpoolerError()));
    noDefaultPrinter();
}

Ipp queueAttributes(SpoolerConnection &spooler, const QByteArray &queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {
        "printer-state", "printer-is-accepting-jobs",  "media-col-default",
        "media-default", "printer-resolution-default", "printer-resolution-supported"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    return Ipp(cupsDoRequest(spooler.exchange(), request, "/"));
}

// IPP measures media in hundredths of a millimetre; the sheets come from sizes in points, which
// this gives back exactly.
qreal points(int hundredthsOfMm)
{
    return hundredthsOfMm * 72.0 / 2540.0;
}

qreal points(ipp_t *collection, const char *name)
{
    return points(ippGetInteger(ippFindAttribute(collection, name, IPP_TAG_INTEGER), 0));
}

// The queue's own sheet and printable area, from its default media, else from the name of its
// default size.
std::optional<QPageLayout> defaultLayout(ipp_t *attributes)
{
    ipp_t *media = ippGetCollection(
        ippFindAttribute(attributes, "media-col-default", IPP_TAG_BEGIN_COLLECTION), 0);
    ipp_t *size =
        ippGetCollection(ippFindAttribute(media, "media-size", IPP_TAG_BEGIN_COLLECTION), 0);
    QSizeF sheet(points(size, "x-dimension"), points(size, "y-dimension"));
    QMarginsF margins(points(media, "media-left-margin"), points(media, "media-top-margin"),
                      points(media, "media-right-margin"), points(media, "media-bottom-margin"));
    if (sheet.isEmpty()) {
        const char *name =
            ippGetString(ippFindAttribute(attributes, "media-default", IPP_TAG_ZERO), 0, nullptr);
        const pwg_media_t *pwg = name ? pwgMediaForPWG(name) : nullptr;
        if (!pwg)
            return std::nullopt;
        sheet = QSizeF(points(pwg->width), points(pwg->length));
        margins = QMarginsF();
    }
    return QPageLayout(QPageSize(sheet, QPageSize::Point), QPageLayout::Portrait, margins,
                       QPageLayout::Point);
}

// The finest resolution the queue offers, as a high-resolution printer device takes it: the
// layout then rounds its fonts' metrics to the smallest steps.
int finestResolution(ipp_t *attributes)
{
    int finest = 0;
    for (const char *name : {"printer-resolution-supported", "printer-resolution-default"}) {
        ipp_attribute_t *attribute = ippFindAttribute(attributes, name, IPP_TAG_RESOLUTION);
        for (int i = 0; i < ippGetCount(attribute); ++i) {
            int yres = 0;
            ipp_res_t units = IPP_RES_PER_INCH;
            const int xres = ippGetResolution(attribute, i, &yres, &units);
            finest = std::max(finest, units == IPP_RES_PER_CM ? qRound(xres * 2.54) : xres);
        }
    }
    return finest > 0 ? finest : kPdfResolution;
}

// The job's state as the scheduler has it.
Ipp jobAttributes(SpoolerConnection &spooler, int job)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/jobs/%d", job);
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    static const char *const wanted[] = {"job-state", "job-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    Ipp response(cupsDoRequest(spooler.exchange(), request, "/"));
    if (response && ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING)
        response.reset();
    return response;
}

// Jobs that failed on their way, cancelled on connections of their own, each on a thread of
// its own, so the window waits for no scheduler that may have stopped answering. A scheduler
// that died may come back (socket activation starts it on the next connection), so each keeps
// trying for a while; the program's end stops them.
class Withdrawals
{
public:
    // How long a withdrawal keeps trying, and how long it waits between tries.
    static constexpr int kTrySeconds = 30;
    static constexpr std::chrono::milliseconds kRetryDelay{250};

    ~Withdrawals()
    {
        m_stopping = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

    void add(const QByteArray &server, int port, const QByteArray &queue, int job)
    {
        m_threads.emplace_back([this, server, port, queue, job] {
            QDeadlineTimer until(kTrySeconds * 1000);
            while (!m_stopping && !until.hasExpired()) {
                try {
                    SpoolerConnection spooler(server, port);
                    cupsCancelJob2(spooler.exchange(), queue.constData(), job, 1);
                    // Cancelled, or refused because the job is gone already.
                    if (!spooler.lost())
                        return;
                } catch (const Exception &) {
                    // No scheduler there yet.
                }
                for (auto waited = std::chrono::milliseconds(0);
                     waited < kRetryDelay && !m_stopping; waited += std::chrono::milliseconds(10))
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }

private:
    std::atomic<bool> m_stopping = false;
    std::vector<std::thread> m_threads;
};

void withdrawJob(const QByteArray &server, int port, const QByteArray &queue, int job)
{
    static Withdrawals withdrawals;
    withdrawals.add(server, port, queue, job);
}

} // namespace

TPrinter::TPrinter() = default;

TPrinter::~TPrinter()
{
    if (printing())
        abort();
}

void TPrinter::requirePrinting() const
{
    if (!printing())
        throw Exception(QStringLiteral("Printer is not currently printing"));
}

QPainter *TPrinter::canvas() const
{
    requirePrinting();
    return m_painter.get();
}

QPaintDevice *TPrinter::device() const
{
    requirePrinting();
    return m_device.get();
}

int TPrinter::pageWidth() const
{
    requirePrinting();
    return m_device->width();
}

int TPrinter::pageHeight() const
{
    requirePrinting();
    return m_device->height();
}

int TPrinter::dpiX() const
{
    requirePrinting();
    return m_device->logicalDpiX();
}

int TPrinter::dpiY() const
{
    requirePrinting();
    return m_device->logicalDpiY();
}

void TPrinter::prepareQueue()
{
    // Every exchange below is bounded: the spooler is asked directly, never through Qt's print
    // support, which waits on a silent scheduler for minutes.
    SpoolerConnection spooler;
    const bool first = m_printerName.isEmpty();
    const QString name = first ? defaultPrinter(spooler) : m_printerName;
    const QByteArray queue = queueName(name);
    const Ipp attributes = queueAttributes(spooler, queue);
    if (!attributes || failed()) {
        // A default named (by LPDEST or lpoptions) that the scheduler does not have.
        if (first && !spooler.lost() && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            noSuchDefault(name, queue);
        refused(spooler, queue);
    }
    if (first) {
        // The queue's own sheet, margins and resolution; the document is drawn to its measure.
        m_layout = defaultLayout(attributes.get())
                       .value_or(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                             kPdfMargins, QPageLayout::Point));
        m_resolution = finestResolution(attributes.get());
        m_printerName = name;
    }

    // A stopped queue would take the job and sit on it; say so now instead.
    const int state =
        ippGetInteger(ippFindAttribute(attributes.get(), "printer-state", IPP_TAG_ENUM), 0);
    if (state == IPP_PSTATE_STOPPED)
        throw Exception(QStringLiteral("Printer queue %1 is stopped and cannot print")
                            .arg(QString::fromUtf8(queue)));
    ipp_attribute_t *accepting =
        ippFindAttribute(attributes.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting && !ippGetBoolean(accepting, 0))
        throw Exception(
            QStringLiteral("Printer queue %1 is not accepting jobs").arg(QString::fromUtf8(queue)));
}

void TPrinter::beginDoc()
{
    if (printing())
        throw Exception(QStringLiteral("Printing in progress"));

    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, kPdfMargins,
                       QPageLayout::Point);
    int resolution = kPdfResolution;
    QString file = m_outputFileName;
    std::unique_ptr<QTemporaryFile> spool;
    if (file.isEmpty()) {
        prepareQueue();
        layout = m_layout;
        resolution = m_resolution;
        spool = std::make_unique<QTemporaryFile>(QDir::tempPath()
                                                 + QStringLiteral("/songbook-print-XXXXXX.pdf"));
        if (!spool->open())
            throw Exception(QStringLiteral("Cannot create the print file %1: %2")
                                .arg(spool->fileName(), spool->errorString()));
        spool->setAutoRemove(false); // the printer writes it; finish() removes it
        file = spool->fileName();
        spool->close();
    }

    auto device = std::make_unique<QPdfWriter>(file);
    device->setResolution(resolution);
    device->setPageLayout(layout);
    device->setTitle(m_title);
    device->setCreator(QCoreApplication::applicationName());
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device.get())) {
        if (spool)
            QFile::remove(file);
        throw Exception(QStringLiteral("Cannot start the document in %1").arg(file));
    }
    m_spoolFile = spool ? file : QString();
    m_device = std::move(device);
    m_painter = std::move(painter);
}

void TPrinter::newPage()
{
    requirePrinting();
    if (!m_device->newPage()) {
        abort();
        throw Exception(QStringLiteral("Cannot start a new page"));
    }
}

void TPrinter::endDoc()
{
    requirePrinting();
    const bool written = m_painter->end();
    if (!written) {
        finish();
        throw Exception(QStringLiteral("Cannot finish the document"));
    }
    if (m_spoolFile.isEmpty()) {
        finish();
        return;
    }
    try {
        submit();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TPrinter::abort()
{
    if (!printing())
        return;
    m_painter->end();
    finish();
}

void TPrinter::finish()
{
    m_painter.reset();
    m_device.reset();
    if (!m_spoolFile.isEmpty())
        QFile::remove(m_spoolFile);
    m_spoolFile.clear();
}

void TPrinter::submit()
{
    QFile pdf(m_spoolFile);
    if (!pdf.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read the print file %1").arg(m_spoolFile));

    SpoolerConnection spooler;
    const QByteArray queue = queueName(m_printerName);
    const int job = cupsCreateJob(spooler.exchange(), queue.constData(),
                                  m_title.toUtf8().constData(), 0, nullptr);
    if (job <= 0) {
        if (!spooler.lost() && cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
            throw Exception(QStringLiteral("Printer queue %1 is not accepting jobs")
                                .arg(QString::fromUtf8(queue)));
        refused(spooler, queue);
    }
    // From here on a failure withdraws the job, so nothing half-sent stays in the queue. That is
    // done on a connection of its own, away from the window, which does not wait for it.
    const auto withdraw = [&](const QString &reason) {
        withdrawJob(spooler.server(), spooler.port(), queue, job);
        throw Exception(QStringLiteral("The print spooler did not take the job (%1): %2")
                            .arg(QString::fromUtf8(queue), reason));
    };
    const auto why = [&] { return spooler.lost() ? spooler.lostReason() : spooler.refusal(); };

    if (cupsStartDocument(spooler.exchange(), queue.constData(), job, nullptr, CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE)
        withdraw(why());
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = pdf.read(chunk.data(), kChunk);
        if (n < 0) {
            withdrawJob(spooler.server(), spooler.port(), queue, job);
            throw Exception(QStringLiteral("Cannot read the print file %1").arg(m_spoolFile));
        }
        if (n == 0)
            break;
        if (cupsWriteRequestData(spooler.exchange(), chunk.constData(), size_t(n))
            != HTTP_STATUS_CONTINUE)
            withdraw(why());
    }
    // The job is sent only once the scheduler says it has the whole document: no answer at all
    // leaves libcups's last status at the creation's success.
    const QByteArray resource = "/printers/" + queue;
    const Ipp response(cupsGetResponse(spooler.exchange(), resource.constData()));
    if (!response || ippGetStatusCode(response.get()) > IPP_STATUS_OK_CONFLICTING)
        withdraw(why());
    // And the job must still be there, not cancelled or aborted in the meantime. A scheduler
    // that keeps no history may have printed and forgotten it already.
    const Ipp state = jobAttributes(spooler, job);
    if (!state && !spooler.lost() && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return;
    if (!state)
        withdraw(why());
    const int jobState = ippGetInteger(ippFindAttribute(state.get(), "job-state", IPP_TAG_ENUM), 0);
    if (jobState != IPP_JSTATE_CANCELED && jobState != IPP_JSTATE_ABORTED)
        return;
    const char *message =
        ippGetString(ippFindAttribute(state.get(), "job-state-message", IPP_TAG_TEXT), 0, nullptr);
    QString reason = QString::fromUtf8(message ? message : "");
    if (reason.isEmpty())
        reason = jobState == IPP_JSTATE_CANCELED ? QStringLiteral("it was cancelled")
                                                 : QStringLiteral("it was aborted");
    throw Exception(QStringLiteral("The print spooler dropped the job (%1): %2")
                        .arg(QString::fromUtf8(queue), reason));
}

TPrinter &Printer()
{
    static TPrinter printer;
    return printer;
}
