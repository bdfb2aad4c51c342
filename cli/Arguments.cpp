// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Arguments.h"

#include "graph/ShockAnalysis.h"

#include <QRegularExpression>
#include <cmath>

namespace zelt::cli {

namespace {

// Pairs a command word with its Command value; parseArguments scans kCommands with this to turn
// the first argument into a command.
struct CommandEntry {
    const char* name;
    Command command;
};

// The words accepted as the first argument. A word missing here leaves the command at
// Command::None, which parseArguments reports as an unknown command, so a new command needs an
// entry here as well as a case in commandHelp.
const CommandEntry kCommands[] = {
    {"ports", Command::Ports},     {"info", Command::Info},       {"download", Command::Download},
    {"capture", Command::Capture}, {"set", Command::Set},         {"firmware", Command::Firmware},
    {"monitor", Command::Monitor}, {"simulate", Command::Simulate}, {"analyze", Command::Analyze},
};

// The commands for which parseArguments demands --port once every argument is read; ports,
// simulate and analyze never need one.
bool takesPort(Command c)
{
    return c == Command::Info || c == Command::Download || c == Command::Capture || c == Command::Set ||
           c == Command::Firmware || c == Command::Monitor;
}

// Option names accepted only under the analyze command; for any other command they fall through to
// "unknown option". Every name here needs its own branch in parseArguments, because the last else
// there treats any name it did not match as --srs-to.
bool isAnalyzeOption(const QString& a)
{
    static const QStringList options = {"--from",  "--to",    "--threshold", "--holdoff",
                                        "--psd-segment", "--srs-q", "--srs-from",  "--srs-to"};
    return options.contains(a);
}

}  // namespace

// The setting names that "set NAME=VALUE" accepts, each with its help text. Built once, on the
// first call, as a function-local static. parseArguments checks only the names against this list,
// never the values, and commandHelp prints the list for set.
const std::vector<SettingName>& settingNames()
{
    static const std::vector<SettingName> names = {
        {"interval", "recording interval: 1sec 5sec 10sec 15sec 20sec 30sec 1min 2min 3min 4min 5min 10min 15min "
                     "20min 30min"},
        {"sampling", "sampling period: 0.5秒 8Hz 16Hz Trace(32Hz) Real(32Hz) 20msec 10msec 20mTRC 10mTRC 5msec "
                     "2msec 1msec 5mTRC 2mTRC 1mTRC"},
        {"threshold", "threshold, two digits: 00 .. 98"},
        {"range", "range: 10 20 50 00 01 02"},
        {"id", "the logger's ID: 0 .. 255"},
        {"wait", "wait value: 0 .. 99"},
        {"start", "start mode: now, sleep or start (今すぐ開始, Sleep, 開始)"},
        {"clock", "now: starts a new recording, as 新規開始 does: the logger's clock set from this "
                  "computer's (\"s\" with the time), then its time shown (\"t\"). A start= in the same "
                  "call is applied after it"},
    };
    return names;
}

// The general help. commandHelp also returns it for Command::None.
QString usageText()
{
    return QStringLiteral(
        "usage: zelt COMMAND [options]\n"
        "\n"
        "Talks to the acceleration logger over its serial port, without a window.\n"
        "\n"
        "commands:\n"
        "  ports [--json]                 the serial ports, which is a logger, their COM numbers\n"
        "  info --port P [--json]         identification and settings of the logger\n"
        "  download --port P -o FILE      the stored records, decoded, as CSV (CP932, CR LF)\n"
        "  capture --port P --seconds N -o FILE   5 ms samples for N seconds (5 .. 360)\n"
        "  set --port P NAME=VALUE ...    change settings; each is read back to confirm\n"
        "  firmware --port P --image FILE.hex     update the firmware from an Intel HEX file\n"
        "  monitor --port P               live readings, one line each, until Ctrl-C\n"
        "  simulate [--com N]             the simulated logger on COM<N> (default 9)\n"
        "  analyze FILE.csv [--threshold G] [--json]   summary, shock events, PSD and SRS of a\n"
        "                                 recording file (no logger needed)\n"
        "\n"
        "A port P is COMn, a device path (/dev/ttyUSB0) or auto (found as the window finds it;\n"
        "--generic also takes a generic USB serial adapter).\n"
        "\n"
        "options:\n"
        "  --port P           the logger's port (every command but ports and simulate)\n"
        "  --generic          --port auto also takes a generic USB serial adapter\n"
        "  -o, --output FILE  download, capture: the file written, - for standard output\n"
        "  --variant V        download: D, C, G or star (default D)\n"
        "  --allow-short      download: fewer records than announced is no failure\n"
        "  --seconds N        capture: how long, 5 .. 360\n"
        "  --image FILE.hex   firmware: the Intel HEX file\n"
        "  --json             info, ports, analyze: one JSON object (UTF-8) instead of text\n"
        "  --timeout S        how long the logger may stay silent, in seconds from its last byte\n"
        "                     (1 .. 3600, default 30); an answer that goes on without end is cut\n"
        "                     after twice that (a download's records and a capture's samples\n"
        "                     excepted)\n"
        "  -q, --quiet        no progress on standard error\n"
        "  -h, --help         help; \"zelt COMMAND --help\" for one command\n"
        "  --version          the version\n"
        "A long option's value follows it as the next argument or after \"=\" (--port=COM9).\n"
        "\n"
        "Progress goes to standard error, results to standard output. Exit codes: 0 done,\n"
        "1 the exchange failed (the reason on one line), 2 wrong usage, 130 interrupted.\n"
        "Files are written under a temporary name and renamed when complete: a failed or\n"
        "interrupted run leaves no file, except a download cut short, which writes what\n"
        "arrived and says so.\n");
}

// The help for one command, or the general help when no command is known. The text for set is
// built from settingNames, so a setting added there shows up in the help without further changes.
QString commandHelp(Command command)
{
    switch (command) {
    case Command::Ports:
        return QStringLiteral(
            "usage: zelt ports [--json]\n"
            "Lists the serial ports with their COM numbers, devices, USB ids, drivers and kinds.\n"
            "The kinds: \"logger\" (the logger's adapter, USB id 0FE3:6002), \"generic adapter\"\n"
            "(the generic adapter, 0403:6001), \"simulated logger\" (a registered simulated\n"
            "logger); any other port has no kind in the text and \"other\" in JSON. --json prints\n"
            "one JSON object: {\"schema\": 1, \"ports\": [{\"com\", \"device\", \"usbId\", \"driver\",\n"
            "\"kind\", \"description\"}, ...]} (null for what a port does not have).\n");
    case Command::Info:
        return QStringLiteral(
            "usage: zelt info --port P [--json] [--timeout S] [--generic]\n"
            "Connects as the window does (\"m\", the identification line, the settings report) and\n"
            "prints the logger's number and every setting it reported; --json prints one JSON\n"
            "object (UTF-8): {\"schema\": 1, \"port\": ..., \"device\": ..., \"loggerNumber\": ...,\n"
            "\"countsPerG\": N, \"settings\": {...}}, the counts and numeric settings as numbers.\n"
            "Every value of interval, sampling, threshold, range, myId (id=), wait and startMode\n"
            "(start=) can be given back to \"zelt set\".\n");
    case Command::Download:
        return QStringLiteral(
            "usage: zelt download --port P -o|--output FILE.csv [--variant D|C|G|star]\n"
            "                     [--allow-short] [--timeout S] [-q|--quiet] [--generic]\n"
            "Downloads the stored records and decodes them as 取得 does (--variant: D 取得, C ENQ,\n"
            "G V3, star *), and writes the file byte for byte as 保存 does. -o - writes to\n"
            "standard output. A download that ends short (fewer records than the logger announced,\n"
            "a logger gone silent, a lost port) still writes the records that arrived, with a last\n"
            "line saying \"N of M\", and exits 1 with the reason; with --allow-short it exits 0.\n");
    case Command::Capture:
        return QStringLiteral(
            "usage: zelt capture --port P --seconds N -o|--output FILE.csv [--timeout S]\n"
            "                    [-q|--quiet] [--generic]\n"
            "The 5 ms online capture (200 samples a second) for N seconds, 5 .. 360, written as\n"
            "the window writes it. -o - writes to standard output.\n");
    case Command::Set: {
        QString text = QStringLiteral(
            "usage: zelt set --port P NAME=VALUE ... [--timeout S] [--generic]\n"
            "Sends each setting as the window sends it, reads the settings report back and checks\n"
            "that the logger took it; one it did not take fails (exit 1). clock=now and start=now\n"
            "start a new recording; start= given with clock=now is sent after it, so the logger\n"
            "ends in the start mode asked for. A value \"zelt info\" reports is taken back; one the\n"
            "logger only reports (sampling 0.16秒 or Real(16Hz), interval ?\?\?) is confirmed when\n"
            "the logger already has it, with nothing sent, and refused otherwise. Names:\n");
        // The negative field width left-aligns each name in ten characters before "=", so "id"
        // prints as "  id        =  the logger's ID: 0 .. 255". The values go through fromUtf8
        // because they hold non-Latin text.
        for (const SettingName& s : settingNames())
            text += QStringLiteral("  %1=  %2\n").arg(QString::fromLatin1(s.name), -10).arg(QString::fromUtf8(s.values));
        return text;
    }
    case Command::Firmware:
        return QStringLiteral(
            "usage: zelt firmware --port P --image FILE.hex [--timeout S] [-q|--quiet] [--generic]\n"
            "Updates the logger's firmware as the window's Start and Update do, from an Intel HEX\n"
            "file that passes the loader's checks (nothing is sent otherwise). Ctrl-C is refused\n"
            "while the image is being sent: a logger left with half an image has no program.\n"
            "After the loader call it waits for the line to go quiet (at least a second) before\n"
            "\"e\". --timeout S bounds each wait for the loader: its \"#\" after \"e\" (it erases\n"
            "first), its answer to each line, its \"M\" after \"qs\".\n");
    case Command::Monitor:
        return QStringLiteral(
            "usage: zelt monitor --port P [--timeout S] [--generic]\n"
            "Prints the live readings as CSV, one line each, about three a second: the time to\n"
            "the millisecond, X, Y and Z in G (the logger's counts divided by its counts per G,\n"
            "the \"@1G=\" of the tool's files, said on standard error), the temperature in degrees Celsius.\n"
            "Runs until Ctrl-C, which ends it with exit code 130.\n");
    case Command::Simulate:
        return QStringLiteral(
            "usage: zelt simulate [--com N] [simulator options]\n"
            "Starts the simulated logger on a pseudo-terminal registered as COM<N> (default 9)\n"
            "and runs until Ctrl-C; \"zelt simulate --help\" inside lists the simulator's options.\n"
            "Example: zelt simulate & zelt download --port COM9 -o x.csv\n");
    case Command::Analyze:
        return QStringLiteral(
            "usage: zelt analyze FILE.csv [--from TIME] [--to TIME] [--threshold G] [--holdoff S]\n"
            "                    [--psd-segment N] [--srs-q Q] [--srs-from HZ] [--srs-to HZ] [--json]\n"
            "Reads a recording file (a download or a capture as zelt or the window saves it) and\n"
            "prints its summary and its shock events; --json prints everything, the power spectral\n"
            "density and the shock response spectrum too, as one JSON object (UTF-8). Values are\n"
            "in G (the counts divided by the \"@1G=\" of the first line), times as the file writes\n"
            "them (YYYY/MM/DD hh:mm:ss.mmm).\n"
            "  --from, --to TIME  only the samples from / up to TIME: \"YYYY/MM/DD hh:mm:ss[.mmm]\",\n"
            "                     or \"hh:mm:ss[.mmm]\": the first such time from the first sample on\n"
            "  --threshold G      an event is a run of samples whose vector magnitude\n"
            "                     sqrt(x²+y²+z²) is at or above G. There is no default: without it\n"
            "                     the events are not listed (\"events\": null in JSON)\n"
            "  --holdoff S        runs less than S seconds apart are one event (default 1)\n"
            "  --psd-segment N    Welch segment length, an even number >= 4 (default the largest\n"
            "                     power of two up to min(samples, 4096))\n"
            "  --srs-q Q          the SRS's quality factor, above 0.5 (default 10)\n"
            "  --srs-from HZ      the SRS's first natural frequency (default 1)\n"
            "  --srs-to HZ        its last (default an eighth of the sampling rate); 1/12 octave apart\n"
            "PSD, SRS and the events' velocity change need regularly sampled data and are null\n"
            "otherwise. A file that is no recording, or no samples in it, exits 1.\n");
    // Breaks out of the switch so that the general usage text is returned.
    case Command::None:
        break;
    }
    return usageText();
}

// Reads the command word, then the options, then checks what the command needs. Only the first
// error is kept in p.error. A help request returns early, and the caller has to check help and
// error before it uses the options.
Parsed parseArguments(const QStringList& args)
{
    Parsed p;
    Options& o = p.options;
    // With no arguments there is no command to look up, so parsing stops with an error.
    if (args.isEmpty()) {
        p.error = QStringLiteral("no command given");
        return p;
    }
    const QString first = args.first();
    // Help as the first word is handled before the command lookup, so "zelt --help" needs no
    // command.
    if (first == QLatin1String("-h") || first == QLatin1String("--help") || first == QLatin1String("help")) {
        o.help = true;
        return p;
    }
    // The loop does not stop at a match; the command words are distinct, so at most one of them
    // matches.
    for (const CommandEntry& c : kCommands)
        if (first == QLatin1String(c.name))
            o.command = c.command;
    if (o.command == Command::None) {
        p.error = QStringLiteral("unknown command \"%1\"").arg(first);
        return p;
    }
    // The simulator parses its own arguments, so none of the checks below apply to them; only a
    // "-h" among them sets help.
    if (o.command == Command::Simulate) {
        // Everything after the command is the simulator's own.
        o.simulatorArguments = args.mid(1);
        o.help = o.simulatorArguments.contains(QStringLiteral("-h"));
        return p;
    }

    // Keeps only the first failure. Later checks run on values already known to be bad, and this
    // keeps their messages from replacing the one that explains the first mistake.
    const auto fail = [&p](const QString& text) {
        if (p.error.isEmpty())
            p.error = text;
    };
    for (int i = 1; i < args.size(); ++i) {
        // A long option may carry its value after "=" (--port=COM9) as well
        // as in the next argument (--port COM9).
        QString a = args[i];
        QString inlineValue;
        bool hasInline = false;
        // Only arguments starting with "--" are split, at their first '=', so "--port=COM9" gives
        // a = "--port" and inlineValue = "COM9". A short option such as "-o=x" is not split and
        // ends as an unknown option.
        if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            inlineValue = a.mid(eq + 1);
            a = a.left(eq);
            hasInline = true;
        }
        // Without an inline value, this takes the next argument and advances i, so that argument
        // is not parsed again as an option. When the value is missing, or empty after "=", it
        // fails and returns a null QString; callers test isNull so the same argument is not
        // reported twice.
        const auto value = [&]() -> QString {
            if (hasInline) {
                if (inlineValue.isEmpty()) {
                    fail(QStringLiteral("%1 needs a value").arg(a));
                    return QString();
                }
                return inlineValue;
            }
            if (i + 1 >= args.size()) {
                fail(QStringLiteral("%1 needs a value").arg(a));
                return QString();
            }
            return args[++i];
        };
        // Returns true even when a value was wrongly attached. The error is already recorded, and
        // parseArguments returns before the options are used.
        const auto flag = [&]() {
            if (hasInline)
                fail(QStringLiteral("%1 takes no value").arg(a));
            return true;
        };
        // On a bad or out-of-range number it returns low. For example, "--seconds 400" records
        // "from 5 to 360, not "400"" and yields 5. No message is added when value() already failed
        // and returned a null string.
        const auto number = [&](int low, int high) -> int {
            const QString text = value();
            bool ok = false;
            const int n = text.toInt(&ok);
            if (!ok || n < low || n > high) {
                if (!text.isNull())
                    fail(QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"")
                             .arg(a)
                             .arg(low)
                             .arg(high)
                             .arg(text));
                return low;
            }
            return n;
        };
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            o.help = flag();
        } else if (a == QLatin1String("--port")) {
            o.port = value();
        } else if (a == QLatin1String("--generic")) {
            o.genericAdapter = flag();
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            o.output = value();
        } else if (a == QLatin1String("--variant")) {
            o.variant = value();
            if (!o.variant.isNull() && !QStringList{"D", "C", "G", "star"}.contains(o.variant))
                fail(QStringLiteral("--variant is D, C, G or star, not \"%1\"").arg(o.variant));
        } else if (a == QLatin1String("--seconds")) {
            o.seconds = number(5, 360);
        } else if (a == QLatin1String("--image")) {
            o.image = value();
        } else if (a == QLatin1String("--allow-short") && o.command == Command::Download) {
            o.allowShort = flag();
        } else if (a == QLatin1String("--json")) {
            o.json = flag();
        } else if (a == QLatin1String("--quiet") || a == QLatin1String("-q")) {
            o.quiet = flag();
        } else if (a == QLatin1String("--timeout")) {
            // Stored in milliseconds, so "--timeout 30" becomes 30000.
            o.timeoutMs = number(1, 3600) * 1000;
        } else if (o.command == Command::Analyze && isAnalyzeOption(a)) {
            const QString text = value();
            // A null text means value() has already recorded the missing value, so the option is
            // skipped.
            if (text.isNull())
                continue;
            // Rejects anything that is not a finite number and anything below low, or equal to low
            // when lowIncluded is false. With low 0.5 excluded, "--srs-q 0.5" fails and "0.51"
            // passes. With low 0 included, "--holdoff 0" passes. On failure it returns low.
            const auto real = [&](double low, bool lowIncluded, const char* what) -> double {
                bool ok = false;
                const double v = text.toDouble(&ok);
                if (!ok || !std::isfinite(v) || v < low || (!lowIncluded && v == low)) {
                    fail(QStringLiteral("%1 takes %2, not \"%3\"").arg(a, QString::fromUtf8(what), text));
                    return low;
                }
                return v;
            };
            if (a == QLatin1String("--from") || a == QLatin1String("--to")) {
                // The time is checked with parseShockTime on its Latin-1 bytes but stored as the
                // original text, even when the check fails; the recorded error then stops the run
                // before the text is used.
                if (!parseShockTime(text.toLatin1()))
                    fail(QStringLiteral("%1 takes a time \"YYYY/MM/DD hh:mm:ss[.mmm]\" or \"hh:mm:ss[.mmm]\", not \"%2\"")
                             .arg(a, text));
                (a == QLatin1String("--from") ? o.from : o.to) = text;
            } else if (a == QLatin1String("--threshold")) {
                o.threshold = real(0, false, "a number of G above 0");
            } else if (a == QLatin1String("--holdoff")) {
                o.holdOff = real(0, true, "a number of seconds, 0 or more");
            } else if (a == QLatin1String("--psd-segment")) {
                // Only an even whole number of 4 or more is accepted, so 6 passes and 5 or 2 fail.
                // A power of two is not required. On failure psdSegment keeps its previous value.
                bool ok = false;
                const int n = text.toInt(&ok);
                if (!ok || n < 4 || n % 2 != 0)
                    fail(QStringLiteral("--psd-segment takes an even whole number of samples, 4 or more, not \"%1\"").arg(text));
                else
                    o.psdSegment = n;
            } else if (a == QLatin1String("--srs-q")) {
                o.srsQ = real(0.5, false, "a number above 0.5");
            } else if (a == QLatin1String("--srs-from")) {
                o.srsFrom = real(0, false, "a frequency in Hz above 0");
            } else {
                o.srsTo = real(0, false, "a frequency in Hz above 0");
            }
        } else if (o.command == Command::Analyze && !a.startsWith(QLatin1Char('-')) && !hasInline) {
            if (!o.file.isEmpty())
                fail(QStringLiteral("one file only: \"%1\" and \"%2\"").arg(o.file, a));
            o.file = a;
        } else if (o.command == Command::Set && !a.startsWith(QLatin1Char('-')) && a.contains(QLatin1Char('='))) {
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            o.settings.emplace_back(a.left(eq), a.mid(eq + 1));
        } else {
            // The message quotes the argument as typed, including any "=value", not the name
            // alone.
            fail(QStringLiteral("unknown option \"%1\"").arg(args[i]));
        }
    }
    // A help request or an earlier error skips the checks for required options, so "zelt download
    // --help" needs no --port or -o.
    if (o.help || !p.error.isEmpty())
        return p;

    if (takesPort(o.command) && o.port.isEmpty())
        fail(QStringLiteral("--port is needed (COMn, a device path or auto)"));
    if ((o.command == Command::Download || o.command == Command::Capture) && o.output.isEmpty())
        fail(QStringLiteral("-o FILE is needed (- for standard output)"));
    // A value of 0 means --seconds was not given; number() never returns less than 5 for this
    // option.
    if (o.command == Command::Capture && o.seconds == 0)
        fail(QStringLiteral("--seconds N is needed (5 .. 360)"));
    if (o.command == Command::Firmware && o.image.isEmpty())
        fail(QStringLiteral("--image FILE.hex is needed"));
    if (o.command == Command::Analyze && o.file.isEmpty())
        fail(QStringLiteral("the recording file is needed: zelt analyze FILE.csv"));
    // The comparison is made only when --srs-to is above 0; the help text gives the unset case a
    // default of an eighth of the sampling rate.
    if (o.command == Command::Analyze && o.srsTo > 0 && o.srsTo < o.srsFrom)
        fail(QStringLiteral("--srs-to (%1 Hz) lies below --srs-from (%2 Hz)").arg(o.srsTo).arg(o.srsFrom));
    if (o.command == Command::Set && o.settings.empty())
        fail(QStringLiteral("no NAME=VALUE given"));
    // Only set fills o.settings, so in practice this check runs for set alone. Each unknown name
    // calls fail, but only the first of them is kept as the message.
    for (const auto& [name, v] : o.settings) {
        bool known = false;
        for (const SettingName& s : settingNames())
            known = known || name == QLatin1String(s.name);
        if (!known)
            fail(QStringLiteral("unknown setting \"%1\"").arg(name));
    }
    return p;
}

}  // namespace zelt::cli
