// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Commands.h"

#include "cli/Analyze.h"
#include "cli/Arguments.h"
#include "cli/Json.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "data/CaptureExchange.h"
#include "data/DownloadExchange.h"
#include "firmware/HexFile.h"
#include "link/Protocol.h"
#include "platform/ComPortNames.h"
#include "platform/Clock.h"
#include "platform/FileErrors.h"
#include "platform/LineFiles.h"
#include "platform/PortDirectory.h"
#include "platform/Printable.h"
#include "settings/CommandText.h"
#include "settings/SettingCommands.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <vector>

#if defined(ZELT_HAVE_SIMULATOR)
#include "sim/Program.h"
#endif

namespace zelt::cli {

// Passes the text through printable() and then the local 8-bit encoding, and flushes after each
// write so that results on out and reasons on err appear in the order they were printed.
void print(std::FILE* f, const QString& text)
{
    const QByteArray bytes = printable(text, true).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), f);
    std::fflush(f);
}

namespace {

// ---- ports --------------------------------------------------------------

QString kindOf(const SerialDeviceInfo& d)
{
    // The checks run in order: a registered device is a simulated logger before any adapter test
    // applies, and the logger test comes before the generic one. A device matching none gets an
    // empty text, which ports() shows as "other" in JSON and as a blank last column in the table.
    if (d.registered)
        return QStringLiteral("simulated logger");
    if (isLoggerAdapter(d))
        return QStringLiteral("logger");
    if (isGenericAdapter(d))
        return QStringLiteral("generic adapter");
    return QString();
}

// A text for JSON: null when there is none.
QJsonValue textOrNull(const QString& text)
{
    // A missing or blank text becomes JSON null rather than "", so readers test one case; "  "
    // gives null and " COM3 " gives "COM3".
    const QString t = text.trimmed();
    return t.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(t);
}

int ports(const Options& o, std::FILE* out)
{
    // Both the JSON and the table forms come from this single listing.
    const std::vector<SerialDeviceInfo> devices = listSerialDevices();
    if (o.json) {
        QJsonArray list;
        for (const SerialDeviceInfo& d : devices) {
            QJsonObject p;
            p[QStringLiteral("com")] = textOrNull(d.comName);
            p[QStringLiteral("device")] = textOrNull(d.devicePath);
            p[QStringLiteral("usbId")] =
                d.vendorId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(d.vendorId + QLatin1Char(':') + d.productId);
            p[QStringLiteral("driver")] = textOrNull(d.driver);
            const QString kind = kindOf(d);
            p[QStringLiteral("kind")] = kind.isEmpty() ? QStringLiteral("other") : kind;
            p[QStringLiteral("description")] = textOrNull(d.description);
            list.append(p);
        }
        QJsonObject all;
        all[QStringLiteral("schema")] = kJsonSchema;
        all[QStringLiteral("ports")] = list;
        // Sent through writeBytes rather than print, so the JSON leaves as the UTF-8 bytes
        // jsonBytes made, not re-encoded to the local code page.
        writeBytes(out, jsonBytes(all));
        return 0;
    }
    // Only the table form says there is nothing; the JSON form above prints an empty "ports" array
    // instead.
    if (devices.empty()) {
        print(out, QStringLiteral("no serial ports\n"));
        return 0;
    }
    for (const SerialDeviceInfo& d : devices) {
        const QString usb = d.vendorId.isEmpty() ? QStringLiteral("-") : d.vendorId + QLatin1Char(':') + d.productId;
        // Negative field widths pad left-aligned columns of 8, 20, 10 and 10 characters. The trim
        // drops the padding left at the end of the line when the kind is empty, and the line end
        // is then added back.
        print(out, QStringLiteral("%1 %2 %3 %4 %5\n")
                       .arg(d.comName, -8)
                       .arg(d.devicePath, -20)
                       .arg(usb, -10)
                       .arg(d.driver.isEmpty() ? QStringLiteral("-") : d.driver, -10)
                       .arg(kindOf(d))
                       .trimmed() +
                   QLatin1Char('\n'));
    }
    return 0;
}

// ---- info ---------------------------------------------------------------

int info(Session& s, const Options& o, std::FILE* out)
{
    // Connecting first fills the session's state and reported settings that both output forms read
    // below.
    s.connectLogger();
    const QString number = QString::fromLatin1(s.state().loggerNumberText.bytes());
    const auto reported = s.settings().reported();
    if (o.json) {
        QJsonObject settings;
        for (const auto& [name, value] : reported)
            settings[QString::fromLatin1(name)] = settingJsonValue(name, value);
        QJsonObject all;
        all[QStringLiteral("schema")] = kJsonSchema;
        all[QStringLiteral("port")] = s.portName();
        all[QStringLiteral("device")] = s.devicePath();
        all[QStringLiteral("loggerNumber")] = number.trimmed();
        all[QStringLiteral("countsPerG")] = s.state().countsPerG;
        all[QStringLiteral("settings")] = settings;
        writeBytes(out, jsonBytes(all));
        return 0;
    }
    // The label is padded to 16 columns, and the two-argument arg fills the port name and the
    // device path in one pass.
    print(out, QStringLiteral("%1 %2 (%3)\n").arg(QStringLiteral("port"), -16).arg(s.portName(), s.devicePath()));
    print(out, QStringLiteral("%1 %2\n").arg(QStringLiteral("loggerNumber"), -16).arg(number));
    print(out, QStringLiteral("%1 %2\n").arg(QStringLiteral("countsPerG"), -16).arg(s.state().countsPerG));
    for (const auto& [name, value] : reported)
        print(out, QStringLiteral("%1 %2\n").arg(QString::fromLatin1(name), -16).arg(value));
    return 0;
}

// ---- files --------------------------------------------------------------

// A file is written under a temporary name and renamed once complete; a
// pipe or a character device (and standard output) is written directly. The
// name is checked before the logger is asked, so nothing is fetched for a
// file that cannot be written.
void checkWritable(const QString& path)
{
    // Standard output needs no check.
    if (path == QLatin1String("-"))
        return;
    const QFileInfo file(path);
    // The folder of the absolute path must exist; a relative name is resolved against the current
    // directory.
    const QFileInfo dir(file.absolutePath());
    if (!dir.isDir())
        throw Failure{2, QStringLiteral("cannot write %1: the folder %2 does not exist").arg(path, dir.filePath())};
    // why only picks the message when the target is refused: a folder gets its own text, and every
    // other reason gets the general one.
    FileProblem why = FileProblem::Failed;
    const WriteTarget target = writeTargetOf(path, &why);
    if (target == WriteTarget::Refused)
        throw Failure{2, QStringLiteral("cannot write %1: %2")
                             .arg(path, why == FileProblem::IsFolder ? QStringLiteral("it is a folder")
                                                                     : QStringLiteral("it is not an ordinary file, a pipe or a device"))};
    // A replaced file needs a writable folder, because the temporary name is created there before
    // the rename. A file that already exists must also be writable itself.
    if ((target == WriteTarget::Replace && !dir.isWritable()) || (file.exists() && !file.isWritable()))
        throw Failure{2, QStringLiteral("cannot write %1: not permitted").arg(path)};
}

// Why a write failed, in the command line's words.
QString writeFailure(const FileError& e)
{
    // For standard output the name is the text "standard output" that writeOut puts into its
    // FileError.
    const QString name = e.path();
    switch (e.problem()) {
    case FileProblem::DiskFull: return QStringLiteral("cannot write %1: disk full").arg(name);
    case FileProblem::AccessDenied: return QStringLiteral("cannot write %1: not permitted").arg(name);
    case FileProblem::IsFolder: return QStringLiteral("cannot write %1: it is a folder").arg(name);
    case FileProblem::FolderNotFound: return QStringLiteral("cannot write %1: the folder does not exist").arg(name);
    case FileProblem::NotOrdinary: return QStringLiteral("cannot write %1: it is not an ordinary file, a pipe or a device").arg(name);
    case FileProblem::ReaderGone: return QStringLiteral("cannot write %1: the program reading it has closed it").arg(name);
    case FileProblem::Interrupted: return QStringLiteral("interrupted while writing %1; the data is not complete").arg(name);
    // These problems have no text of their own and fall through to the general I/O error below.
    case FileProblem::NoReader:
    case FileProblem::Stalled:
    case FileProblem::NotFound:
    case FileProblem::Failed: break;
    }
    return QStringLiteral("cannot write %1: I/O error").arg(name);
}

void writeOut(const ByteLines& lines, const QString& path, std::FILE* out)
{
    // A pipe waits for its reader, and a slow reader is waited for, until
    // Ctrl-C; a write that fails is a failure of the command.
    WriteControl control;
    // The writer polls this flag, so Ctrl-C ends a wait on a pipe with no reader or a slow one.
    control.interrupted = [] { return interruptRequested().load(); };
    control.waitForReader = true;
    control.stallLimitMs = 0;
    try {
        if (path == QLatin1String("-")) {
            // Flushing the stream first sends anything still buffered in out before the lines
            // written straight to its descriptor; a failed flush is reported with errno's problem.
            if (std::fflush(out) != 0)
                throw FileError(FileAction::Write, fileProblemFromErrno(errno), QStringLiteral("standard output"));
            writeLinesTo(fileno(out), lines, QStringLiteral("standard output"), control);
        } else {
            writeLinesFile(lines, path, control);
        }
    } catch (const FileError& e) {
        // An interrupted write exits 130, the header's interrupted code; every other write problem
        // is an exchange failure and exits 1.
        throw Failure{e.problem() == FileProblem::Interrupted ? 130 : 1, writeFailure(e)};
    }
}

// Only the exact texts "C", "G" and "star" choose another transfer; "D" and any other text fall to
// Get.
Transfer transferOf(const QString& variant)
{
    if (variant == QLatin1String("C"))
        return Transfer::Enquire;
    if (variant == QLatin1String("G"))
        return Transfer::Version3;
    if (variant == QLatin1String("star"))
        return Transfer::Star;
    return Transfer::Get;
}

int download(Session& s, const Options& o, Progress& progress, std::FILE* out)
{
    // Checked before s.download, so nothing is fetched for a target that cannot be written.
    checkWritable(o.output);
    const ByteLines lines = s.download(transferOf(o.variant));
    // A download that ended short is kept too: the records the logger sent
    // are the user's, and the data set's last line says what is missing.
    writeOut(lines, o.output, out);
    // The summary note is given only when the data went to a file; with "-" standard output
    // carries only the data.
    if (o.output != QLatin1String("-"))
        progress.note(QStringLiteral("%1: %2 records, %3 lines").arg(o.output).arg(s.state().decodedCount).arg(lines.size()));
    // Completeness is judged after the lines are written, so a short download still leaves its
    // records in the output.
    const DownloadExchange::Result& result = s.downloadResult();
    if (!result.incomplete)
        return 0;
    // A negative announced count means the logger gave no total: 120 of 150 announced gives "120
    // of 150", and with no total just "120".
    const QString of = result.announced >= 0 ? QStringLiteral("%1 of %2").arg(result.records).arg(result.announced)
                                             : QString::number(result.records);
    const QString where =
        o.output == QLatin1String("-") ? QStringLiteral("standard output") : o.output;
    const QString said = QStringLiteral("download incomplete (%1): %2 records arrived, written to %3")
                             .arg(result.why, of, where);
    // Without allowShort a short download fails with code 1 even though its records are already
    // written; with it the same text is only a note and the exit code is 0.
    if (!o.allowShort)
        throw Failure{1, said};
    progress.note(QStringLiteral("note: ") + said);
    return 0;
}

int capture(Session& s, const Options& o, Progress& progress, std::FILE* out)
{
    checkWritable(o.output);
    const ByteLines lines = s.capture(o.seconds);
    writeOut(lines, o.output, out);
    // The sample count in the note is worked out from the seconds asked for, not counted from the
    // lines.
    if (o.output != QLatin1String("-"))
        progress.note(QStringLiteral("%1: %2 samples").arg(o.output).arg(o.seconds * kSamplesPerSecond - 1));
    return 0;
}

// ---- set ----------------------------------------------------------------

struct Change {
    // The name and value as typed, used only in the messages.
    QString name, value;
    // command is sent first and the queued texts follow it. queued1 defaults to "p", the same text
    // set() sends to read the report back; start and clock replace it.
    QByteArray command, queued1 = "p", queued2, queued3;
    // The reported setting that confirms it, and the text it must show.
    QString LoggerSettings::*field = nullptr;
    QString expected;
    bool numeric = false;  // compared as numbers ("042" is 42)
    // A value the logger reports but no command sets: taken only when the
    // logger already has it, and then nothing is sent.
    bool reportedOnly = false;
    QString sent;          // what a change that is not read back did
};

// The value is trimmed before parsing. A text that is not a whole number, or lies outside
// low..high, is a usage failure (exit 2): " 7 " gives 7, but "7.5" and "-1" are refused for 0..98.
int wholeNumber(const QString& name, const QString& value, int low, int high)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        throw Failure{2, QStringLiteral("%1 takes a whole number from %2 to %3, not \"%4\"").arg(name).arg(low).arg(high).arg(value)};
    return n;
}

