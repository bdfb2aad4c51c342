// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis report as a PDF: its pages for regular and irregular
// sampling, its content inside the printable area of A4 and Letter, the
// event table's total and its largest events, its texts in either language,
// read back as a PDF reader reads them.
#include "graph/Report.h"
#include "graph/SpectrumPlot.h"
#include "platform/Language.h"
#include "tests/graph/PdfReader.h"

#include <QFontMetrics>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>
#include <cmath>

using namespace zelt;
using zelt::test::readPdf;
using zelt::test::runTool;
using zelt::test::squeezed;

namespace {

// A recording at 5 ms: a 4 Hz sine on X (0.5 G), 1 G on Z, and a shock of
// 6 samples every 2 s whose peak grows with its number (3 G + 0.1 G each).
// Irregular: a marker line and a backward step in the middle.
ByteLines recordingLines(int samples, bool irregular, int shocks)
{
    std::vector<QByteArray> lines{"Start Year=2024 @1G=100", "date time,x(G),y(G),z(G),temperature(C)"};
    for (int i = 0; i < samples; ++i) {
        int ms = i * 5;
        if (irregular && i == samples / 2)
            lines.push_back(QByteArray("//\xE2\x86\x93Irregular Record //"));
        if (irregular && i >= samples / 2)
            ms += 37;  // off the step
        int x = static_cast<int>(std::lround(50 * std::sin(2 * M_PI * 4 * i * 0.005)));
        int y = 0;
        const int shock = i / 400;
        if (i % 400 >= 200 && i % 400 < 206 && shock < shocks)
            y = 300 + 10 * shock;
        const int s = ms / 1000;
        lines.push_back(QStringLiteral("2024/06/24 10:%1:%2.%3,%4,%5,%6, 21.5")
                            .arg(s / 60, 2, 10, QLatin1Char('0'))
                            .arg(s % 60, 2, 10, QLatin1Char('0'))
                            .arg(ms % 1000, 3, 10, QLatin1Char('0'))
                            .arg(x, 4)
                            .arg(y, 4)
                            .arg(100, 4)
                            .toLatin1());
    }
    lines.insert(lines.end(), {"", "end", ""});
    ByteLines out;
    for (const QByteArray& l : lines)
        out.append(l);
    return out;
}

}  // namespace

TEST(Report, PagesFitThePrintableAreaOfA4AndLetter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QPageSize::PageSizeId paper;
        QSizeF points;
        bool irregular;
        int pages;
    } cases[] = {
        {QPageSize::A4, QSizeF(595, 842), false, 3},
        {QPageSize::Letter, QSizeF(612, 792), false, 3},
        {QPageSize::A4, QSizeF(595, 842), true, 2},
        {QPageSize::Letter, QSizeF(612, 792), true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QPageSize(c.paper).name().toStdString() + (c.irregular ? " irregular" : " regular"));
        ReportOptions options;
        options.pageSize = QPageSize(c.paper);
        options.thresholdG = 2.0;
        const ReportResult r = writeReport(recordingLines(6000, c.irregular, 15), options);
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.pages, c.pages);
        ASSERT_EQ(static_cast<int>(r.drawn.size()), c.pages);
        // The printable area lies inside the page, with margins on every side.
        EXPECT_TRUE(QRectF(QPointF(0, 0), c.points).adjusted(20, 20, -20, -20).contains(r.printable));
        for (size_t page = 0; page < r.drawn.size(); ++page) {
            EXPECT_GT(r.drawn[page].size(), 2u) << "page " << page + 1;
            for (const QRectF& d : r.drawn[page])
                EXPECT_TRUE(r.printable.adjusted(-0.5, -0.5, 0.5, 0.5).contains(d))
                    << "page " << page + 1 << ": " << d.x() << "," << d.y() << " " << d.width() << "x" << d.height();
        }
        const QString path = dir.filePath(QStringLiteral("r.pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(r.pdf);
        file.close();
        const auto facts = readPdf(path, r.pdf);
        EXPECT_EQ(facts.pages, c.pages);
        if (facts.readByPoppler) {
            EXPECT_NEAR(facts.pageSize.width(), c.points.width(), 1);
            EXPECT_NEAR(facts.pageSize.height(), c.points.height(), 1);
            const QString text = squeezed(facts.text);
            EXPECT_TRUE(text.contains(squeezed(QStringLiteral("Start Year=2024 @1G=100"))));
            EXPECT_TRUE(text.contains(squeezed(QString::fromUtf8("振動解析レポート"))));
            EXPECT_TRUE(text.contains(squeezed(QStringLiteral("ZELT-VIEW"))));
            EXPECT_EQ(text.contains(QString::fromUtf8("パワースペクトル密度")), !c.irregular);
            EXPECT_EQ(text.contains(QString::fromUtf8("一定ではありません")), c.irregular);
        }
    }
}

