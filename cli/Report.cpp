// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Report.h"

#include "cli/Arguments.h"
#include "graph/Report.h"
#include "platform/FileErrors.h"
#include "platform/LineFiles.h"
#include "platform/Printable.h"

#include <QFileInfo>
#include <QLocale>
#include <QTranslator>
#include <optional>

namespace zelt::cli {

namespace {

// The help text: printed to out for --help or -h, and appended to every usage error on err.
const char kUsage[] =
    "usage: zelt report FILE.csv -o REPORT.pdf [--from TIME] [--to TIME] [--threshold G]\n"
    "                   [--holdoff S] [--psd-segment N] [--srs-q Q] [--srs-from HZ] [--srs-to HZ]\n"
    "                   [--page a4|letter] [--lang ja|en]\n"
    "Writes the analysis report of a recording file (a download or a capture as zelt or the\n"
    "window saves it) as a PDF: the logger's head lines, the span, the whole recording's\n"
    "graph with the shock events marked, the summary, the largest events, and for regularly\n"
    "sampled data the PSD and the SRS, with the tool's version and the parameters used.\n"
    "The options are those of zelt analyze; without --threshold no events are sought.\n"
    "  -o, --output FILE  the PDF to write\n"
    "  --page a4|letter   the paper (default a4)\n"
    "  --lang ja|en       the report's language (default: English where the system's\n"
    "                     language is English, else Japanese)\n";

// Passes the text through printable() and the local 8-bit encoding, then flushes at once so each
// message is out before the next write to the other stream or the exit.
void print(std::FILE* f, const QString& text)
{
    const QByteArray bytes = printable(text, true).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
    std::fflush(f);
}

// Turns a read failure into the short reason printed after the file name; problems without a
// wording of their own fall back on the error's own text.
QString readProblem(const FileError& e)
{
    switch (e.problem()) {
    case FileProblem::NotFound: return QStringLiteral("cannot read it: no such file");
    case FileProblem::FolderNotFound: return QStringLiteral("cannot read it: the folder does not exist");
    case FileProblem::IsFolder: return QStringLiteral("cannot read it: it is a folder");
    case FileProblem::AccessDenied: return QStringLiteral("cannot read it: not permitted");
    case FileProblem::NotOrdinary: return QStringLiteral("cannot read it: it is not an ordinary file");
    default: return QStringLiteral("cannot read it: %1").arg(QString::fromUtf8(e.what()));
    }
}

}  // namespace

// Only the first argument decides; an empty list gives an empty value, which is not "report".
bool isReportCommand(const QStringList& args) { return args.value(0) == QLatin1String("report"); }

void chooseReportPlatform()
{
    // Any one of the three variables leaves the platform alone, so an explicit choice or an X11 or
    // Wayland display wins over offscreen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Works in stages: the report's own options are taken here and everything else goes to the analyze
// parser; then the file is read, the options are mapped, English texts are loaded if wanted, and
// the PDF is drawn and written.
int report(const QStringList& args, std::FILE* out, std::FILE* err)
{
    // The report's own options; the rest are zelt analyze's, checked by its rules.
    QString output, page = QStringLiteral("a4"), lang, missing;
    // Starts with "analyze" so parseArguments sees the list just as it would for that command.
    QStringList rest{QStringLiteral("analyze")};
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Help ends the run at once, even after arguments that would have been wrong.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            print(out, QString::fromUtf8(kUsage));
            return 0;
        }
        // Accepts both "-o=FILE" and "-o FILE". A name given last without a value sets missing but
        // still counts as taken, so it is reported after the loop instead of going to the analyze
        // parser; for a trailing "--page", missing becomes "--page".
        const auto take = [&](QString& into, const QString& name) {
            if (a.startsWith(name + QLatin1Char('='))) {
                into = a.mid(name.size() + 1);
                return true;
            }
            if (a != name)
                return false;
            if (i + 1 >= args.size()) {
                missing = name;
                return true;
            }
            into = args[++i];
            return true;
        };
        // The first matching option takes the argument; a repeated option keeps its last value.
        if (take(output, QStringLiteral("-o")) || take(output, QStringLiteral("--output")) ||
            take(page, QStringLiteral("--page")) || take(lang, QStringLiteral("--lang")))
            continue;
        // Everything unmatched, the recording's file name included, goes on to the analyze parser
        // in its order.
        rest << a;
    }
    const auto usage = [&](const QString& why) {
        print(err, QStringLiteral("zelt report: %1\n%2").arg(why, QString::fromUtf8(kUsage)));
        return 2;
    };
    // The checks run in this order and only the first problem is reported, each with exit code 2.
    if (!missing.isEmpty())
        return usage(QStringLiteral("%1 needs a value").arg(missing));
    if (output.isEmpty())
        return usage(QStringLiteral("-o REPORT.pdf is needed"));
    if (page != QLatin1String("a4") && page != QLatin1String("letter"))
        return usage(QStringLiteral("--page is a4 or letter, not \"%1\"").arg(page));
    if (!lang.isEmpty() && lang != QLatin1String("ja") && lang != QLatin1String("en"))
        return usage(QStringLiteral("--lang is ja or en, not \"%1\"").arg(lang));
    const Parsed parsed = parseArguments(rest);
    if (!parsed.error.isEmpty())
        return usage(QString(parsed.error).replace(QStringLiteral("zelt analyze"), QStringLiteral("zelt report")));
    const Options& o = parsed.options;