// The clock command "s" + time starts a new recording on the logger.
QString newRecordingNote(const QByteArray& clockCommand)
{
    // The time shown is the clock command without its first character, the "s".
    return QStringLiteral("a new recording started, the logger's clock set to %1 (as 新規開始: \"s\" with the time, "
                          "then \"t\")")
        .arg(QString::fromLatin1(clockCommand.mid(1)));
}

Change changeFor(const QString& name, const QString& value, const LinkState& state)
{
    Change c;
    c.name = name;
    c.value = value;
    // Builds a usage Failure (exit 2) for the caller to throw; nothing has been sent yet when it
    // is thrown.
    const auto badValue = [&](const QString& takes) {
        return Failure{2, QStringLiteral("%1 takes %2, not \"%3\"").arg(name, takes, value)};
    };
    if (name == QLatin1String("interval")) {
        const int index = intervalIndexForText(value);
        // The text that intervalTextFor gives for index -1 cannot be sent. It is accepted only as
        // reportedOnly, so it must already be what the logger reports.
        if (value == QLatin1String(intervalTextFor(-1))) {
            c.field = &LoggerSettings::interval;
            c.expected = value;
            c.reportedOnly = true;
            return c;
        }
        if (index < 0)
            throw badValue(QStringLiteral("one of 1sec 5sec 10sec 15sec 20sec 30sec 1min 2min 3min 4min 5min 10min "
                                          "15min 20min 30min"));
        // The command is built from the link state as well as from the index.
        c.command = intervalCommand(state, index);
        c.field = &LoggerSettings::interval;
        c.expected = value;
    } else if (name == QLatin1String("sampling")) {
        c.field = &LoggerSettings::sampling;
        c.expected = value;
        // "0.5秒" is sent as the window sends a typed text of no row: "i0",
        // which is that period's code. The other texts reported for codes
        // the list has no row for would also send "i0", which is not what
        // they say ('?' stands for any code without a text of its own).
        if (value == samplingTextFor('1') || value == samplingTextFor('?')) {
            c.reportedOnly = true;
            return c;
        }
        // A code of '0' is accepted only for the text of code '0' itself; any other text that maps
        // to '0' is refused.
        if (samplingCodeFor(value) == '0' && value != samplingTextFor('0'))
            throw badValue(QStringLiteral("a sampling period of the list (zelt set --help)"));
        c.command = samplingCommand(value);
    } else if (name == QLatin1String("threshold")) {
        // The number is padded to two digits, so "7" becomes "07". The comparison is numeric, so a
        // report of "7" or "07" confirms it.
        const int n = wholeNumber(name, value, 0, 98);
        const QString text = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        c.command = thresholdCommand(text);
        c.field = &LoggerSettings::threshold;
        c.expected = text;
        c.numeric = true;
    } else if (name == QLatin1String("range")) {
        // Only these exact texts pass; the value is not trimmed, so " 10" is refused.
        if (!QStringList{"10", "20", "50", "00", "01", "02"}.contains(value))
            throw badValue(QStringLiteral("10, 20, 50, 00, 01 or 02"));
        c.command = rangeCommand(value);
        c.field = &LoggerSettings::range;
        c.expected = value;
    } else if (name == QLatin1String("id")) {
        // The range check's result is discarded: the trimmed text is formatted by formatIdValue,
        // and the numeric comparison lets a report of "042" match 42.
        wholeNumber(name, value, 0, 255);
        const QString text = formatIdValue(value.trimmed());
        c.command = idCommand(text);
        c.field = &LoggerSettings::myId;
        c.expected = text;
        c.numeric = true;
    } else if (name == QLatin1String("wait")) {
        // The same pattern as id, for 0 to 99.
        wholeNumber(name, value, 0, 99);
        const QString text = formatWaitValue(value.trimmed());
        c.command = waitCommand(text);
        c.field = &LoggerSettings::wait;
        c.expected = text;
        c.numeric = true;
    } else if (name == QLatin1String("start")) {
        // The words are matched without regard to case and mapped to the constants. Any other text
        // is kept as typed and passes only when it equals a constant exactly.
        const QString lower = value.toLower();
        const QString text = lower == QLatin1String("now")     ? kStartNow
                             : lower == QLatin1String("sleep") ? kStartSleep
                             : lower == QLatin1String("start") ? kStartRunning
                                                               : value;
        if (text != kStartNow && text != kStartSleep && text != kStartRunning)
            throw badValue(QStringLiteral("now, sleep or start"));
        // The logger's day value comes from the computer's local time, taken while the values are
        // checked and before the logger is connected.
        const std::optional<StartModeChange> change = startModeChange(text, formatDayValue(toDayValue(localNow())), {});
        c.command = change->command;
        c.queued1 = change->queued1;
        c.queued2 = change->queued2;
        c.queued3 = change->queued3;
        // "now" has no reported field to confirm it, only the note on the new recording. Sleep and
        // start are read back from startMode.
        if (text == kStartNow)
            c.sent = newRecordingNote(c.command);
        else {
            c.field = &LoggerSettings::startMode;
            c.expected = text == kStartSleep ? kStartSleep : kStartRunning;
        }
    } else if (name == QLatin1String("clock")) {
        if (value != QLatin1String("now"))
            throw badValue(QStringLiteral("now"));
        // As "新規開始" does: the clock, which starts a new recording, then
        // the logger's time shown.
        c.command = clockCommand(formatDayValue(toDayValue(localNow())));
        // "t" takes the place of the default "p" after the clock command.
        c.queued1 = "t";
        c.sent = newRecordingNote(c.command);
    }
    return c;
}

