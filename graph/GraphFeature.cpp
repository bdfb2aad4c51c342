// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/GraphFeature.h"

#include "data/TForm4.h"
#include "graph/AnalysisPanel.h"
#include "graph/PlotMath.h"
#include "graph/Report.h"
#include "graph/SpectrumPlot.h"
#include "graph/TForm2.h"
#include "platform/Language.h"
#include "platform/LineFiles.h"
#include "platform/LogMemo.h"
#include "shell/TForm1.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QApplication>
#include <QLocale>
#include <QProgressBar>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace zelt {

namespace {

// A picture as the bytes of a PNG, SVG or PDF file of size (96 dpi; a PDF
// page of exactly that size), drawn by draw. A PNG is filled with
// pngBackground first when it is valid. Throws when nothing was made.
QByteArray pictureBytes(const QString& format, const QSize& size, const QString& title, const QColor& pngBackground,
                        const std::function<void(QPainter&)>& draw, const QString& path)
{
    // The picture is built in memory through a QBuffer, so a file is written only once a whole
    // picture exists. The format picks the device: "png" an image, "svg" an SVG generator, and any
    // other value a PDF writer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == QStringLiteral("png")) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // exportPicture passes the window colour here; exportPlot passes an invalid QColor and
        // fills the background inside its own draw instead.
        if (pngBackground.isValid())
            image.fill(pngBackground);
        QPainter painter(&image);
        draw(painter);
        // Painting has to end before the image is encoded; saving while the painter is still
        // active would not be allowed.
        painter.end();
        image.save(&buffer, "PNG");
    } else if (format == QStringLiteral("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(96);
        svg.setTitle(title);
        // The painter lives until the end of the branch. Its destruction ends painting and
        // finishes the SVG output into the buffer before buffer.close below. The PDF branch relies
        // on the same order.
        QPainter painter(&svg);
        draw(painter);
    } else {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(96);
        // The page is given in points at 72 per inch against 96 pixels per inch, so an 800×550
        // window becomes a 600×412.5 pt page. ExactMatch keeps Qt from snapping that size to a
        // standard paper size.
        pdf.setPageSize(QPageSize(QSizeF(size) * 72.0 / 96.0, QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(title);
        QPainter painter(&pdf);
        draw(painter);
    }
    buffer.close();
    // An empty buffer means no device wrote anything. The translated message names the format in
    // capitals and the path the user chose.
    if (bytes.isEmpty())
        throw std::runtime_error(
            QCoreApplication::translate("zelt", "%1 を作成できません: %2").arg(format.toUpper(), path).toStdString());
    return bytes;
}

constexpr int kGapMs = 1800001;  // a longer step between samples breaks the traces

// The keys under which the window remembers the event threshold (G) and the
// hold-off (s) the user typed.
const QString kThresholdPreference = QStringLiteral("graph/eventThreshold");
const QString kHoldOffPreference = QStringLiteral("graph/eventHoldOff");

// The grid's labels and lines in the desktop's "grey text" colour: a mid
// grey that reads well on the window's light background.
const QColor kGrayText(109, 109, 109);

// The printer is made when printing is first asked for: making it loads the
// system's print support, which the window's start does not need.
class SystemPrinter : public GraphPrinter {
public:
    // The dialog edits the same printer that printPage later paints on, so the choices made here
    // apply to the page. A cancelled dialog returns false, and Button2Click then prints nothing.
    bool choosePrinter(QWidget* owner) override
    {
        QPrintDialog dialog(&printer(), owner);
        return dialog.exec() == QDialog::Accepted;
    }
    // The painter ends when this method returns, which finishes the page on the printer.
    void printPage(const std::function<void(QPainter&, QPaintDevice&)>& draw) override
    {
        QPainter painter(&printer());
        draw(painter, printer());
    }

private:
    // Made on first use and kept for later calls, so a second print starts from the settings
    // chosen the first time.
    QPrinter& printer()
    {
        if (!printer_)
            printer_ = std::make_unique<QPrinter>();
        return *printer_;
    }
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace

// Only the wrapper is made here. The QPrinter itself waits until choosePrinter or printPage first
// needs it.
std::unique_ptr<GraphPrinter> makeSystemPrinter() { return std::make_unique<SystemPrinter>(); }

// What the worker and the window share: the worker writes the progress
// (per mille) and reads whether to stop.
struct GraphFeature::ShockJob {
    // Runs from 0 to 1000. The progress timer divides it by 1000 before handing it to the panel.
    std::atomic<int> progress{0};
    // Set by cancelShockAnalysis. The SRS callback reads it, and so does the worker's last step
    // before it posts a result.
    std::atomic<bool> cancel{false};
};

// Built on the worker thread and passed to the window thread by shared pointer. rows holds table
// rows for each event (first, last, vector peak), mapped through data.row, because the event
// indices point into the copied ShockData and not into the table. A non-empty error means a step
// threw.
struct GraphFeature::ShockResult {
    ShockSummary summary;
    std::optional<std::vector<ShockEvent>> events;
    std::vector<EventRows> rows;
    std::optional<ShockPsd> psd;
    std::optional<ShockSrs> srs;
    QString error;
};

// Tries each of four sizes: preferred, then preferred width with minimum height, then minimum
// width with preferred height, then minimum. For each it tests every pairing of candidate x and y
// edges. A candidate is dropped when it leaves the area or comes within kGap/2 of a control. Among
// the rest it takes the one covering least of the graph window, then the lower size index, then
// the shortest Manhattan distance to the wanted place. Sizes are client sizes; the frame is added
// for testing and removed on return.
QRect panelPlace(QSize preferred, QSize minimum, const QRect& graphFrame, const std::vector<QRect>& controls,
                 const QRect& area, const QMargins& frame)
{
    constexpr int kGap = 8;
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    // The room is the area minus the frame, for example a 1024×768 area with frame margins of 8+8
    // wide and 30+8 high leaves 1008×730. A preferred size of 500×900 is then cut to 500×730, and
    // the minimum never exceeds the room and never drops below 1×1.
    const QSize room = area.size() - extra;
    minimum = minimum.boundedTo(room).expandedTo(QSize(1, 1));
    preferred = preferred.expandedTo(minimum).boundedTo(room);
    // The index into this array is the size rank used when breaking ties: a lower index means a
    // larger panel.
    const QSize sizes[] = {preferred, QSize(preferred.width(), minimum.height()), QSize(minimum.width(), preferred.height()),
                           minimum};
    // The place first tried: right of the graph window, level with its top.
    const QPoint wanted(graphFrame.right() + 1 + kGap, graphFrame.top());

    QRect best;
    std::int64_t bestOverlap = -1, bestDistance = 0;
    int bestSize = 0;
    for (int si = 0; si < 4; ++si) {
        const QSize outer = sizes[si] + extra;
        // Candidate lefts: flush with the area's left and right edges, aligned with the graph's
        // left or right edge, the wanted place, and just left of the graph by kGap. The tops
        // mirror this, with below and above the graph in place of the wanted place.
        std::vector<int> xs{area.left(), area.right() + 1 - outer.width(), graphFrame.left(),
                            graphFrame.right() + 1 - outer.width(), wanted.x(), graphFrame.left() - kGap - outer.width()};
        std::vector<int> ys{area.top(), area.bottom() + 1 - outer.height(), graphFrame.top(),
                            graphFrame.bottom() + 1 - outer.height(), graphFrame.bottom() + 1 + kGap,
                            graphFrame.top() - kGap - outer.height()};
        // Each control adds positions just beside it on every side, kGap away, so a place that
        // hugs a control still passes the clearance test below.
        for (const QRect& c : controls) {
            xs.push_back(c.right() + 1 + kGap);
            xs.push_back(c.left() - kGap - outer.width());
            ys.push_back(c.bottom() + 1 + kGap);
            ys.push_back(c.top() - kGap - outer.height());
        }
        for (const int x : xs) {
            for (const int y : ys) {
                const QRect r(QPoint(x, y), outer);
                if (!area.contains(r))
                    continue;
                // The rectangle is grown by kGap/2 on every side, so a control closer than 4
                // pixels counts as covered. Candidates built from control edges sit kGap away and
                // pass.
                const QRect clear = r.adjusted(-kGap / 2, -kGap / 2, kGap / 2, kGap / 2);
                if (std::any_of(controls.begin(), controls.end(), [&](const QRect& c) { return c.intersects(clear); }))
                    continue;
                // For example, two places that both cover none of the graph, one at size index 0
                // and one at index 1, go to index 0 even when it lies farther from the wanted
                // place.
                const QRect covered = r.intersected(graphFrame);
                const std::int64_t overlap = std::int64_t(covered.width()) * covered.height();
                const std::int64_t distance = std::int64_t(std::abs(x - wanted.x())) + std::abs(y - wanted.y());
                // Least of the graph covered; then the largest size; then
                // nearest the place first tried.
                const bool better = bestOverlap < 0 || overlap < bestOverlap ||
                                    (overlap == bestOverlap && (si < bestSize || (si == bestSize && distance < bestDistance)));
                if (better) {
                    best = r;
                    bestOverlap = overlap;
                    bestSize = si;
                    bestDistance = distance;
                }
            }
        }
        if (bestOverlap == 0)
            break;  // a smaller size would only do worse
    }
    if (bestOverlap < 0) {
        // Controls everywhere: beside the graph as far as the screen allows.
        const QSize outer = preferred + extra;
        // std::clamp needs its upper bound to be no lower than the lower one. When the panel is
        // wider or taller than the area, std::max pins it to the area's left or top edge.
        best = QRect(QPoint(std::clamp(wanted.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
                            std::clamp(wanted.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()))),
                     outer);
    }
    // The frame margins are taken off, so the caller gets a client-sized rectangle to resize the
    // panel to.
    return best.marginsRemoved(frame);
}

// Every panel callback runs through f1_.guard, as the window's own signals do in the constructor.
// The stored threshold is always written, even when empty, and a blank threshold makes
// eventThreshold return nothing, so no events are sought. The hold-off is written only when one
// was stored; otherwise the field keeps the text it was made with.
AnalysisPanel& GraphFeature::analysisPanel()
{
    // Made when an interval is first analysed or a report asks for its
    // threshold, not with the window: its tables cost a good part of the
    // start-up.
    if (panel_)
        return *panel_;
    panel_ = new AnalysisPanel(&f_);
    panel_->onSaveCsv = [this] { f1_.guard([this] { exportSelection(); }); };
    panel_->onThreshold = [this] { f1_.guard([this] { thresholdChanged(); }); };
    panel_->onEventClicked = [this](int index) { f1_.guard([this, index] { showEvent(index); }); };
    panel_->onExportPlot = [this](bool srs, const QString& format) {
        f1_.guard([this, srs, format] { exportPlot(srs, format); });
    };
    if (f1_.platform.preferences) {
        panel_->ThresholdEdit->setText(f1_.platform.preferences->value(kThresholdPreference));
        const QString holdOff = f1_.platform.preferences->value(kHoldOffPreference);
        if (!holdOff.isEmpty())
            panel_->HoldOffEdit->setText(holdOff);
    }
    return *panel_;
}

// The feature becomes a child of the graph window, which is what of() relies on to find it. All
// signal handlers are connected before the constructor's last steps. Checking the three trace
// boxes afterwards therefore reaches the repaint connection, and the unit preference is read
// before UnitBox is set to match it.
GraphFeature::GraphFeature(TForm1& main, TForm2& graph, TForm4& statistics)
    : QObject(&graph), f1_(main), f_(graph), f4_(statistics), printer_(makeSystemPrinter())
{
    // Button12Click is the path that fills the record lines from f1_'s memo and opens the graph
    // window.
    f1_.onClick(f1_.Button12, [this] { Button12Click(); });
    f_.onShow = [this] { f1_.guard([this] { FormShow(); }); };
    f_.onClose = [this] { FormClose(); };
    f_.onPaint = [this](QPainter& p) { FormPaint(p); };
    connect(f_.Button1, &QPushButton::clicked, this, [this] { f1_.guard([this] { Button1Click(); }); });
    connect(f_.Button4, &QPushButton::clicked, this, [this] { f1_.guard([this] { Button4Click(); }); });
    connect(f_.Button2, &QPushButton::clicked, this, [this] { f1_.guard([this] { Button2Click(); }); });
    connect(f_.ScrollBar1, &QScrollBar::valueChanged, this, [this] { f1_.guard([this] { ScrollBar1Change(); }); });
    // A pick applies its item every time, the item already shown included.
    connect(f_.ComboBox1, &QComboBox::activated, this, [this] { f1_.guard([this] { ComboBox1Change(); }); });
    connect(f_.ComboBox2, &QComboBox::activated, this, [this] { f1_.guard([this] { ComboBox2Change(); }); });
    connect(f_.Edit8, &QLineEdit::returnPressed, this, [this] { f1_.guard([this] { Edit8Return(); }); });
    // The statistics follow the mean override as it is typed.
    connect(f_.Edit1, &QLineEdit::textChanged, this, [this] { f_.update(); });
    for (QCheckBox* box : {f_.CheckBox1, f_.CheckBox2, f_.CheckBox3})
        connect(box, &QCheckBox::toggled, this, [this] { f_.update(); });
    // Edit1 is filtered for its double-click only. The graph window itself is filtered for mouse
    // presses, moves, releases, the wheel, leaving, and keys, all of which mouseEvent sorts out.
    f_.Edit1->installEventFilter(this);
    f_.installEventFilter(this);

    connect(f_.FitButton, &QPushButton::clicked, this, [this] { f1_.guard([this] { fitAll(); }); });
    // Index 1 is m/s² and any other index is G. The same mapping sets the box here and in setUnit.
    connect(f_.UnitBox, &QComboBox::activated, this, [this](int index) {
        f1_.guard([this, index] { setUnit(index == 1 ? ValueUnit::MetresPerSecond2 : ValueUnit::G); });
    });
    connect(f_.PngButton, &QPushButton::clicked, this, [this] { f1_.guard([this] { exportPicture(QStringLiteral("png")); }); });
    connect(f_.SvgButton, &QPushButton::clicked, this, [this] { f1_.guard([this] { exportPicture(QStringLiteral("svg")); }); });
    connect(f_.PdfButton, &QPushButton::clicked, this, [this] { f1_.guard([this] { exportPicture(QStringLiteral("pdf")); }); });
    // The readout takes the tooltip colours, so it looks like a tooltip while being an ordinary
    // child label the code places itself.
    QPalette tip = f_.Readout->palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, tip.color(QPalette::ToolTipText));
    f_.Readout->setPalette(tip);

    connect(f_.AnalyzeButton, &QPushButton::clicked, this, [this] { f1_.guard([this] { analyzeClick(); }); });
    connect(f_.ReportButton, &QPushButton::clicked, this, [this] { f1_.guard([this] { writeReport(); }); });
    // The worker never touches a widget. This timer reads its progress every 100 ms on the window
    // thread, and only while a job and a panel both exist.
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        if (job_ && panel_)
            panel_->showProgress(job_->progress.load() / 1000.0);
    });
    // Only the stored text "m/s2" switches the unit; any other stored value, or none, leaves unit_
    // as it stands.
    if (f1_.platform.preferences &&
        f1_.platform.preferences->value(QStringLiteral("graph/unit")) == QStringLiteral("m/s2"))
        unit_ = ValueUnit::MetresPerSecond2;
    f_.UnitBox->setCurrentIndex(unit_ == ValueUnit::G ? 0 : 1);

    // Creation: the window starts centred, from the (empty) line list.
    if (f1_.platform.screenSize) {
        const QSize screen = f1_.platform.screenSize();
        // The window is centred on the reported screen size, so an 800-pixel-wide window on a
        // 1920-pixel screen gets x = 560.
        f_.move((screen.width() - f_.width()) / 2, (screen.height() - f_.height()) / 2);
    }
    Button1Click();
    originX = 28;
    originY = 390;
    for (QCheckBox* box : {f_.CheckBox1, f_.CheckBox2, f_.CheckBox3})
        box->setChecked(true);
}

// Cancelling first joins any worker before the feature goes away, and moves the generation on so
// that a result already queued is dropped. The form's callbacks are cleared so that no later show,
// close or paint of the graph window reaches a destroyed feature.
GraphFeature::~GraphFeature()
{
    cancelShockAnalysis();
    f_.onShow = nullptr;
    f_.onClose = nullptr;
    f_.onPaint = nullptr;
}

// Finds the feature among the window's direct children and returns nullptr when there is none.
GraphFeature* GraphFeature::of(TForm2& graph)
{
    for (QObject* child : graph.children())
        if (auto* feature = dynamic_cast<GraphFeature*>(child))
            return feature;
    return nullptr;
}

// A double-click on Edit1 is consumed here. Every event of the graph window goes to mouseEvent
// under f1_.guard, and handled stays false unless mouseEvent returns true, so unhandled events
// reach the normal handling.
bool GraphFeature::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == f_.Edit1 && event->type() == QEvent::MouseButtonDblClick) {
        Edit1DblClick();
        return true;
    }
    if (watched == &f_) {
        bool handled = false;
        f1_.guard([&] { handled = mouseEvent(event); });
        if (handled)
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// A press records its start point, whether it selects (right button or Shift) or pans, and the
// centre time and scale at that moment. A move of 4 pixels or more (Manhattan) turns it into a
// drag. A release without a drag counts as a click. Without a press, moves only drive the hover
// readout.
bool GraphFeature::mouseEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        press_ = Press{};
        press_.active = true;
        press_.at = e->position().toPoint();
        press_.select = e->button() == Qt::RightButton || (e->modifiers() & Qt::ShiftModifier);
        // The pan below measures from these values taken at the press, not from the moving view.
        // With 50 tenths of a millisecond per pixel, a 20-pixel drag to the right centres on a
        // time 20*50/10 = 100 ms earlier.
        press_.centreTime = table.hasRows() ? table.timeMs[std::clamp(f_.ScrollBar1->value(), table.firstRow, table.lastRow)] : 0;
        press_.tenths = tenthsPerPixel(scaleNumerator, scaleDenominator, timeDivisor);
        return true;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->position().toPoint();
        if (!press_.active) {
            hoverAt(at);
            return true;
        }
        // Moves within 4 pixels of the press keep it a click, so a slightly unsteady click still
        // sets the marker.
        if (!press_.dragging && (at - press_.at).manhattanLength() < 4)
            return true;
        press_.dragging = true;
        if (press_.select) {
            selectColumns(press_.at.x(), at.x());
        } else {
            // The time under the mouse as the press began stays under it.
            centreOnTime(press_.centreTime - (at.x() - press_.at.x()) * press_.tenths / 10);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // A release with no press recorded is left to the window's normal handling.
        if (!press_.active)
            return false;
        const auto* e = static_cast<QMouseEvent*>(event);
        // The press is copied and cleared before acting, so the handlers called below, and the
        // paint they cause, already see no active press.
        const Press press = press_;
        press_ = Press{};
        if (!press.dragging) {
            // A click: the interval marker, and the readout pinned there.
            FormMouseDown(press.at.x());
            pinAt(press.at);
        } else if (press.select) {
            selectColumns(press.at.x(), e->position().toPoint().x());
            // The analysis, which starts a worker, runs only once the selection is released, not
            // on every move of the drag.
            updateAnalysis();
        }
        return true;
    }
    case QEvent::Wheel: {
        const auto* e = static_cast<QWheelEvent*>(event);
        // One notch is 120 units. Smaller deltas, such as those from touchpads, give zero steps
        // and are consumed without zooming.
        const int steps = e->angleDelta().y() / 120;
        if (steps != 0)
            zoomAt(e->position().toPoint().x(), steps);
        return true;
    }
    // A pinned readout stays when the mouse leaves. Returning false lets the window still see the
    // Leave event.
    case QEvent::Leave:
        if (pinnedRow_ < 0)
            f_.Readout->hide();
        return false;
    case QEvent::KeyPress: {
        const auto* e = static_cast<QKeyEvent*>(event);
        switch (e->key()) {
        // "=" zooms in as "+" does, since "+" usually needs Shift on the "=" key.
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomAt(centreX, 1);
            return true;
        case Qt::Key_Minus:
            zoomAt(centreX, -1);
            return true;
        // 40 pixels at the current scale; scrollByPixels moves on to the next sample when that is
        // less than one sample step.
        case Qt::Key_Left:
            scrollByPixels(-40);
            return true;
        case Qt::Key_Right:
            scrollByPixels(40);
            return true;
        case Qt::Key_Home:
            scrollToEnd(false);
            return true;
        case Qt::Key_End:
            scrollToEnd(true);
            return true;
        case Qt::Key_Escape:
            unpin();
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

// Never more lines than both the decoded count and what Memo1 holds.
int GraphFeature::lineCount() const
{
    return std::min(f1_.decodedCount, f_.Memo1->count());
}

// Refuses data whose first line does not start with "Start". It uses one message when the memo is
// empty or holds a single empty line, and another otherwise. Counts per G come from the header,
// falling back to the value already in use. At most lineLimit_ lines are taken, and the user is
// told when more were cut off.
void GraphFeature::Button12Click()
{
    const ByteLines& memo = f1_.Memo1->store();
    const QByteArrayView line0 = memo.view(0);
    if (!line0.startsWith("Start")) {
        // A data set that is no recording is refused, and the user told why.
        f1_.dialogs().message(memo.size() == 0 || (memo.size() == 1 && line0.isEmpty())
                                  ? QCoreApplication::translate("zelt", "グラフを表示できません: ログにデータがありません")
                                  : QCoreApplication::translate(
                                        "zelt", "グラフを表示できません: 1行目が「Start」で始まっていません（記録データではありません）"));
        return;
    }
    f1_.countsPerG = countsPerGFromHeader(line0, f1_.countsPerG);
    f1_.decodedCount = std::min(memo.size(), lineLimit_);
    // Lines that need no change are shared with the memo, not copied: the
    // line list costs its index only.
    bool unchanged = true;
    // The scan stops at the first line that needs rewriting.
    for (int i = 0; i < f1_.decodedCount && unchanged; ++i)
        unchanged = !needsGraphRewrite(memo.view(i));
    if (unchanged) {
        f1_.recordLines = memo;
        f1_.recordLines.truncate(f1_.decodedCount);
    } else {
        // One line that needs a change rewrites every line through graphRecordLine, the unchanged
        // ones included.
        f1_.recordLines.clear();
        for (int i = 0; i < f1_.decodedCount; ++i)
            f1_.recordLines.set(i, graphRecordLine(memo.view(i)));
    }
    if (memo.size() > lineLimit_)
        f1_.dialogs().message(QCoreApplication::translate("zelt", "データが多すぎます。グラフは先頭の%1行だけを表示します (全%2行)")
                                  .arg(lineLimit_)
                                  .arg(memo.size()));
    // Closing before showing makes the show run FormShow again even when the window is already
    // open, so the new lines are reloaded and parsed.
    f_.close();
    f_.resize(800, 550);
    f_.show();
}

// The vertical origin follows the window's height. The lines are copied into Memo1 before
// Button4Click parses them; the reverse order would parse the previous lines.
void GraphFeature::FormShow()
{
    originX = 28;
    originY = f_.height() / 2;
    Button1Click();
    Button4Click();
}

void GraphFeature::Button1Click()
{
    // A copy of the list shares its bytes.
    ByteLines lines = f1_.recordLines;
    lines.truncate(std::min(f1_.decodedCount, f1_.recordLines.size()));
    f_.Memo1->setLines(std::move(lines));
}

// Parses the lines Memo1 holds into table. It then drops every row-based state (selection, pin,
// readout, events, running analysis), since row numbers from the last parse no longer refer to the
// same samples.
void GraphFeature::Button4Click()
{
    const int count = lineCount();
    parseRecording(f_.Memo1->store(), count, table);
    // Rows of the lines parsed before mean nothing now.
    selectionFirst_ = selectionLast_ = -1;
    pinnedRow_ = readoutRow_ = -1;
    f_.Readout->hide();
    cancelShockAnalysis();
    analysedFirst_ = analysedLast_ = -1;
    eventRows_.clear();
    markedEvent_ = -1;
    if (panel_)
        panel_->hide();
    if (table.hasRows()) {
        f_.Label2->setText(table.firstText);
        f_.Label3->setText(table.lastText);
    } else {
        f_.Label2->setText(QString());
        f_.Label3->setText(QString());
    }
    f_.Label1->setText(QString::number(table.backStepCount));
    // The scroll range ends at the last sample row; with no rows it is the
    // single position 3, where nothing is drawn.
    const int last = table.hasRows() ? table.lastRow : table.firstRow;
    // The blocker keeps ScrollBar1Change from running while the range and position change; the
    // label and the repaint are done by hand below.
    const QSignalBlocker block(f_.ScrollBar1);
    f_.ScrollBar1->setMaximum(last);
    // The view starts in the middle of the lines: with 1003 lines it centres on row 500, clamped
    // to the sample rows.
    f_.ScrollBar1->setValue(std::clamp((count - 3) / 2, table.firstRow, last));
    f_.Label4->setText(QString::fromLatin1(table.timeText(f_.ScrollBar1->value())));
    f_.update();
}

void GraphFeature::ScrollBar1Change()
{
    f_.update();
    f_.Label4->setText(QString::fromLatin1(table.timeText(f_.ScrollBar1->value())));
}

// A named time base sets the scale factor and puts value/40 into Edit8, so an item of value 400
// gives divisor 10. The blank item matches no time base and leaves both untouched. applyEdit8 then
// takes whatever Edit8 holds either way.
void GraphFeature::ComboBox1Change()
{
    if (const auto item = timeBaseItem(f_.ComboBox1->currentData().toString())) {
        scaleNumerator = item->numerator;
        scaleDenominator = item->denominator;
        f_.Edit8->setText(QString::number(item->value / 40));
    }
    applyEdit8();
}

void GraphFeature::Edit8Return()
{
    // As the blank item: the typed divisor with the last factor. The list
    // shows the blank item, since no named time base applies any more.
    applyEdit8();
    f_.ComboBox1->setCurrentIndex(f_.ComboBox1->count() - 1);
}

// Accepts only a positive integer; surrounding spaces are ignored. On either error it throws
// before timeDivisor changes, so the previous divisor stays in force.
void GraphFeature::applyEdit8()
{
    const QString text = f_.Edit8->text();
    bool ok = false;
    const int divisor = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    if (divisor <= 0)
        throw std::runtime_error(QStringLiteral("'%1' is not a valid time unit").arg(text).toStdString());
    timeDivisor = divisor;
    f_.update();
}

void GraphFeature::ComboBox2Change()
{
    const QString axis = f_.ComboBox2->currentText();
    // "Y" gives 1, "Z" gives 2, and any other text gives 0.
    statsAxis = axis == QStringLiteral("Y") ? 1 : axis == QStringLiteral("Z") ? 2 : 0;
    f_.update();
}

void GraphFeature::Edit1DblClick()
{
    // The textChanged connection to Edit1 repaints the window after this.
    f_.Edit1->setText(QStringLiteral("VOID"));
}

// Closing the graph window also closes f4_ and, once it exists, the analysis panel.
void GraphFeature::FormClose()
{
    f4_.close();
    if (panel_)
        panel_->close();
}

// A click left of the centre line, or on it, clears the marker and hides f4_. Otherwise f4_ goes
// above the graph on screens at least 760 pixels tall, or over its top part on smaller ones. The
// start text is set in both cases.
void GraphFeature::FormMouseDown(int x)
{
    markerOffset = x - centreX;
    if (markerOffset <= 0) {
        markerOffset = 0;
        f4_.hide();
    } else {
        const QSize screen = f1_.platform.screenSize ? f1_.platform.screenSize() : QSize(1024, 768);
        // For example, a window at (100, 200) that is 800 wide, with f4_ 300 high, puts f4_ at
        // (366, -80) on a tall screen; the clamp below then brings it down to the screen's top.
        QPoint at = screen.height() >= 760 ? QPoint(f_.x() + f_.width() / 3, f_.y() - f4_.height() + 20)
                                           : QPoint(f_.x() + f_.width() / 6, f_.y() + 10);
        // The whole window, title bar included, stays on the graph window's
        // screen.
        if (const QScreen* on = f_.screen()) {
            const QRect area = on->availableGeometry();
            // frameGeometry may not include the title bar before the window has been shown, so the
            // plain size is taken when it is larger.
            const QSize frame = f4_.frameGeometry().size().expandedTo(f4_.size());
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())));
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
        }
        f4_.move(at);
        f4_.show();
        f4_.raise();
    }
    f4_.intervalStats.statsStartText = QStringLiteral("開始:") + f_.Label4->text();
    f_.update();
}

