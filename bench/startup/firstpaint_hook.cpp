// Preloaded into a Qt program (LD_PRELOAD) to tell bench_startup when the program has painted its
// first window: the moment the event loop comes back after the first paint event, so the whole
// first frame is drawn and handed to the window system. It then writes two CLOCK_MONOTONIC times
// in nanoseconds to the file descriptor BENCH_FIRSTPAINT_FD, when the application object was
// made and when the first frame was done, and ends the process at once.
// It hooks in through Qt's start-up hook, so the program itself is not changed.

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

// Qt's hook table (qhooks_p.h, a private header): the version it has, then the callbacks.
extern "C" Q_DECL_IMPORT quintptr qtHookData[];

namespace {

constexpr int kStartupHook = 5; // QHooks::Startup

long long nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

long long s_started = 0;

[[noreturn]] void report()
{
    const long long t = nowNs();
    const char *fd = std::getenv("BENCH_FIRSTPAINT_FD");
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%lld %lld\n", s_started, t);
    if (fd && n > 0 && ::write(std::atoi(fd), line, size_t(n)) != n)
        _exit(3);
    _exit(0);
}

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Queued: it runs once the paint and the flush it belongs to are done.
            QMetaObject::invokeMethod(
                qApp, [] { report(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

void onStartup()
{
    s_started = nowNs();
    qApp->installEventFilter(new FirstPaint);
}

struct Install
{
    Install() { qtHookData[kStartupHook] = reinterpret_cast<quintptr>(&onStartup); }
} install;

} // namespace
