// SPDX-License-Identifier: GPL-3.0-or-later
// The zelt-sim program as a parent process uses it: its banner, the COM
// registration, control commands on stdin, and a clean exit on SIGTERM.
#include "platform/PortDirectory.h"
#include "tests/Deadline.h"
#include "tests/sim/PtyPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using zelt::sim::test::PtyPort;
using zelt::sim::test::TempPortDir;

namespace {

// Runs ZELT_SIM_PROGRAM as a child process with its stdin and stdout on pipes, so a test can read
// its output line by line and write control commands to it. The destructor kills and reaps any
// child that stopWith, waitExit or exitWithin has not already reaped.
class Program {
public:
    // With withErrors, what the program says on standard error is read too.
    explicit Program(const std::vector<std::string>& args, bool withErrors = false)
    {
        // in carries the test's writes to the child's stdin, and out carries the child's output
        // back. If either pipe fails, pid_ stays -1 and running() reports false.
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid_ = fork();
        // Only the child takes this branch. It swaps its standard streams for the pipe ends,
        // closes the ends the parent keeps, and replaces itself with the program.
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // Standard error shares the stdout pipe, so a refusal message arrives through readLine
            // like any other line.
            if (withErrors)
                dup2(out[1], 2);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> argv;
            std::string prog = ZELT_SIM_PROGRAM;
            argv.push_back(prog.data());
            // execv takes non-const char*, which data() gives only on a non-const string, hence
            // the copy of the const args. The copies live until execv replaces the process.
            std::vector<std::string> copy = args;
            for (auto& a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(prog.c_str(), argv.data());
            // Reached only if execv fails; _exit leaves this forked copy without running the test
            // framework's exit handlers.
            _exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent keeps the write end of stdin and the read end of stdout. It closed the other
        // ends, so a read sees end of output once the child has gone.
        toChild_ = in[1];
        fromChild_ = out[0];
    }

    ~Program()
    {
        // exited_ is set once the child has been reaped. A child still running here is killed and
        // waited for, so it does not outlive the test.
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (toChild_ >= 0)
            ::close(toChild_);
        if (fromChild_ >= 0)
            ::close(fromChild_);
    }

    bool running() const { return pid_ > 0; }

    // One line of the program's output, "" at the deadline or end of output.
    std::string readLine(int timeoutMs = 5000)
    {
        // The timeout goes through zelt::test::deadline before it is added to the clock.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(zelt::test::deadline(timeoutMs));
        for (;;) {
            // Bytes after the first newline stay in buffered_ for the next call, so one read
            // holding several lines yields them one per call.
            const std::size_t nl = buffered_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffered_.substr(0, nl);
                buffered_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return {};
            pollfd p{fromChild_, POLLIN, 0};
            // A poll timeout or interruption goes back to the top, where the deadline check ends
            // the loop.
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            char buf[512];
            const ssize_t n = ::read(fromChild_, buf, sizeof buf);
            // A read of 0 means the child closed its output, and a failed read ends the line too.
            // A blank line from the program is also returned as "", the same as the end.
            if (n <= 0)
                return {};
            buffered_.append(buf, static_cast<std::size_t>(n));
        }
    }

    std::string command(const std::string& line)
    {
        // The command and its newline go out in one write; a short write gives "" without reading
        // anything.
        const std::string text = line + "\n";
        if (::write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return {};
        // Only the first answer line is returned. Further lines, such as the listing after
        // "commands 2", are left for later readLine calls.
        return readLine();
    }

    // Sends the signal, waits for the output to end, and returns the exit status.
    int stopWith(int sig)
    {
        // Output is read and thrown away until it ends or five seconds pass without a line; then
        // the child is reaped.
        kill(pid_, sig);
        while (!readLine(5000).empty()) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        // Death by a signal is reported as 128 plus the signal number, e.g. SIGKILL (9) gives 137,
        // so a test can tell it apart from exit status 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int waitExit()
    {
        while (!readLine(5000).empty()) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        // Unlike stopWith, death by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The exit status once the program has ended within timeoutMs; -1 while
    // it still runs (it is killed at the end of the test).
    int exitWithin(int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        // waitpid with WNOHANG returns 0 while the child runs, and the 20 ms poll on no
        // descriptors is a sleep between checks. Death by a signal returns -1, just as a timeout
        // does.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                return -1;
            ::poll(nullptr, 0, 20);
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    bool exited_ = false;
    std::string buffered_;
};

// True when stat succeeds, i.e. the path (here a pty device node) is present.
bool exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(SimProgram, RegistersAnswersAndFollowsControlCommands)
{
    TempPortDir dir;
    // --print-device makes the program print the device path as a second line after the banner.
    Program prog({"--com", "5", "--print-device"});
    ASSERT_TRUE(prog.running());
    const std::string banner = prog.readLine();
    const std::string device = prog.readLine();
    ASSERT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
    EXPECT_EQ(banner, "zelt-sim: simulated logger on COM5 (" + device + ")");
    // registeredPorts maps the COM number to the device path, read from the directory that
    // TempPortDir set up.
    EXPECT_EQ(zelt::registeredPorts().at(5), device);
    {
        PtyPort port(device);
        EXPECT_EQ(port.exchange("m"), "JKTW128 SN=20240624\r\n#");
    }

    // unplug takes away both the device node and the COM 5 registration.
    EXPECT_EQ(prog.command("unplug"), "ok");
    EXPECT_FALSE(exists(device));
    EXPECT_EQ(zelt::registeredPorts().count(5), 0u);

    const std::string replugged = prog.command("replug");
    ASSERT_EQ(replugged.rfind("ok /dev/pts/", 0), 0u) << replugged;
    // Drops the leading "ok " to leave the new device path.
    const std::string second = replugged.substr(3);
    EXPECT_EQ(zelt::registeredPorts().at(5), second);
    EXPECT_EQ(prog.command("model unsupported"), "ok");
    {
        PtyPort port(second);
        EXPECT_EQ(port.exchange("m"), "JKTW064 SN=20240624\r\n#");
    }
    EXPECT_EQ(prog.command("status").rfind("ok device=" + second + " commands=2 ", 0), 0u);  // the "m" before and after the replug
    // What the logger received, one command a line, control bytes escaped.
    {
        PtyPort port(second);
        EXPECT_NE(port.exchange("d20").find('#'), std::string::npos);
    }
    // "ok 2" announces two lines, and each follows as its own line, indented by two blanks.
    EXPECT_EQ(prog.command("commands 2"), "ok 2");
    EXPECT_EQ(prog.readLine(), "  m");
    EXPECT_EQ(prog.readLine(), "  d20");
    // A non-numeric count and an unknown command both get an "error:" line, and the program keeps
    // running, as the SIGTERM stop after them shows.
    EXPECT_EQ(prog.command("commands x").rfind("error:", 0), 0u);
    EXPECT_EQ(prog.command("dance").rfind("error:", 0), 0u);

    // A clean SIGTERM exit also removes the COM 5 registration.
    EXPECT_EQ(prog.stopWith(SIGTERM), 0);
    EXPECT_EQ(zelt::registeredPorts().count(5), 0u);
}

// A second simulated logger on a COM number a live one holds is refused
// with a message; nobody but the holder removes the registration.
TEST(SimProgram, NeverTakesOverALiveOnesComNumber)
{
    TempPortDir dir;
    Program first({"--com", "5", "--print-device"});
    ASSERT_EQ(first.readLine().rfind("zelt-sim: simulated logger on COM5", 0), 0u);
    const std::string device = first.readLine();
    ASSERT_EQ(zelt::registeredPorts().at(5), device);

    // Without --print-device, the second instance's first line is its refusal on standard error,
    // captured through withErrors.
    Program second({"--com", "5"}, true);
    const std::string said = second.readLine();
    EXPECT_EQ(said.rfind("zelt-sim: COM5 is taken", 0), 0u) << said;
    EXPECT_NE(said.find(device), std::string::npos) << said;
    // The refusal exits with status 1; exitWithin would give -1 if the program were still running
    // after ten seconds.
    EXPECT_EQ(second.exitWithin(10000), 1);
    EXPECT_EQ(zelt::registeredPorts().at(5), device);

    // Another process's removal leaves it too.
    zelt::unregisterPort(5);
    EXPECT_EQ(zelt::registeredPorts().at(5), device);
    {
        PtyPort port(zelt::registeredPorts().at(5));
        EXPECT_EQ(port.exchange("m"), "JKTW128 SN=20240624\r\n#");
    }

    // Once the holder has ended, the number is free again.
    EXPECT_EQ(first.stopWith(SIGTERM), 0);
    EXPECT_EQ(zelt::registeredPorts().count(5), 0u);
    Program third({"--com", "5", "--print-device"});
    ASSERT_EQ(third.readLine().rfind("zelt-sim: simulated logger on COM5", 0), 0u);
    // The third instance's second line is the device it printed, which must match the new
    // registration.
    EXPECT_EQ(zelt::registeredPorts().at(5), third.readLine());
}

TEST(SimProgram, QuitOnStdinAndRefusesBadFlags)
{
    TempPortDir dir;
    {
        // Without --print-device only the banner line is printed, so the device is looked up in
        // the registry instead.
        Program prog({"--com", "6", "--recording", "yearend", "--short-form"});
        const std::string banner = prog.readLine();
        ASSERT_EQ(banner.rfind("zelt-sim: simulated logger on COM6 (", 0), 0u) << banner;
        PtyPort port(zelt::registeredPorts().at(6));
        const std::string report = port.exchange("p");
        // The yearend recording sets the record count and interval in the report, and --short-form
        // gives the short "@d=" line.
        EXPECT_NE(report.find("@C= 720 10sec\r\n"), std::string::npos);
        EXPECT_NE(report.find("@d=15\r\n"), std::string::npos);
        EXPECT_EQ(prog.command("quit"), "ok");
        // "quit" ends the program with status 0, and the program removes the COM 6 registration
        // itself.
        EXPECT_EQ(prog.waitExit(), 0);
        EXPECT_EQ(zelt::registeredPorts().count(6), 0u);
    }
    // An unknown recording name is refused at start with exit status 2.
    Program bad({"--recording", "enormous"});
    EXPECT_EQ(bad.waitExit(), 2);
}