// The ShowAgain guard puts the print button back on every way out of this method, an exception
// from the printer included. The button is hidden only after a printer has been chosen.
void GraphFeature::Button2Click()
{
    if (!printer_ || !printer_->choosePrinter(&f_))
        return;
    // The print button is left out of the picture, and comes back even when
    // the printer fails.
    struct ShowAgain {
        QPushButton* button;
        ~ShowAgain() { button->show(); }
    } showAgain{f_.Button2};
    f_.Button2->hide();
    const QImage image = f_.grab().toImage();
    printer_->printPage([&image](QPainter& painter, QPaintDevice& page) {
        // Physical size, or the whole window scaled down to the page.
        const QSize size =
            printedSize(image.size(), page.logicalDpiX(), page.logicalDpiY(), QSize(page.width(), page.height()));
        painter.drawImage(QRect(QPoint(0, 0), size), image);
    });
}

// Gathers a snapshot of all the window state that paintGraph needs, so painting reads nothing else
// from the window.
GraphView GraphFeature::view() const
{
    GraphView v;
    v.size = f_.size();
    v.originX = originX;
    v.originY = originY;
    v.scale = scale();
    v.centreRow = f_.ScrollBar1->value();
    v.lineCount = lineCount();
    v.markerOffset = markerOffset;
    v.traceX = f_.CheckBox1->isChecked();
    v.traceY = f_.CheckBox2->isChecked();
    v.traceZ = f_.CheckBox3->isChecked();
    v.countsPerG = f1_.countsPerG;
    v.unit = unit_;
    v.highlight = f_.palette().color(QPalette::Highlight);
    v.shadow = f_.palette().color(QPalette::Shadow);
    v.paper = f_.palette().color(f_.backgroundRole());
    v.ink = f_.palette().color(f_.foregroundRole());
    // The trace switches stand on the graph; so does the centre time, which
    // each paint puts at the top of the centre line.
    for (const QWidget* box : {static_cast<QWidget*>(f_.CheckBox1), static_cast<QWidget*>(f_.CheckBox2),
                               static_cast<QWidget*>(f_.CheckBox3)})
        if (box->isVisible() || !f_.isVisible())
            v.keepClear.push_back(box->geometry());
    // The centre time label's rectangle, 200 pixels above the origin line. FormPaint moves Label4
    // to the centre line at 200 above centreY.
    v.keepClear.emplace_back(QPoint(centreLineX(v.size.width(), originX), originY - 200), f_.Label4->size());
    v.selectionFirst = selectionFirst_;
    v.selectionLast = selectionLast_;
    v.pinnedRow = pinnedRow_;
    for (const EventRows& e : eventRows_)
        v.events.emplace_back(e.first, e.last);
    v.markedEvent = markedEvent_;
    return v;
}