    const auto failure = [&](const QString& why) {
        print(err, QStringLiteral("zelt: %1: %2\n").arg(o.file, why));
        return 1;
    };
    std::optional<ByteLines> lines;
    try {
        lines = readLinesFile(o.file);
    } catch (const FileError& e) {
        return failure(readProblem(e));
    }
    if (!lines)
        return failure(QStringLiteral("cannot read the file"));
    const ShockReadResult read = readShockData(*lines);
    if (!read.data)
        return failure(read.error);
    if (read.data->empty())
        return failure(QStringLiteral("the recording holds no samples"));

    ReportOptions options;
    // The first sample's time is passed as the reference against which --from and --to are read.
    const std::int64_t day = read.data->timeMs.front();
    if (!o.from.isEmpty())
        options.fromMs = parseShockTime(o.from.toLatin1(), day);
    if (!o.to.isEmpty())
        options.toMs = parseShockTime(o.to.toLatin1(), day);
    // The span is checked only when a bound was given; an empty selection ends the run before
    // anything is drawn, with "the start" or "the end" standing in for a missing bound.
    if ((options.fromMs || options.toMs) && selectTimes(*read.data, options.fromMs, options.toMs).empty())
        return failure(QStringLiteral("no samples from %1 to %2")
                           .arg(o.from.isEmpty() ? QStringLiteral("the start") : o.from,
                                o.to.isEmpty() ? QStringLiteral("the end") : o.to));
    options.thresholdG = o.threshold;
    options.holdOffSeconds = o.holdOff;
    options.psdSegment = static_cast<std::size_t>(o.psdSegment);
    options.srs.q = o.srsQ;
    options.srs.fromHz = o.srsFrom;
    options.srs.toHz = o.srsTo;
    // page is already a4 or letter here, so anything but letter means A4.
    options.pageSize = QPageSize(page == QLatin1String("letter") ? QPageSize::Letter : QPageSize::A4);
    options.source = QFileInfo(o.file).fileName();

    // Without --lang the system decides: English only when its language is English, Japanese for
    // every other language.
    const bool english = lang.isEmpty() ? QLocale::system().language() == QLocale::English : lang == QLatin1String("en");
    QTranslator translator;
    // Japanese needs no translator, so the compiled-in English texts are loaded only when English
    // is wanted, and their absence is a failure with code 1.
    if (english && !translator.load(QStringLiteral(":/report-i18n/zelt_en.qm")))
        return failure(QStringLiteral("the English texts are missing from this build"));
    if (english)
        options.translate = [&translator](const QString& text) {
            const QString t = translator.translate("zelt", text.toUtf8().constData());
            return t.isEmpty() ? text : t;
        };

    const ReportResult written = writeReport(*lines, options);
    if (!written.error.isEmpty())
        return failure(written.error);
    // The output file is written only after drawing succeeded, so a failed report never reaches
    // writeBytesFile.
    try {
        writeBytesFile(written.pdf, output);
    } catch (const FileError& e) {
        print(err, QStringLiteral("zelt: %1: cannot write it: %2\n").arg(output, QString::fromUtf8(e.what())));
        return 1;
    }
    // The success line on out names the PDF and its page count.
    print(out, QStringLiteral("%1: %2 pages\n").arg(output).arg(written.pages));
    return 0;
}

}  // namespace zelt::cli
