// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis report of a recording as a PDF document: the logger's
// identification and settings as the recording's head lines hold them, the
// span, the whole recording's graph with the shock events marked (painted
// by the graph window's painting), the summary, the largest events with
// their total count, for regularly sampled data the PSD and SRS plots, and
// the tool's name and version with the analysis parameters. Drawn with Qt
// Gui only, so that the command-line tool writes the same report as the
// window.
#include "graph/ShockAnalysis.h"
#include "graph/SpectrumPlot.h"
#include "platform/ByteLines.h"

#include <QByteArray>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace zelt {

struct ReportOptions {
    // The interval analysed (times as ShockData holds them); open ends take
    // the recording's first or last sample.
    std::optional<std::int64_t> fromMs, toMs;
    // Events: a vector magnitude at or above this, in G; none: no events
    // are sought (there is no default that changes with the data).
    std::optional<double> thresholdG;
    double holdOffSeconds = 1.0;
    std::size_t psdSegment = 0;  // 0: the default segment
    SrsOptions srs;
    std::size_t eventRows = 20;  // the events listed, largest vector peak first
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QString source;     // the recording's name (its file), shown as given
    Translate translate;  // the texts' language; none: Japanese
};

// The measures a report shows.
struct ReportAnalysis {
    ShockData data;  // the interval analysed
    ShockSummary summary;
    std::vector<ShockEvent> events;
    std::optional<ShockPsd> psd;
    std::optional<ShockSrs> srs;
};

// The measures of the interval chosen in options, from the whole
// recording's data set.
ReportAnalysis analyseForReport(const ShockData& recording, const ReportOptions& options);

struct ReportResult {
    QString error;   // empty when written
    QByteArray pdf;
    int pages = 0;
    // Where each page's content was drawn, in points from the page's top
    // left corner, and the area inside the page's margins.
    std::vector<std::vector<QRectF>> drawn;
    QRectF printable;
};

// The report of a recording's lines (a download, a capture listing or a CSV
// file as read). Lines that are no recording give the reason in error and
// no document.
ReportResult writeReport(const ByteLines& lines, const ReportOptions& options);

// The tool's name and version as the report names them.
QString reportToolName();

}  // namespace zelt