// With texts, the picture gets the window background and the visible labels' texts at their
// positions. The same hidden-window rule as in view applies.
GraphFrame GraphFeature::paintView(QPainter& painter, bool withTexts)
{
    GraphView v = view();
    if (withTexts) {
        // A picture outside the window carries what the window's labels show.
        v.background = f_.palette().color(QPalette::Window);
        for (const QLabel* label : {f_.Label5, f_.Label2, f_.Label3, f_.Label1, f_.Label4})
            if (label->isVisible() || !f_.isVisible())
                v.texts.emplace_back(label->pos(), label->text());
    }
    return paintGraph(painter, table, v);
}

// Stores the painted frame, whose column-to-row maps sampleNear and selectColumns use for
// hit-testing. The readout update is queued so that the label is moved and resized after this
// paint returns rather than inside it. The queued call checks the pin and visibility again, since
// either may have changed in between.
void GraphFeature::FormPaint(QPainter& p)
{
    f_.Label5->setText(f1_.currentFileName);
    frame_ = paintView(p, false);
    centreX = frame_.centreX;
    centreY = frame_.centreY;
    f_.Label4->move(centreX, centreY - 200);
    // A view moved by keys, the wheel or the scroll bar brings another
    // sample under the mouse: the readout follows it once the paint is done.
    if (pinnedRow_ < 0 && f_.Readout->isVisible() && !press_.active && sampleNear(readoutAt_.x()) != readoutRow_) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                f1_.guard([this] {
                    if (pinnedRow_ < 0 && f_.Readout->isVisible())
                        showReadout(sampleNear(readoutAt_.x()), readoutAt_);
                });
            },
            Qt::QueuedConnection);
    }
    // markerEnd is cleared on every paint and keeps 0 when no rows were drawn or no marker is set.
    markerEnd = 0;
    if (frame_.startRow < 0)
        return;
    // The interval runs from the centre row, clamped to the sample rows, to the end row the paint
    // found for the marker.
    if (markerOffset != 0 && frame_.markerEnd != 0) {
        markerStart = std::clamp(f_.ScrollBar1->value(), table.firstRow, table.lastRow);
        markerEnd = frame_.markerEnd;
        f4_.intervalStats.statsEndText = QStringLiteral("終了:") + QString::fromLatin1(table.timeText(markerEnd));
    }
    f_.setWindowTitle(QString::asprintf("start= %dend=%d", frame_.startRow, frame_.endRow));
    // The interval statistics are recomputed on every paint while a marker is set, so they follow
    // scrolling, the axis choice and the mean override.
    if (markerOffset != 0)
        computeIntervalStats(table, markerStart, markerEnd, statsAxis, f_.Edit1->text(), f4_.intervalStats);
}

