// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks that set a tool beside its floor share: a child
// process run to its end with the processor time it used (user and system,
// from the kernel's accounting of the child), and the minimum and the
// median of a series of runs.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

namespace zelt::bench {

struct ChildRun {
    int status = -1;     // the exit code; -1 when it did not exit normally
    double cpuMs = 0;    // user + system
    double wallMs = 0;
};

inline double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

inline double cpuMsOf(const rusage& u)
{
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The processor time this process used so far.
inline double selfCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return cpuMsOf(u);
}

// Runs program with args (argv[0] included) and waits for it.
inline ChildRun runChild(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ChildRun run;
    std::fflush(stdout);
    const double start = nowMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return run;
    }
    int status = 0;
    rusage u{};
    while (wait4(pid, &status, 0, &u) < 0) {
    }
    run.wallMs = nowMs() - start;
    run.cpuMs = cpuMsOf(u);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct Figures {
    double min = 0;
    double median = 0;
};

inline Figures figuresOf(std::vector<double> values)
{
    Figures f;
    if (values.empty())
        return f;
    std::sort(values.begin(), values.end());
    f.min = values.front();
    const size_t n = values.size();
    f.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return f;
}

// "name  tool min/median  floor min/median  ratio of the medians (of the
// minima)", and whether the ratio of the medians is within goal (none when
// goal is 0).
inline void printRow(const char* name, const char* unit, const std::vector<double>& tool,
                     const std::vector<double>& floor, double goal)
{
    const Figures t = figuresOf(tool), f = figuresOf(floor);
    const double ratio = f.median > 0 ? t.median / f.median : 0;
    const double ratioMin = f.min > 0 ? t.min / f.min : 0;
    std::printf("%-34s tool %9.1f /%9.1f %s   floor %9.1f /%9.1f %s   ratio %5.2f (min %5.2f)", name, t.min,
                t.median, unit, f.min, f.median, unit, ratio, ratioMin);
    if (goal > 0)
        std::printf("   goal <= %.1f: %s", goal, ratio <= goal ? "met" : "NOT MET");
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace zelt::bench
