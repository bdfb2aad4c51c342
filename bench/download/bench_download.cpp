// SPDX-License-Identifier: GPL-3.0-or-later
// A download beside its floor, in processor time and wall time: the
// simulated logger's recording fetched from its pseudo-terminal by the
// window (取得: the real serial port, the receive path, the decoding pass
// into the memo) and by "zelt download" (its own process, start-up
// included, writing the CSV file), beside a plain program that only sends
// the download command and reads the same bytes from the same
// pseudo-terminal until the end mark (its own process too).
//
// Two speeds: as fast as the pseudo-terminal carries the bytes (the full
// memory, 72,020 records), and paced at the serial line's 11,520 bytes/s
// (115200 baud). A paced full memory takes 2 min 20 s a run, so the paced
// rows use the simulator's default recording (about an hour at one record
// a second) unless --full is given.
//
// The window's figure is the processor time of its thread (the simulated
// logger runs on a thread of its own in this process); the others are the
// kernel's account of the child process.
//
//   build/bench/download/bench_download [--runs N] [--full] [--paced-only | --pty-only]
#include "bench/BenchRuns.h"
#include "tests/SimulatedTool.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace zelt;

namespace {

constexpr int kCom = 93;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The floor: sends the command, reads until the end mark that ends at least
// minBytes (the records' shortest lines). An end mark before that ends the
// answer to an earlier request (the window's last one may still be on its
// way when the floor opens the line): reading goes on to the download's.
int rawChild(const char* device, const char* command, bool report, long long minBytes)
{
    const int fd = ::open(device, O_RDWR | O_NOCTTY);
    if (fd < 0)
        return 2;
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    if (::write(fd, command, std::strlen(command)) < 0)
        return 2;
    static char buffer[65536];
    long long total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return 3;
        total += n;
        if (total >= minBytes && std::memchr(buffer, '#', static_cast<size_t>(n)))
            break;
    }
    ::close(fd);
    if (report)
        std::printf("floor: %lld bytes read up to the end mark\n", total);
    return 0;
}

// Runs the event loop until done() holds (looked at whenever the loop is
// about to sleep) or timeoutMs passed.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    bool held = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
        if (!held && done()) {
            held = true;
            loop.quit();
        }
    });
    limit.start(timeoutMs);
    loop.exec();
    return held || done();
}

struct Series {
    std::vector<double> cpu, wall;
    void add(double c, double w)
    {
        cpu.push_back(c);
        wall.push_back(w);
    }
};

int measure(const std::string& self, const char* title, const sim::Options& options, int runs, int timeoutMs,
            double goal)
{
    test::SimulatedTool tool(kCom, options);
    const std::string error = tool.plugIn();
    if (!error.empty()) {
        std::printf("error: no simulated logger: %s\n", error.c_str());
        return 1;
    }
    const std::string device = tool.sim.devicePath();
    const int records = static_cast<int>(tool.sim.recording().records.size());
    TForm1& f = tool.startTool();
    if (!waitUntil([&] { return tool.idle() && f.loggerReady == 1; }, 30000)) {
        std::printf("error: the window did not connect\n");
        return 1;
    }
    QTemporaryDir dir;
    const std::string csv = (dir.path() + QStringLiteral("/zelt.csv")).toStdString();
    const std::string com = "COM" + std::to_string(kCom);

    std::printf("\n%s: %d records, %d runs\n", title, records, runs);
    Series window, zeltCli, floor;
    for (int r = 0; r < runs; ++r) {
        // The window lets go of the line, and its tick rests while another
        // program has it.
        if (!waitUntil([&] { return tool.idle(); }, 30000)) {
            std::printf("error: the window is not idle\n");
            return 1;
        }
        const int tick = f.Timer1->interval();
        f.Timer1->setInterval(0);
        // A record is a line of more than three characters and its line end.
        const bench::ChildRun raw = bench::runChild(
            {self, "--raw-child", device, "D", r == 0 ? "report" : "quiet", std::to_string(5LL * records)});
        const bench::ChildRun cli = bench::runChild({ZELT_CLI_PROGRAM, "download", "--port", com, "-o", csv, "--quiet"});
        f.Timer1->setInterval(tick);
        if (raw.status != 0 || cli.status != 0) {
            std::printf("error: the floor ended with %d, zelt with %d\n", raw.status, cli.status);
            return 1;
        }
        floor.add(raw.cpuMs, raw.wallMs);
        zeltCli.add(cli.cpuMs, cli.wallMs);

        const double cpu0 = threadCpuMs(), wall0 = bench::nowMs();
        f.Button30->click();
        const bool ended = waitUntil([&] { return f.downloadActive == 0 && tool.idle(); }, timeoutMs);
        const double cpu = threadCpuMs() - cpu0, wall = bench::nowMs() - wall0;
        if (!ended || f.Memo1->count() != records + 2) {
            std::printf("error: the window's download %s with %d memo lines\n", ended ? "ended" : "did not end",
                        f.Memo1->count());
            for (int i = 0; i < std::min(f.Memo1->count(), 5); ++i)
                std::printf("  memo: %s\n", f.Memo1->line(i).constData());
            for (const QString& m : tool.dialogs.messages)
                std::printf("  message: %s\n", m.toUtf8().constData());
            return 1;
        }
        window.add(cpu, wall);
        if (r == 0) {
            QFile file(QString::fromStdString(csv));
            std::printf("zelt wrote %lld bytes; the window lists %d lines\n", file.size(), f.Memo1->count());
        }
    }
    std::printf("figures: min / median over %d runs; ratio = tool median / floor median\n", runs);
    bench::printRow("window download CPU", "ms", window.cpu, floor.cpu, goal);
    bench::printRow("zelt download CPU", "ms", zeltCli.cpu, floor.cpu, goal);
    bench::printRow("window download wall", "ms", window.wall, floor.wall, 0);
    bench::printRow("zelt download wall", "ms", zeltCli.wall, floor.wall, 0);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 6 && std::strcmp(argv[1], "--raw-child") == 0)
        return rawChild(argv[2], argv[3], std::strcmp(argv[4], "report") == 0, std::atoll(argv[5]));

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    bool full = false, pty = true, paced = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(5, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--full") == 0)
            full = true;
        else if (std::strcmp(argv[i], "--paced-only") == 0)
            pty = false;
        else if (std::strcmp(argv[i], "--pty-only") == 0)
            paced = false;
    }
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(argv[0]);

    std::printf("download: the window (取得) and zelt download beside a plain read of the same bytes\n");
    if (pty) {
        sim::Options options;
        options.recording = sim::RecordingKind::Full;
        if (measure(self, "at pseudo-terminal speed, the full memory", options, runs, 120000, 3.0) != 0)
            return 1;
    }
    if (paced) {
        sim::Options options;
        options.recording = full ? sim::RecordingKind::Full : sim::RecordingKind::Default;
        options.realtime = true;
        const char* title = full ? "paced at 11,520 bytes/s (115200 baud), the full memory"
                                 : "paced at 11,520 bytes/s (115200 baud), the default recording "
                                   "(shorter than the full memory; --full for that)";
        if (measure(self, title, options, runs, 400000, 1.3) != 0)
            return 1;
    }
    return 0;
}