// scaleForTenths picks the scale factor and divisor for the wanted zoom. The list shows the blank
// last item unless one item matches the factor and, by the same value/40 rule as ComboBox1Change,
// the divisor.
void GraphFeature::applyTenths(std::int64_t tenths)
{
    const ScaleChoice c = scaleForTenths(tenths);
    scaleNumerator = c.numerator;
    scaleDenominator = c.denominator;
    timeDivisor = c.divisor;
    f_.Edit8->setText(QString::number(timeDivisor));
    // The list names the time base when the zoom is one of its items.
    int shown = f_.ComboBox1->count() - 1;
    for (int i = 0; i < f_.ComboBox1->count(); ++i) {
        const auto item = timeBaseItem(f_.ComboBox1->itemData(i).toString());
        if (item && item->numerator == scaleNumerator && item->denominator == scaleDenominator &&
            item->value / 40 == timeDivisor)
            shown = i;
    }
    f_.ComboBox1->setCurrentIndex(shown);
    f_.update();
}

// Setting the scroll bar to its current value emits no change, so an explicit repaint keeps a zoom
// that keeps the centre row visible.
void GraphFeature::centreOnTime(std::int64_t timeMs)
{
    const int row = nearestSample(table, timeMs);
    if (row < 0)
        return;
    if (row == f_.ScrollBar1->value())
        f_.update();
    f_.ScrollBar1->setValue(row);
}

