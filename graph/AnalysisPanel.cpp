// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/AnalysisPanel.h"

#include "graph/PlotMath.h"
#include "platform/Language.h"
#include "platform/Readable.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QLabel>
#include <QPainter>
#include <QLine>
#include <QVector>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zelt {

// In G the value passes through; otherwise it is scaled by kStandardGravity to m/s².
double inUnit(double g, ValueUnit unit) { return unit == ValueUnit::G ? g : g * kStandardGravity; }
QString unitText(ValueUnit unit) { return unit == ValueUnit::G ? QStringLiteral("G") : QString::fromUtf8("m/s²"); }

// Non-finite gives "- Hz" and zero gives "0 Hz"; from 1 Hz up the caller's decimals apply. Below 1
// Hz it switches to mHz, and below 1 mHz to µHz. 0.496 Hz gives 496, which is at least 99.95, so
// it prints "496 mHz"; 0.0123 Hz gives "12.3 mHz".
QString frequencyText(double hz, int hzDecimals)
{
    if (!std::isfinite(hz))
        return QStringLiteral("- Hz");
    if (hz == 0)
        return QStringLiteral("0 Hz");
    if (std::abs(hz) >= 1)
        return QStringLiteral("%1 Hz").arg(QString::number(hz, 'f', hzDecimals));
    double value = hz * 1000;
    QString unit = QStringLiteral("mHz");
    if (std::abs(value) < 1) {
        value *= 1000;
        unit = QString::fromUtf8("µHz");
    }
    // Three significant digits.
    const double magnitude = std::abs(value);
    // The limits 99.95 and 9.995 are where rounding would carry into a fourth digit. 99.96 with
    // one decimal would print "100.0", so it gets 0 decimals and prints "100".
    const int decimals = magnitude >= 99.95 ? 0 : magnitude >= 9.995 ? 1 : 2;
    return QStringLiteral("%1 %2").arg(QString::number(value, 'f', decimals), unit);
}

namespace {

// Indexed by axis 0 to 2, in the X, Y, Z order of the table's columns; paintEvent picks a trace's
// colour with the same index.
const QColor kAxisColours[3] = {QColor(0xFF, 0x00, 0xFF), QColor(0x00, 0x00, 0xFF), QColor(0x00, 0x80, 0x00)};

QString number(double v, int decimals = 3) { return QString::number(v, 'f', decimals); }

}  // namespace

SpectrumView::SpectrumView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Spectrum"));
    // Small enough for the panel to stand beside the graph window, clear of
    // its controls, on the smallest screen the tool supports.
    setMinimumSize(260, 160);
    setAutoFillBackground(true);
}

// note_ keeps the untranslated source text and is translated at paint time, so a language change
// shows on the next repaint. A non-null note_ makes paintEvent draw only the frame and the note.
void SpectrumView::setSpectra(const IntervalAnalysis& analysis, ValueUnit unit)
{
    analysis_ = analysis;
    unit_ = unit;
    if (analysis.count < 4)
        note_ = QT_TRANSLATE_NOOP("zelt", "スペクトルなし: サンプルが少なすぎます");
    else if (!analysis.intervalSeconds)
        note_ = QT_TRANSLATE_NOOP("zelt", "スペクトルなし: サンプリング間隔が一定ではありません");
    else
        note_ = nullptr;
    update();
}

