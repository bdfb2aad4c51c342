// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/Program.h"

#include "platform/PortDirectory.h"
#include "sim/Control.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The self-pipe: the signal handler only writes a byte into gSignalPipe[1], and the main loop
// polls gSignalPipe[0], so a stop request wakes poll() without any work being done inside the
// handler.
int gSignalPipe[2] = {-1, -1};

// Runs in signal context, so it does nothing but write(); a failed or short write is ignored
// because one pending byte is enough to end the loop.
void onSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &b, 1);
}

}  // namespace

namespace zelt::sim {

int runSimulatorProgram(const std::vector<std::string>& args)
{
    ProgramOptions opts;
    std::string error;
    if (!parseProgramArguments(args, &opts, &error)) {
        std::cerr << "zelt-sim: " << error << "\n" << programUsage();
        return 2;
    }
    if (opts.help) {
        std::cout << programUsage();
        return 0;
    }

    // The pipe must exist before the handlers are installed, since onSignal writes to it.
    if (pipe(gSignalPipe) != 0) {
        std::perror("zelt-sim: pipe");
        return 1;
    }
    // A non-blocking write end means a handler firing repeatedly while the pipe is full gets an
    // error instead of blocking the process.
    fcntl(gSignalPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // With SIGPIPE ignored, a write to a peer that has gone away fails with EPIPE instead of
    // killing the simulator.
    std::signal(SIGPIPE, SIG_IGN);

    Simulator sim(opts.simulator);
    sim.setBehaviour(opts.behaviour);
    sim.setSupportedModel(opts.supportedModel);
    sim.setRegistration(
        opts.comNumber,
        [](int com, const std::string& path, std::string* err) { return zelt::registerPort(com, path, err); },
        [](int com) { zelt::unregisterPort(com); });
    if (!sim.start(&error)) {
        std::cerr << "zelt-sim: " << error << "\n";
        return 1;
    }
    std::cout << "zelt-sim: simulated logger on COM" << opts.comNumber << " (" << sim.devicePath() << ")"
              << std::endl;
    if (opts.printDevice)
        std::cout << sim.devicePath() << std::endl;

    // Started in the background of an interactive shell ("zelt simulate &"),
    // the terminal is not ours to read: control commands are taken only in
    // the foreground, or from a pipe or file.
    bool stdinOpen = !(::isatty(0) && ::tcgetpgrp(0) != ::getpgrp());
    bool quit = false;
    std::string pending;
    while (!quit) {
        // A descriptor of -1 makes poll() ignore that entry, so once standard input is closed only
        // the signal pipe is watched.
        pollfd fds[2] = {{gSignalPipe[0], POLLIN, 0}, {stdinOpen ? 0 : -1, POLLIN, 0}};
        // Waits with no timeout; EINTR, as when a signal arrives during the wait, just polls
        // again, and the byte the handler wrote is then seen.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN)
            break;
        // POLLHUP is handled like input so that end of file is read as n == 0 and the loop stops
        // polling standard input.
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buf[512];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0) {
                stdinOpen = false;  // no controller: keep running until a signal
                continue;
            }
            pending.append(buf, static_cast<std::size_t>(n));
            // Only complete lines are handled; a trailing partial line stays in pending for the
            // next read, and lines after a "quit" are left unrun.
            for (std::size_t nl; !quit && (nl = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, nl);
                pending.erase(0, nl + 1);
                // Accepts CR LF endings from controllers that send them.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // Blank or whitespace-only lines produce no command and no output.
                if (line.find_first_not_of(" \t") == std::string::npos)
                    continue;
                std::cout << runControlCommand(sim, line, &quit) << std::endl;
            }
        }
    }
    sim.stop();  // also removes the registration
    return 0;
}

}  // namespace zelt::sim
