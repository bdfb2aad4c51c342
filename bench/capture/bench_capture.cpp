// SPDX-License-Identifier: GPL-3.0-or-later
// The 5 ms capture beside its floor, in processor time per second of
// capture: the window (the capture button, the real serial port, the
// receive path into the capture table, the listing into the memo) and
// "zelt capture" (its own process, start-up and file included), beside a
// plain program that only starts the simulated logger's sample stream and
// reads the same bytes from the same pseudo-terminal for as long (its own
// process too). The stream comes at the logger's own pace, 200 samples a
// second; every run checks that each wanted sample is listed and none is
// damaged.
//
// A 360 s capture takes six minutes a run: the default is a 20 s capture,
// and --full runs the 360 s one (--seconds N for another length).
//
//   build/bench/capture/bench_capture [--runs N] [--seconds S | --full]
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

constexpr int kCom = 94;
constexpr int kSamplesPerSecond = 200;
constexpr int kSampleBytes = 8;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The floor: starts the stream, reads so many samples' bytes, stops it.
int rawChild(const char* device, int samples)
{
    const int fd = ::open(device, O_RDWR | O_NOCTTY);
    if (fd < 0)
        return 2;
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    if (::write(fd, "x", 1) != 1)
        return 2;
    static char buffer[65536];
    long long total = 0;
    const long long wanted = static_cast<long long>(samples) * kSampleBytes;
    while (total < wanted) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return 3;
        total += n;
    }
    if (::write(fd, " ", 1) != 1)
        return 2;
    ::close(fd);
    return 0;
}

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

// The listing's sample lines: how many, and how many are damaged or out of
// step (each line's time 5 ms after the one before).
struct Listing {
    int samples = 0;
    int bad = 0;
};

Listing check(const std::vector<QByteArray>& lines)
{
    Listing l;
    double previous = -1;
    for (const QByteArray& line : lines) {
        if (line.startsWith("//Bad Sample")) {
            ++l.bad;
            continue;
        }
        // "yyyy/mm/dd hh:mm:ss.mmm,x,y,z,t": the seconds and milliseconds
        const qsizetype comma = line.indexOf(',');
        const qsizetype colon = line.lastIndexOf(':', comma);
        if (comma < 0 || colon < 0 || !line.startsWith("20"))
            continue;
        bool ok = false;
        const double s = line.mid(colon + 1, comma - colon - 1).toDouble(&ok);
        if (!ok)
            continue;
        if (previous >= 0 && !(s > previous))
            ++l.bad;
        previous = s;
        ++l.samples;
    }
    return l;
}

std::vector<QByteArray> fileLines(const QString& path)
{
    QFile f(path);
    std::vector<QByteArray> lines;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& l : f.readAll().split('\n'))
            lines.push_back(l.trimmed());
    return lines;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--raw-child") == 0)
        return rawChild(argv[2], std::atoi(argv[3]));

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5, seconds = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(5, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::clamp(std::atoi(argv[++i]), 5, 360);
        else if (std::strcmp(argv[i], "--full") == 0)
            seconds = 360;
    }
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string self = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(argv[0]);
    const int samples = seconds * kSamplesPerSecond;

    test::SimulatedTool tool(kCom, {});
    const std::string error = tool.plugIn();
    if (!error.empty()) {
        std::printf("error: no simulated logger: %s\n", error.c_str());
        return 1;
    }
    const std::string device = tool.sim.devicePath();
    TForm1& f = tool.startTool();
    if (!waitUntil([&] { return tool.idle() && f.loggerReady == 1; }, 30000)) {
        std::printf("error: the window did not connect\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString csv = dir.path() + QStringLiteral("/capture.csv");
    const std::string com = "COM" + std::to_string(kCom);

    std::printf("capture: the window (5msec) and zelt capture beside a plain read of the same stream\n");
    std::printf("a %d s capture (%d samples), %d runs%s\n", seconds, samples, runs,
                seconds == 360 ? "" : "; shorter than the 360 s capture, which --full runs");
    std::vector<double> windowCpu, zeltCpu, floorCpu;
    int lost = 0;
    for (int r = 0; r < runs; ++r) {
        // The window lets go of the line (the end of its last capture), and
        // its tick rests while another program has it.
        if (!waitUntil([&] { return tool.idle(); }, 30000)) {
            std::printf("error: the window is not idle\n");
            return 1;
        }
        const int tick = f.Timer1->interval();
        f.Timer1->setInterval(0);
        const bench::ChildRun raw = bench::runChild({self, "--raw-child", device, std::to_string(samples)});
        const bench::ChildRun cli = bench::runChild({ZELT_CLI_PROGRAM, "capture", "--port", com, "--seconds",
                                                     std::to_string(seconds), "-o", csv.toStdString(), "--quiet"});
        f.Timer1->setInterval(tick);
        if (raw.status != 0 || cli.status != 0) {
            std::printf("error: the floor ended with %d, zelt with %d\n", raw.status, cli.status);
            return 1;
        }
        const Listing fromZelt = check(fileLines(csv));
        floorCpu.push_back(raw.cpuMs / seconds);
        zeltCpu.push_back(cli.cpuMs / seconds);

        if (!waitUntil([&] { return tool.idle(); }, 30000)) {
            std::printf("error: the window is not idle\n");
            return 1;
        }
        tool.dialogs.inputs.push_back(QString::number(seconds));
        const double cpu0 = threadCpuMs();
        f.Button40->click();
        const bool ended = waitUntil(
            [&] { return f.onlineRow == 0 && f.Memo1->count() > 0 && f.Memo1->line(f.Memo1->count() - 1).startsWith("End=>"); },
            seconds * 1000 + 60000);
        const double cpu = threadCpuMs() - cpu0;
        std::vector<QByteArray> memo;
        for (int i = 0; i < f.Memo1->count(); ++i)
            memo.push_back(f.Memo1->line(i));
        const Listing fromWindow = check(memo);
        if (!ended) {
            std::printf("error: the window's capture did not end\n");
            return 1;
        }
        windowCpu.push_back(cpu / seconds);
        // The listing holds every wanted sample but the last (received, not listed).
        const int expected = samples - 1;
        std::printf("run %d: zelt listed %d samples (%d damaged or out of step), the window %d (%d)\n", r + 1,
                    fromZelt.samples, fromZelt.bad, fromWindow.samples, fromWindow.bad);
        lost += (expected - fromZelt.samples) + fromZelt.bad + (expected - fromWindow.samples) + fromWindow.bad;
    }
    std::printf("samples lost, damaged or out of order over all runs: %d\n", lost);
    std::printf("figures: processor time per second of capture, min / median over %d runs; ratio = tool median / floor median\n",
                runs);
    bench::printRow("window capture CPU per second", "ms", windowCpu, floorCpu, 1.5);
    bench::printRow("zelt capture CPU per second", "ms", zeltCpu, floorCpu, 1.5);
    return lost == 0 ? 0 : 1;
}
