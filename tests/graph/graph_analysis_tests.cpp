// SPDX-License-Identifier: GPL-3.0-or-later
// The graph window's shock and vibration analysis as a user meets it: 解析
// opens the panel, the threshold is typed and remembered, a click on an
// event centres the graph on it and marks it, the PSD and SRS are there for
// regular sampling only and saved as files, and レポート… writes the PDF.
#include "tests/AppFixture.h"
#include "graph/AnalysisPanel.h"
#include "graph/GraphFeature.h"
#include "graph/TForm2.h"
#include "platform/Language.h"
#include "tests/graph/PdfReader.h"

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

using namespace zelt;
using zelt::test::AppFixture;
using zelt::test::waitFor;

namespace {

// 4000 samples at 5 ms from 09:00:00 (line 3 on), 1 G on Z (@1G=100), a
// 2 Hz sine of 0.3 G on X; shock 1 at samples 1000-1005 (X 4 G), shock 2 at
// 3000-3009 (Y -6 G, X 0: its vector peak is its first sample). Irregular: from sample 2000 on the steps are 7 ms,
// after a marker line.
std::vector<QByteArray> shockRecording(bool irregular = false)
{
    std::vector<QByteArray> lines{"Start Year=2024 @1G=100", "date time,x(G),y(G),z(G),temperature(C)", "OK"};
    int ms = 0;
    for (int i = 0; i < 4000; ++i) {
        if (irregular && i == 2000)
            lines.push_back(QByteArray("//\x81\xAB" "Irregular Record //"));
        int x = static_cast<int>(std::lround(30 * std::sin(2 * M_PI * 2 * ms / 1000.0)));
        int y = 0;
        if (i >= 1000 && i <= 1005)
            x = 400;
        if (i >= 3000 && i <= 3009) {
            x = 0;
            y = -600;
        }
        const int s = ms / 1000;
        lines.push_back(QStringLiteral("2024/06/24 09:%1:%2.%3,%4,%5,%6, 21.5")
                            .arg(s / 60, 2, 10, QLatin1Char('0'))
                            .arg(s % 60, 2, 10, QLatin1Char('0'))
                            .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                            .arg(x, 4)
                            .arg(y, 4)
                            .arg(100, 4)
                            .toLatin1());
        ms += irregular && i >= 2000 ? 7 : 5;
    }
    lines.insert(lines.end(), {"", "end", ""});
    return lines;
}

struct GraphTool : AppFixture {
    TForm1* f = nullptr;
    TForm2* g = nullptr;
    GraphFeature* feature = nullptr;
    AnalysisPanel* panel = nullptr;

    explicit GraphTool(const std::map<QString, QString>& remembered = {})
    {
        preferences.values = remembered;
        f = &start();
        g = &app->form2();
        feature = GraphFeature::of(*g);
        panel = &feature->analysisPanel();
    }

    void open(const std::vector<QByteArray>& lines)
    {
        f->Memo1->setLines(lines);
        f->Button12->click();
        ASSERT_TRUE(waitFor([this] { return g->isVisible(); }));
    }

    // 解析, and its measures in.
    void analyze()
    {
        ASSERT_TRUE(g->AnalyzeButton->isVisible() && g->AnalyzeButton->isEnabled());
        QTest::mouseClick(g->AnalyzeButton, Qt::LeftButton);
        ASSERT_TRUE(waitFor([this] { return panel->isVisible(); }));
        ASSERT_TRUE(waitFor([this] { return !feature->shockAnalysisRunning(); }));
    }

    void showTab(QWidget* page)
    {
        QTabBar* bar = panel->Tabs->tabBar();
        const int index = panel->Tabs->indexOf(page);
        ASSERT_GE(index, 0);
        ASSERT_TRUE(panel->Tabs->isTabEnabled(index));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(panel->Tabs->currentWidget(), page);
    }

    // The threshold typed and Return pressed, as a user does; the measures again.
    void typeThreshold(const QString& text)
    {
        showTab(panel->EventsPage);
        QLineEdit* edit = panel->ThresholdEdit;
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(waitFor([this] { return !feature->shockAnalysisRunning(); }));
    }