void SpectrumView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The margins leave 48 px on the left for the amplitude labels and 28 px below for the
    // frequency labels.
    const QRect area = rect().adjusted(48, 8, -12, -28);
    // In the palette's colours: the frame and texts in its text colour, the
    // traces lightened where the background is dark.
    const QColor paper = palette().color(backgroundRole());
    p.setPen(readableOn(palette().color(foregroundRole()), paper, kTextContrast));
    p.drawRect(area);
    if (note_) {
        p.drawText(area, Qt::AlignCenter, QCoreApplication::translate("zelt", note_));
        return;
    }
    double top = 0;
    double nyquist = 0;
    // Bin 0 is left out of the top value, so a large DC level cannot flatten the rest of the
    // trace. nyquist is the highest last-bin frequency, binHz · (bins − 1), of the three axes.
    for (const Spectrum& s : analysis_.spectrum) {
        for (size_t k = 1; k < s.amplitude.size(); ++k)
            top = std::max(top, inUnit(s.amplitude[k], unit_));
        nyquist = std::max(nyquist, s.binHz * (s.amplitude.size() ? s.amplitude.size() - 1 : 0));
    }
    // The fallbacks to 1 keep xOf and yOf from dividing by zero when every spectrum is empty or
    // all zero beyond DC.
    if (top <= 0)
        top = 1;
    if (nyquist <= 0)
        nyquist = 1;
    // Axes: frequency from 0 to half the sampling rate, amplitude from 0
    // to the largest amplitude outside DC (the offset would flatten the rest).
    p.drawText(QRect(0, area.top() - 4, 46, 16), Qt::AlignRight, number(top, 3));
    p.drawText(QRect(0, area.bottom() - 12, 46, 16), Qt::AlignRight, QStringLiteral("0"));
    p.drawText(QRect(area.left(), area.bottom() + 4, 60, 16), Qt::AlignLeft, QStringLiteral("0 Hz"));
    p.drawText(QRect(area.right() - 100, area.bottom() + 4, 100, 16), Qt::AlignRight, frequencyText(nyquist, 1));
    p.drawText(QRect(area.left(), area.bottom() + 4, area.width(), 16), Qt::AlignHCenter,
               QCoreApplication::translate("zelt", "振幅 (%1, ハン窓)").arg(unitText(unit_)));
    p.setClipRect(area.adjusted(1, 1, 0, 0));
    // The axes are drawn Z, Y, X, so the X trace ends on top.
    for (int a = 2; a >= 0; --a) {
        const Spectrum& s = analysis_.spectrum[a];
        TracePath path(area.left(), area.right());
        // A bin's x is its frequency as a share of nyquist across the width: bin 250 of 0.2 Hz
        // with nyquist 100 Hz lands halfway.
        const auto xOf = [&](size_t k) { return area.left() + std::llround(k * s.binHz / nyquist * area.width()); };
        const auto yOf = [&](size_t k) {
            // The min(1.0, …) caps a bin at the frame's top edge.
            return area.bottom() - std::llround(std::min(1.0, inUnit(s.amplitude[k], unit_) / top) * area.height());
        };
        // The segments start at bin 1, so the DC bin is never part of the trace.
        for (size_t k = 2; k < s.amplitude.size(); ++k)
            path.piece(xOf(k - 1), yOf(k - 1), xOf(k), yOf(k));
        // Only on a dark background is an axis colour lightened to the line contrast; on a light
        // one it is used as it is.
        p.setPen(isDarkBackground(paper) ? readableOn(kAxisColours[a], paper, kLineContrast) : kAxisColours[a]);
        QVector<QLine> lines;
        for (const PlotLine& l : path.lines())
            lines.append(QLine(l.from.x, l.from.y, l.to.x, l.to.y));
        p.drawLines(lines);
    }
}

namespace {

// The panel's texts, in Japanese, marked for the translation: shown in the
// current language, and again on a change of language (retranslateUi).
const char* const kPanelTitle = QT_TRANSLATE_NOOP("zelt", "区間解析");
const char* const kStatsTab = QT_TRANSLATE_NOOP("zelt", "統計");
const char* const kEventsTab = QT_TRANSLATE_NOOP("zelt", "イベント");
const char* const kSpectrumTab = QT_TRANSLATE_NOOP("zelt", "振幅スペクトル");
const char* const kThresholdCaption = QT_TRANSLATE_NOOP("zelt", "しきい値 (G):");
const char* const kHoldOffCaption = QT_TRANSLATE_NOOP("zelt", "ホールドオフ (s):");
const char* const kThresholdTip = QT_TRANSLATE_NOOP("zelt", "合成加速度 sqrt(x²+y²+z²) がこの値以上のサンプルの連続をイベントとします");
const char* const kNoThreshold = QT_TRANSLATE_NOOP("zelt", "しきい値を入力してください");
const char* const kBadThreshold = QT_TRANSLATE_NOOP("zelt", "しきい値は 0 より大きい数値で入力してください");
const char* const kEventCount = QT_TRANSLATE_NOOP("zelt", "イベント: %1 件");
const char* const kEventStart = QT_TRANSLATE_NOOP("zelt", "開始時刻");
const char* const kEventDuration = QT_TRANSLATE_NOOP("zelt", "継続 (s)");
const char* const kEventVector = QT_TRANSLATE_NOOP("zelt", "合成");
const char* const kIrregular = QT_TRANSLATE_NOOP("zelt", "サンプリング間隔が一定ではありません");
const char* const kComputing = QT_TRANSLATE_NOOP("zelt", "計算中...");
const char* const kSaveCsv = QT_TRANSLATE_NOOP("zelt", "区間をCSV保存...");

// Translates a marked Japanese source text in the "zelt" context into the current language.
QString text(const char* japanese) { return QCoreApplication::translate("zelt", japanese); }

}  // namespace

