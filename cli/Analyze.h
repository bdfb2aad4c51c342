// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// zelt analyze: the shock and vibration measures of a recording file, as text
// (summary and events) or as one JSON object (everything).
#include "cli/Arguments.h"

#include <cstdio>

namespace zelt::cli {

// Exit code 0 done, 1 the file is no recording or could not be read (the
// reason on one line on err).
int analyze(const Options& options, std::FILE* out, std::FILE* err);

}  // namespace zelt::cli
