// Whether the pane gives memory back: the process's resident size with a small song shown, then
// at its peak while a big text is read, laid out and scrolled through, then with the small song
// shown again, over several alternations.
//   bench_memory BIG SMALL [ALTERNATIONS]     (default 4)

#include "platform/tapplication.h"
#include "platform/trichedit.h"
#include "viewer/textpane.h"

#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Long enough for Qt's lazy layout and the pane's own timers to run out after a text is in.
constexpr int kSettleMs = 1500;

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The high-water mark since the last reset, from /proc/self/status.
double peakMb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs the event loop until the text is read, then scrolls to its end, as a reader who pages
// through it makes Qt lay all of it out, and lets the loop run on a while.
void settle(TRichEdit &pane)
{
    QElapsedTimer clock;
    clock.start();
    while (pane.isReading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QScrollBar *bar = pane.verticalScrollBar();
    bar->setValue(bar->maximum());
    pane.viewport()->repaint();
    bar->setValue(0);
    pane.viewport()->repaint();
    const qint64 until = clock.elapsed() + kSettleMs;
    while (clock.elapsed() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argv[0]);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_memory BIG SMALL [ALTERNATIONS]\n");
        return 2;
    }
    const QString big = QString::fromLocal8Bit(argv[1]);
    const QString small = QString::fromLocal8Bit(argv[2]);
    const int alternations = argc > 3 ? std::max(1, atoi(argv[3])) : 4;

    TRichEdit pane;
    pane.resize(1000, 700);
    pane.show();
    loadFromFile(pane, small);
    settle(pane);
    const double before = residentMb();
    std::printf("before=%.1f", before);
    double worst = 0;
    for (int i = 0; i < alternations; ++i) {
        resetPeak();
        loadFromFile(pane, big);
        settle(pane);
        const double peak = peakMb();
        loadFromFile(pane, small);
        settle(pane);
        const double after = residentMb();
        worst = std::max(worst, after);
        std::printf(" peak%d=%.1f after%d=%.1f", i + 1, peak, i + 1, after);
    }
    std::printf(" worst_after_ratio=%.2f\n", worst / before);
    return 0;
}
