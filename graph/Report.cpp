// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/Report.h"

#include "graph/GraphPainter.h"
#include "graph/PlotMath.h"
#include "ZeltVersion.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace zelt {

namespace {

// The report's texts, in Japanese, marked for the translation tools;
// shown through the caller's translation.
const char* const kTitle = QT_TRANSLATE_NOOP("zelt", "衝撃・振動解析レポート");
const char* const kMade = QT_TRANSLATE_NOOP("zelt", "作成: %1  %2");
const char* const kSource = QT_TRANSLATE_NOOP("zelt", "データ: %1");
const char* const kHeadLines = QT_TRANSLATE_NOOP("zelt", "記録のヘッダ (ロガーの識別と設定)");
const char* const kRecording = QT_TRANSLATE_NOOP("zelt", "記録: %1 〜 %2  (%3 サンプル, %4 秒)");
const char* const kInterval = QT_TRANSLATE_NOOP("zelt", "解析区間: %1 〜 %2  (%3 サンプル, %4 秒)");
const char* const kRegular = QT_TRANSLATE_NOOP("zelt", "サンプリング間隔: %1 ms");
const char* const kIrregular = QT_TRANSLATE_NOOP("zelt", "サンプリング間隔: 一定ではありません (PSD, SRS, ΔV なし)");
const char* const kGraphTitle = QT_TRANSLATE_NOOP("zelt", "記録全体のグラフ (橙: イベント)");
const char* const kParameters = QT_TRANSLATE_NOOP("zelt", "解析条件");
const char* const kParameterText = QT_TRANSLATE_NOOP("zelt", "しきい値 %1 (合成加速度), ホールドオフ %2 s, PSD セグメント %3 サンプル (ウェルチ法, ハン窓, 50% 重なり), "
    "SRS Q=%4, %5 〜 %6 Hz (1/12 オクターブ, 最大絶対加速度)");
const char* const kNotApplicable = QT_TRANSLATE_NOOP("zelt", "なし");
const char* const kSummary = QT_TRANSLATE_NOOP("zelt", "概要");
const char* const kAxis = QT_TRANSLATE_NOOP("zelt", "軸");
const char* const kMin = QT_TRANSLATE_NOOP("zelt", "最小");
const char* const kMax = QT_TRANSLATE_NOOP("zelt", "最大");
const char* const kMean = QT_TRANSLATE_NOOP("zelt", "平均");
const char* const kStd = QT_TRANSLATE_NOOP("zelt", "標準偏差");
const char* const kPeakToPeak = QT_TRANSLATE_NOOP("zelt", "ピーク間");
const char* const kCrest = QT_TRANSLATE_NOOP("zelt", "クレストファクタ");
const char* const kVectorPeak = QT_TRANSLATE_NOOP("zelt", "合成加速度の最大: %1 G  (%2)");
const char* const kTemperature = QT_TRANSLATE_NOOP("zelt", "温度: 最小 %1 ℃, 最大 %2 ℃, 平均 %3 ℃");
const char* const kHumidity = QT_TRANSLATE_NOOP("zelt", "湿度: 最小 %1 %RH, 最大 %2 %RH, 平均 %3 %RH");
const char* const kEvents = QT_TRANSLATE_NOOP("zelt", "イベント: 全 %1 件 (ピークの大きい順に %2 件)");
const char* const kNoEvents = QT_TRANSLATE_NOOP("zelt", "イベント: しきい値以上のサンプルはありません");
const char* const kNoThreshold = QT_TRANSLATE_NOOP("zelt", "イベント: しきい値が指定されていないため、求めていません");
const char* const kStart = QT_TRANSLATE_NOOP("zelt", "開始時刻");
const char* const kDuration = QT_TRANSLATE_NOOP("zelt", "継続 s");
const char* const kVector = QT_TRANSLATE_NOOP("zelt", "合成");
const char* const kDeltaV = QT_TRANSLATE_NOOP("zelt", "ΔV m/s (X, Y, Z)");
const char* const kSpectra = QT_TRANSLATE_NOOP("zelt", "スペクトル");
const char* const kNoSpectra = QT_TRANSLATE_NOOP("zelt", "サンプリング間隔が一定ではないため、PSD と SRS はありません");
const char* const kPage = QT_TRANSLATE_NOOP("zelt", "%1 / %2 ページ");
const char* const kNoSrs = QT_TRANSLATE_NOOP("zelt", "SRS なし: %1 〜 %2 Hz にナイキスト周波数未満の固有振動数がありません");

// Looks the text up through the caller's translate function when one is given; otherwise the
// source text is shown as it is.
QString tr(const ReportOptions& o, const char* japanese)
{
    const QString source = QString::fromUtf8(japanese);
    return o.translate ? o.translate(source) : source;
}

// Fixed-point text with three decimals unless asked otherwise: 0.5 gives "0.500".
QString num(double v, int decimals = 3) { return QString::number(v, 'f', decimals); }
QString timeOf(std::int64_t ms) { return QString::fromLatin1(formatShockTime(ms)); }

// With the writer at 72 units an inch, these are page units. The printable area is the page less
// this margin on each side.
constexpr double kMargin = 40;  // points, on every side

// Draws on a page and remembers where.
class Sheet {
public:
    // Each Sheet begins a new entry in drawn, so drawn holds one list of rectangles per page.
    // drawn is held by reference and must outlive the sheet.
    Sheet(QPainter& p, const QRectF& printable, std::vector<std::vector<QRectF>>& drawn)
        : p_(p), area_(printable), drawn_(drawn)
    {
        drawn_.emplace_back();
        y_ = area_.top();
    }
    QPainter& painter() { return p_; }
    const QRectF& area() const { return area_; }
    double y() const { return y_; }
    // The height still free on the page, from the writing position down to the area's bottom. It
    // goes negative once the position has passed the bottom.
    double left() const { return area_.bottom() - y_; }
    void skip(double h) { y_ += h; }
    // The writing position returns to the top and a fresh rectangle list starts, so later marks
    // belong to the new page.
    void newPage(QPdfWriter& pdf)
    {
        pdf.newPage();
        drawn_.emplace_back();
        y_ = area_.top();
    }
    // Text across the width, wrapped; returns its height.
    double text(const QString& s, const QFont& font, Qt::Alignment align = Qt::AlignLeft)
    {
        p_.setFont(font);
        const QRectF box(area_.left(), y_, area_.width(), area_.bottom() - y_);
        // Measured in the same box with the same flags as the drawn text, so the height advanced
        // and the rectangle marked match what is drawn.
        const QRectF used = p_.boundingRect(box, int(align) | Qt::TextWordWrap, s);
        p_.drawText(box, int(align) | Qt::TextWordWrap, s);
        mark(used);
        y_ += used.height();
        return used.height();
    }
    // Text in a cell of a table row.
    void cell(const QRectF& r, const QString& s, Qt::Alignment align)
    {
        // Cells are centred vertically in their row; the caller advances the position, not cell.
        const QRectF used = p_.boundingRect(r, int(align) | Qt::AlignVCenter, s);
        p_.drawText(r, int(align) | Qt::AlignVCenter, s);
        mark(used);
    }
    void mark(const QRectF& r) { drawn_.back().push_back(r); }

private:
    QPainter& p_;
    QRectF area_;
    std::vector<std::vector<QRectF>>& drawn_;
    double y_ = 0;
};

// A table, the first row the titles: each column as wide as its widest
// text, the room left shared out in proportion to weights; where the texts
// together are wider than the page, the font is made smaller until they fit.
void table(Sheet& sheet, QFont font, const std::vector<double>& weights, const std::vector<QStringList>& rows)
{
    // Up to six passes. Each pass measures every column's widest text plus 8 of padding. It stops
    // when the sum fits the width or the font is down to 5 points; otherwise it shrinks the font
    // by a tenth.
    QPainter& p = sheet.painter();
    const QRectF area = sheet.area();
    const size_t columns = weights.size();
    std::vector<double> widths(columns, 0);
    for (int attempt = 0; attempt < 6; ++attempt) {
        const QFontMetricsF metrics(font);
        std::fill(widths.begin(), widths.end(), 0.0);
        for (const QStringList& row : rows)
            for (size_t c = 0; c < columns && c < size_t(row.size()); ++c)
                widths[c] = std::max(widths[c], metrics.horizontalAdvance(row[int(c)]) + 8);
        double total = 0;
        for (const double w : widths)
            total += w;
        if (total <= area.width() || font.pointSizeF() <= 5)
            break;
        font.setPointSizeF(font.pointSizeF() * 0.9);
    }
    double total = 0, weightTotal = 0;
    for (size_t c = 0; c < columns; ++c) {
        total += widths[c];
        weightTotal += weights[c];
    }
    // The leftover width is shared out by the weights. When the texts are wider than the page
    // there is none left over, and columns keep their measured widths.
    const double spare = std::max(0.0, area.width() - total);
    for (size_t c = 0; c < columns; ++c)
        widths[c] += spare * weights[c] / weightTotal;
    p.setFont(font);
    // The row height is the font's line height plus 4 points; each cell is inset 3 points on each
    // side.
    const double rowHeight = QFontMetricsF(font).height() + 4;
    for (size_t r = 0; r < rows.size(); ++r) {
        double x = area.left();
        const double y = sheet.y();
        // The title row gets the darker band and every second data row (2, 4, …) the lighter one,
        // so the first data row is unshaded.
        if (r == 0 || r % 2 == 0)
            p.fillRect(QRectF(area.left(), y, area.width(), rowHeight), r == 0 ? QColor(0xE4, 0xE4, 0xE4) : QColor(0xF6, 0xF6, 0xF6));
        for (size_t c = 0; c < columns; ++c) {
            if (c < size_t(rows[r].size()))
                sheet.cell(QRectF(x + 3, y, widths[c] - 6, rowHeight), rows[r][int(c)], c == 0 ? Qt::AlignLeft : Qt::AlignRight);
            x += widths[c];
        }
        sheet.skip(rowHeight);
    }
    // A grey rule closes the table, followed by 6 points of space; the pen returns to black for
    // the texts that follow.
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(QPointF(area.left(), sheet.y()), QPointF(area.right(), sheet.y()));
    p.setPen(Qt::black);
    sheet.skip(6);
}

// The whole recording as the graph window fits it with 全体, painted at the
// window's size and scaled to the page's width.
double graph(Sheet& sheet, const GraphSampleTable& t, int count, int countsPerG, const std::vector<std::pair<int, int>>& events,
             std::pair<int, int> interval)
{
    GraphView v;
    v.size = QSize(800, 550);
    v.originX = 28;
    v.originY = 275;
    v.lineCount = count;
    v.countsPerG = countsPerG;
    // White paper with black ink; background is now valid, so the paint fills it first.
    v.paper = v.background = QColor(Qt::white);
    v.ink = v.shadow = QColor(Qt::black);
    v.events = events;
    v.selectionFirst = interval.first;
    v.selectionLast = interval.second;
    const auto [first, last] = sampleTimeExtremes(t);
    // Without sample times (first < 0), the graph keeps its default scale and centre row and shows
    // no time texts.
    if (first >= 0) {
        const int centre = centreLineX(v.size.width(), v.originX);
        // The usable pixels on each side of the centre line: 2 short of the axis and of the right
        // edge, and at least 1.
        const int leftPx = std::max(1, centre - v.originX - 2);
        const int rightPx = std::max(1, v.size.width() - centre - 2);
        const std::int64_t t0 = t.timeMs[first], t1 = t.timeMs[last];
        // The centre row is the sample nearest the time that splits the span in the pixels' ratio.
        // The scale then fits the actual times on either side of that row. Example: 30 s on each
        // side into 380 px needs 790 tenths, giving {100, 10, 790}.
        const int row = nearestSample(t, t0 + (t1 - t0) * leftPx / (leftPx + rightPx));
        const ScaleChoice c = scaleForTenths(fitTenths(t.timeMs[row] - t0, t1 - t.timeMs[row], leftPx, rightPx));
        v.scale = TimeScale{c.numerator, c.denominator, c.divisor};
        v.centreRow = row;
        v.texts.emplace_back(QPoint(130, 22), t.firstText);
        v.texts.emplace_back(QPoint(290, 22), t.lastText);
    }
    QPainter& p = sheet.painter();
    const QRectF area = sheet.area();
    // One view unit becomes width/800 points. On an A4 page's 515-point printable width that is
    // about 0.64, so the 550-unit height takes about 354 points.
    const double scale = area.width() / v.size.width();
    const QRectF place(area.left(), sheet.y(), area.width(), v.size.height() * scale);
    // save/restore undo the translation, scale and clip, so the frame and the texts below are
    // drawn in page points.
    p.save();
    p.translate(place.topLeft());
    p.scale(scale, scale);
    // Keeps the paint inside the view's rectangle.
    p.setClipRect(QRect(QPoint(0, 0), v.size));
    paintGraph(p, t, v);
    p.restore();
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(place);
    p.setPen(Qt::black);
    // The whole picture counts as one drawn rectangle.
    sheet.mark(place);
    sheet.skip(place.height() + 8);
    return place.height();
}

}  // namespace

