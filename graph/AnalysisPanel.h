// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The analysis beside the graph, of the whole recording or of an interval
// selected in it, on pages: the statistics (per axis the maximum, minimum,
// mean, RMS, standard deviation, peak-to-peak and crest factor, the peak of
// the acceleration vector with its time), the shock events above a
// threshold the user gives, and for regular sampling the PSD, the SRS and
// the amplitude spectrum with each axis's dominant frequency. Pages rather
// than one column keep the panel small enough to stand beside the graph
// window, clear of its controls, on the smallest screen the tool supports.
#include "graph/GraphModel.h"
#include "graph/GraphPainter.h"
#include "graph/SpectrumPlot.h"

#include <QCoreApplication>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;

namespace zelt {

// The spectrum drawn: amplitude against frequency, X Y Z in the graph's colours.
class SpectrumView : public QWidget {
public:
    explicit SpectrumView(QWidget* parent = nullptr);
    void setSpectra(const IntervalAnalysis& analysis, ValueUnit unit);
    // What is shown instead of a spectrum, in the current language.
    QString note() const { return note_ ? QCoreApplication::translate("zelt", note_) : QString(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IntervalAnalysis analysis_;
    ValueUnit unit_ = ValueUnit::G;
    const char* note_ = nullptr;  // a marked text
};

// A PSD or SRS drawn (log-log), or a note why there is none.
class LogPlotView : public QWidget {
public:
    explicit LogPlotView(QWidget* parent = nullptr);
    void setPlot(const std::optional<LogPlot>& plot, const QString& note);
    const std::optional<LogPlot>& plot() const { return plot_; }
    QString note() const { return note_; }
    // The last paint's data area and decades.
    const LogPlotFrame& frame() const { return frame_; }
    // Draws it as the view does, on any painter, in an area of that size.
    void paintOn(QPainter& painter, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<LogPlot> plot_;
    QString note_;
    LogPlotFrame frame_;
};

class AnalysisPanel : public QWidget {
public:
    explicit AnalysisPanel(QWidget* owner);
    void showAnalysis(const IntervalAnalysis& analysis, const GraphSampleTable& table, ValueUnit unit);
    // The shock measures, once computed: events (none when no threshold is
    // given), PSD and SRS (none for irregular sampling).
    void showShock(const ShockSummary& summary, const std::optional<std::vector<ShockEvent>>& events,
                   const std::optional<ShockPsd>& psd, const std::optional<ShockSrs>& srs);
    // While the measures are computed: the share done (0 .. 1); a negative
    // value hides the bar.
    void showProgress(double done);
    // The event row that is marked; -1 none.
    void markEvent(int index);

    QTabWidget* Tabs = nullptr;
    QWidget* StatsPage = nullptr;
    QWidget* EventsPage = nullptr;
    QWidget* PsdPage = nullptr;
    QWidget* SrsPage = nullptr;
    QWidget* SpectrumPage = nullptr;
    QLabel* Summary = nullptr;
    QTableWidget* Table = nullptr;
    SpectrumView* Spectrum = nullptr;
    QLineEdit* ThresholdEdit = nullptr;  // G
    QLineEdit* HoldOffEdit = nullptr;    // s
    QLabel* EventCount = nullptr;
    QTableWidget* EventTable = nullptr;
    LogPlotView* PsdView = nullptr;
    LogPlotView* SrsView = nullptr;
    QPushButton* PsdExport[4] = {};  // PNG, SVG, PDF, CSV
    QPushButton* SrsExport[4] = {};
    QProgressBar* Progress = nullptr;
    QPushButton* SaveCsvButton = nullptr;
    std::function<void()> onSaveCsv;
    std::function<void()> onThreshold;        // the threshold or hold-off typed (Return or leaving the field)
    std::function<void(int)> onEventClicked;  // an event's index
    std::function<void(bool srs, const QString& format)> onExportPlot;

    const std::vector<ShockEvent>& events() const { return events_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
    void retranslateRows();
    std::function<QString()> summary_;  // the summary of the interval shown, in the current language
    // Sizes the columns so that every cell's text is whole.
    void fitColumns();
    std::vector<ShockEvent> events_;
    // What showShock shows, kept to write it again in another language.
    struct ShownShock {
        ShockSummary summary;
        std::optional<std::vector<ShockEvent>> events;
        std::optional<ShockPsd> psd;
        std::optional<ShockSrs> srs;
    };
    std::optional<ShownShock> shock_;
    int markedEvent_ = -1;
    QStackedWidget* progressSlot_ = nullptr;
};

// A value in the unit: G as is, or m/s².
double inUnit(double g, ValueUnit unit);
QString unitText(ValueUnit unit);
// A frequency as a reader takes it in: Hz from 1 Hz up (with the decimals
// given), below that mHz and then µHz with three significant digits, so that
// a recording of one sample a minute reads "8.33 mHz", not "0.0 Hz".
QString frequencyText(double hz, int hzDecimals = 2);

}  // namespace zelt