// Text comparison trims only the reported side. Numeric comparison needs both sides to parse, so "
// 07" matches "07", while an empty report never matches.
bool sameSetting(const QString& reported, const Change& c)
{
    if (!c.numeric)
        return reported.trimmed() == c.expected;
    bool a = false, b = false;
    const int x = reported.trimmed().toInt(&a), y = c.expected.toInt(&b);
    return a && b && x == y;
}

int set(Session& s, const Options& o, std::FILE* out)
{
    // Every value is checked before the logger is asked anything.
    std::vector<Change> changes;
    // changeFor throws at the first bad value, so a wrong value anywhere means no connection at
    // all.
    for (const auto& [name, value] : o.settings)
        changes.push_back(changeFor(name, value, s.state()));
    // clock=now starts a new recording: a start mode given in the same call
    // is applied after it, whatever the order, so the logger ends in the
    // mode asked for.
    const auto isClock = [](const Change& c) { return c.name == QLatin1String("clock"); };
    // Example: [start, clock, range] finds the clock at index 1, and the partition of [start,
    // clock] gives [clock, start, range]. Being stable, it keeps every other order; a start after
    // the last clock is untouched.
    const auto lastClock = std::find_if(changes.rbegin(), changes.rend(), isClock);
    if (lastClock != changes.rend()) {
        // The base of a reverse iterator points one past the element it refers to.
        const auto end = lastClock.base();  // just after the last clock=
        std::stable_partition(changes.begin(), end, [](const Change& c) { return c.name != QLatin1String("start"); });
    }
    s.connectLogger();
    // A value no command sets must be what the logger has, or nothing is sent.
    for (const Change& c : changes) {
        if (!c.reportedOnly)
            continue;
        // A null text means the report held no such field and is shown as "nothing".
        const QString reported = s.settings().*c.field;
        if (!sameSetting(reported, c))
            throw Failure{2, QStringLiteral("%1=%2 cannot be set: the logger only reports it (it now reports %3)")
                                 .arg(c.name, c.value, reported.isNull() ? QStringLiteral("nothing") : reported)};
    }
    for (const Change& c : changes) {
        if (c.reportedOnly) {
            print(out, QStringLiteral("%1=%2 confirmed (the logger has it; nothing sent)\n").arg(c.name, c.value));
            continue;
        }
        // Changes run in the order of the list. If a later change fails, the ones already sent
        // stay on the logger.
        s.exchange(c.command, c.queued1, c.queued2, c.queued3);
        if (!c.field) {
            print(out, c.sent.isEmpty() ? QStringLiteral("%1=%2 sent\n").arg(c.name, c.value)
                                        : QStringLiteral("%1=%2 sent: %3\n").arg(c.name, c.value, c.sent));
            continue;
        }
        // The report read back, whatever the command's own answer held.
        s.exchange("p", {});
        const QString reported = s.settings().*c.field;
        // A refused value is an exchange failure (exit 1), unlike the usage failures (exit 2)
        // found before connecting.
        if (!sameSetting(reported, c))
            throw Failure{1, QStringLiteral("the logger did not take %1=%2: it reports %3")
                                 .arg(c.name, c.value, reported.isNull() ? QStringLiteral("nothing") : reported)};
        // The confirmation shows the logger's own text, such as "07" for threshold=7.
        print(out, QStringLiteral("%1=%2 confirmed\n").arg(c.name, reported.trimmed()));
    }
    return 0;
}

