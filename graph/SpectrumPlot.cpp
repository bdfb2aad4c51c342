// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/SpectrumPlot.h"

#include "platform/Colours.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zelt {

namespace {

// The texts of the plots, in Japanese; shown through the caller's translation.
const char* const kPsdTitle = "パワースペクトル密度 (PSD)";
const char* const kSrsTitle = "衝撃応答スペクトル (SRS, Q=%1)";
const char* const kFrequencyTitle = "周波数 (Hz)";
const char* const kPsdAxisTitle = "PSD (G²/Hz)";
const char* const kSrsAxisTitle = "最大応答加速度 (G)";
const char* const kPsdLegend = "%1  Grms %2 G";
const char* const kSrsLegend = "%1  最大 %2 G";
const char* const kNoPoints = "表示する値がありません";

QString text(const Translate& translate, const char* japanese)
{
    const QString source = QString::fromUtf8(japanese);
    return translate ? translate(source) : source;
}

// Indexed in trace order, X, Y then Z. On dark paper the painter swaps each one for a readable
// shade with readableOn, so these exact colours appear only on light paper.
const QColor kAxisColours[3] = {QColor(0xFF, 0x00, 0xFF), QColor(0x00, 0x00, 0xFF), QColor(0x00, 0x80, 0x00)};
const char* const kAxisNames[3] = {"X", "Y", "Z"};

// A decade's label: plain from 0.001 to 1000, else "1e-5".
QString decadeText(int k)
{
    if (k >= 0 && k <= 3)
        return QString::number(static_cast<int>(std::lround(std::pow(10.0, k))));
    if (k < 0 && k >= -3)
        return QString::number(std::pow(10.0, k), 'f', -k);
    return QStringLiteral("1e%1").arg(k);
}

// Three significant digits in Qt's 'g' form, for example 0.012345 becomes "0.0123".
QString significant(double v) { return QString::number(v, 'g', 3); }

// The header is "frequency(Hz)" followed by x, y and z, each with valueTitle appended. Rows run
// from index `from` to the end of f, with 10 significant digits each. Where an axis's vector is
// shorter than f, that cell is written as 0.
QByteArray csv(const char* valueTitle, const std::vector<double>& f, const std::vector<double> (&v)[3], size_t from)
{
    QByteArray out = QByteArray("frequency(Hz),x") + valueTitle + ",y" + valueTitle + ",z" + valueTitle + "\r\n";
    for (size_t k = from; k < f.size(); ++k) {
        out += QByteArray::number(f[k], 'g', 10);
        for (int a = 0; a < 3; ++a)
            out += ',' + QByteArray::number(k < v[a].size() ? v[a][k] : 0.0, 'g', 10);
        out += "\r\n";
    }
    return out;
}

}  // namespace

// Bin 0 is dropped from the points, but the legend's Grms is psd.grms, which the header defines
// over every bin.
LogPlot psdPlot(const ShockPsd& psd, const Translate& translate)
{
    LogPlot plot;
    plot.title = text(translate, kPsdTitle);
    plot.xTitle = text(translate, kFrequencyTitle);
    plot.yTitle = text(translate, kPsdAxisTitle);
    plot.empty = text(translate, kNoPoints);
    for (int a = 0; a < 3; ++a) {
        LogPlotTrace trace;
        trace.name = text(translate, kPsdLegend).arg(QLatin1String(kAxisNames[a]), significant(psd.grms[a]));
        trace.colour = kAxisColours[a];
        // Bin 0 (the mean removed) has no place on a logarithmic axis.
        for (size_t k = 1; k < psd.frequencyHz.size() && k < psd.density[a].size(); ++k) {
            trace.x.push_back(psd.frequencyHz[k]);
            trace.y.push_back(psd.density[a][k]);
        }
        plot.traces.push_back(std::move(trace));
    }
    return plot;
}

