// SPDX-License-Identifier: GPL-3.0-or-later
// zelt-sim: the simulated logger (see sim/Program.h).
#include "sim/Program.h"
#include "ZeltVersion.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Only a lone "--version" argument prints the version and exits; every other command line,
    // extra arguments included, goes to the simulator program.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zelt-sim %s\n", ZELT_VERSION);
        return 0;
    }
    // The program name is left out, and the simulator program's return value becomes the exit
    // status.
    return zelt::sim::runSimulatorProgram(std::vector<std::string>(argv + 1, argv + argc));
}
