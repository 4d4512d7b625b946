// Time to print a 100-page document: to a PDF printer in-process, and to the default queue of
// a real scheduler (handed over, and until the scheduler has finished the job).

#include "platform/tprinter.h"
#include "platform/trichedit.h"
#include "viewer/textprint.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

namespace {

constexpr int kPages = 100;
constexpr int kProbeLines = 400;

QString verse(int i)
{
    return QStringLiteral("Куплет %1: по мокрой дороге мы шли домой под дождём")
        .arg(i, 5, 10, QLatin1Char('0'));
}

// Lines of equal length, one paragraph each, Cyrillic as the songs are.
QString lines(int count)
{
    QStringList out;
    out.reserve(count);
    for (int i = 1; i <= count; ++i)
        out.append(verse(i));
    return out.join(QLatin1Char('\n'));
}

void load(TRichEdit &pane, int count)
{
    pane.streamIn(QByteArrayView(lines(count).toUtf8()), TRichEdit::StreamFormat::PlainText);
}

// How many of the lines fill one page laid out as the printer would.
int linesPerPage(TRichEdit &pane, const QPageLayout &layout, int resolution)
{
    QTemporaryDir dir;
    QPrinter device(QPrinter::HighResolution);
    device.setOutputFormat(QPrinter::PdfFormat);
    device.setOutputFileName(dir.filePath(QStringLiteral("probe.pdf")));
    device.setResolution(resolution);
    device.setPageLayout(layout);
    QPainter painter(&device);
    load(pane, kProbeLines);
    TRichEdit::FormatRange range;
    range.painter = &painter;
    range.target = &device;
    range.rect = QRect(0, 0, device.width() * 1440 / device.logicalDpiX(),
                       device.height() * 1440 / device.logicalDpiY());
    const int next = pane.formatRange(range, false);
    pane.releaseFormatCache();
    painter.end();
    return next / int(verse(1).size() + 1);
}

std::unique_ptr<TRichEdit> paneForPdf()
{
    auto pane = std::make_unique<TRichEdit>();
    pane->setFontHeight(13);
    // The PDF printer's sheet: A4 with 18 points of hardware margin all round, at 600 dpi.
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                         QPageLayout::Point);
    load(*pane, kPages * linesPerPage(*pane, a4, 600));
    return pane;
}

// Pages in a PDF as poppler's pdfinfo counts them, so the figure is what was printed; 0 when
// it cannot tell.
int pdfPages(const QString &path)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {path});
    if (!pdfinfo.waitForFinished(60000))
        return 0;
    const auto m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

void BM_PrintToPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto pane = paneForPdf();
    TPrinter printer;
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));
    for (auto _ : state)
        print(*pane, QString(), printer);
    state.counters["pages"] = pdfPages(printer.outputFileName());
}

int newestJob()
{
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < n; ++i)
        newest = std::max(newest, jobs[i].id);
    cupsFreeJobs(n, jobs);
    return newest;
}

bool jobFinished(int id)
{
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_COMPLETED);
    bool done = false;
    for (int i = 0; i < n; ++i)
        done = done || jobs[i].id == id;
    cupsFreeJobs(n, jobs);
    return done;
}

// Where run.sh's queue writes what it prints.
QString queueOutput()
{
    return qEnvironmentVariable("BRUMVEL_CUPSD_DIR") + QStringLiteral("/out/printed.pdf");
}

std::unique_ptr<TRichEdit> paneForSpooler(benchmark::State &state)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        state.SkipWithError("no default printer: run through bench/print/run.sh");
        return nullptr;
    }
    auto pane = std::make_unique<TRichEdit>();
    pane->setFontHeight(13);
    // The sheet the printer lays out on: the queue's default one.
    QPrinter native(info, QPrinter::HighResolution);
    native.setPageSize(info.defaultPageSize());
    load(*pane, kPages * linesPerPage(*pane, native.pageLayout(), native.resolution()));
    return pane;
}

// Until print() returns: the job is with the scheduler.
void BM_PrintToSpooler(benchmark::State &state)
{
    const auto pane = paneForSpooler(state);
    if (!pane)
        return;
    for (auto _ : state) {
        print(*pane, QString());
        state.PauseTiming();
        const int job = newestJob();
        while (!jobFinished(job))
            QThread::msleep(20);
        state.ResumeTiming();
    }
    state.counters["pages"] = pdfPages(queueOutput());
}

// Until the scheduler has run the job through its filters to the queue's device.
void BM_PrintToSpoolerUntilCompleted(benchmark::State &state)
{
    const auto pane = paneForSpooler(state);
    if (!pane)
        return;
    for (auto _ : state) {
        print(*pane, QString());
        const int job = newestJob();
        while (!jobFinished(job))
            QThread::msleep(5);
    }
    state.counters["pages"] = pdfPages(queueOutput());
}

} // namespace

BENCHMARK(BM_PrintToPdf)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PrintToSpooler)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PrintToSpoolerUntilCompleted)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
