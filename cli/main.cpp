// SPDX-License-Identifier: GPL-3.0-or-later
// zelt: the logger from the command line (see cli/Commands.h).
#include "cli/Commands.h"
#include "cli/Report.h"
#include "cli/Session.h"
#include "ZeltVersion.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <csignal>
#include <cstdio>

namespace {

void onInterrupt(int)
{
    zelt::cli::requestInterrupt();
}

}  // namespace

int main(int argc, char** argv)
{
    // The report paints, so it alone needs Qt Gui and a platform to paint on.
    if (argc > 1 && QByteArray(argv[1]) == "report") {
        zelt::cli::chooseReportPlatform();
        QGuiApplication app(argc, argv);
        QStringList args = QCoreApplication::arguments();
        args.removeFirst();
        return zelt::cli::report(args, stdout, stderr);
    }
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.size() == 1 && args.first() == QLatin1String("--version")) {
        std::printf("zelt %s\n", ZELT_VERSION);
        return 0;
    }
    // "zelt simulate" handles its own signals.
    if (args.value(0) != QLatin1String("simulate")) {
        zelt::cli::prepareInterrupts();
        std::signal(SIGINT, onInterrupt);
        std::signal(SIGTERM, onInterrupt);
    }
    return zelt::cli::runZelt(args);
}