// Keeps the time under x in place. With x 100 pixels right of centre, 50 tenths per pixel and a
// centre time of 10000 ms, the anchor is 10500 ms. Zoomed to 25 tenths, the new centre is 10500 -
// 250 = 10250 ms, which puts 10500 back under x.
void GraphFeature::zoomAt(int x, int steps)
{
    const std::int64_t tenths = tenthsPerPixel(scaleNumerator, scaleDenominator, timeDivisor);
    const std::int64_t zoomed = zoomTenths(tenths, steps);
    if (!table.hasRows()) {
        applyTenths(zoomed);
        return;
    }
    const int P = std::clamp(f_.ScrollBar1->value(), table.firstRow, table.lastRow);
    const std::int64_t anchor = table.timeMs[P] + std::int64_t(x - centreX) * tenths / 10;
    applyTenths(zoomed);
    centreOnTime(anchor - std::int64_t(x - centreX) * zoomed / 10);
}

// The whole time span is split across the pixels left and right of the centre line in proportion.
// With 300 and 400 pixels and a span of 0 to 70000 ms, the centre goes to the sample nearest 30000
// ms, and fitTenths then fits the actual time on each side.
void GraphFeature::fitAll()
{
    const auto [first, last] = sampleTimeExtremes(table);
    if (first < 0)
        return;
    const int W = f_.width();
    const int centre = centreLineX(W, originX);
    const int leftPx = std::max(1, centre - originX - 2);
    const int rightPx = std::max(1, W - centre - 2);
    const std::int64_t t0 = table.timeMs[first], t1 = table.timeMs[last];
    const int row = nearestSample(table, t0 + (t1 - t0) * leftPx / (leftPx + rightPx));
    applyTenths(fitTenths(table.timeMs[row] - t0, t1 - table.timeMs[row], leftPx, rightPx));
    if (row == f_.ScrollBar1->value())
        f_.update();
    f_.ScrollBar1->setValue(row);
}

void GraphFeature::scrollByPixels(int pixels)
{
    if (!table.hasRows())
        return;
    const int P = std::clamp(f_.ScrollBar1->value(), table.firstRow, table.lastRow);
    const std::int64_t tenths = tenthsPerPixel(scaleNumerator, scaleDenominator, timeDivisor);
    // The step is converted from pixels to milliseconds at the current scale and centred on the
    // nearest sample.
    int row = nearestSample(table, table.timeMs[P] + std::int64_t(pixels) * tenths / 10);
    // Samples further apart than the step: on to the next one that way.
    if (row == P || row < 0)
        row = pixels > 0 ? table.nextSample[P] : table.previousSample[P];
    // -1 means no sample that way, and the view stays where it is.
    if (row >= 0)
        f_.ScrollBar1->setValue(row);
}

void GraphFeature::scrollToEnd(bool last)
{
    f_.ScrollBar1->setValue(last ? f_.ScrollBar1->maximum() : f_.ScrollBar1->minimum());
}

// Searches outward from column x, one column each side per distance. In each drawn column it walks
// the drawn samples through nextSample and takes the one nearest in time to the time under x. The
// first distance that finds any sample wins. Returns -1 with no columns, no rows, or nothing
// drawn.
int GraphFeature::sampleNear(int x) const
{
    const int columns = static_cast<int>(frame_.columnFirst.size());
    if (columns == 0 || !table.hasRows())
        return -1;
    const int P = std::clamp(f_.ScrollBar1->value(), table.firstRow, table.lastRow);
    const std::int64_t tenths = tenthsPerPixel(scaleNumerator, scaleDenominator, timeDivisor);
    const std::int64_t at = table.timeMs[P] + std::int64_t(x - centreX) * tenths / 10;
    const int c0 = std::clamp(x, 0, columns - 1);
    for (int d = 0; d < columns; ++d) {
        int best = -1;
        for (const int c : {c0 - d, c0 + d}) {
            if (c < 0 || c >= columns || frame_.columnFirst[c] < 0)
                continue;
            // The samples drawn in this column: the one nearest in time.
            const int lo = std::min(frame_.columnFirst[c], frame_.columnLast[c]);
            const int hi = std::max(frame_.columnFirst[c], frame_.columnLast[c]);
            // The walk ends past the column's last row, or at a -1 from nextSample.
            for (int k = lo; k >= 0 && k <= hi; k = table.nextSample[k])
                if (best < 0 || std::abs(table.timeMs[k] - at) < std::abs(table.timeMs[best] - at))
                    best = k;
        }
        if (best >= 0)
            return best;
    }
    return -1;
}