// The tool name with the build's version, used as the PDF's creator and in every footer.
QString reportToolName() { return QStringLiteral("ZELT-VIEW %1").arg(QStringLiteral(ZELT_VERSION)); }

ReportAnalysis analyseForReport(const ShockData& recording, const ReportOptions& o)
{
    ReportAnalysis a;
    // When either bound is given, only that stretch is analysed; otherwise the whole recording is.
    // The summary, PSD and SRS always come from this data. Events are found only with a threshold;
    // without one the list stays empty.
    a.data = (o.fromMs || o.toMs) ? selectTimes(recording, o.fromMs, o.toMs) : recording;
    a.summary = shockSummary(a.data);
    if (o.thresholdG)
        a.events = shockEvents(a.data, EventOptions{*o.thresholdG, o.holdOffSeconds});
    a.psd = shockPsd(a.data, o.psdSegment);
    a.srs = shockSrs(a.data, o.srs);
    return a;
}

ReportResult writeReport(const ByteLines& lines, const ReportOptions& o)
{
    ReportResult result;
    // A recording the reader rejects returns the reader's error and no PDF.
    const ShockReadResult read = readShockData(lines);
    if (!read.data) {
        result.error = read.error;
        return result;
    }
    const ShockData& recording = *read.data;
    const ReportAnalysis a = analyseForReport(recording, o);
    const ShockSummary& s = a.summary;

    GraphSampleTable t;
    // The graph's own table is parsed from all the lines, separately from the recording used for
    // analysis.
    parseRecording(lines, lines.size(), t);
    std::vector<std::pair<int, int>> eventRows;
    // Events index samples of the analysed data, and its row list turns them into the line numbers
    // that the graph's events and interval use.
    for (const ShockEvent& e : a.events)
        eventRows.emplace_back(a.data.row[e.first], a.data.row[e.last]);
    std::pair<int, int> interval{-1, -1};
    // An interval is shaded only when a selection was asked for and it kept samples.
    if ((o.fromMs || o.toMs) && !a.data.empty())
        interval = {a.data.row.front(), a.data.row.back()};

    QBuffer buffer(&result.pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(72);  // one unit a point
    pdf.setPageSize(o.pageSize);
    // With zero page margins, kMargin is the only margin, and it is kept by this code within the
    // full page.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(tr(o, kTitle));
    pdf.setCreator(reportToolName());
    const QSizeF page = o.pageSize.size(QPageSize::Point);
    result.printable = QRectF(kMargin, kMargin, page.width() - 2 * kMargin, page.height() - 2 * kMargin);
    QPainter p(&pdf);
    // If the painter could not start on the writer, the function returns with the error text
    // "PDF".
    if (!p.isActive()) {
        result.error = QStringLiteral("PDF");
        return result;
    }
    // Room for the page number at the foot.
    const QRectF body = result.printable.adjusted(0, 0, 0, -18);
    QFont base = p.font();
    base.setPointSizeF(8.5);
    QFont small = base;
    small.setPointSizeF(7.5);
    QFont heading = base;
    heading.setPointSizeF(11);
    heading.setBold(true);
    QFont title = base;
    title.setPointSizeF(15);
    title.setBold(true);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSizeF(7.5);

    const bool regular = s.intervalSeconds.has_value();
    // The page count is fixed before drawing because every footer prints it; there is a third page
    // only when sampling is regular.
    const int pages = regular ? 3 : 2;
    Sheet sheet(p, body, result.drawn);
    // Draws in the bottom 14 points of the printable area, inside the 18 that the body leaves out.
    // It marks its texts on the current page's list, so it must be called before newPage.
    const auto footer = [&](int n) {
        p.setFont(small);
        const QRectF r(result.printable.left(), result.printable.bottom() - 14, result.printable.width(), 14);
        const QString left = reportToolName();
        const QString right = tr(o, kPage).arg(n).arg(pages);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, left);
        p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, right);
        sheet.mark(p.boundingRect(r, Qt::AlignLeft | Qt::AlignVCenter, left));
        sheet.mark(p.boundingRect(r, Qt::AlignRight | Qt::AlignVCenter, right));
    };

    // ---- Page 1: what was recorded, and the graph.
    sheet.text(tr(o, kTitle), title);
    sheet.skip(4);
    sheet.text(tr(o, kMade).arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")), reportToolName()),
               base);
    if (!o.source.isEmpty())
        sheet.text(tr(o, kSource).arg(o.source), base);
    sheet.skip(6);
    sheet.text(tr(o, kHeadLines), heading);
    // The lines before the first sample and after the last one, as written.
    const int firstSampleLine = recording.empty() ? lines.size() : recording.row.front();
    const int lastSampleLine = recording.empty() ? lines.size() - 1 : recording.row.back();
    QStringList head;
    for (int i = 0; i < std::min(firstSampleLine, 8); ++i)
        head << QString::fromLocal8Bit(lines.view(i).toByteArray()).trimmed();
    for (int i = lastSampleLine + 1; i < lines.size() && i < lastSampleLine + 4; ++i)
        if (!lines.view(i).trimmed().isEmpty())
            head << QString::fromLocal8Bit(lines.view(i).toByteArray()).trimmed();
    // A null and an empty QString compare equal, so this drops the blank lines among the leading
    // ones.
    head.removeAll(QString());
    sheet.text(head.join(QLatin1Char('\n')), mono);
    sheet.skip(6);
    if (!recording.empty()) {
        // This line covers the whole recording; the interval line below gives the analysed stretch
        // from the summary.
        sheet.text(tr(o, kRecording)
                       .arg(timeOf(recording.timeMs.front()), timeOf(recording.timeMs.back()))
                       .arg(recording.size())
                       .arg(num((recording.timeMs.back() - recording.timeMs.front()) / 1000.0, 3)),
                   base);
    }
    sheet.text(tr(o, kInterval).arg(timeOf(s.fromMs), timeOf(s.toMs)).arg(s.samples).arg(num(s.spanSeconds, 3)), base);
    // The interval is shown in ms: 0.001 s shows "1.000 ms".
    sheet.text(regular ? tr(o, kRegular).arg(num(*s.intervalSeconds * 1000, 3)) : tr(o, kIrregular), base);
    sheet.skip(6);
    sheet.text(tr(o, kGraphTitle), heading);
    graph(sheet, t, lines.size(), recording.countsPerG, eventRows, interval);
    sheet.text(tr(o, kParameters), heading);
    // fs is the sampling rate, used only for the SRS upper limit when none is given: fs / 8, so 1
    // ms sampling gives 1000 / 8 = 125 Hz.
    const double fs = regular ? 1.0 / *s.intervalSeconds : 0;
    const QString na = tr(o, kNotApplicable);
    sheet.text(tr(o, kParameterText)
                   .arg(o.thresholdG ? num(*o.thresholdG, 3) + QStringLiteral(" G") : na, num(o.holdOffSeconds, 3),
                        a.psd ? QString::number(a.psd->segment) : na, num(o.srs.q, 1),
                        QString::number(o.srs.fromHz, 'g', 4),
                        regular ? QString::number(o.srs.toHz > 0 ? o.srs.toHz : fs / 8, 'g', 4) : na),
               base);
    footer(1);

    // ---- Page 2: the summary and the events.
    sheet.newPage(pdf);
    sheet.text(tr(o, kSummary), heading);
    // The summary table has a title row and one row per axis, with values in G and the crest
    // factor to two decimals.
    std::vector<QStringList> rows{{tr(o, kAxis), tr(o, kMin), tr(o, kMax), tr(o, kMean), QStringLiteral("RMS"),
                                   tr(o, kStd), tr(o, kPeakToPeak), tr(o, kCrest)}};
    const char* const names[3] = {"X (G)", "Y (G)", "Z (G)"};
    for (int k = 0; k < 3; ++k) {
        const SeriesStats& x = s.axis[k];
        rows.push_back({QString::fromLatin1(names[k]), num(x.min), num(x.max), num(x.mean), num(x.rms), num(x.stdDev),
                        num(x.peakToPeak), num(x.crestFactor, 2)});
    }
    table(sheet, base, {1.1, 1, 1, 1, 1, 1, 1, 1.3}, rows);
    sheet.text(tr(o, kVectorPeak).arg(num(s.vectorPeak), timeOf(s.vectorPeakMs)), base);
    if (s.temperature)
        sheet.text(tr(o, kTemperature).arg(num(s.temperature->min, 1), num(s.temperature->max, 1), num(s.temperature->mean, 1)),
                   base);
    if (s.humidity)
        sheet.text(tr(o, kHumidity).arg(num(s.humidity->min, 1), num(s.humidity->max, 1), num(s.humidity->mean, 1)), base);
    sheet.skip(10);
    // Event positions are sorted by vector peak, largest first. The sort is stable, so equal peaks
    // keep their list order. The # column shows the position in the list plus 1, not the rank.
    std::vector<size_t> order(a.events.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t l, size_t r) { return a.events[l].vectorPeak > a.events[r].vectorPeak; });
    // As many rows as the page holds, at most the number asked for.
    const double rowHeight = QFontMetricsF(small).height() + 4;
    const double headingHeight = QFontMetricsF(heading).height() * 2.5;
    // The rows that fit in the remaining space, taking the heading as 2.5 lines of its font and
    // holding two rows back. A page that is already full gives 0.
    const size_t fit = static_cast<size_t>(std::max(0.0, (sheet.left() - headingHeight - 2 * rowHeight) / rowHeight));
    order.resize(std::min({order.size(), o.eventRows, fit}));
    // The heading distinguishes no threshold, no events found, and how many events are listed out
    // of how many.
    sheet.text(!o.thresholdG      ? tr(o, kNoThreshold)
               : a.events.empty() ? tr(o, kNoEvents)
                                  : tr(o, kEvents).arg(a.events.size()).arg(order.size()),
               heading);
    if (!a.events.empty()) {
        std::vector<QStringList> ev{{QStringLiteral("#"), tr(o, kStart), tr(o, kDuration), QStringLiteral("X G"),
                                     QStringLiteral("Y G"), QStringLiteral("Z G"), tr(o, kVector), tr(o, kDeltaV)}};
        for (const size_t i : order) {
            const ShockEvent& e = a.events[i];
            ev.push_back({QString::number(i + 1), timeOf(e.startMs), num(e.durationSeconds, 3), num(e.peak[0]),
                          num(e.peak[1]), num(e.peak[2]), num(e.vectorPeak),
                          e.deltaV ? QStringLiteral("%1, %2, %3").arg(num((*e.deltaV)[0]), num((*e.deltaV)[1]),
                                                                      num((*e.deltaV)[2]))
                                   : na});
        }
        table(sheet, small, {0.5, 2.6, 0.9, 0.9, 0.9, 0.9, 0.9, 2.2}, ev);
    }
    footer(2);

    // ---- Page 3: the spectra of regularly sampled data.
    if (regular) {
        sheet.newPage(pdf);
        sheet.text(tr(o, kSpectra), heading);
        p.setFont(base);
        // The remaining height, less a 12-point gap, is split in two: PSD in the upper half, SRS
        // in the lower. The plots mark their areas but do not move the writing position.
        const double h = (sheet.left() - 12) / 2;
        const QRect psdArea = QRectF(body.left(), sheet.y(), body.width(), h).toRect();
        const QRect srsArea = QRectF(body.left(), sheet.y() + h + 12, body.width(), h).toRect();
        if (a.psd) {
            paintLogPlot(p, psdArea, psdPlot(*a.psd, o.translate), Qt::white, Qt::black);
            sheet.mark(psdArea);
        }
        if (a.srs) {
            paintLogPlot(p, srsArea, srsPlot(*a.srs, o.translate), Qt::white, Qt::black);
            sheet.mark(srsArea);
        } else {
            // Say why the half page is empty.
            sheet.skip(h + 12);
            // The reason is written below the lower half, using the same upper limit as on page 1.
            sheet.text(tr(o, kNoSrs)
                           .arg(QString::number(o.srs.fromHz, 'g', 4),
                                QString::number(o.srs.toHz > 0 ? o.srs.toHz : fs / 8, 'g', 4)),
                       base);
        }
        if (!a.psd && !a.srs)
            sheet.text(tr(o, kNoSpectra), base);
        footer(3);
    }
    // Ending the painter finishes writing the PDF into result.pdf before the buffer closes.
    p.end();
    buffer.close();
    result.pages = pages;
    return result;
}

}  // namespace zelt