LogPlot srsPlot(const ShockSrs& srs, const Translate& translate)
{
    LogPlot plot;
    plot.title = text(translate, kSrsTitle).arg(significant(srs.q));
    plot.xTitle = text(translate, kFrequencyTitle);
    plot.yTitle = text(translate, kSrsAxisTitle);
    plot.empty = text(translate, kNoPoints);
    for (int a = 0; a < 3; ++a) {
        LogPlotTrace trace;
        const std::vector<double>& r = srs.response[a];
        // This is the largest element as stored. Each response entry is defined as a largest |y|,
        // so it is not negative.
        const double top = r.empty() ? 0 : *std::max_element(r.begin(), r.end());
        trace.name = text(translate, kSrsLegend).arg(QLatin1String(kAxisNames[a]), significant(top));
        trace.colour = kAxisColours[a];
        trace.x = srs.frequencyHz;
        trace.y = r;
        // The response is padded with zeros or cut to the frequency count. paintLogPlot treats a
        // padded zero as y <= 0, so it breaks the line instead of being drawn.
        trace.y.resize(trace.x.size());
        plot.traces.push_back(std::move(trace));
    }
    return plot;
}

// The title is returned unchanged when length <= 0 or when the natural width already fits.
FittedTitle fitTitle(const QFont& font, const QString& text, int length)
{
    FittedTitle fitted{font, text};
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    if (length <= 0 || width <= length)
        return fitted;
    // A font's advance does not shrink quite in proportion (hinting): step
    // down from the proportional size until the text fits.
    const auto scaled = [&font](double factor) {
        QFont f = font;
        // pointSizeF() is not positive for a font sized in pixels, so that case scales the pixel
        // size instead and keeps it at 1 or more.
        if (font.pointSizeF() > 0)
            f.setPointSizeF(font.pointSizeF() * factor);
        else
            f.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * factor)));
        return f;
    };
    // The search starts at the proportional factor, floored at 0.7. For example, width 200 and
    // length 150 gives 0.75. It then steps down by 0.02 until the text fits or the factor reaches
    // 0.7.
    double factor = std::max(0.7, length / width);
    fitted.font = scaled(factor);
    while (factor > 0.7 && QFontMetrics(fitted.font).horizontalAdvance(text) > length) {
        factor = std::max(0.7, factor - 0.02);
        fitted.font = scaled(factor);
    }
    // elidedText leaves a text that already fits as it is, so only a title still too long at 70 %
    // loses its end.
    fitted.text = QFontMetrics(fitted.font).elidedText(text, Qt::ElideRight, length);
    return fitted;
}

