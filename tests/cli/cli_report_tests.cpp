// SPDX-License-Identifier: GPL-3.0-or-later
// zelt report as a user runs it: a download and a capture of the simulated
// logger made with zelt, then the report of each written without a display
// (the offscreen platform), read back as a PDF reader reads it; the paper,
// the language, and the refusals of what is no recording or no usage.
#include "tests/Deadline.h"
#include "tests/SimulatedTool.h"
#include "tests/data/DataTool.h"
#include "tests/graph/PdfReader.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zelt;
using namespace zelt::test;

namespace {

// Holds one finished run of the program: code is the exit code, or -1 when the process did not
// exit normally (a crash, or the kill after the time limit); out and err are everything it wrote
// to standard output and standard error.
struct ZeltRun {
    int code = -1;
    QByteArray out, err;
};

// zelt with no display: neither DISPLAY nor WAYLAND_DISPLAY nor a platform set.
ZeltRun runZelt(const QStringList& args, int limitMs = 120000)
{
    QProcess p;
    // Starts from the whole inherited environment, so only the display-related variables are taken
    // away and everything else the program needs (paths, locale, port settings) still reaches it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZELT_CLI_PROGRAM), args);
    // The wait is deadline(limitMs) rather than limitMs itself, while the failure message names
    // limitMs as the caller gave it. After a kill, the exit status is a crash, so code stays -1.
    if (!p.waitForFinished(deadline(limitMs))) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "zelt " << args.join(' ').toStdString() << " did not end within " << limitMs << " ms";
    }
    ZeltRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

std::string shown(const ZeltRun& r)
{
    // Each stream is cut to its first 2000 bytes, so a failing check on a large output prints a
    // readable message.
    return "exit " + std::to_string(r.code) + "\nstdout: " + r.out.left(2000).toStdString() +
           "\nstderr: " + r.err.left(2000).toStdString();
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array, so the startsWith("%PDF-") check below
    // fails cleanly instead of the test stopping elsewhere.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(CliReport, DownloadAndCaptureOfTheSimulatedLogger)
{
    sim::Options options;
    options.recording = sim::RecordingKind::Fast;
    SimulatedTool logger(71, options);
    const std::string error = logger.plugIn();
    ASSERT_TRUE(error.empty()) << error;
    PlainTempDir dir;
    ASSERT_TRUE(dir.usable());
    const QString download = dir.path(QStringLiteral("fast.csv"));
    const QString capture = dir.path(QStringLiteral("cap.csv"));
    ZeltRun r = runZelt({"download", "--port", "COM71", "-o", download, "--quiet"});
    ASSERT_EQ(r.code, 0) << shown(r);
    r = runZelt({"capture", "--port", "COM71", "--seconds", "5", "-o", capture, "--quiet"});
    ASSERT_EQ(r.code, 0) << shown(r);

    // Each case is an input file, the options added after "report FILE -o PDF", the expected page
    // size in points (A4 is 595 by 842, letter 612 by 792), and three texts the report must
    // contain.
    const struct {
        QString file;
        QStringList extra;
        QSizeF page;
        const char* texts[3];
    } cases[] = {
        // The fast recording: 2000 samples at 5 ms, its head line as written.
        {download, {"--threshold", "0.5", "--lang", "ja"}, QSizeF(595, 842),
         {"Start Year=2024 @1G=50", "振動解析レポート", "パワースペクトル密度"}},
        {download, {"--threshold", "0.5", "--lang", "en", "--page", "letter"}, QSizeF(612, 792),
         {"Start Year=2024 @1G=50", "Shock and vibration analysis report", "Power spectral density"}},
        // An interval of the capture (its samples at 5 ms from :00.005).
        {capture, {"--from", "00:00:00", "--to", "23:59:59", "--lang", "en"}, QSizeF(595, 842),
         {"Start Time=", "Events: none sought, since no threshold was given", "Shock response spectrum"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.file + QLatin1Char(' ') + c.extra.join(QLatin1Char(' '))).toStdString());
        const QString pdf = dir.path(QStringLiteral("report.pdf"));
        // The same report.pdf is used for every case, so it is removed first: a report left from
        // the previous case could otherwise pass the checks even if this run wrote nothing.
        QFile::remove(pdf);
        r = runZelt(QStringList{"report", c.file, "-o", pdf} + c.extra);
        ASSERT_EQ(r.code, 0) << shown(r);
        // Standard output must be exactly the report's path, ": 3 pages" and one newline, in the
        // local 8-bit encoding, with nothing else printed.
        EXPECT_EQ(r.out, (pdf + QStringLiteral(": 3 pages\n")).toLocal8Bit());
        const QByteArray bytes = bytesOf(pdf);
        ASSERT_TRUE(bytes.startsWith("%PDF-"));
        const PdfFacts facts = readPdf(pdf, bytes);
        EXPECT_EQ(facts.pages, 3);
        // When readPdf did not read the file through Poppler, only the page count is checked; the
        // page size and the text need its reading.
        if (!facts.readByPoppler)
            continue;
        EXPECT_NEAR(facts.pageSize.width(), c.page.width(), 1);
        EXPECT_NEAR(facts.pageSize.height(), c.page.height(), 1);
        // The extracted text and each expected string both go through squeezed, so the two are
        // compared in the same form.
        const QString text = squeezed(facts.text);
        for (const char* t : c.texts)
            EXPECT_TRUE(text.contains(squeezed(QString::fromUtf8(t)))) << t << "\n" << facts.text.left(3000).toStdString();
    }
}

TEST(CliReport, WhatIsNoRecordingOrNoUsageIsRefused)
{
    PlainTempDir dir;
    ASSERT_TRUE(dir.usable());
    const QString text = dir.path(QStringLiteral("notes.csv"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("these are\r\nno samples\r\n");
    f.close();
    const QString pdf = dir.path(QStringLiteral("r.pdf"));
    // Each refusal gives the arguments, the expected exit code (1 when the file is no recording or
    // is missing, 2 for a usage error) and a fragment the error output must contain.
    const struct {
        QStringList args;
        int code;
        const char* says;
    } cases[] = {
        {{"report", text, "-o", pdf}, 1, "notes.csv"},
        {{"report", dir.path(QStringLiteral("missing.csv")), "-o", pdf}, 1, "no such file"},
        {{"report", text}, 2, "-o REPORT.pdf is needed"},
        {{"report", text, "-o", pdf, "--page", "a3"}, 2, "--page is a4 or letter"},
        {{"report", text, "-o", pdf, "--threshold", "-1"}, 2, "--threshold"},
        {{"report", "-o", pdf}, 2, "zelt report FILE.csv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ZeltRun r = runZelt(c.args);
        EXPECT_EQ(r.code, c.code) << shown(r);
        EXPECT_TRUE(r.err.contains(c.says)) << shown(r);
        // No case may leave a report behind, whether it failed on the file or on the arguments.
        EXPECT_FALSE(QFile::exists(pdf));
    }
    const ZeltRun help = runZelt({"report", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith("usage: zelt report FILE.csv -o REPORT.pdf")) << shown(help);
}
