#include "platform/tprinter.h"

#include "platform/exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

namespace {

// A PDF printer has no hardware margins of its own; these stand in for a laser printer's, so
// the printable area is not the sheet.
const QMarginsF kPdfMargins(18, 18, 18, 18); // points
constexpr int kPdfResolution = 600;
// What one write to the spooler sends.
constexpr qint64 kChunk = 64 * 1024;
// How long the spooler may keep us waiting on a connection, in milliseconds.
constexpr int kSpoolerTimeout = 30000;

struct HttpClose
{
    void operator()(http_t *http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete
{
    void operator()(ipp_t *ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

Http connectToSpooler()
{
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kSpoolerTimeout, nullptr);
    if (!http)
        throw Exception(QStringLiteral("Cannot reach the print spooler at %1: %2")
                            .arg(QString::fromUtf8(cupsServer()), lastCupsError()));
    return Http(http);
}

// A queue name without the instance part, as the spooler knows it.
QByteArray queueName(const QString &printerName)
{
    return printerName.section(QLatin1Char('/'), 0, 0).toUtf8();
}

[[noreturn]] void refused(const QString &what)
{
    throw Exception(QStringLiteral("The print spooler did not take the job (%1): %2")
                        .arg(what, lastCupsError()));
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

void TPrinter::lookUpDefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw Exception(QStringLiteral("There is no default printer currently selected"));
    // The queue's own sheet, margins and resolution; the document is drawn to its measure.
    QPrinter native(info, QPrinter::HighResolution);
    // Qt starts from the locale's sheet; the queue's own default is the one loaded in it.
    const QPageSize sheet = info.defaultPageSize();
    if (sheet.isValid())
        native.setPageSize(sheet);
    m_layout = native.pageLayout();
    m_resolution = native.resolution();
    m_printerName = info.printerName();
}

void TPrinter::checkQueue() const
{
    // A stopped queue would take the job and sit on it; say so now instead.
    Http http = connectToSpooler();
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queueName(m_printerName).constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-state", "printer-is-accepting-jobs"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    const Ipp response(cupsDoRequest(http.get(), request, "/"));
    if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        refused(QString::fromUtf8(queueName(m_printerName)));
    const int state =
        ippGetInteger(ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM), 0);
    if (state == IPP_PSTATE_STOPPED)
        throw Exception(QStringLiteral("Printer queue %1 is stopped and cannot print")
                            .arg(QString::fromUtf8(queueName(m_printerName))));
    ipp_attribute_t *accepting =
        ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    if (accepting && !ippGetBoolean(accepting, 0))
        throw Exception(QStringLiteral("Printer queue %1 is not accepting jobs")
                            .arg(QString::fromUtf8(queueName(m_printerName))));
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
        if (m_printerName.isEmpty())
            lookUpDefaultPrinter();
        checkQueue();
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

    auto device = std::make_unique<QPrinter>(QPrinter::HighResolution);
    device->setOutputFormat(QPrinter::PdfFormat);
    device->setOutputFileName(file);
    device->setResolution(resolution);
    device->setPageLayout(layout);
    device->setDocName(m_title);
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

    Http http = connectToSpooler();
    const QByteArray queue = queueName(m_printerName);
    const int job =
        cupsCreateJob(http.get(), queue.constData(), m_title.toUtf8().constData(), 0, nullptr);
    if (job <= 0) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
            throw Exception(QStringLiteral("Printer queue %1 is not accepting jobs")
                                .arg(QString::fromUtf8(queue)));
        refused(QString::fromUtf8(queue));
    }
    // From here on a failure withdraws the job, so nothing half-sent waits in the queue.
    const auto withdraw = [&](const QString &reason) {
        cupsCancelJob2(http.get(), queue.constData(), job, 1);
        throw Exception(QStringLiteral("The print spooler did not take the job (%1): %2")
                            .arg(QString::fromUtf8(queue), reason));
    };
    if (cupsStartDocument(http.get(), queue.constData(), job, nullptr, CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE)
        withdraw(lastCupsError());
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = pdf.read(chunk.data(), kChunk);
        if (n < 0) {
            cupsFinishDocument(http.get(), queue.constData());
            cupsCancelJob2(http.get(), queue.constData(), job, 1);
            throw Exception(QStringLiteral("Cannot read the print file %1").arg(m_spoolFile));
        }
        if (n == 0)
            break;
        if (cupsWriteRequestData(http.get(), chunk.constData(), size_t(n))
            != HTTP_STATUS_CONTINUE) {
            const QString reason = lastCupsError();
            cupsFinishDocument(http.get(), queue.constData());
            withdraw(reason);
        }
    }
    if (cupsFinishDocument(http.get(), queue.constData()) > IPP_STATUS_OK_CONFLICTING)
        withdraw(lastCupsError());
}

TPrinter &Printer()
{
    static TPrinter printer;
    return printer;
}