LogPlotFrame paintLogPlot(QPainter& p, const QRect& area, const LogPlot& plot, const QColor& background,
                          const QColor& foreground)
{
    // Every return path below reaches the matching restore, so the caller's pen, brush and
    // transform come back unchanged.
    p.save();
    const QColor paper = background.isValid() ? background : QColor(Qt::white);
    const QColor ink = readableOn(foreground.isValid() ? foreground : QColor(Qt::black), paper, kTextContrast);
    const QColor gridMajor = readableOn(mixColours(paper, ink, 0.35), paper, 1.6);
    const QColor gridMinor = mixColours(paper, ink, 0.15);
    const bool dark = isDarkBackground(paper);
    const QFontMetrics metrics(p.font());
    const int line = metrics.height();

    // The extent of the points.
    double x0 = std::numeric_limits<double>::infinity(), x1 = 0, y1 = 0;
    for (const LogPlotTrace& t : plot.traces)
        for (size_t i = 0; i < t.x.size() && i < t.y.size(); ++i)
            if (t.x[i] > 0 && t.y[i] > 0 && std::isfinite(t.x[i]) && std::isfinite(t.y[i])) {
                x0 = std::min(x0, t.x[i]);
                x1 = std::max(x1, t.x[i]);
                y1 = std::max(y1, t.y[i]);
            }
    double y0 = std::numeric_limits<double>::infinity();
    for (const LogPlotTrace& t : plot.traces)
        for (size_t i = 0; i < t.x.size() && i < t.y.size(); ++i)
            if (t.x[i] > 0 && t.y[i] > 0 && std::isfinite(t.y[i]))
                y0 = std::min(y0, t.y[i]);

    LogPlotFrame frame;
    frame.empty = !(x1 > 0 && y1 > 0);
    if (!frame.empty) {
        // The 1e-9 nudges keep exact powers of ten on their own decade despite log10 rounding. For
        // example, x0 = 3 and x1 = 500 give decades 0 to 3. The x axis always spans at least one
        // decade.
        frame.xFirstDecade = static_cast<int>(std::floor(std::log10(x0) + 1e-9));
        frame.xLastDecade = std::max(frame.xFirstDecade + 1, static_cast<int>(std::ceil(std::log10(x1) - 1e-9)));
        frame.yLastDecade = static_cast<int>(std::ceil(std::log10(y1) - 1e-9));
        // The bottom decade lies between 8 and 1 decades below the top. For example, y1 = 0.5
        // gives a top of 0, and y0 = 1e-12 (decade -12) is clamped to -8.
        frame.yFirstDecade = std::clamp(static_cast<int>(std::floor(std::log10(y0) + 1e-9)),
                                        frame.yLastDecade - kLogPlotDecades, frame.yLastDecade - 1);
    }
    int labelWidth = metrics.horizontalAdvance(QStringLiteral("0.001"));
    for (int k = frame.yFirstDecade; k <= frame.yLastDecade; ++k)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(decadeText(k)));
    // The legend in rows under the title, left to right, each entry a line
    // in its colour and its text, so that it covers no trace.
    const int left = area.left() + line + 6 + labelWidth + 4;
    // Three digits' width is kept free on the right for the last decade label, which is centred on
    // that edge.
    const int right = area.right() - metrics.horizontalAdvance(QStringLiteral("000"));
    const int rowHeight = line + 2;
    std::vector<QPoint> entries;
    int x = left, y = area.top() + line + 4;
    for (const LogPlotTrace& t : plot.traces) {
        const int w = 26 + metrics.horizontalAdvance(t.name) + 12;
        // A row wraps only after its first entry, so a name wider than the row still gets a row of
        // its own. Each entry is a 26 px swatch area, then its text, then a 12 px gap.
        if (x > left && x + w > right) {
            x = left;
            y += rowHeight;
        }
        entries.emplace_back(x, y);
        x += w;
    }
    const int legendBottom = plot.traces.empty() ? area.top() + line + 4 : y + rowHeight;
    // Title on top, then the legend; the y title turned up the left; decade
    // labels; the x title under the decade labels.
    frame.data = QRect(QPoint(left, legendBottom + 4), QPoint(right, area.bottom() - (2 * line + 8)));
    const QRect data = frame.data;

    p.setPen(ink);
    p.drawText(QRect(area.left(), area.top(), area.width(), line + 4), Qt::AlignHCenter | Qt::AlignTop, plot.title);
    p.drawText(QRect(data.left(), data.bottom() + line + 6, data.width(), line + 2), Qt::AlignHCenter | Qt::AlignTop,
               plot.xTitle);
    p.save();
    // After the -90° turn, the rectangle starting at -height/2 centres the y title along the data
    // area's height.
    p.translate(area.left(), data.center().y());
    p.rotate(-90);
    {
        const FittedTitle title = fitTitle(p.font(), plot.yTitle, data.height());
        p.setFont(title.font);
        p.drawText(QRect(-data.height() / 2, 0, data.height(), line + 2), Qt::AlignHCenter | Qt::AlignTop, title.text);
    }
    p.restore();

    // When there are no points or the area is smaller than 10 px, only the frame and the empty
    // text are drawn. The returned frame still carries the decades found above.
    if (frame.empty || data.width() < 10 || data.height() < 10) {
        p.drawRect(data);
        p.drawText(data, Qt::AlignCenter, plot.empty);
        p.restore();
        return frame;
    }
    const double lx0 = frame.xFirstDecade, lx1 = frame.xLastDecade;
    const double ly0 = frame.yFirstDecade, ly1 = frame.yLastDecade;
    // The divisors are never zero: the x decades differ by at least 1, and the y bottom is clamped
    // to at most top - 1.
    const auto X = [&](double v) { return data.left() + (std::log10(v) - lx0) / (lx1 - lx0) * data.width(); };
    const auto Y = [&](double v) { return data.bottom() - (std::log10(v) - ly0) / (ly1 - ly0) * data.height(); };

    // The grid: every decade, lighter lines at 2 .. 9 times it.
    for (int k = frame.xFirstDecade; k <= frame.xLastDecade; ++k) {
        // Minor lines at 2 to 9 times a decade are drawn only below the last decade, so none fall
        // past the data area's edge.
        for (int m = 1; m <= 9 && (m == 1 || k < frame.xLastDecade); ++m) {
            const double x = X(m * std::pow(10.0, k));
            p.setPen(m == 1 ? gridMajor : gridMinor);
            p.drawLine(QPointF(x, data.top()), QPointF(x, data.bottom()));
        }
        p.setPen(ink);
        const QString label = decadeText(k);
        const int w = metrics.horizontalAdvance(label);
        p.drawText(QRectF(X(std::pow(10.0, k)) - w / 2.0 - 2, data.bottom() + 3, w + 4, line), Qt::AlignCenter, label);
    }
    for (int k = frame.yFirstDecade; k <= frame.yLastDecade; ++k) {
        for (int m = 1; m <= 9 && (m == 1 || k < frame.yLastDecade); ++m) {
            const double y = Y(m * std::pow(10.0, k));
            p.setPen(m == 1 ? gridMajor : gridMinor);
            p.drawLine(QPointF(data.left(), y), QPointF(data.right(), y));
        }
        p.setPen(ink);
        p.drawText(QRectF(data.left() - labelWidth - 4, Y(std::pow(10.0, k)) - line / 2.0, labelWidth, line),
                   Qt::AlignRight | Qt::AlignVCenter, decadeText(k));
    }
    p.setPen(ink);
    p.setBrush(Qt::NoBrush);
    p.drawRect(data);

    // The traces, Z first so that X lies on top as in the graph.
    p.save();
    // Clipping keeps trace segments inside the data rectangle, including those pushed below it by
    // the floor.
    p.setClipRect(data.adjusted(1, 1, 0, 0));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Values below the bottom decade are drawn at a tenth of it, below the area, so the clipped
    // line runs off the bottom instead of ending early. For example, with ly0 = -8, a value of
    // 1e-12 is drawn at the position of 1e-9.
    const double floor = std::pow(10.0, ly0);
    for (auto it = plot.traces.rbegin(); it != plot.traces.rend(); ++it) {
        QPainterPath path;
        bool open = false;
        for (size_t i = 0; i < it->x.size() && i < it->y.size(); ++i) {
            // A point with non-positive x or a non-finite or non-positive y ends the current
            // subpath, and the next good point starts a new one with moveTo.
            if (!(it->x[i] > 0) || !std::isfinite(it->y[i]) || !(it->y[i] > 0)) {
                open = false;
                continue;
            }
            const QPointF at(X(it->x[i]), Y(std::max(it->y[i], floor / 10)));
            if (open)
                path.lineTo(at);
            else
                path.moveTo(at);
            open = true;
        }
        QPen pen(dark ? readableOn(it->colour, paper, kLineContrast) : it->colour);
        pen.setWidthF(1.2);
        p.setPen(pen);
        p.drawPath(path);
    }
    p.restore();

    // entries holds one position per trace, in the same order as the traces it was built from.
    for (size_t i = 0; i < plot.traces.size(); ++i) {
        const QPoint at = entries[i];
        QPen pen(dark ? readableOn(plot.traces[i].colour, paper, kLineContrast) : plot.traces[i].colour);
        pen.setWidth(2);
        p.setPen(pen);
        // The swatch is an 18 px line, 2 px wide, across the middle of the entry's row.
        p.drawLine(at.x() + 2, at.y() + rowHeight / 2, at.x() + 20, at.y() + rowHeight / 2);
        p.setPen(ink);
        p.drawText(QRect(at.x() + 26, at.y(), metrics.horizontalAdvance(plot.traces[i].name) + 4, rowHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, plot.traces[i].name);
    }
    p.restore();
    return frame;
}

// Unlike the plot, the table starts at bin 0, so the mean bin is included.
QByteArray psdCsv(const ShockPsd& psd) { return csv("(G^2/Hz)", psd.frequencyHz, psd.density, 0); }

QByteArray srsCsv(const ShockSrs& srs) { return csv("(G)", srs.frequencyHz, srs.response, 0); }

}  // namespace zelt