LogPlotView::LogPlotView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(260, 180);
    setAutoFillBackground(true);
}

void LogPlotView::setPlot(const std::optional<LogPlot>& plot, const QString& note)
{
    plot_ = plot;
    // The note is kept only when there is no plot; with a plot it is cleared.
    note_ = plot ? QString() : note;
    update();
}

void LogPlotView::paintOn(QPainter& p, const QRect& area)
{
    const QColor paper = palette().color(backgroundRole());
    const QColor ink = palette().color(foregroundRole());
    // Without a plot the frame and the note are drawn and frame_ is reset to an empty
    // LogPlotFrame. With a plot, frame_ is whatever paintLogPlot returns for the inset area.
    if (!plot_) {
        p.setPen(readableOn(ink, paper, kTextContrast));
        p.drawRect(area.adjusted(8, 8, -9, -9));
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, note_);
        frame_ = LogPlotFrame{};
        return;
    }
    frame_ = paintLogPlot(p, area.adjusted(4, 4, -4, -4), *plot_, paper, ink);
}

void LogPlotView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintOn(p, rect());
}

// A Qt::Tool window under owner, with the tabs Stats, Events, PSD, SRS and Spectrum in that order.
// Most of the tab titles and captions are left empty here and filled by retranslateUi at the end.
AnalysisPanel::AnalysisPanel(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("AnalysisPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    layout->addWidget(Tabs, 1);

    // Statistics.
    StatsPage = new QWidget;
    StatsPage->setObjectName(QStringLiteral("StatsPage"));
    auto* stats = new QVBoxLayout(StatsPage);
    stats->setContentsMargins(4, 4, 4, 4);
    Summary = new QLabel(StatsPage);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Summary->setWordWrap(true);
    stats->addWidget(Summary);
    // The 8 rows match, one for one, the cells array built in showAnalysis; the 3 columns are the
    // axes.
    Table = new QTableWidget(8, 3, StatsPage);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setHorizontalHeaderLabels({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    Table->setVerticalHeaderLabels({text("最大"), text("最小"), text("平均"), QStringLiteral("RMS"), text("標準偏差"),
                                    text("ピーク間"), text("クレストファクタ"), text("卓越周波数")});
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Rows as tall as the text needs: the whole table shows without scrolling.
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    // The minimum height is the rows' fixed total plus the header and both frame edges. That is
    // why the scroll bars can be switched off without cutting rows.
    Table->setMinimumHeight(Table->verticalHeader()->length() + Table->horizontalHeader()->sizeHint().height() +
                            2 * Table->frameWidth());
    Table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stats->addWidget(Table);
    stats->addStretch(1);
    Tabs->addTab(StatsPage, QString());

    // Events.
    EventsPage = new QWidget;
    EventsPage->setObjectName(QStringLiteral("EventsPage"));
    auto* events = new QVBoxLayout(EventsPage);
    events->setContentsMargins(4, 4, 4, 4);
    auto* fields = new QHBoxLayout;
    auto* thresholdLabel = new QLabel(EventsPage);
    thresholdLabel->setObjectName(QStringLiteral("ThresholdLabel"));
    ThresholdEdit = new QLineEdit(EventsPage);
    ThresholdEdit->setObjectName(QStringLiteral("ThresholdEdit"));
    ThresholdEdit->setMaximumWidth(70);
    thresholdLabel->setBuddy(ThresholdEdit);
    auto* holdOffLabel = new QLabel(EventsPage);
    holdOffLabel->setObjectName(QStringLiteral("HoldOffLabel"));
    HoldOffEdit = new QLineEdit(QStringLiteral("1"), EventsPage);
    HoldOffEdit->setObjectName(QStringLiteral("HoldOffEdit"));
    HoldOffEdit->setMaximumWidth(50);
    fields->addWidget(thresholdLabel);
    fields->addWidget(ThresholdEdit);
    fields->addWidget(holdOffLabel);
    fields->addWidget(HoldOffEdit);
    fields->addStretch(1);
    events->addLayout(fields);
    EventCount = new QLabel(EventsPage);
    EventCount->setObjectName(QStringLiteral("EventCount"));
    events->addWidget(EventCount);
    // The events in time order, numbered in the row titles.
    EventTable = new QTableWidget(0, 6, EventsPage);
    EventTable->setObjectName(QStringLiteral("EventTable"));
    EventTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EventTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    EventTable->setSelectionMode(QAbstractItemView::SingleSelection);
    EventTable->verticalHeader()->setDefaultSectionSize(EventTable->fontMetrics().height() + 6);
    EventTable->setMinimumHeight(120);
    events->addWidget(EventTable, 1);
    Tabs->addTab(EventsPage, QString());
    // Finishing either edit triggers the same callback, and nothing happens while onThreshold is
    // unset.
    const auto thresholdDone = [this] {
        if (onThreshold)
            onThreshold();
    };
    connect(ThresholdEdit, &QLineEdit::editingFinished, this, thresholdDone);
    connect(HoldOffEdit, &QLineEdit::editingFinished, this, thresholdDone);
    // The event index is read from column 0's UserRole data, not from the row number, so the click
    // names the event that the row shows.
    connect(EventTable, &QTableWidget::cellClicked, this, [this](int row, int) {
        const QTableWidgetItem* item = EventTable->item(row, 0);
        if (item && onEventClicked)
            onEventClicked(item->data(Qt::UserRole).toInt());
    });

    // PSD and SRS, each with its exports.
    const char* const formats[4] = {"PNG", "SVG", "PDF", "CSV"};
    // k = 0 builds the PSD page and k = 1 the SRS page. Each export button passes true for SRS and
    // the lower-cased format, such as "png".
    for (int k = 0; k < 2; ++k) {
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(k == 0 ? "PsdPage" : "SrsPage"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(4, 4, 4, 4);
        auto* view = new LogPlotView(page);
        view->setObjectName(QLatin1String(k == 0 ? "PsdView" : "SrsView"));
        column->addWidget(view, 1);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        QPushButton** buttons = k == 0 ? PsdExport : SrsExport;
        for (int f = 0; f < 4; ++f) {
            buttons[f] = new QPushButton(QLatin1String(formats[f]), page);
            buttons[f]->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(k == 0 ? "Psd" : "Srs"),
                                                                 QLatin1String(formats[f])));
            const QString format = QString::fromLatin1(formats[f]).toLower();
            connect(buttons[f], &QPushButton::clicked, this, [this, k, format] {
                if (onExportPlot)
                    onExportPlot(k == 1, format);
            });
            row->addWidget(buttons[f]);
        }
        column->addLayout(row);
        (k == 0 ? PsdPage : SrsPage) = page;
        (k == 0 ? PsdView : SrsView) = view;
        Tabs->addTab(page, QLatin1String(k == 0 ? "PSD" : "SRS"));
    }

    // The amplitude spectrum.
    SpectrumPage = new QWidget;
    SpectrumPage->setObjectName(QStringLiteral("SpectrumPage"));
    auto* spectrum = new QVBoxLayout(SpectrumPage);
    spectrum->setContentsMargins(4, 4, 4, 4);
    Spectrum = new SpectrumView(SpectrumPage);
    spectrum->addWidget(Spectrum, 1);
    Tabs->addTab(SpectrumPage, QString());

    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    // A range of 0 to 1000 shows progress in thousandths of the whole.
    Progress->setRange(0, 1000);
    // The bar has its room even while no computation runs (a blank page in
    // its place): the panel, placed clear of the graph's controls at its
    // size, does not grow when one starts.
    progressSlot_ = new QStackedWidget(this);
    // Page 0 of the slot is a blank widget that holds the bar's room; page 1 is the bar itself.
    progressSlot_->addWidget(new QWidget(progressSlot_));
    progressSlot_->addWidget(Progress);
    auto* bottom = new QHBoxLayout;
    SaveCsvButton = new QPushButton(this);
    SaveCsvButton->setObjectName(QStringLiteral("SaveCsvButton"));
    bottom->addWidget(SaveCsvButton);
    bottom->addWidget(progressSlot_, 1);
    layout->addLayout(bottom);
    connect(SaveCsvButton, &QPushButton::clicked, this, [this] {
        if (onSaveCsv)
            onSaveCsv();
    });
    // Every caption is filled here, in the current language, before the first resize.
    retranslateUi();
    resize(480, 440);
}

// A negative value hides the bar behind the blank page. Otherwise the value is clamped to [0, 1]
// and scaled: 0.25 becomes 250.
void AnalysisPanel::showProgress(double done)
{
    if (done < 0) {
        progressSlot_->setCurrentIndex(0);
        return;
    }
    Progress->setValue(static_cast<int>(std::clamp(done, 0.0, 1.0) * 1000));
    progressSlot_->setCurrentWidget(Progress);
}

void AnalysisPanel::showShock(const ShockSummary& summary, const std::optional<std::vector<ShockEvent>>& events,
                              const std::optional<ShockPsd>& psd, const std::optional<ShockSrs>& srs)
{
    // The arguments are kept so that retranslateUi can replay this call. The marked event is
    // reset, so a caller marks again afterwards.
    shock_ = ShownShock{summary, events, psd, srs};
    markedEvent_ = -1;
    events_ = events ? *events : std::vector<ShockEvent>{};
    EventTable->clearContents();
    EventTable->setRowCount(static_cast<int>(events_.size()));
    EventTable->setHorizontalHeaderLabels({text(kEventStart), text(kEventDuration),
                                           text(kEventVector) + QStringLiteral(" (G)"), QStringLiteral("X (G)"),
                                           QStringLiteral("Y (G)"), QStringLiteral("Z (G)")});
    if (!events) {
        bool ok = false;
        const QString typed = ThresholdEdit->text().trimmed();
        const double g = typed.toDouble(&ok);
        // Without events, an empty field or a finite positive threshold gives the "enter a
        // threshold" text. Only other non-empty text gives the bad-threshold message.
        EventCount->setText(text(typed.isEmpty() ? kNoThreshold : ok && std::isfinite(g) && g > 0 ? kNoThreshold : kBadThreshold));
    } else {
        EventCount->setText(text(kEventCount).arg(events_.size()));
    }
    for (size_t i = 0; i < events_.size(); ++i) {
        const ShockEvent& e = events_[i];
        // Month, day and time: the year is the recording's.
        const QString start = QString::fromLatin1(formatShockTime(e.startMs).mid(5));
        const QString cells[6] = {start, number(e.durationSeconds, 3), number(e.vectorPeak),
                                  number(e.peak[0]), number(e.peak[1]), number(e.peak[2])};
        EventTable->setVerticalHeaderItem(static_cast<int>(i), new QTableWidgetItem(QString::number(i + 1)));
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            // Every cell carries the event's index; the click handler and markEvent read it from
            // column 0.
            item->setData(Qt::UserRole, static_cast<int>(i));
            EventTable->setItem(static_cast<int>(i), c, item);
        }
    }
    EventTable->resizeColumnsToContents();
    const QString irregular = text(kIrregular);
    // A missing result leaves its view showing the irregular-interval note instead of a plot.
    PsdView->setPlot(psd ? std::optional<LogPlot>(psdPlot(*psd, translated)) : std::nullopt, irregular);
    SrsView->setPlot(srs ? std::optional<LogPlot>(srsPlot(*srs, translated)) : std::nullopt, irregular);
    const bool regular = summary.intervalSeconds.has_value();
    // A PSD or SRS tab is enabled only with a regular interval and a result. The export buttons
    // depend only on whether the result is there.
    Tabs->setTabEnabled(Tabs->indexOf(PsdPage), regular && psd);
    Tabs->setTabEnabled(Tabs->indexOf(SrsPage), regular && srs);
    for (int f = 0; f < 4; ++f) {
        PsdExport[f]->setEnabled(psd.has_value());
        SrsExport[f]->setEnabled(srs.has_value());
    }
}

// Selects the row whose column-0 index matches and scrolls to it; with no match the selection is
// cleared. markedEvent_ keeps the index either way, for a later retranslation.
void AnalysisPanel::markEvent(int index)
{
    markedEvent_ = index;
    for (int row = 0; row < EventTable->rowCount(); ++row) {
        const QTableWidgetItem* item = EventTable->item(row, 0);
        if (item && item->data(Qt::UserRole).toInt() == index) {
            EventTable->selectRow(row);
            EventTable->scrollToItem(item);
            return;
        }
    }
    EventTable->clearSelection();
}

void AnalysisPanel::changeEvent(QEvent* event)
{
    // The panel's texts are rewritten before the base class sees the event.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// The same eight labels as in the constructor, in the same order, re-read from the current
// language.
void AnalysisPanel::retranslateRows()
{
    Table->setVerticalHeaderLabels({QCoreApplication::translate("zelt", "最大"), QCoreApplication::translate("zelt", "最小"),
                                    QCoreApplication::translate("zelt", "平均"), QStringLiteral("RMS"),
                                    QCoreApplication::translate("zelt", "標準偏差"),
                                    QCoreApplication::translate("zelt", "ピーク間"),
                                    QCoreApplication::translate("zelt", "クレストファクタ"),
                                    QCoreApplication::translate("zelt", "卓越周波数")});
}

// The panel's texts in the current language, the summary of the interval
// shown included.
void AnalysisPanel::retranslateUi()
{
    setWindowTitle(text(kPanelTitle));
    retranslateRows();
    Tabs->setTabText(Tabs->indexOf(StatsPage), text(kStatsTab));
    Tabs->setTabText(Tabs->indexOf(EventsPage), text(kEventsTab));
    Tabs->setTabText(Tabs->indexOf(SpectrumPage), text(kSpectrumTab));
    findChild<QLabel*>(QStringLiteral("ThresholdLabel"))->setText(text(kThresholdCaption));
    findChild<QLabel*>(QStringLiteral("HoldOffLabel"))->setText(text(kHoldOffCaption));
    ThresholdEdit->setToolTip(text(kThresholdTip));
    Progress->setFormat(text(kComputing));
    SaveCsvButton->setText(text(kSaveCsv));
    if (summary_)
        Summary->setText(summary_());
    Spectrum->update();
    // The events, PSD and SRS shown, written again in the language (their
    // headings, counts and legends), the marked event still marked.
    if (shock_) {
        // Both values are copied first, because showShock reassigns shock_ and resets markedEvent_
        // to −1.
        const ShownShock shown = *shock_;
        const int marked = markedEvent_;
        showShock(shown.summary, shown.events, shown.psd, shown.srs);
        if (marked >= 0)
            markEvent(marked);
    }
}

// summary_ captures the formatted numbers and times by value. A later retranslateUi rebuilds only
// the wording around them, with no need for the analysis or the table.
void AnalysisPanel::showAnalysis(const IntervalAnalysis& r, const GraphSampleTable& table, ValueUnit unit)
{
    const QString u = unitText(unit);
    // Kept as the way to write it, so that a change of language writes it again.
    if (r.count == 0) {
        summary_ = [] { return QCoreApplication::translate("zelt", "選択した区間にサンプルがありません"); };
    } else {
        summary_ = [first = QString::fromLatin1(table.timeText(r.firstRow)),
                    last = QString::fromLatin1(table.timeText(r.lastRow)), count = r.count,
                    interval = r.intervalSeconds ? number(*r.intervalSeconds * 1000, 1) : QString(),
                    peak = number(inUnit(r.peakMagnitude, unit)), u,
                    peakAt = QString::fromLatin1(table.timeText(r.peakMagnitudeRow))] {
            QString summary = QCoreApplication::translate("zelt", "区間: %1 〜 %2  (%3 サンプル)").arg(first, last).arg(count);
            summary += QLatin1Char('\n');
            summary += !interval.isEmpty()
                           ? QCoreApplication::translate("zelt", "サンプリング間隔: %1 ms").arg(interval)
                           : QCoreApplication::translate("zelt", "サンプリング間隔: 一定ではありません");
            summary += QLatin1Char('\n');
            summary += QCoreApplication::translate("zelt", "合成加速度の最大: %1 %2  (%3)").arg(peak, u, peakAt);
            return summary;
        };
    }
    Summary->setText(summary_());
    for (int a = 0; a < 3; ++a) {
        const SeriesStats& s = r.axis[a];
        // The eight cells follow the row labels. The crest factor has no unit and two decimals.
        // The dominant frequency is shown only when the interval is regular and some bin rose
        // above the noise floor.
        const QString cells[8] = {
            number(inUnit(s.max, unit)) + QLatin1Char(' ') + u,
            number(inUnit(s.min, unit)) + QLatin1Char(' ') + u,
            number(inUnit(s.mean, unit)) + QLatin1Char(' ') + u,
            number(inUnit(s.rms, unit)) + QLatin1Char(' ') + u,
            number(inUnit(s.stdDev, unit)) + QLatin1Char(' ') + u,
            number(inUnit(s.peakToPeak, unit)) + QLatin1Char(' ') + u,
            number(s.crestFactor, 2),
            r.intervalSeconds && r.spectrum[a].dominantAmplitude > 0
                ? frequencyText(r.spectrum[a].dominantHz)
                : QStringLiteral("-"),
        };
        for (int row = 0; row < 8; ++row) {
            // With no samples every cell shows "-" whatever the stats hold.
            auto* item = new QTableWidgetItem(r.count == 0 ? QStringLiteral("-") : cells[row]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Table->setItem(row, a, item);
        }
    }
    fitColumns();
    // The spectrum view gets the same analysis and unit, and it sets its own note when there are
    // too few samples or the interval is irregular.
    Spectrum->setSpectra(r, unit);
    // CSV export is offered only when the interval holds samples.
    SaveCsvButton->setEnabled(r.count > 0);
}

void AnalysisPanel::fitColumns()
{
    // The three columns share the table's width equally, so each is made as
    // wide as the widest text any of them holds, with the margins the view
    // leaves on either side of a cell's text: no cell is cut ("496 mHz", not
    // "496 …"). The table, and with it the panel, is then at least as wide
    // as the row titles and three such columns.
    const QFontMetrics metrics(Table->font());
    int widest = 0;
    for (int row = 0; row < Table->rowCount(); ++row)
        for (int column = 0; column < Table->columnCount(); ++column)
            if (const QTableWidgetItem* item = Table->item(row, column))
                widest = std::max(widest, metrics.horizontalAdvance(item->text()));
    const QFontMetrics headerMetrics(Table->horizontalHeader()->font());
    for (int column = 0; column < Table->columnCount(); ++column)
        if (const QTableWidgetItem* title = Table->horizontalHeaderItem(column))
            widest = std::max(widest, headerMetrics.horizontalAdvance(title->text()));
    // The view's text margin on each side of a cell is taken as the style's focus-frame margin
    // plus one pixel.
    const int textMargin = Table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Table) + 1;
    const int columnWidth = widest + 2 * textMargin + 2;  // and the grid line, with a pixel to spare
    Table->horizontalHeader()->setMinimumSectionSize(columnWidth);
    // The larger of the header's size hint and its current width is used, so the row titles are
    // never squeezed.
    const int rowTitles = std::max(Table->verticalHeader()->sizeHint().width(), Table->verticalHeader()->width());
    Table->setMinimumWidth(rowTitles + Table->columnCount() * columnWidth + 2 * Table->frameWidth());
}

}  // namespace zelt