// ---- firmware -----------------------------------------------------------

int firmware(Session& s, const Options& o, Progress& progress, std::FILE* out)
{
    // Only a file that passes the loader's checks is sent.
    const HexFileResult image = loadHexFile(o.image);
    // A file the loader rejects is a usage failure, and the logger is never asked.
    if (!image.error.isEmpty())
        throw Failure{2, image.error};
    s.firmware(image.lines, QByteArray(kConfigAddressRecord));
    // An empty note closes any open progress line and, unless quiet, leaves an empty line on err
    // before the result goes to out.
    progress.note(QString());
    print(out, QStringLiteral("firmware updated from %1 (%2 lines)\n").arg(QFileInfo(o.image).fileName()).arg(image.lines.size()));
    return 0;
}

// ---- monitor ------------------------------------------------------------

// An axis in G: the counts divided by the counts that make 1 G (the range's,
// "@1G=" in the tool's files); text that holds no number is shown as it came.
QString axisInG(const MonitorReading::Axis& a, int countsPerG)
{
    // An absent axis gives an empty CSV field. A text without a value is printed trimmed;
    // otherwise counts are divided by at least 1, so 512 counts at 256 per G give "2.000".
    if (!a.present)
        return QString();
    if (!a.value)
        return QString::fromLatin1(a.text.data(), static_cast<qsizetype>(a.text.size())).trimmed();
    return QString::number(static_cast<double>(*a.value) / std::max(countsPerG, 1), 'f', 3);
}