// The row and position are stored even when the readout is hidden, so refreshReadout and the
// paint's follow-up can try again. A countsPerG below 1 is taken as 1, which avoids dividing by
// zero. A translated mark leads the text when the row is the pinned one.
void GraphFeature::showReadout(int row, QPoint at)
{
    readoutRow_ = row;
    readoutAt_ = at;
    if (row < 0 || !table.isSample(row)) {
        f_.Readout->hide();
        return;
    }
    const double perG = std::max(1, f1_.countsPerG);
    const QString u = unitText(unit_);
    const auto value = [&](std::int32_t counts) {
        return QString::number(inUnit(counts / perG, unit_), 'f', 2) + u;
    };
    // The temperature as the line writes it, with its decimal.
    const QList<QByteArray> fields = table.lines.view(row).toByteArray().mid(24).split(',');
    // The fourth comma field of the line from offset 24 keeps the decimal as written. Without that
    // field, the parsed temperature is used.
    QString climate = fields.size() > 3 ? QString::fromLatin1(fields[3].trimmed()) + QString::fromUtf8("℃")
                                        : QString::number(table.temperature[row]) + QString::fromUtf8("℃");
    // Humidity is added only when it is non-zero.
    if (table.humidity[row] != 0)
        climate += QStringLiteral("  %1%RH").arg(table.humidity[row]);
    const QString text = QStringLiteral("%1%2\nX %3  Y %4  Z %5\n%6")
                             .arg(pinnedRow_ == row ? QCoreApplication::translate("zelt", "固定") + QLatin1Char(' ') : QString(),
                                  QString::fromLatin1(table.timeText(row)), value(table.x[row]),
                                  value(table.y[row]), value(table.z[row]), climate);
    f_.Readout->setText(text);
    f_.Readout->adjustSize();
    // Beside the mouse, inside the window.
    const QSize size = f_.Readout->size();
    // The readout goes 14 pixels right of and below the mouse. It flips to the left when it would
    // cross the right edge, and above when it would come within 18 pixels of the bottom. It is
    // clamped to the window's top-left.
    int x = at.x() + 14, y = at.y() + 14;
    if (x + size.width() > f_.width())
        x = at.x() - 14 - size.width();
    if (y + size.height() > f_.height() - 18)
        y = at.y() - 14 - size.height();
    f_.Readout->move(std::max(0, x), std::max(0, y));
    f_.Readout->show();
    f_.Readout->raise();
}

// Used after a unit change so that a visible readout shows values in the new unit.
void GraphFeature::refreshReadout()
{
    if (f_.Readout->isVisible())
        showReadout(readoutRow_, readoutAt_);
}

void GraphFeature::hoverAt(QPoint at)
{
    if (pinnedRow_ >= 0)
        return;
    showReadout(sampleNear(at.x()), at);
}

// A click far from any sample gives -1, which hides the readout and leaves nothing pinned. The
// repaint shows or removes the pin mark.
void GraphFeature::pinAt(QPoint at)
{
    pinnedRow_ = sampleNear(at.x());
    showReadout(pinnedRow_, at);
    f_.update();
}

void GraphFeature::unpin()
{
    pinnedRow_ = -1;
    f_.Readout->hide();
    f_.update();
}

// Both ends are clamped into the painted columns. The selection is the smallest and largest row
// drawn in any non-empty column between them, and stays -1 when the range holds none, which
// updateAnalysis takes as no selection.
void GraphFeature::selectColumns(int x1, int x2)
{
    const int columns = static_cast<int>(frame_.columnFirst.size());
    const int lo = std::clamp(std::min(x1, x2), 0, std::max(0, columns - 1));
    const int hi = std::clamp(std::max(x1, x2), 0, std::max(0, columns - 1));
    int first = -1, last = -1;
    for (int c = lo; c <= hi && c < columns; ++c) {
        if (frame_.columnFirst[c] < 0)
            continue;
        const int a = std::min(frame_.columnFirst[c], frame_.columnLast[c]);
        const int b = std::max(frame_.columnFirst[c], frame_.columnLast[c]);
        first = first < 0 ? a : std::min(first, a);
        last = std::max(last, b);
    }
    selectionFirst_ = first;
    selectionLast_ = last;
    f_.update();
}

// An empty selection hides the panel instead of analysing nothing.
void GraphFeature::updateAnalysis()
{
    if (selectionFirst_ < 0) {
        if (panel_)
            panel_->hide();
        return;
    }
    showAnalysisOf(selectionFirst_, selectionLast_);
}

// Without a selection, the whole parsed table is analysed.
void GraphFeature::analyzeClick()
{
    if (selectionFirst_ >= 0)
        showAnalysisOf(selectionFirst_, selectionLast_);
    else if (table.hasRows())
        showAnalysisOf(table.firstRow, table.lastRow);
}

// The interval statistics are computed here on the window thread; the shock measures follow on the
// worker. analysisPanel() makes the panel on first use, so panel_ is set by the time it is placed.
void GraphFeature::showAnalysisOf(int first, int last)
{
    const IntervalAnalysis analysis = analyseInterval(table, first, last, f1_.countsPerG);
    analysisPanel().showAnalysis(analysis, table, unit_);
    startShockAnalysis(first, last);
    // Placed as it opens; once open it stays where the user has put it.
    if (!panel_->isVisible())
        placePanel();
    panel_->show();
    panel_->raise();
}

// Gives nothing for a blank, unparsable, infinite, NaN, zero or negative entry. This also makes
// the panel when it does not exist yet.
std::optional<double> GraphFeature::eventThreshold()
{
    bool ok = false;
    const double g = analysisPanel().ThresholdEdit->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(g) || g <= 0)
        return std::nullopt;
    return g;
}

// Both fields are saved as typed, trimmed. The measures are recomputed only when an interval has
// already been analysed. panel_ exists here because this runs only from the panel's own callback.
void GraphFeature::thresholdChanged()
{
    if (f1_.platform.preferences) {
        f1_.platform.preferences->setValue(kThresholdPreference, panel_->ThresholdEdit->text().trimmed());
        f1_.platform.preferences->setValue(kHoldOffPreference, panel_->HoldOffEdit->text().trimmed());
    }
    if (analysedFirst_ >= 0)
        startShockAnalysis(analysedFirst_, analysedLast_);
}

bool GraphFeature::shockAnalysisRunning() const { return job_ != nullptr; }

// Raising the generation makes shockDone drop any result already queued. The cancel flag stops the
// SRS through its callback. wait() blocks the window thread until the worker returns, so the steps
// before the SRS run to their end. Resetting job_ stops the progress timer from reading it even
// before the timer stops.
void GraphFeature::cancelShockAnalysis()
{
    ++jobGeneration_;
    if (job_)
        job_->cancel = true;
    job_.reset();
    if (worker_) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    if (progressTimer_)
        progressTimer_->stop();
    if (panel_)
        panel_->showProgress(-1);
}

