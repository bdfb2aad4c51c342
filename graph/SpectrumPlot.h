// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PSD and the SRS drawn: log-log plots with one trace per axis in the
// graph's colours and each axis's Grms (PSD) or largest response (SRS) in
// the legend. One painting for the window, the picture files and the report.
#include "graph/ShockAnalysis.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QPainter;

namespace zelt {

// A text of the tool in the language shown (the identity for Japanese).
using Translate = std::function<QString(const QString&)>;

struct LogPlotTrace {
    QString name;  // the legend's text
    QColor colour;
    std::vector<double> x, y;  // points with x <= 0 or y <= 0 are left out
};

struct LogPlot {
    QString title;
    QString xTitle, yTitle;
    std::vector<LogPlotTrace> traces;
    QString empty;  // shown when no point can be drawn
};

// The plots of a PSD (G²/Hz against Hz; bin 0 left out) and of an SRS.
LogPlot psdPlot(const ShockPsd& psd, const Translate& translate);
LogPlot srsPlot(const ShockSrs& srs, const Translate& translate);

// What a paint of a plot found: the data area and the axes' decades.
struct LogPlotFrame {
    QRect data;
    int xFirstDecade = 0, xLastDecade = 0;
    int yFirstDecade = 0, yLastDecade = 0;
    bool empty = true;  // no point to draw
};

// An axis title along a length in pixels: in the font given where it fits;
// else in a smaller font (down to 70 %), and only where that is still too
// long, cut with an ellipsis, so that a short plot still names its axis.
struct FittedTitle {
    QFont font;
    QString text;
};
FittedTitle fitTitle(const QFont& font, const QString& text, int length);

// Draws the plot inside area with the painter's font: decade grid, the
// decades' labels, titles, traces and legend, in ink on paper (the colours
// kept readable on it). The y axis spans at most kLogPlotDecades decades
// down from the largest value.
inline constexpr int kLogPlotDecades = 8;
LogPlotFrame paintLogPlot(QPainter& painter, const QRect& area, const LogPlot& plot, const QColor& paper,
                          const QColor& ink);

// The values as a CSV table (ASCII, CR LF): frequency and the three axes.
QByteArray psdCsv(const ShockPsd& psd);
QByteArray srsCsv(const ShockSrs& srs);

}  // namespace zelt
