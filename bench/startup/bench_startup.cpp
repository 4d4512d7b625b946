// Start-up to the first paint, as whole processes: two programs started alternately, each with
// firstpaint_hook preloaded, timed from just before the process is spawned to the moment the hook
// reports the first frame painted (and, beside it, to the application object's creation).
//   bench_startup PROGRAM PEER HOOK [RUNS]      (default 30 runs of each)
// run.sh starts a private X server and runs the songbook against a bare QApplication with one
// QWidget (bench_bare_window); any two builds of the songbook compare the same way.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

long long nowNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

struct Run
{
    double started = -1; // ms from spawn to the application object
    double painted = -1; // ms from spawn to the first frame done
};

// One run; negative times when it failed.
Run runOnce(const char *program, const char *hook)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "BENCH_", 6) != 0)
            env.emplace_back(*e);
    }
    env.push_back(std::string("LD_PRELOAD=") + hook);
    env.push_back("BENCH_FIRSTPAINT_FD=" + std::to_string(fds[1]));
    std::vector<char *> envp;
    for (std::string &s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program), nullptr};

    const long long start = nowNs();
    pid_t pid;
    const int spawned = posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data());
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return {};
    }
    char buf[64] = {};
    ssize_t got = 0;
    while (got < ssize_t(sizeof buf) - 1) {
        const ssize_t n = read(fds[0], buf + got, sizeof buf - 1 - size_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    long long started = 0, painted = 0;
    if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0
        || std::sscanf(buf, "%lld %lld", &started, &painted) != 2)
        return {};
    return {double(started - start) / 1e6, double(painted - start) / 1e6};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

// The last two parts of a path: enough to tell two builds apart.
std::string shortName(const std::string &path)
{
    const size_t last = path.rfind('/');
    const size_t before =
        last == std::string::npos || last == 0 ? std::string::npos : path.rfind('/', last - 1);
    return before == std::string::npos ? path : path.substr(before + 1);
}

void print(const char *name, const std::vector<Run> &runs)
{
    std::vector<double> started, painted;
    for (const Run &r : runs) {
        started.push_back(r.started);
        painted.push_back(r.painted);
    }
    std::printf("%-26s %7.1f ms %6.1f ms %6.1f ms %9.1f ms\n", name, median(painted),
                *std::min_element(painted.begin(), painted.end()),
                *std::max_element(painted.begin(), painted.end()), median(started));
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_startup PROGRAM PEER HOOK [RUNS]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 30;
    // One warm-up each, so both start from a warm page cache.
    if (runOnce(argv[1], argv[3]).painted < 0 || runOnce(argv[2], argv[3]).painted < 0) {
        std::fprintf(stderr, "bench_startup: a program did not report its first paint\n");
        return 1;
    }
    std::vector<Run> songbook, bare;
    for (int i = 0; i < runs; ++i) {
        const Run a = runOnce(argv[1], argv[3]);
        const Run b = runOnce(argv[2], argv[3]);
        if (a.painted < 0 || b.painted < 0) {
            std::fprintf(stderr, "bench_startup: run %d failed\n", i);
            return 1;
        }
        songbook.push_back(a);
        bare.push_back(b);
    }
    std::printf("%-26s %9s %9s %9s %12s\n", "to first paint", "median", "min", "max",
                "to app obj.");
    print(shortName(argv[1]).c_str(), songbook);
    print(shortName(argv[2]).c_str(), bare);
    auto paintMedian = [](const std::vector<Run> &v) {
        std::vector<double> p;
        for (const Run &r : v)
            p.push_back(r.painted);
        return median(p);
    };
    std::printf("ratio of medians: %.2fx (%d runs each, alternating)\n",
                paintMedian(songbook) / paintMedian(bare), runs);
    return 0;
}
