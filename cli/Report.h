// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// zelt report: the analysis report of a recording file as a PDF document,
// drawn as the graph window draws it. The one command that paints: it runs
// on a QGuiApplication (the offscreen platform when there is no display),
// every other command on a QCoreApplication.
#include <QStringList>

#include <cstdio>

namespace zelt::cli {

// Whether the arguments (without the program's name) ask for the report.
bool isReportCommand(const QStringList& args);

// Makes the PDF. Exit code 0 written, 1 the file is no recording or could
// not be read or written (the reason on one line on err), 2 wrong usage.
// Needs a QGuiApplication.
int report(const QStringList& args, std::FILE* out, std::FILE* err);

// Sets the platform for a run without a display: offscreen, unless one is
// chosen already or a display is there.
void chooseReportPlatform();

}  // namespace zelt::cli