// Any earlier run is cancelled and joined first. A missing, unparsable or negative hold-off
// becomes 1.0 s, while the report leaves that option unset. The placeholder shows an empty event
// list when a threshold is given, and none otherwise, matching what the result will show.
void GraphFeature::startShockAnalysis(int first, int last)
{
    cancelShockAnalysis();
    analysedFirst_ = first;
    analysedLast_ = last;
    markedEvent_ = -1;
    eventRows_.clear();
    // The samples are copied here, so that the worker reads nothing the
    // window may change; the threshold is the one typed, never a default.
    ShockData data = shockDataFromTable(table, first, last, f1_.countsPerG);
    const std::optional<double> threshold = eventThreshold();
    bool holdOffOk = false;
    double holdOff = analysisPanel().HoldOffEdit->text().trimmed().toDouble(&holdOffOk);
    if (!holdOffOk || !std::isfinite(holdOff) || holdOff < 0)
        holdOff = 1.0;
    // Until the measures are in, the panel shows none (not those of the
    // interval before), laid out as it will be with them.
    panel_->showShock(ShockSummary{}, threshold ? std::optional<std::vector<ShockEvent>>(std::vector<ShockEvent>{})
                                                : std::nullopt,
                      std::nullopt, std::nullopt);
    // The worker holds its own reference to the job, so the flags stay valid after job_ is reset
    // on the window thread.
    auto job = std::make_shared<ShockJob>();
    job_ = job;
    const int generation = jobGeneration_;
    worker_ = QThread::create([this, job, data = std::move(data), threshold, holdOff, generation] {
        auto result = std::make_shared<ShockResult>();
        try {
            result->summary = shockSummary(data);
            if (threshold) {
                result->events = shockEvents(data, EventOptions{*threshold, holdOff});
                for (const ShockEvent& e : *result->events)
                    result->rows.push_back({data.row[e.first], data.row[e.last], data.row[e.vectorPeakIndex]});
            }
            // Progress moves to 50 after the summary and events, to 150 after the PSD, and from
            // 150 to 1000 across the SRS. Two of four SRS steps done gives 150 + 425 = 575, shown
            // as 0.575.
            job->progress = 50;
            result->psd = shockPsd(data);
            job->progress = 150;
            result->srs = shockSrs(data, SrsOptions{}, [&job](std::size_t done, std::size_t total) {
                job->progress = 150 + static_cast<int>(850 * done / std::max<std::size_t>(total, 1));
                // Returns false once cancel is set.
                return !job->cancel.load();
            });
        } catch (const std::exception& e) {
            result->error = QString::fromUtf8(e.what());
        }
        // A cancelled run posts nothing, so its window-side handling is skipped entirely.
        if (job->cancel)
            return;
        // Back on the window's thread; dropped if the window is gone by then.
        QMetaObject::invokeMethod(
            this, [this, result, generation] { f1_.guard([&] { shockDone(generation, *result); }); },
            Qt::QueuedConnection);
    });
    worker_->start();
    progressTimer_->start();
}

// A result from an earlier generation is ignored. The worker has finished by now, so wait()
// returns at once. An error is rethrown here, on the window thread. psd_ and srs_ are kept for
// exportPlot, and the panel is checked again because the new content may have made it larger.
void GraphFeature::shockDone(int generation, const ShockResult& result)
{
    if (generation != jobGeneration_)
        return;
    job_.reset();
    if (worker_) {
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    progressTimer_->stop();
    panel_->showProgress(-1);
    if (!result.error.isEmpty())
        throw std::runtime_error(result.error.toStdString());
    eventRows_ = result.rows;
    psd_ = result.psd;
    srs_ = result.srs;
    panel_->showShock(result.summary, result.events, result.psd, result.srs);
    keepPanelClear();
    f_.update();
}

// Ignores indices outside the event list. The scale is only ever widened: an event that already
// fits leaves the zoom alone. The view is then centred on the event's vector peak, with a margin
// of 10 pixels on each side of the window.
void GraphFeature::showEvent(int index)
{
    if (index < 0 || index >= static_cast<int>(eventRows_.size()) || !table.hasRows())
        return;
    markedEvent_ = index;
    analysisPanel().markEvent(index);
    const EventRows& e = eventRows_[index];
    // Zoomed out until the whole event lies in the window beside the centre line.
    const std::int64_t tenths = tenthsPerPixel(scaleNumerator, scaleDenominator, timeDivisor);
    const int W = f_.width();
    const int centre = centreLineX(W, originX);
    const int leftPx = std::max(1, centre - originX - 10);
    const int rightPx = std::max(1, W - centre - 10);
    const std::int64_t before = table.timeMs[e.peak] - table.timeMs[e.first];
    const std::int64_t after = table.timeMs[e.last] - table.timeMs[e.peak];
    const std::int64_t needed = fitTenths(std::max<std::int64_t>(before, 0), std::max<std::int64_t>(after, 0), leftPx, rightPx);
    if (needed > tenths)
        applyTenths(needed);
    if (f_.ScrollBar1->value() == e.peak)
        f_.update();
    f_.ScrollBar1->setValue(e.peak);
}

// Only the graph window's direct child widgets count, in global coordinates; hidden children and
// separate windows are left out.
std::vector<QRect> GraphFeature::controlsOnScreen() const
{
    // Every control of the graph window, on the screen. The readout follows
    // the mouse and is left aside.
    std::vector<QRect> controls;
    for (QObject* child : f_.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow() && w->isVisible() && w != f_.Readout)
            controls.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
    }
    return controls;
}

// Runs after new measures are shown. It places the panel again only when the panel now leaves the
// screen or covers a control, so a place the user chose is kept otherwise.
void GraphFeature::keepPanelClear()
{
    // The panel may have grown with what it shows now: placed again where it
    // would leave the screen or cover a control, else left where it is.
    const QScreen* on = f_.screen();
    if (!panel_ || !panel_->isVisible() || !on)
        return;
    const QRect frame = panel_->frameGeometry();
    const std::vector<QRect> controls = controlsOnScreen();
    if (!on->availableGeometry().contains(frame) ||
        std::any_of(controls.begin(), controls.end(), [&](const QRect& c) { return c.intersects(frame); }))
        placePanel();
}

// Without a screen, the panel simply goes 8 pixels right of the graph window. Otherwise the style
// and layout are brought up to date first, so the size hints reflect the content shown now.
void GraphFeature::placePanel()
{
    const QScreen* on = f_.screen();
    if (!on) {
        panel_->move(f_.frameGeometry().right() + 8, f_.y());
        return;
    }
    const std::vector<QRect> controls = controlsOnScreen();
    // The frame: the panel's own once a window manager has framed it, else
    // what the graph window's frame adds; with a little to spare either way,
    // since a frame may be a pixel or two wider than it was measured.
    const auto marginsOf = [](const QWidget& w) {
        return QMargins(w.geometry().left() - w.frameGeometry().left(), w.geometry().top() - w.frameGeometry().top(),
                        w.frameGeometry().right() - w.geometry().right(),
                        w.frameGeometry().bottom() - w.geometry().bottom());
    };
    // A null margin means the panel has no window frame yet, so the graph window's frame is used
    // as its estimate.
    QMargins frame = marginsOf(*panel_);
    if (frame.isNull())
        frame = marginsOf(f_);
    frame += QMargins(2, 2, 2, 2);
    // Its sizes as it will show: styled, and laid out with what it holds now.
    panel_->ensurePolished();
    for (QWidget* w : panel_->findChildren<QWidget*>())
        w->ensurePolished();
    if (panel_->layout())
        panel_->layout()->activate();
    // The size a place gives is what the panel takes, unless its layout
    // needs more (a minimum larger than it said, wrapped texts that need
    // more height at that width): placed again at least that large.
    QSize preferred = panel_->size().expandedTo(panel_->sizeHint());
    QSize minimum = panel_->minimumSizeHint();
    QRect place;
    // Up to four passes. If the panel takes a size other than the place's, or its heightForWidth
    // needs more height, the minimum grows to that and the place is sought again. For example, a
    // 400×500 place where heightForWidth(400) is 560 raises the minimum to 400×560.
    for (int pass = 0; pass < 4; ++pass) {
        place = panelPlace(preferred, minimum, f_.frameGeometry(), controls, on->availableGeometry(), frame);
        panel_->resize(place.size());
        const QSize taken = panel_->size();
        const int needed = panel_->hasHeightForWidth() ? panel_->heightForWidth(taken.width()) : -1;
        if (taken == place.size() && needed <= place.height())
            break;
        minimum = minimum.expandedTo(taken).expandedTo(QSize(taken.width(), needed));
        preferred = preferred.expandedTo(minimum);
    }
    panel_->move(place.topLeft());
}