int monitor(Session& s, Progress& progress, std::FILE* out)
{
    // The flag lives outside the callback, so the header comes only with the first reading, when
    // countsPerG has been set from the logger's range.
    bool headed = false;
    s.monitor([&](const MonitorReading& r) {
        // The header once the logger's range is known.
        const int countsPerG = s.state().countsPerG;
        if (!headed) {
            progress.note(QStringLiteral("monitor: X, Y and Z in G (@1G=%1: %1 counts make 1 G); Ctrl-C ends it")
                              .arg(countsPerG));
            print(out, QStringLiteral("time,x(G),y(G),z(G),temperature(C)\n"));
            headed = true;
        }
        const QString temperature =
            r.temperature ? QString::fromLatin1(r.temperature->data(), static_cast<qsizetype>(r.temperature->size())).trimmed()
                          : QString();
        // The time is the computer's local time when the line is printed, to the millisecond, not
        // a time sent by the logger.
        print(out, QStringLiteral("%1,%2,%3,%4,%5\n")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz")),
                            axisInG(r.x, countsPerG), axisInG(r.y, countsPerG), axisInG(r.z, countsPerG), temperature));
    });
    // The readings go on until Ctrl-C: the end is an interruption.
    return 130;
}

}  // namespace

int runZelt(const QStringList& args, std::FILE* out, std::FILE* err)
{
    // Parse errors exit 2. The hint names the first argument as the command whose help to ask for.
    const Parsed parsed = parseArguments(args);
    const Options& o = parsed.options;
    if (!parsed.error.isEmpty()) {
        print(err, QStringLiteral("zelt: %1\n").arg(parsed.error));
        print(err, o.command == Command::None ? QStringLiteral("Try \"zelt --help\".\n")
                                              : QStringLiteral("Try \"zelt %1 --help\".\n").arg(args.value(0)));
        return 2;
    }
    // Help for simulate is not answered here; it goes on to the simulator branch below.
    if (o.help && o.command != Command::Simulate) {
        print(out, o.command == Command::None ? usageText() : commandHelp(o.command));
        return 0;
    }
    if (o.command == Command::Simulate) {
#if defined(ZELT_HAVE_SIMULATOR)
        std::vector<std::string> simArgs;
        for (const QString& a : o.simulatorArguments)
            simArgs.push_back(a.toStdString());
        // The simulator's own exit code is returned as it is.
        return sim::runSimulatorProgram(simArgs);
#else
        print(err, QStringLiteral("zelt: the simulated logger is not part of this build\n"));
        return 2;
#endif
    }
    // Ports registered in a folder another user can write are never taken.
    if (const std::string problem = portDirectoryProblem(); !problem.empty())
        print(err, QStringLiteral("zelt: registered ports (simulated loggers) are ignored: %1\n")
                       .arg(QString::fromLocal8Bit(problem.c_str())));
    // Ports and analyze need no session or progress display and return before one is made.
    if (o.command == Command::Ports)
        return ports(o, out);
    if (o.command == Command::Analyze)
        return analyze(o, out, err);

    // The progress display goes to err: nothing with quiet, a bar when stderr is a terminal, plain
    // lines otherwise.
    Progress progress(Progress::styleFor(o.quiet), err);
    try {
        // Created inside the try so that a failure while opening the port is reported like any
        // other.
        Session session(progress, o.timeoutMs);
        session.usePort(o.port, o.genericAdapter);
        switch (o.command) {
        case Command::Info: return info(session, o, out);
        case Command::Download: return download(session, o, progress, out);
        case Command::Capture: return capture(session, o, progress, out);
        case Command::Set: return set(session, o, out);
        case Command::Firmware: return firmware(session, o, progress, out);
        case Command::Monitor: return monitor(session, progress, out);
        default: break;
        }
    } catch (const Failure& f) {
        // The open progress line is closed first, so the reason starts on a line of its own.
        progress.end();
        print(err, QStringLiteral("zelt: %1\n").arg(f.reason));
        return f.code;
    } catch (const std::exception& e) {
        progress.end();
        print(err, QStringLiteral("zelt: %1\n").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }
    // A command with no case above, such as none given without --help, ends with the usage code 2.
    return 2;
}

}  // namespace zelt::cli