TEST(Report, EventTableListsTheLargestWithTheTotal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        std::optional<double> threshold;
        std::size_t rows;
        const char* heading;  // squeezed
        const char* first;    // the first event row's peak, or nothing
        const char* number;   // and its number in time order
        int listed;           // rows in the table
    };
    // 15 shocks, Y peaks 3.0 .. 4.4 G: the largest (the last, #15) first.
    for (const Case& c : {Case{2.0, 5, "イベント:全15件(ピークの大きい順に5件)", "4.400", "15 ", 5},
                          Case{4.45, 20, "イベント:全1件(ピークの大きい順に1件)", "4.400", "1 ", 1},
                          Case{9.0, 20, "イベント:しきい値以上のサンプルはありません", nullptr, nullptr, 0},
                          Case{std::nullopt, 20, "イベント:しきい値が指定されていないため、求めていません", nullptr,
                               nullptr, 0}}) {
        SCOPED_TRACE(c.heading);
        ReportOptions options;
        options.thresholdG = c.threshold;
        options.eventRows = c.rows;
        const ReportResult r = writeReport(recordingLines(6000, false, 15), options);
        ASSERT_TRUE(r.error.isEmpty());
        const QString path = dir.filePath(QStringLiteral("e.pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(r.pdf);
        file.close();
        const auto facts = readPdf(path, r.pdf);
        if (!facts.readByPoppler)
            GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
        const QString text = squeezed(facts.text);
        EXPECT_TRUE(text.contains(squeezed(QString::fromUtf8(c.heading)))) << facts.text.toStdString();
        if (c.first) {
            // Row 1 is the largest event, numbered in time order, peak 4.4 G on Y.
            const QString layout = QString::fromUtf8(
                runTool(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                        {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                         QStringLiteral("2"), path, QStringLiteral("-")}));
            const QStringList eventRows =
                layout.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^\\s*\\d+\\s+2024/06/24 10:")));
            ASSERT_FALSE(eventRows.isEmpty()) << layout.toStdString();
            EXPECT_EQ(eventRows.size(), c.listed);
            EXPECT_TRUE(eventRows.first().trimmed().startsWith(QString::fromLatin1(c.number))) << eventRows.first().toStdString();
            EXPECT_TRUE(eventRows.first().contains(QString::fromLatin1(c.first))) << eventRows.first().toStdString();
        }
    }
}

TEST(Report, TextsFollowTheLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        Language language;
        const char* expected[3];
    } cases[] = {
        {Language::Japanese, {"振動解析レポート", "解析条件", "衝撃応答スペクトル"}},
        {Language::English, {"Shock and vibration analysis report", "Analysis parameters", "Shock response spectrum"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(languageCode(c.language).toStdString());
        useLanguage(c.language);
        ReportOptions options;
        options.thresholdG = 2.0;
        options.translate = translated;
        const ReportResult r = writeReport(recordingLines(6000, false, 3), options);
        useLanguage(Language::Japanese);
        ASSERT_TRUE(r.error.isEmpty());
        const QString path = dir.filePath(QStringLiteral("l.pdf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(r.pdf);
        file.close();
        const auto facts = readPdf(path, r.pdf);
        if (!facts.readByPoppler)
            GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
        const QString text = squeezed(facts.text);
        for (const char* e : c.expected)
            EXPECT_TRUE(text.contains(squeezed(QString::fromUtf8(e)))) << e;
        // No Japanese left in the English report but the recording's own lines.
        if (c.language == Language::English) {
            static const QRegularExpression kana(QStringLiteral("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]"));
            EXPECT_FALSE(text.contains(kana)) << facts.text.toStdString();
        }
    }
}

TEST(Report, LinesThatAreNoRecordingGiveTheReason)
{
    ByteLines lines;
    lines.append(QByteArrayView("hello"));
    lines.append(QByteArrayView("world"));
    const ReportResult r = writeReport(lines, ReportOptions{});
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_TRUE(r.pdf.isEmpty());
    EXPECT_EQ(r.pages, 0);
}

// A record a minute: the SRS's default range (1 Hz to an eighth of the
// sampling rate) holds no frequency, and the report says so where its plot
// would stand, with the range as numbers that read (not "0.00 Hz").
TEST(Report, SlowRecordingSaysWhyThereIsNoSrs)
{
    std::vector<QByteArray> lines{"Start Year=2024 @1G=10", "date time,x(G),y(G),z(G),temperature(C)"};
    for (int i = 0; i < 600; ++i)
        lines.push_back(QStringLiteral("2024/05/01 %1:%2:00.000,%3,  0, 10, 20.0")
                            .arg(i / 60, 2, 10, QLatin1Char('0'))
                            .arg(i % 60, 2, 10, QLatin1Char('0'))
                            .arg(i % 7 - 3, 3)
                            .toLatin1());
    ByteLines byteLines;
    for (const QByteArray& l : lines)
        byteLines.append(l);
    const ReportResult r = writeReport(byteLines, ReportOptions{});
    ASSERT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.pages, 3);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("slow.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(r.pdf);
    file.close();
    const auto facts = readPdf(path, r.pdf);
    if (!facts.readByPoppler)
        GTEST_SKIP() << "pdftotext is not installed (poppler-utils)";
    const QString text = squeezed(facts.text);
    EXPECT_TRUE(text.contains(squeezed(QString::fromUtf8("SRS なし: 1 〜 0.002083 Hz")))) << facts.text.toStdString();
    EXPECT_TRUE(text.contains(squeezed(QString::fromUtf8("SRS Q=10.0, 1 〜 0.002083 Hz"))));
    EXPECT_TRUE(text.contains(QString::fromUtf8("パワースペクトル密度")));
}

// A plot's y title runs along the data's height: a title longer than that
// is shown in a smaller font, and cut only where even that is too long, so
// that the SRS's "Peak response acceleration (G)" is read whole on the
// panel's short plot instead of losing its first and last letters.
TEST(PlotTitle, LongTitleShrinksBeforeItIsCutAndNeverRunsPastItsLength)
{
    QFont font;
    font.setPointSizeF(10);
    const QString title = QStringLiteral("Peak response acceleration (G)");
    const int whole = QFontMetrics(font).horizontalAdvance(title);
    struct Case {
        const char* what;
        int length;
        bool sameFont;
        bool whole;
    } cases[] = {
        {"room to spare", whole + 20, true, true},
        {"a little short", whole * 9 / 10, false, true},
        {"far too short", whole / 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const zelt::FittedTitle fitted = zelt::fitTitle(font, title, c.length);
        EXPECT_LE(QFontMetrics(fitted.font).horizontalAdvance(fitted.text), c.length);
        EXPECT_EQ(fitted.font.pointSizeF() == font.pointSizeF(), c.sameFont);
        EXPECT_GE(fitted.font.pointSizeF(), font.pointSizeF() * 0.7 - 1e-9);
        EXPECT_EQ(fitted.text == title, c.whole) << fitted.text.toStdString();
    }
}