// The choice is saved and the readout redrawn. A visible panel's statistics are recomputed in the
// new unit; the shock measures are not run again.
void GraphFeature::setUnit(ValueUnit unit)
{
    unit_ = unit;
    f_.UnitBox->setCurrentIndex(unit == ValueUnit::G ? 0 : 1);
    if (f1_.platform.preferences)
        f1_.platform.preferences->setValue(QStringLiteral("graph/unit"),
                                           unit == ValueUnit::G ? QStringLiteral("G") : QStringLiteral("m/s2"));
    refreshReadout();
    if (panel_ && panel_->isVisible() && analysedFirst_ >= 0) {
        const IntervalAnalysis analysis = analyseInterval(table, analysedFirst_, analysedLast_, f1_.countsPerG);
        panel_->showAnalysis(analysis, table, unit_);
    }
    f_.update();
}

// The filter text holds a label and a pattern separated by "|". A name the user gives without a
// suffix gets the format's. The picture is the window at its current size, with its labels' texts,
// on the window colour.
void GraphFeature::exportPicture(const QString& format)
{
    FileRequest request;
    request.filter = format == QStringLiteral("png")   ? QStringLiteral("PNG image (*.png)|*.png")
                     : format == QStringLiteral("svg") ? QStringLiteral("SVG image (*.svg)|*.svg")
                                                       : QStringLiteral("PDF document (*.pdf)|*.pdf");
    request.defaultSuffix = format;
    request.fileName = QStringLiteral("ZELT%1.%2").arg(f1_.Label18 ? f1_.Label18->text() : QString(), format);
    request.confirmOverwrite = true;
    if (!f1_.dialogs().saveFile(request))
        return;
    QString path = request.fileName;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + format;

    writeBytesFile(pictureBytes(format, f_.size(), f_.windowTitle(), f_.palette().color(QPalette::Window),
                                [this](QPainter& painter) { paintView(painter, true); }, path),
                   path);
}

// Does nothing without a selection. Unlike the other exports, ".csv" is added only when the name
// holds no dot at all.
void GraphFeature::exportSelection()
{
    if (selectionFirst_ < 0)
        return;
    FileRequest request;
    request.filter = QStringLiteral("CSV files (*.csv)|*.CSV");
    request.fileName = QStringLiteral("ZELT%1-%2-%3.csv")
                           .arg(f1_.Label18 ? f1_.Label18->text() : QString())
                           .arg(selectionFirst_)
                           .arg(selectionLast_);
    request.confirmOverwrite = true;
    if (!f1_.dialogs().saveFile(request))
        return;
    QString path = request.fileName;
    if (!path.contains(QLatin1Char('.')))
        path += QStringLiteral(".csv");
    // A recording file of its own: the data set's three head lines, the
    // interval's lines as they stand (marker lines included), and three
    // closing lines, which a reader of recordings passes over as it does the
    // last three lines of a download; the first names the interval.
    const ByteLines& lines = table.lines;
    ByteLines out;
    for (int i = 0; i < std::min(3, lines.size()); ++i)
        out.append(lines.view(i));
    for (int i = selectionFirst_; i <= selectionLast_ && i < lines.size(); ++i)
        out.append(lines.view(i));
    out.append(QStringLiteral("//Interval %1 - %2 (lines %3-%4) //")
                   .arg(QString::fromLatin1(table.timeText(selectionFirst_)),
                        QString::fromLatin1(table.timeText(selectionLast_)))
                   .arg(selectionFirst_ + 1)
                   .arg(selectionLast_ + 1)
                   .toLatin1());
    out.append(QByteArrayView());
    out.append(QByteArrayView());
    writeLinesFile(out, path);
}

// Only a PSD or SRS that has been computed can be exported. CSV writes the numbers directly.
// Pictures are drawn by the view itself at its current size, but at least 640×420, with the
// background filled in draw, which is why pictureBytes gets an invalid colour.
void GraphFeature::exportPlot(bool srs, const QString& format)
{
    if (srs ? !srs_ : !psd_)
        return;
    const QString what = QLatin1String(srs ? "SRS" : "PSD");
    FileRequest request;
    request.filter = format == QStringLiteral("png")   ? QStringLiteral("PNG image (*.png)|*.png")
                     : format == QStringLiteral("svg") ? QStringLiteral("SVG image (*.svg)|*.svg")
                     : format == QStringLiteral("pdf") ? QStringLiteral("PDF document (*.pdf)|*.pdf")
                                                       : QStringLiteral("CSV files (*.csv)|*.csv");
    request.defaultSuffix = format;
    request.fileName = QStringLiteral("ZELT%1-%2.%3").arg(f1_.Label18 ? f1_.Label18->text() : QString(), what, format);
    request.confirmOverwrite = true;
    if (!f1_.dialogs().saveFile(request))
        return;
    QString path = request.fileName;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + format;
    if (format == QStringLiteral("csv")) {
        writeBytesFile(srs ? srsCsv(*srs_) : psdCsv(*psd_), path);
        return;
    }
    LogPlotView& view = srs ? *analysisPanel().SrsView : *analysisPanel().PsdView;
    // The picture at the size the view has, at least a readable one.
    const QSize size = view.size().expandedTo(QSize(640, 420));
    const auto draw = [&view, &size](QPainter& painter) {
        painter.fillRect(QRect(QPoint(0, 0), size), view.palette().color(view.backgroundRole()));
        view.paintOn(painter, QRect(QPoint(0, 0), size));
    };
    writeBytesFile(pictureBytes(format, size, what, QColor(), draw, path), path);
}

// The threshold is the one typed, and the hold-off is passed only when it is a valid non-negative
// number; otherwise the report's own default applies. A selection narrows the report to the times
// of its first and last sample. Letter paper is used for the United States and Canada and A4
// elsewhere. The wait cursor is restored on every way out, and an error from the report is thrown
// before any file is written.
void GraphFeature::writeReport()
{
    if (!table.hasRows())
        return;
    FileRequest request;
    request.filter = QStringLiteral("PDF document (*.pdf)|*.pdf");
    request.defaultSuffix = QStringLiteral("pdf");
    request.fileName = QStringLiteral("ZELT%1-report.pdf").arg(f1_.Label18 ? f1_.Label18->text() : QString());
    request.confirmOverwrite = true;
    if (!f1_.dialogs().saveFile(request))
        return;
    QString path = request.fileName;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    ReportOptions options;
    options.thresholdG = eventThreshold();
    bool ok = false;
    const double holdOff = analysisPanel().HoldOffEdit->text().trimmed().toDouble(&ok);
    if (ok && std::isfinite(holdOff) && holdOff >= 0)
        options.holdOffSeconds = holdOff;
    // The interval selected, in the data set's times.
    if (selectionFirst_ >= 0) {
        const ShockData selected = shockDataFromTable(table, selectionFirst_, selectionLast_, f1_.countsPerG);
        if (!selected.empty()) {
            options.fromMs = selected.timeMs.front();
            options.toMs = selected.timeMs.back();
        }
    }
    const QLocale::Territory where = QLocale::system().territory();
    options.pageSize = QPageSize(where == QLocale::UnitedStates || where == QLocale::Canada ? QPageSize::Letter
                                                                                           : QPageSize::A4);
    options.source = f1_.currentFileName;
    options.translate = translated;
    ByteLines lines = table.lines;
    lines.truncate(std::min(lineCount(), lines.size()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    const ReportResult report = zelt::writeReport(lines, options);
    if (!report.error.isEmpty())
        throw std::runtime_error(report.error.toStdString());
    writeBytesFile(report.pdf, path);
}

}  // namespace zelt
