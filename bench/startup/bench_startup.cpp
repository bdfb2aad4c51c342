// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to the first window, as processor time: the tool's main window
// (the application, its six windows and every feature, built as the
// program's entry builds them) beside the floor, a bare window with the same
// CJK font showing a line of Japanese text. Each is its own process, started
// afresh for every run, and ends at its window's first paint; the processor
// time is the kernel's account of the whole process (loading included).
//
// Runs on the platform QT_QPA_PLATFORM names (offscreen when unset), with
// its own empty settings folder, so that nothing the user chose is read.
// Both children run on the processor the benchmark starts on: on a machine
// whose cores differ in speed, tool and floor are then measured alike
// (pin the benchmark itself, e.g. with taskset, to choose the core).
//
//   build/bench/startup/bench_startup [--runs N]
#include "bench/BenchRuns.h"
#include "shell/TForm1.h"
#include "app/Application.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <unistd.h>

namespace {

// Ends the event loop once the watched window has painted for the first time.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget& w) { w.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool seen_ = false;
};

void setFont()
{
    QFont font(QStringLiteral("Noto Sans CJK JP"), 9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}

int untilFirstPaint(QWidget& window)
{
    FirstPaint watch(window);
    QTimer::singleShot(60000, qApp, [] { QCoreApplication::exit(3); });  // never painted
    window.show();
    const int code = QApplication::exec();
    // The start-up is measured, not the teardown.
    std::fflush(nullptr);
    ::_exit(code);
}

int toolChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZELT-VIEW"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zelt-view"));
    setFont();
    zelt::Application::Options options;
    zelt::Application tool(options);
    return untilFirstPaint(tool.form1());
}

int bareChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    setFont();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("加速度データロガー 接続 取得 保存")));
    window.resize(480, 360);
    return untilFirstPaint(window);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--tool-child") == 0)
        return toolChild(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--bare-child") == 0)
        return bareChild(argc, argv);

    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(5, std::atoi(argv[i + 1]));
    // The children inherit this.
    if (const int cpu = sched_getcpu(); cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir settings;
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    const std::string self = "/proc/self/exe";
    char exe[4096] = {};
    const ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1);
    const std::string program = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(argv[0]);

    std::printf("start-up to the first paint of the window, %d runs each, platform %s\n", runs,
                std::getenv("QT_QPA_PLATFORM"));
    std::printf("tool: the main window as zelt-view builds it; floor: a bare window with the same font "
                "(Noto Sans CJK JP 9) and a line of Japanese text\n");
    std::vector<double> toolCpu, floorCpu, toolWall, floorWall;
    for (int r = 0; r < runs; ++r) {
        const zelt::bench::ChildRun bare = zelt::bench::runChild({program, "--bare-child"});
        const zelt::bench::ChildRun tool = zelt::bench::runChild({program, "--tool-child"});
        if (bare.status != 0 || tool.status != 0) {
            std::printf("error: a child ended with %d (bare) / %d (tool)\n", bare.status, tool.status);
            return 1;
        }
        floorCpu.push_back(bare.cpuMs);
        floorWall.push_back(bare.wallMs);
        toolCpu.push_back(tool.cpuMs);
        toolWall.push_back(tool.wallMs);
    }
    std::printf("figures: min / median\n");
    zelt::bench::printRow("start-up CPU", "ms", toolCpu, floorCpu, 1.2);
    zelt::bench::printRow("start-up wall (for information)", "ms", toolWall, floorWall, 0);
    return 0;
}