    void clickEventRow(int row)
    {
        QTableWidget* table = panel->EventTable;
        ASSERT_LT(row, table->rowCount());
        const QRect cell = table->visualItemRect(table->item(row, 1));
        ASSERT_TRUE(table->viewport()->rect().contains(cell.center()));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

// Pixels of column x of the graph in the events' orange (a translucent
// band over the light background: red well above blue).
int orangePixels(const QImage& image, int x, int top, int bottom)
{
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
        const QColor c = image.pixelColor(x, y);
        n += c.red() > 200 && c.red() - c.blue() > 60 && c.green() > c.blue() ? 1 : 0;
    }
    return n;
}

}  // namespace

TEST(GraphAnalysis, ClickOnAnEventCentresTheGraphOnItAndMarksIt)
{
    GraphTool t;
    t.open(shockRecording());
    t.analyze();
    t.typeThreshold(QStringLiteral("3"));
    ASSERT_EQ(t.panel->EventTable->rowCount(), 2);
    EXPECT_EQ(t.panel->EventCount->text(), QString::fromUtf8("イベント: 2 件"));
    // Row 2: the shock on Y, -6 G at 09:00:15.000 (sample 3000, line 3003).
    EXPECT_EQ(t.panel->EventTable->verticalHeaderItem(1)->text(), QStringLiteral("2"));
    EXPECT_EQ(t.panel->EventTable->item(1, 0)->text(), QStringLiteral("06/24 09:00:15.000"));
    EXPECT_EQ(t.panel->EventTable->item(1, 4)->text(), QStringLiteral("-6.000"));
    t.clickEventRow(1);
    EXPECT_EQ(t.g->ScrollBar1->value(), 3003);
    EXPECT_EQ(t.g->Label4->text(), QStringLiteral("06/24 09:00:15.000"));
    EXPECT_EQ(t.feature->markedEvent(), 1);
    EXPECT_TRUE(t.panel->EventTable->item(1, 0)->isSelected());
    // The marked event stands on the centre line (either side of the line
    // itself); away from it, no band.
    QImage image = t.g->grab().toImage();
    const int cx = t.feature->centreX;
    const int top = t.feature->originY - 190, bottom = t.feature->originY + 190;
    EXPECT_GT(orangePixels(image, cx - 1, top, bottom), 200);
    EXPECT_GT(orangePixels(image, cx + 1, top, bottom), 200);
    EXPECT_EQ(orangePixels(image, cx + 150, top, bottom), 0);

    // Row 1, then: the graph moves to the shock on X (line 1003).
    t.clickEventRow(0);
    EXPECT_EQ(t.g->ScrollBar1->value(), 1003);
    EXPECT_EQ(t.feature->markedEvent(), 0);

    // Both events on the graph of the whole recording, apart.
    QTest::mouseClick(t.g->FitButton, Qt::LeftButton);
    image = t.g->grab().toImage();
    int bands = 0;
    bool inBand = false;
    for (int x = t.feature->originX + 2; x < image.width(); ++x) {
        const bool orange = orangePixels(image, x, top, bottom) > 200;
        bands += orange && !inBand ? 1 : 0;
        inBand = orange;
    }
    EXPECT_EQ(bands, 2);
}

TEST(GraphAnalysis, TheThresholdIsTheUsersAndIsRemembered)
{
    {
        GraphTool t;
        t.open(shockRecording());
        t.analyze();
        // No threshold given: no events, and the panel asks for one.
        EXPECT_TRUE(t.panel->ThresholdEdit->text().isEmpty());
        EXPECT_EQ(t.panel->EventTable->rowCount(), 0);
        EXPECT_EQ(t.panel->EventCount->text(), QString::fromUtf8("しきい値を入力してください"));
        const struct {
            const char* typed;
            int events;
            const char* count;
        } cases[] = {
            {"5", 1, "イベント: 1 件"},  // only the 6 G shock
            {"abc", 0, "しきい値は 0 より大きい数値で入力してください"},
            {"0", 0, "しきい値は 0 より大きい数値で入力してください"},
            {"3", 2, "イベント: 2 件"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            t.typeThreshold(QString::fromLatin1(c.typed));
            EXPECT_EQ(t.panel->EventTable->rowCount(), c.events);
            EXPECT_EQ(t.panel->EventCount->text(), QString::fromUtf8(c.count));
            EXPECT_EQ(t.preferences.values[QStringLiteral("graph/eventThreshold")], QString::fromLatin1(c.typed));
        }
    }
    // The next start of the tool: the threshold as it was left.
    GraphTool again(std::map<QString, QString>{{QStringLiteral("graph/eventThreshold"), QStringLiteral("3")}});
    EXPECT_EQ(again.panel->ThresholdEdit->text(), QStringLiteral("3"));
    again.open(shockRecording());
    again.analyze();
    EXPECT_EQ(again.panel->EventTable->rowCount(), 2);
}

TEST(GraphAnalysis, PsdAndSrsForRegularSamplingOnly)
{
    for (const bool irregular : {false, true}) {
        SCOPED_TRACE(irregular ? "irregular" : "regular");
        GraphTool t;
        t.open(shockRecording(irregular));
        t.analyze();
        AnalysisPanel& p = *t.panel;
        EXPECT_EQ(p.Tabs->isTabEnabled(p.Tabs->indexOf(p.PsdPage)), !irregular);
        EXPECT_EQ(p.Tabs->isTabEnabled(p.Tabs->indexOf(p.SrsPage)), !irregular);
        EXPECT_EQ(p.PsdView->plot().has_value(), !irregular);
        EXPECT_EQ(p.SrsView->plot().has_value(), !irregular);
        if (irregular) {
            EXPECT_EQ(p.PsdView->note(), QString::fromUtf8("サンプリング間隔が一定ではありません"));
            continue;
        }
        // One trace per axis, the Grms in the legend; log-log decades.
        const LogPlot& psd = *p.PsdView->plot();
        ASSERT_EQ(psd.traces.size(), 3u);
        EXPECT_TRUE(psd.traces[0].name.startsWith(QStringLiteral("X  Grms "))) << psd.traces[0].name.toStdString();
        EXPECT_TRUE(psd.traces[2].name.startsWith(QStringLiteral("Z  Grms "))) << psd.traces[2].name.toStdString();
        t.showTab(p.PsdPage);
        t.g->grab();
        p.PsdView->grab();
        EXPECT_FALSE(p.PsdView->frame().empty);
        EXPECT_LT(p.PsdView->frame().xFirstDecade, p.PsdView->frame().xLastDecade);
        t.showTab(p.SrsPage);
        p.SrsView->grab();
        EXPECT_FALSE(p.SrsView->frame().empty);
        ASSERT_EQ(p.SrsView->plot()->traces.size(), 3u);

        // Saved as the graph is: the values as CSV, the picture as PNG.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        t.showTab(p.PsdPage);
        t.dialogs.files.push_back(dir.filePath(QStringLiteral("psd.csv")));
        QTest::mouseClick(p.PsdExport[3], Qt::LeftButton);
        QFile csv(dir.filePath(QStringLiteral("psd.csv")));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = csv.readAll().split('\n');
        EXPECT_EQ(rows.value(0), QByteArray("frequency(Hz),x(G^2/Hz),y(G^2/Hz),z(G^2/Hz)\r"));
        // 4000 samples: segments of 2048, bins 0 .. 1024, and the last line's end.
        EXPECT_EQ(rows.size(), 1 + 1025 + 1);
        t.showTab(p.SrsPage);
        t.dialogs.files.push_back(dir.filePath(QStringLiteral("srs.png")));
        QTest::mouseClick(p.SrsExport[0], Qt::LeftButton);
        QImage png(dir.filePath(QStringLiteral("srs.png")));
        EXPECT_FALSE(png.isNull());
        EXPECT_GE(png.width(), 640);
    }
}

TEST(GraphAnalysis, ReportFromTheWindowIsThePdfOfTheRecording)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        Language language;
        const char* title;
        const char* events;
    } cases[] = {
        {Language::Japanese, "振動解析レポート", "イベント:全2件"},
        {Language::English, "Shock and vibration analysis report", "Events:2inall"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(languageCode(c.language).toStdString());
        GraphTool t;
        useLanguage(c.language);  // as the main window's language box sets it
        t.open(shockRecording());
        t.analyze();
        t.typeThreshold(QStringLiteral("3"));
        const QString path = dir.filePath(QStringLiteral("report-%1.pdf").arg(languageCode(c.language)));
        t.dialogs.files.push_back(path);
        ASSERT_TRUE(t.g->ReportButton->isVisible() && t.g->ReportButton->isEnabled());
        QTest::mouseClick(t.g->ReportButton, Qt::LeftButton);
        useLanguage(Language::Japanese);
        ASSERT_EQ(t.dialogs.fileRequests.size(), 1u);
        EXPECT_TRUE(t.dialogs.fileRequests[0].filter.contains(QStringLiteral("*.pdf")));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto facts = zelt::test::readPdf(path, bytes);
        EXPECT_EQ(facts.pages, 3);
        if (!facts.readByPoppler)
            continue;
        const QString text = zelt::test::squeezed(facts.text);
        EXPECT_TRUE(text.contains(zelt::test::squeezed(QString::fromUtf8(c.title)))) << facts.text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.events))) << facts.text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("StartYear=2024@1G=100")));
    }
}

// The measures are computed beside the window: right after Return the window
// is free again with the computation under way, and a threshold typed while
// one is under way supersedes it (its result is never shown).
TEST(GraphAnalysis, MeasuresAreComputedBesideTheWindowAndTheLatestRequestWins)
{
    GraphTool t;
    t.open(shockRecording());
    t.analyze();
    t.showTab(t.panel->EventsPage);
    QLineEdit* edit = t.panel->ThresholdEdit;
    for (const char* typed : {"5", "3"}) {
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromLatin1(typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(t.feature->shockAnalysisRunning()) << typed;
    }
    ASSERT_TRUE(waitFor([&] { return !t.feature->shockAnalysisRunning(); }));
    EXPECT_EQ(t.panel->EventTable->rowCount(), 2);
    EXPECT_EQ(t.panel->EventCount->text(), QString::fromUtf8("イベント: 2 件"));
    EXPECT_FALSE(t.panel->Progress->isVisible());
}
