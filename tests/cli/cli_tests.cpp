// SPDX-License-Identifier: GPL-3.0-or-later
// zelt, the command-line tool, as a user runs it: a program with arguments,
// exit codes, standard output and error, against the simulated logger on a
// pseudo-terminal; the window on the same logger where the two must agree.
#include "cli/Arguments.h"
#include "cli/Json.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "firmware/HexFile.h"
#include "link/QtComPort.h"
#include "tests/SimulatedTool.h"
#include "tests/WaitFor.h"
#include "tests/data/DataTool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace zelt;
using namespace zelt::test;

namespace {

// Same as in the other test files, plus ms: the wall time of the run, measured from just before
// the start, and used to check that a failing command ends within its timeout.
struct ZeltRun {
    int code = -1;
    QByteArray out, err;
    qint64 ms = 0;
};

// Runs zelt to its end (or kills it after limitMs).
ZeltRun zelt(const QStringList& args, int limitMs = 60000, const QStringList& environment = {})
{
    QProcess p;
    // The environment is replaced only when entries are given; otherwise the child inherits this
    // process's environment, including any ZELT_PORT_DIR set by a test. Each entry is split at its
    // first "=", so a value may itself contain "=".
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& e : environment)
            env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(env);
    }
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(ZELT_CLI_PROGRAM), args);
    // The wait is stretched through deadline(), while the failure message reports limitMs
    // unchanged. After the kill, code stays -1 because the exit status is then a crash.
    if (!p.waitForFinished(zelt::test::deadline(limitMs))) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "zelt " << args.join(' ').toStdString() << " did not end within " << limitMs << " ms";
    }
    ZeltRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    // The elapsed time includes any kill and its wait, so a run that hit the limit shows a time
    // near the limit.
    r.ms = t.elapsed();
    return r;
}

std::string shown(const ZeltRun& r)
{
    return "exit " + std::to_string(r.code) + "\nstdout: " + r.out.left(2000).toStdString() +
           "\nstderr: " + r.err.left(2000).toStdString();
}

// For example com(75) gives "COM75", the name the tests pass to --port.
QString com(int n)
{
    return QStringLiteral("COM%1").arg(n);
}

// The simulated logger alone, plugged in, on its COM number.
struct Logger {
    // A failed plug-in is recorded as a non-fatal failure, so the test goes on and its later
    // checks show the effect.
    explicit Logger(int comNumber, sim::Options options = {}) : tool(comNumber, options), number(comNumber)
    {
        const std::string error = tool.plugIn();
        EXPECT_TRUE(error.empty()) << error;
    }
    sim::Simulator& sim() { return tool.sim; }
    // Looks for an exact match among all the commands the simulator has observed so far, including
    // those of earlier runs in the same test; it works on a copy of the command list taken at each
    // call.
    bool saw(const std::string& command)
    {
        const auto c = sim().observations().commands;
        return std::find(c.begin(), c.end(), command) != c.end();
    }
    SimulatedTool tool;
    int number;
};

// ---- arguments ----------------------------------------------------------

TEST(CliArguments, WrongUsageIsRefusedWithAReason)
{
    struct Case {
        QStringList args;
        const char* says;
    };
    // Each case is parsed by cli::parseArguments in this process, without running the program, and
    // the error must contain the given fragment; for example "--seconds 3" gives an error
    // containing "from 5 to 360".
    const Case cases[] = {
        {{}, "no command"},
        {{"frobnicate"}, "unknown command"},
        {{"info"}, "--port is needed"},
        {{"download", "--port", "COM9"}, "-o FILE is needed"},
        {{"download", "--port", "COM9", "-o", "x.csv", "--variant", "Q"}, "--variant is D, C, G or star"},
        {{"capture", "--port", "COM9", "-o", "x.csv"}, "--seconds N is needed"},
        {{"capture", "--port", "COM9", "-o", "x.csv", "--seconds", "3"}, "from 5 to 360"},
        {{"capture", "--port", "COM9", "-o", "x.csv", "--seconds", "ten"}, "not \"ten\""},
        {{"set", "--port", "COM9"}, "no NAME=VALUE"},
        {{"set", "--port", "COM9", "colour=red"}, "unknown setting \"colour\""},
        {{"firmware", "--port", "COM9"}, "--image FILE.hex is needed"},
        {{"info", "--port", "COM9", "--timeout", "0"}, "from 1 to 3600"},
        {{"info", "--port", "COM9", "--verbose"}, "unknown option \"--verbose\""},
        {{"info", "--port"}, "--port needs a value"},
        {{"info", "--port", "COM9", "--allow-short"}, "unknown option \"--allow-short\""},
    };
    for (const Case& c : cases) {
        const cli::Parsed p = cli::parseArguments(c.args);
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.says))) << c.args.join(' ').toStdString() << " -> "
                                                                  << p.error.toStdString();
    }
    // An accepted set: "--timeout 2" becomes 2000 ms, and the NAME=VALUE pairs are kept in the
    // order given, so the second pair is start=now.
    const cli::Parsed ok = cli::parseArguments(
        {"set", "--port", "auto", "--generic", "interval=5min", "start=now", "--timeout", "2", "--quiet"});
    EXPECT_TRUE(ok.error.isEmpty()) << ok.error.toStdString();
    EXPECT_EQ(ok.options.command, cli::Command::Set);
    EXPECT_TRUE(ok.options.genericAdapter && ok.options.quiet);
    EXPECT_EQ(ok.options.timeoutMs, 2000);
    ASSERT_EQ(ok.options.settings.size(), 2u);
    EXPECT_EQ(ok.options.settings[1].first, QStringLiteral("start"));
    EXPECT_EQ(ok.options.settings[1].second, QStringLiteral("now"));

    // The logger may stay silent 30 s unless told; a short download is
    // allowed only when asked.
    const cli::Parsed plain = cli::parseArguments({"download", "--port", "COM9", "-o", "x.csv"});
    // With no --timeout, the parsed timeout is 30000 ms.
    EXPECT_EQ(plain.options.timeoutMs, 30000);
    EXPECT_FALSE(plain.options.allowShort);
    EXPECT_TRUE(cli::parseArguments({"download", "--port", "COM9", "-o", "x.csv", "--allow-short"}).options.allowShort);
}

// Every option in both spellings, and what a wrong one gives.
TEST(CliArguments, LongOptionsTakeTheirValueAfterEqualsOrAsTheNextArgument)
{
    struct Case {
        QStringList args;
        const char* error;  // empty: accepted
    };
    // The first three cases are one download written in different spellings, and the checks below
    // read cases[0], cases[1], cases[2], cases[3] and cases[4] by index, so the table's first five
    // entries must keep their order.
    const Case cases[] = {
        {{"download", "--port", "COM9", "--output", "x.csv", "--variant", "C", "--timeout", "7", "-q"}, ""},
        {{"download", "--port=COM9", "--output=x.csv", "--variant=C", "--timeout=7", "--quiet"}, ""},
        {{"download", "--port=COM9", "-o", "x.csv", "--variant=C", "--timeout", "7", "--quiet"}, ""},
        {{"capture", "--port=COM9", "--seconds=20", "--output=-"}, ""},
        {{"firmware", "--port=auto", "--generic", "--image=a=b.hex"}, ""},
        {{"info", "--port=COM9", "--json"}, ""},
        {{"info", "--port="}, "--port needs a value"},
        {{"info", "--port"}, "--port needs a value"},
        {{"download", "--port", "COM9", "--output"}, "--output needs a value"},
        {{"download", "--port", "COM9", "-o"}, "-o needs a value"},
        {{"capture", "--port", "COM9", "-o", "x", "--seconds="}, "--seconds needs a value"},
        {{"capture", "--port", "COM9", "-o", "x", "--seconds=4"}, "--seconds takes a whole number from 5 to 360, not \"4\""},
        {{"info", "--port", "COM9", "--timeout=0"}, "--timeout takes a whole number from 1 to 3600"},
        {{"download", "--port", "COM9", "-o", "x", "--variant=Q"}, "--variant is D, C, G or star, not \"Q\""},
        {{"info", "--port=COM9", "--json=yes"}, "--json takes no value"},
        {{"info", "--port=COM9", "--quiet=1"}, "--quiet takes no value"},
        {{"info", "--port=COM9", "--verbose=2"}, "unknown option \"--verbose=2\""},
        {{"info", "--port=COM9", "-x"}, "unknown option \"-x\""},
        {{"set", "--port=COM9", "--threshold=20"}, "unknown option \"--threshold=20\""},
    };
    for (const Case& c : cases) {
        const cli::Parsed p = cli::parseArguments(c.args);
        const std::string what = c.args.join(' ').toStdString();
        // An empty expected error marks a case that must parse with no error at all.
        if (*c.error == '\0')
            EXPECT_TRUE(p.error.isEmpty()) << what << " -> " << p.error.toStdString();
        else
            EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.error))) << what << " -> \"" << p.error.toStdString() << "\"";
    }
    // Both spellings give the same options.
    const cli::Options a = cli::parseArguments(cases[0].args).options;
    // Cases 1 and 2 must give the same port, output, variant, timeout and quiet flag as case 0,
    // whatever mix of "=" and separate values they use.
    for (const int i : {1, 2}) {
        const cli::Options b = cli::parseArguments(cases[i].args).options;
        EXPECT_EQ(b.port, a.port) << i;
        EXPECT_EQ(b.output, a.output) << i;
        EXPECT_EQ(b.variant, a.variant) << i;
        EXPECT_EQ(b.timeoutMs, a.timeoutMs) << i;
        EXPECT_EQ(b.quiet, a.quiet) << i;
    }
    EXPECT_EQ(a.port, QStringLiteral("COM9"));
    EXPECT_EQ(a.output, QStringLiteral("x.csv"));
    EXPECT_EQ(a.variant, QStringLiteral("C"));
    EXPECT_EQ(a.timeoutMs, 7000);
    EXPECT_TRUE(a.quiet);
    const cli::Options capture = cli::parseArguments(cases[3].args).options;
    EXPECT_EQ(capture.seconds, 20);
    EXPECT_EQ(capture.output, QStringLiteral("-"));
    // Only the first "=" ends the option's name.
    EXPECT_EQ(cli::parseArguments(cases[4].args).options.image, QStringLiteral("a=b.hex"));
}

// The help names every option the parser takes, and ports' help the kinds.
TEST(CliUsage, HelpNamesEveryOptionAndThePortKinds)
{
    // The general help must name each option the parser accepts, in the spelling listed here,
    // including a "--port=COM9" example.
    const ZeltRun help = zelt({"--help"});
    ASSERT_EQ(help.code, 0) << shown(help);
    for (const char* option : {"--port", "--generic", "-o, --output", "--variant", "--allow-short", "--seconds", "--image",
                               "--json", "--timeout", "-q, --quiet", "-h, --help", "--port=COM9"})
        EXPECT_TRUE(help.out.contains(option)) << option << "\n" << shown(help);
    const ZeltRun ports = zelt({"ports", "--help"});
    // The ports help must show the four port kinds as quoted JSON strings and the schema number.
    for (const char* kind : {"\"logger\"", "\"generic adapter\"", "\"simulated logger\"", "\"other\"", "\"schema\": 1"})
        EXPECT_TRUE(ports.out.contains(kind)) << kind << "\n" << shown(ports);
    // Each command's help shows the output option's both spellings.
    for (const char* command : {"download", "capture"}) {
        const ZeltRun r = zelt({QString::fromLatin1(command), "--help"});
        EXPECT_TRUE(r.out.contains("-o|--output") && r.out.contains("-q|--quiet")) << command << "\n" << shown(r);
    }
}

// The JSON is UTF-8 whatever the locale, its values unpadded, the numeric
// settings numbers, and no control character reaches the terminal.
TEST(CliJson, EncodingIsUtf8AndValuesAreUnpadded)
{
    QJsonObject o;
    o[QStringLiteral("startMode")] = QStringLiteral("開始");
    o[QStringLiteral("identity")] = QStringLiteral("A\x1b" "B\x7f" "C") + QChar(0x85);
    const QByteArray bytes = cli::jsonBytes(o);
    EXPECT_TRUE(bytes.contains("\"startMode\": \"\xE9\x96\x8B\xE5\xA7\x8B\"")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("\"A\\u001bB\\u007fC\\u0085\"")) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith('\n'));
    QJsonParseError error;
    const QJsonObject back = QJsonDocument::fromJson(bytes, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError);
    // Parsing the bytes back must give the same object, so the escaping loses nothing.
    EXPECT_EQ(back, o);

    struct Case {
        const char* name;
        QString reported;
        QJsonValue json;
    };
    // Each case maps a reported setting text to the JSON value: numeric settings become numbers
    // with their padding dropped ("042" gives 42, " 03" gives 3, "-02" gives -2); range stays
    // text; a value that is not a number stays as it was; identity is trimmed.
    const Case cases[] = {
        {"myId", QStringLiteral("042"), 42},
        {"wait", QStringLiteral("05"), 5},
        {"threshold", QStringLiteral("15"), 15},
        {"calibrationY", QStringLiteral("-02"), -2},
        {"calibrationX", QStringLiteral(" 03"), 3},
        {"recordCount", QStringLiteral("3600"), 3600},
        {"wait", QStringLiteral("0\x1b[5m"), QStringLiteral("0\x1b[5m")},  // not a number: the text
        {"range", QStringLiteral("02"), QStringLiteral("02")},              // a code, not a number
        {"sampling", QStringLiteral("0.5秒"), QStringLiteral("0.5秒")},
        {"identity", QStringLiteral(" LOGGER 01 "), QStringLiteral("LOGGER 01")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::settingJsonValue(c.name, c.reported), c.json) << c.name << " " << c.reported.toStdString();
}

TEST(CliJson, InfoAndPortsCarryTheSchemaAndTypedKeys)
{
    Logger logger(74);
    // The C locale: the bytes must still be UTF-8.
    const ZeltRun r = zelt({"info", "--port=" + com(74), "--json"}, 60000, {"LC_ALL=C", "LANG=C"});
    ASSERT_EQ(r.code, 0) << shown(r);
    EXPECT_TRUE(r.out.contains("\"startMode\": \"\xE9\x96\x8B\xE5\xA7\x8B\"")) << shown(r);
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << shown(r);
    EXPECT_EQ(o.value("schema"), QJsonValue(1));
    EXPECT_EQ(o.value("port"), QJsonValue(QStringLiteral("COM74")));
    EXPECT_TRUE(o.value("device").toString().startsWith(QStringLiteral("/dev/"))) << shown(r);
    EXPECT_EQ(o.value("loggerNumber"), QJsonValue(QStringLiteral("20240624")));
    EXPECT_EQ(o.value("countsPerG"), QJsonValue(50));
    const QJsonObject s = o.value("settings").toObject();
    // Every setting the simulated logger reports as delivered, with its expected JSON type: a
    // number or a text.
    const std::pair<const char*, QJsonValue> expected[] = {
        {"myId", 42},          {"recordCount", 3600}, {"year", 2024},          {"interval", QStringLiteral("1sec")},
        {"sampling", QStringLiteral("0.5秒")}, {"range", QStringLiteral("02")}, {"threshold", 15},
        {"thresholdDetect", 1}, {"startMode", QStringLiteral("開始")}, {"wait", 5},
        {"buzzer", QStringLiteral("BZ-ON")}, {"status", QStringLiteral("RECORDING")}, {"hazard", 5},
        {"gravity", QStringLiteral("ON")}, {"endless", QStringLiteral("OFF")}, {"hundredHz", QStringLiteral("OFF")},
        {"display", 1},        {"df", 0},             {"calibrationX", 3},     {"calibrationY", -2},
        {"calibrationZ", 1},   {"identity", QStringLiteral("LOGGER 01")},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(s.value(QLatin1String(key)), value) << key << "\n" << shown(r);
    // No string value in the settings may start or end with spaces.
    for (auto it = s.begin(); it != s.end(); ++it)
        EXPECT_TRUE(!it->isString() || it->toString() == it->toString().trimmed()) << it.key().toStdString() << " is padded";

    const ZeltRun ports = zelt({"ports", "--json"});
    ASSERT_EQ(ports.code, 0) << shown(ports);
    const QJsonObject p = QJsonDocument::fromJson(ports.out, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << shown(ports);
    EXPECT_EQ(p.value("schema"), QJsonValue(1));
    ASSERT_TRUE(p.value("ports").isArray()) << shown(ports);
    bool found = false;
    // Every port entry must carry each of the six keys as a text or as null, and its kind must be
    // one of the four listed.
    for (const QJsonValue& v : p.value("ports").toArray()) {
        const QJsonObject port = v.toObject();
        for (const char* key : {"com", "device", "usbId", "driver", "kind", "description"})
            EXPECT_TRUE(port.value(QLatin1String(key)).isString() || port.value(QLatin1String(key)).isNull())
                << key << "\n" << shown(ports);
        EXPECT_TRUE(QStringList({"logger", "generic adapter", "simulated logger", "other"}).contains(port.value("kind").toString()))
            << shown(ports);
        // The simulated logger's own entry must be the simulated kind, have no USB identifier, and
        // name the same device that info reported.
        if (port.value("com") == QJsonValue(QStringLiteral("COM74"))) {
            found = true;
            EXPECT_EQ(port.value("kind"), QJsonValue(QStringLiteral("simulated logger")));
            EXPECT_TRUE(port.value("usbId").isNull()) << shown(ports);
            EXPECT_EQ(port.value("device"), o.value("device"));
        }
    }
    EXPECT_TRUE(found) << shown(ports);
}

// Every settable value info reports, given back to set, is taken: the
// logger receives the one command that value means, and ends as it was.
TEST(CliSet, EveryValueInfoReportsIsTakenBackAndSentAsItIs)
{
    // Each case sets the simulator to these codes, and commands lists the one command expected for
    // each entry of names, index by index.
    struct Case {
        const char* what;
        char samplingCode, intervalCode, started;
        const char *threshold, *range, *wait;
        int id;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"as delivered", '0', 'a', '1', "15", "02", "05", 42, {"ja", "i0", "d15", "02", "Y042", "w05", "o"}},
        {"changed", 'A', 'E', '0', "07", "20", "00", 7, {"jE", "iA", "d07", "20", "Y007", "w00", "f"}},
        {"fast trace", 'F', 'f', '1', "98", "50", "99", 255, {"jf", "iF", "d98", "50", "Y255", "w99", "o"}},
    };
    // Pairs of the key that info's JSON uses and the setting name that set takes; index i here
    // matches Case::commands[i]. For "as delivered", interval code 'a' gives "ja" and started '1'
    // gives "o"; for "changed", started '0' gives "f".
    const std::pair<const char*, const char*> names[] = {{"interval", "interval"}, {"sampling", "sampling"},
                                                         {"threshold", "threshold"}, {"range", "range"},
                                                         {"myId", "id"}, {"wait", "wait"}, {"startMode", "start"}};
    Logger logger(75);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Settings given = logger.sim().settings();
        given.samplingCode = c.samplingCode;
        given.intervalCode = c.intervalCode;
        given.started = c.started;
        given.threshold = c.threshold;
        given.range = c.range;
        given.wait = c.wait;
        given.id = c.id;
        logger.sim().setSettings(given);

        // The count before info marks where info's own commands begin, so the commands of its
        // connect can be cut out.
        const std::size_t beforeInfo = logger.sim().observations().commands.size();
        const ZeltRun info = zelt({"info", "--port", com(75), "--json"});
        ASSERT_EQ(info.code, 0) << shown(info);
        const std::vector<std::string> all = logger.sim().observations().commands;
        // Everything info sent, which is taken as the connect sequence every set must also start
        // with.
        const std::vector<std::string> connect(all.begin() + long(beforeInfo), all.end());
        const QJsonObject s = QJsonDocument::fromJson(info.out).object().value("settings").toObject();
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const QJsonValue v = s.value(QLatin1String(names[i].first));
            // A JSON number is turned back into text without padding, for example 42 becomes "42",
            // so set must accept the unpadded value and still send the padded command "Y042".
            const QString value = v.isDouble() ? QString::number(v.toInt()) : v.toString();
            ASSERT_FALSE(value.isEmpty()) << names[i].first << "\n" << shown(info);
            const std::size_t before = logger.sim().observations().commands.size();
            const QString arg = QString::fromLatin1(names[i].second) + QLatin1Char('=') + value;
            const ZeltRun set = zelt({"set", "--port", com(75), arg});
            EXPECT_EQ(set.code, 0) << arg.toStdString() << "\n" << shown(set);
            const std::vector<std::string> now = logger.sim().observations().commands;
            std::vector<std::string> sent(now.begin() + long(before), now.end());
            // The connect as info made it, then the command, then the report read back.
            ASSERT_GE(sent.size(), connect.size()) << arg.toStdString();
            EXPECT_TRUE(std::equal(connect.begin(), connect.end(), sent.begin())) << arg.toStdString();
            sent.erase(sent.begin(), sent.begin() + long(connect.size()));
            // After the connect is cut off and every "p" is removed, exactly one command may
            // remain: set sent nothing besides the one command for this value.
            sent.erase(std::remove(sent.begin(), sent.end(), std::string("p")), sent.end());
            EXPECT_EQ(sent, std::vector<std::string>{c.commands[i]}) << arg.toStdString();
        }
        // Each value sent was the one already reported, so after all seven the logger must hold
        // exactly the settings it was given.
        const sim::Settings after = logger.sim().settings();
        EXPECT_EQ(after.samplingCode, c.samplingCode);
        EXPECT_EQ(after.intervalCode, c.intervalCode);
        EXPECT_EQ(after.started, c.started);
        EXPECT_EQ(after.threshold, c.threshold);
        EXPECT_EQ(after.range, c.range);
        EXPECT_EQ(after.wait, c.wait);
        EXPECT_EQ(after.id, c.id);
    }
}

// A sampling period the logger reports but the sampling command cannot
// send is confirmed when the logger has it, with nothing sent, and refused
// otherwise, before anything is sent.
TEST(CliSet, AValueTheLoggerOnlyReportsIsNeverSent)
{
    Logger logger(76);
    sim::Settings given = logger.sim().settings();
    // Sampling code '1' is reported as 0.16秒, a period the sampling command cannot send.
    given.samplingCode = '1';
    logger.sim().setSettings(given);
    const ZeltRun info = zelt({"info", "--port", com(76), "--json"});
    ASSERT_EQ(info.code, 0) << shown(info);
    const QString reported =
        QJsonDocument::fromJson(info.out).object().value("settings").toObject().value("sampling").toString();
    ASSERT_EQ(reported, QStringLiteral("0.16秒")) << shown(info);
    // The commands the simulator observed from index from onwards, that is those sent since a
    // count was taken.
    const auto sent = [&](std::size_t from) {
        const std::vector<std::string> all = logger.sim().observations().commands;
        return std::vector<std::string>(all.begin() + long(from), all.end());
    };
    // True when any command begins with the given letter; 'i' marks a sampling command and 'd' a
    // threshold command.
    const auto anyOf = [](const std::vector<std::string>& commands, char first) {
        return std::any_of(commands.begin(), commands.end(), [&](const std::string& c) { return !c.empty() && c[0] == first; });
    };

    std::size_t before = logger.sim().observations().commands.size();
    // The value matches what the logger reports, so set confirms it, exits 0 and sends no sampling
    // command.
    const ZeltRun same = zelt({"set", "--port", com(76), "sampling=" + reported});
    EXPECT_EQ(same.code, 0) << shown(same);
    EXPECT_TRUE(same.out.contains("nothing sent")) << shown(same);
    EXPECT_FALSE(anyOf(sent(before), 'i'));

    // Now the logger holds code '0', so 0.16秒 would be a change that cannot be sent; the whole set
    // is refused with exit 2, and threshold=20, though listed first, is never sent.
    given.samplingCode = '0';
    logger.sim().setSettings(given);
    before = logger.sim().observations().commands.size();
    const ZeltRun other = zelt({"set", "--port", com(76), "threshold=20", "sampling=" + reported});
    EXPECT_EQ(other.code, 2) << shown(other);
    // The expected bytes are the reported value in UTF-8 after "sampling=".
    EXPECT_TRUE(other.err.contains("sampling=0.16\xE7\xA7\x92 cannot be set")) << shown(other);
    EXPECT_FALSE(anyOf(sent(before), 'i'));
    EXPECT_FALSE(anyOf(sent(before), 'd')) << "a change was sent before the refusal";
    EXPECT_EQ(logger.sim().settings().samplingCode, '0');
}

TEST(CliArguments, ProgressBarShowsCountRateAndTimeLeft)
{
    // The expected text fits 2.0 being the seconds elapsed: 500 records in 2 s is 250 records/s,
    // and the 500 left take 2 s more; 12 of the bar's 24 cells are filled at 50%.
    EXPECT_EQ(cli::Progress::barText(QStringLiteral("download"), 500, 1000, QStringLiteral("records"), 2.0),
              QStringLiteral("download [############............] 500/1000 records 50%, 2 s left, 250 records/s"));
    // With a total of 0 there is no bar, no percentage and no rate, only the count.
    EXPECT_EQ(cli::Progress::barText(QStringLiteral("download"), 0, 0, QStringLiteral("records"), 0.0),
              QStringLiteral("download 0 records"));
    // A count past the total (the logger went on recording) stays a full bar.
    EXPECT_TRUE(cli::Progress::barText(QStringLiteral("d"), 12, 10, QStringLiteral("r"), 1.0)
                    .startsWith(QStringLiteral("d [########################] 12/10 r 100%")));
}

TEST(CliUsage, ProgramExitsWithTwoAndSaysWhyOrHelpsWithZero)
{
    // Each of these is refused as a usage error, exit 2, with the message on standard error
    // starting "zelt: " and nothing on standard output: no command, an unknown one, a port that is
    // not a COM name, a device path, and an output folder that does not exist.
    for (const QStringList& args : {QStringList{}, QStringList{"frobnicate"}, QStringList{"info", "--port", "LPT1"},
                                    QStringList{"info", "--port", "/dev/null"},
                                    QStringList{"download", "--port", "COM9", "-o", "/no/such/folder/x.csv"}}) {
        const ZeltRun r = zelt(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString() << "\n" << shown(r);
        EXPECT_TRUE(r.err.startsWith("zelt: ")) << shown(r);
        EXPECT_TRUE(r.out.isEmpty()) << shown(r);
    }
    // Each command's help exits 0 and prints a usage line, and the general help names every
    // command.
    for (const char* command : {"ports", "info", "download", "capture", "set", "firmware", "monitor", "simulate", "analyze"}) {
        const ZeltRun r = zelt({QString::fromLatin1(command), "--help"});
        EXPECT_EQ(r.code, 0) << command << "\n" << shown(r);
        EXPECT_TRUE(r.out.contains("usage: z")) << command << "\n" << shown(r);
    }
    const ZeltRun help = zelt({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* command : {"ports", "info", "download", "capture", "set", "firmware", "monitor", "simulate", "analyze"})
        EXPECT_TRUE(help.out.contains(command)) << command;
}

// ---- download -----------------------------------------------------------

TEST(CliDownload, FullRecordingIsTheSameBytesAsTheWindowsSave)
{
    // A Full recording fills the logger's memory, so the file has sim::kMemoryRecords record lines
    // plus two header lines.
    sim::Options options;
    options.recording = sim::RecordingKind::Full;
    Logger logger(61, options);
    PlainTempDir dir;
    ASSERT_TRUE(dir.usable());
    const QString cliFile = dir.path(QStringLiteral("cli.csv"));

    const ZeltRun r = zelt({"download", "--port", com(61), "-o", cliFile, "--quiet"});
    ASSERT_EQ(r.code, 0) << shown(r);
    EXPECT_TRUE(r.err.isEmpty()) << shown(r);
    const QByteArray cliBytes = fileBytes(cliFile);
    ASSERT_EQ(cliBytes.count("\r\n"), sim::kMemoryRecords + 2);
    // Only the finished file is left: no temporary one beside it.
    EXPECT_EQ(QDir(dir.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cli.csv")});

    // To standard output, the same bytes.
    const ZeltRun toStdout = zelt({"download", "--port", com(61), "-o", "-", "--quiet"});
    ASSERT_EQ(toStdout.code, 0) << shown(toStdout);
    EXPECT_TRUE(toStdout.out == cliBytes) << toStdout.out.size() << " bytes against " << cliBytes.size();

    // The window: 取得, then 保存.
    TForm1& f = logger.tool.startTool();
    // The window must have connected to the logger, and the simulated tool be idle, before its
    // download button is pressed.
    ASSERT_TRUE(waitForCondition([&] { return logger.tool.idle() && f.loggerReady == 1; }, 15000));
    f.Button30->click();
    ASSERT_TRUE(waitForCondition([&] { return f.downloadActive == 0 && logger.tool.idle(); }, 40000));
    // The save dialog is answered with this name, without an extension; the file read back
    // afterwards is window.csv.
    logger.tool.dialogs.files.push_back(dir.path(QStringLiteral("window")));
    f.Button6->click();
    const QByteArray windowBytes = fileBytes(dir.path(QStringLiteral("window.csv")));
    ASSERT_FALSE(windowBytes.isEmpty());
    // The arrays are compared with == inside EXPECT_TRUE, so a mismatch prints only the two sizes
    // and the first 60 bytes of each file, not the whole files.
    EXPECT_TRUE(windowBytes == cliBytes) << "window " << windowBytes.size() << " bytes, zelt " << cliBytes.size()
                                         << "; window starts " << windowBytes.left(60).toStdString() << ", zelt "
                                         << cliBytes.left(60).toStdString();
}

TEST(CliDownload, SilentLoggerFailsWithinTheTimeoutAndWritesNoFile)
{
    Logger logger(62);
    // Silence::Nothing makes the simulated logger give no answer, so the download must fail on the
    // 1 s timeout: exit 1, one error line, well under 8 s, and no file left in the folder.
    logger.sim().setSilence(sim::Silence::Nothing);
    PlainTempDir dir;
    const QString file = dir.path(QStringLiteral("x.csv"));
    const ZeltRun r = zelt({"download", "--port", com(62), "-o", file, "--timeout", "1"});
    EXPECT_EQ(r.code, 1) << shown(r);
    EXPECT_TRUE(r.err.contains("no answer from the logger on COM62 within 1 s")) << shown(r);
    EXPECT_EQ(r.err.count('\n'), 1) << "one line: " << shown(r);
    EXPECT_LT(r.ms, 8000);
    EXPECT_TRUE(QDir(dir.dir.path()).entryList(QDir::Files).isEmpty());
}

// The CSV of every canned recording, and of the full memory in each
// variant, is the bytes an earlier build wrote (its SHA-256, taken before
// the receive path read blocks and the decoder stopped using printf).
TEST(CliDownload, EveryRecordingGivesTheBytesOfTheEarlierBuild)
{
    // Each case is a recording kind, a download variant and the SHA-256 of the whole CSV file; any
    // change of even one byte in the written file fails the case.
    struct Case {
        sim::RecordingKind kind;
        const char* variant;
        const char* sha256;
    };
    const Case cases[] = {
        {sim::RecordingKind::Full, "D", "89a02f4387facca5112a6b5a1ef242585b199facc166aa1f252c1d70c5162b97"},
        {sim::RecordingKind::Full, "G", "804455a71f9edee3a5094fa085678d8a27f233b45dccd19b29c530aa6c71864d"},
        {sim::RecordingKind::Full, "star", "6f54d5ec151b55c9b5b69d5beb2c79a9d30e42632e8e0818ab2219a8a32965e3"},
        {sim::RecordingKind::Default, "D", "854d5ac1dfe9ef81f11be247645083f970ed20d48c45496826c56907c95c2ef1"},
        {sim::RecordingKind::Humidity, "D", "43e5c2fa35f1483dc172577a378c56a996386bb4d4bb298b66307c84ba67c775"},
        {sim::RecordingKind::Fast, "D", "a5251e8ea251bad28227ab62863f72aa36b14c64c23190dfd776f602abfb45b4"},
        {sim::RecordingKind::YearEnd, "D", "db1d607351358b357a1e4b2be58dafe335bff481ff3660b825732f21b212324f"},
        {sim::RecordingKind::Bad, "D", "b3facd41692078328652501e8126916b8e73ef6ab0ce8d3bc46163bfd68729a4"},
        {sim::RecordingKind::Irregular, "D", "b4d527584c84155a79f2acf3e412c179ab48b3ff09d85bdd171a8decddc8a027"},
    };
    // One logger serves every case: its recording is switched before each download, and the same
    // output file is overwritten each time.
    Logger logger(77);
    PlainTempDir dir;
    ASSERT_TRUE(dir.usable());
    const QString file = dir.path(QStringLiteral("x.csv"));
    for (const Case& c : cases) {
        logger.sim().setRecording(c.kind);
        const ZeltRun r = zelt({"download", "--port", com(77), "--variant", c.variant, "-o", file, "--quiet"});
        ASSERT_EQ(r.code, 0) << shown(r);
        EXPECT_EQ(QCryptographicHash::hash(fileBytes(file), QCryptographicHash::Sha256).toHex(), QByteArray(c.sha256))
            << sim::recordingName(c.kind) << " " << c.variant;
    }
}

// A logger that sends slowly, so that the download is under way for a while.
sim::Options slowFullRecording()
{
    // Only the recording is set here; each test that uses it makes the logger slow with setSlow.
    sim::Options options;
    options.recording = sim::RecordingKind::Full;
    return options;
}

TEST(CliDownload, UnplugMidDownloadWritesWhatArrivedAndFails)
{
    Logger logger(63, slowFullRecording());
    logger.sim().setSlow(0, 20000);  // 3 MB at 20 kB/s: minutes, unless cut
    PlainTempDir dir;
    const QString file = dir.path(QStringLiteral("x.csv"));
    QProcess p;
    p.start(QStringLiteral(ZELT_CLI_PROGRAM), {"download", "--port", com(63), "-o", file, "--quiet"});
    // The "D" command shows the download has begun, so the unplug cuts it part way rather than
    // before it starts.
    ASSERT_TRUE(waitForCondition([&] { return logger.saw("D"); }, 15000));
    logger.sim().unplug();
    ASSERT_TRUE(p.waitForFinished(15000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("download incomplete (port lost")) << err.toStdString();
    EXPECT_TRUE(err.contains("written to " + file.toUtf8())) << err.toStdString();
    // The records that arrived are the user's: the file holds them, and its
    // last line says how many of how many.
    const std::vector<QByteArray> lines = crLfLines(fileBytes(file));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines[0].startsWith("Start Year=")) << lines[0].toStdString();
    // The last line must name the reason after "port lost:", then the count that arrived and the
    // full memory's count as the total.
    EXPECT_TRUE(QString::fromLatin1(lines.back())
                    .contains(QRegularExpression(QStringLiteral("^// Download incomplete \\(port lost: .*\\): \\d+ of %1 records arrived //$")
                                                     .arg(sim::kMemoryRecords))))
        << lines.back().toStdString();
}

// The logger answers "C" and "G" with only the records not fetched yet,
// fewer than its report announced: the download says "N of M" for every
// variant, writes what came, and fails unless the user allows a short one.
TEST(CliDownload, ShortDownloadIsWrittenAndSaid)
{
    Logger logger(71);
    // With partialRecall set, the logger answers C and G with only the records not yet fetched.
    auto b = logger.sim().behaviour();
    b.partialRecall = true;
    logger.sim().setBehaviour(b);
    const int all = static_cast<int>(logger.sim().recording().records.size());
    // Half rounds up: with 3600 records it is 1800, with 7 records it would be 4.
    const int half = all - all / 2;
    PlainTempDir dir;
    struct Case {
        QStringList extra;
        int records;
        int code;
    };
    // Only D gives every record; C, G and star give half and fail with exit 1 unless --allow-short
    // is given, which still writes half but exits 0.
    const Case cases[] = {
        {{"--variant", "D"}, all, 0},
        {{"--variant", "C"}, half, 1},
        {{"--variant", "G"}, half, 1},
        {{"--variant", "star"}, half, 1},
        {{"--variant", "C", "--allow-short"}, half, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString file = dir.path(QStringLiteral("short%1.csv").arg(n++));
        const ZeltRun r = zelt(QStringList{"download", "--port", com(71), "-o", file, "--quiet"} + c.extra);
        const std::string what = c.extra.join(' ').toStdString();
        EXPECT_EQ(r.code, c.code) << what << "\n" << shown(r);
        const std::vector<QByteArray> lines = crLfLines(fileBytes(file));
        ASSERT_FALSE(lines.empty()) << what << ": no file written\n" << shown(r);
        // The note that must end a short file, with the counts filled in.
        const QByteArray note = QStringLiteral("// Download incomplete (the end mark came early): %1 of %2 records arrived //")
                                    .arg(half)
                                    .arg(all)
                                    .toLatin1();
        // A complete download has the two header lines and every record, and nothing on standard
        // error.
        if (c.records == all) {
            EXPECT_EQ(lines.size(), size_t(all) + 2) << what;
            EXPECT_TRUE(r.err.isEmpty()) << what << "\n" << shown(r);
            continue;
        }
        // A short file has the two header lines, the records that came, and the note as its last
        // line.
        EXPECT_EQ(lines.size(), size_t(half) + 3) << what;
        EXPECT_EQ(lines.back(), note) << what;
        // Only a failing short download reports on standard error, in one line with the counts and
        // where the data went.
        if (c.code == 1) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("%1 of %2 records arrived, written to ").arg(half).arg(all).toUtf8()))
                << what << "\n" << shown(r);
            EXPECT_EQ(r.err.count('\n'), 1) << what << ": one line\n" << shown(r);
        }
    }
    // To standard output as well: the data, then the failure.
    const ZeltRun toStdout = zelt({"download", "--port", com(71), "-o", "-", "--variant", "C", "--quiet"});
    // The output to standard output has the same lines as a short file, the note included, and the
    // failure still gives exit 1.
    EXPECT_EQ(toStdout.code, 1) << shown(toStdout);
    EXPECT_EQ(toStdout.out.count("\r\n"), half + 3) << shown(toStdout);
    EXPECT_TRUE(toStdout.err.contains("written to standard output")) << shown(toStdout);
}

TEST(CliDownload, InterruptLeavesNoFileAndTheLoggerUsable)
{
    // The same slow full download as in the unplug test, so SIGINT arrives while the records are
    // still coming.
    Logger logger(64, slowFullRecording());
    logger.sim().setSlow(0, 20000);
    PlainTempDir dir;
    const QString file = dir.path(QStringLiteral("x.csv"));
    QProcess p;
    p.start(QStringLiteral(ZELT_CLI_PROGRAM), {"download", "--port", com(64), "-o", file, "--quiet"});
    ASSERT_TRUE(waitForCondition([&] { return logger.saw("D"); }, 15000));
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(15000));
    const QByteArray err = p.readAllStandardError();
    // Exit code 130 is 128 plus SIGINT's number 2. Unlike a lost port, an interrupt leaves no file
    // at all, not even a partial one.
    EXPECT_EQ(p.exitCode(), 130) << err.toStdString();
    EXPECT_TRUE(err.contains("interrupted")) << err.toStdString();
    EXPECT_TRUE(QDir(dir.dir.path()).entryList(QDir::Files).isEmpty());

    // The slow sending is switched off, and a new info must succeed: the interrupted download did
    // not leave the logger unusable.
    logger.sim().setSlow(0, 0);
    const ZeltRun again = zelt({"info", "--port", com(64)});
    EXPECT_EQ(again.code, 0) << shown(again);
}

// ---- info, set ----------------------------------------------------------

TEST(CliInfo, JsonParsesAndCarriesTheIdentificationAndSettings)
{
    Logger logger(65);
    const ZeltRun r = zelt({"info", "--port", com(65), "--json"});
    ASSERT_EQ(r.code, 0) << shown(r);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << shown(r);
    ASSERT_TRUE(doc.isObject());
    const QJsonObject o = doc.object();
    EXPECT_EQ(o.value("port").toString(), QStringLiteral("COM65"));
    EXPECT_EQ(o.value("loggerNumber").toString(), QStringLiteral("20240624"));
    const QJsonObject s = o.value("settings").toObject();
    EXPECT_EQ(s.value("myId").toInt(), 42);
    EXPECT_EQ(s.value("interval").toString(), QStringLiteral("1sec"));
    EXPECT_EQ(s.value("threshold").toInt(), 15);
    EXPECT_EQ(s.value("startMode").toString(), QStringLiteral("開始"));
    EXPECT_EQ(o.value("countsPerG").toInt(), 50);

    const ZeltRun text = zelt({"info", "--port", com(65)});
    ASSERT_EQ(text.code, 0) << shown(text);
    // The text form aligns the setting name in a column before its value.
    EXPECT_TRUE(text.out.contains("loggerNumber     20240624")) << shown(text);

    // A port another program holds open is refused, and says so.
    {
        // The lookup passed in returns nothing for any device list. The block bounds how long
        // holder keeps COM65 open, so the runs after it are not refused for that reason.
        QtComPort holder([](const std::vector<SerialDeviceInfo>&) { return std::nullopt; });
        holder.setComNumber(65);
        holder.setOpen(true);
        const ZeltRun busy = zelt({"info", "--port", com(65)});
        EXPECT_EQ(busy.code, 1) << shown(busy);
        EXPECT_TRUE(busy.err.contains("in use by another program")) << shown(busy);
    }

    // With setSupportedModel(false), the logger's identification is of another model, which info
    // refuses with exit 1.
    logger.sim().setSupportedModel(false);
    const ZeltRun other = zelt({"info", "--port", com(65)});
    EXPECT_EQ(other.code, 1) << shown(other);
    EXPECT_TRUE(other.err.contains("This is not a KTW-128")) << shown(other);
}

// What the logger sends cannot steer the terminal: control characters from
// the line, or from a file, are shown as escapes in output and messages.
TEST(CliTerminal, ControlCharactersFromTheLineAreShownEscaped)
{
    sim::Options options;
    // The logger number and two settings carry escape sequences, and every place that shows them
    // must print them as escapes.
    options.loggerNumber = "2024\x1b[2J0624";
    Logger logger(73, options);
    sim::Settings s = logger.sim().settings();
    s.identity = "LOGGER\x1b]0;owned\x07 01";
    s.wait = "0\x1b[5m";
    logger.sim().setSettings(s);
    // A raw control byte is any byte below 0x20 except the newline, or 0x7F; bytes of 0x80 and
    // above are allowed, so UTF-8 text passes.
    const auto raw = [](const QByteArray& bytes) {
        return std::any_of(bytes.begin(), bytes.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return (u < 0x20 && u != '\n') || u == 0x7F;
        });
    };

    const ZeltRun info = zelt({"info", "--port", com(73)});
    ASSERT_EQ(info.code, 0) << shown(info);
    EXPECT_FALSE(raw(info.out)) << shown(info);
    // ESC is shown as \x1B with uppercase hexadecimal digits, BEL as \x07, and the printable
    // characters around them are kept.
    EXPECT_TRUE(info.out.contains("LOGGER\\x1B]0;owned\\x07 01")) << shown(info);
    EXPECT_TRUE(info.out.contains("wait             0\\x1B[5m")) << shown(info);

    // A message that quotes the line.
    auto b = logger.sim().behaviour();
    // With keepSettings, the logger does not take the change, so set fails and its message quotes
    // the reported wait with its escape sequence.
    b.keepSettings = true;
    logger.sim().setBehaviour(b);
    const ZeltRun kept = zelt({"set", "--port", com(73), "wait=3"});
    EXPECT_EQ(kept.code, 1) << shown(kept);
    EXPECT_FALSE(raw(kept.err)) << shown(kept);
    EXPECT_TRUE(kept.err.contains("\\x1B")) << shown(kept);

    // A bad line of a firmware file is quoted the same way.
    PlainTempDir dir;
    const QString bad = dir.path(QStringLiteral("bad.hex"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first line's escape sequence must appear escaped in the refusal; the file is refused
        // with exit 2.
        f.write(":10000000\x1b]0;owned\x07\r\n:00000001FF\r\n");
    }
    const ZeltRun refused = zelt({"firmware", "--port", com(73), "--image", bad});
    EXPECT_EQ(refused.code, 2) << shown(refused);
    EXPECT_FALSE(raw(refused.err)) << shown(refused);
    EXPECT_TRUE(refused.err.contains(":10000000\\x1B]0;owned\\x07")) << shown(refused);
}

TEST(CliSet, EachSettingIsSentAsTheWindowSendsItAndConfirmed)
{
    Logger logger(66);
    // Seven settings in one run: interval=5min gives code 'E', sampling=5msec code 'A',
    // start=sleep started '0' and the command "f", wait=3 is stored as "03", and id=7 is sent as
    // "Y007".
    const ZeltRun r = zelt({"set", "--port", com(66), "interval=5min", "threshold=20", "id=7", "wait=3", "range=20",
                        "sampling=5msec", "start=sleep"});
    ASSERT_EQ(r.code, 0) << shown(r);
    const sim::Settings s = logger.sim().settings();
    EXPECT_EQ(s.intervalCode, 'E');
    EXPECT_EQ(s.threshold, "20");
    EXPECT_EQ(s.id, 7);
    EXPECT_EQ(s.wait, "03");
    EXPECT_EQ(s.range, "20");
    EXPECT_EQ(s.samplingCode, 'A');
    EXPECT_EQ(s.started, '0');
    // "j" "E" is one literal, "jE".
    for (const char* command : {"j" "E", "d20", "Y007", "w03", "20", "iA", "f"})
        EXPECT_TRUE(logger.saw(command)) << command;
    // Each of the seven settings gets its own line with "confirmed".
    EXPECT_EQ(r.out.count("confirmed"), 7) << shown(r);

    // A value of the wrong kind is refused before the logger is asked.
    const int before = static_cast<int>(logger.sim().observations().commands.size());
    const ZeltRun bad = zelt({"set", "--port", com(66), "threshold=12", "interval=7min"});
    EXPECT_EQ(bad.code, 2) << shown(bad);
    EXPECT_EQ(static_cast<int>(logger.sim().observations().commands.size()), before);

    // A setting the logger does not take is an error.
    auto b = logger.sim().behaviour();
    // From here the logger keeps its settings, so the threshold stays 20 from the first run and
    // the message names the value it reports.
    b.keepSettings = true;
    logger.sim().setBehaviour(b);
    const ZeltRun kept = zelt({"set", "--port", com(66), "threshold=30"});
    EXPECT_EQ(kept.code, 1) << shown(kept);
    EXPECT_TRUE(kept.err.contains("the logger did not take threshold=30: it reports 20")) << shown(kept);
}

// clock=now starts a new recording, as 新規開始 does, and says so; a start
// mode given with it is what the logger is left in, whatever the order.
TEST(CliSet, ClockNowStartsANewRecordingAndTheStartModeAsked)
{
    const ZeltRun help = zelt({"set", "--help"});
    EXPECT_TRUE(QString::fromUtf8(help.out).contains(QStringLiteral("now: starts a new recording, as 新規開始")))
        << shown(help);

    Logger logger(71);
    // The clock command is "s" followed by the date and time in the form YYYY/MM/DD hh:mm:ss.
    const QRegularExpression clockCommand(QStringLiteral("^s\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    // Both orders of the two settings must give the same end state.
    for (const QStringList& order : {QStringList{"start=sleep", "clock=now"}, QStringList{"clock=now", "start=sleep"}}) {
        SCOPED_TRACE(order.join(' ').toStdString());
        // Each round first puts the logger in the recording state, so a left-over "started" of '1'
        // would show that the sleep mode was not applied.
        sim::Settings started = logger.sim().settings();
        started.started = '1';
        logger.sim().setSettings(started);
        const std::size_t before = logger.sim().observations().commands.size();
        const ZeltRun r = zelt(QStringList{"set", "--port", com(71)} + order);
        ASSERT_EQ(r.code, 0) << shown(r);
        EXPECT_EQ(logger.sim().settings().started, '0') << "the logger is left recording";
        EXPECT_TRUE(r.out.contains("clock=now sent: a new recording started")) << shown(r);
        EXPECT_TRUE(r.out.contains("start=Sleep confirmed")) << shown(r);
        // "s" with the time, its "t", then the sleep "f".
        const std::vector<std::string> all = logger.sim().observations().commands;
        const std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
        // The first clock command this run sent; the next command must be "t", and an "f" must
        // follow somewhere after it.
        const auto s = std::find_if(sent.begin(), sent.end(), [&](const std::string& c) {
            return clockCommand.match(QString::fromStdString(c)).hasMatch();
        });
        ASSERT_NE(s, sent.end());
        ASSERT_LT(s + 1, sent.end());
        EXPECT_EQ(*(s + 1), "t");
        EXPECT_NE(std::find(s, sent.end(), std::string("f")), sent.end()) << "no sleep after the new recording";
    }
}

// ---- capture, monitor ---------------------------------------------------

TEST(CliCapture, FiveSecondsListAsTheWindowListsThem)
{
    // Five seconds at 5 ms from :00.005 to :04.995 give 999 samples, so the file has two header
    // lines, 999 samples and the End line.
    Logger logger(67);
    PlainTempDir dir;
    const QString file = dir.path(QStringLiteral("cap.csv"));
    const ZeltRun r = zelt({"capture", "--port", com(67), "--seconds", "5", "-o", file, "--quiet"}, 30000);
    ASSERT_EQ(r.code, 0) << shown(r);
    const std::vector<QByteArray> lines = crLfLines(fileBytes(file));
    ASSERT_EQ(lines.size(), 2u + 999u + 1u);
    EXPECT_TRUE(lines[0].startsWith("Start Time=")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" @1G=50")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("p=")) << lines[1].toStdString();
    // A sample line has the date and time with milliseconds (the hour may be space-padded), three
    // axis values that may be padded with spaces, and a temperature.
    const QRegularExpression sample(QStringLiteral(R"(^\d{4}/\d\d/\d\d [ \d]\d:\d\d:\d\d\.\d{3},[ -]*\d+,[ -]*\d+,[ -]*\d+, *-?[\d.]+$)"));
    for (size_t i = 2; i < lines.size() - 1; ++i)
        ASSERT_TRUE(sample.match(QString::fromLatin1(lines[i])).hasMatch()) << i << ": " << lines[i].toStdString();
    EXPECT_TRUE(lines[2].contains(":00.005,")) << lines[2].toStdString();
    EXPECT_TRUE(lines.back().startsWith("End=>")) << lines.back().toStdString();
    // The stream was stopped: the logger answers again.
    EXPECT_EQ(zelt({"info", "--port", com(67)}).code, 0);
}

TEST(CliMonitor, PrintsReadingsInGToTheMillisecondUntilInterrupted)
{
    Logger logger(68);
    // At 50 counts per G, the counts 3, -2 and 9 are 0.060, -0.040 and 0.180 G, and 231 tenths is
    // 23.1 °C, the row the test expects.
    sim::Reading reading;
    reading.x = 3;
    reading.y = -2;
    reading.z = 9;
    reading.tempTenths = 231;
    logger.sim().setReading(reading);
    QProcess p;
    p.start(QStringLiteral(ZELT_CLI_PROGRAM), {"monitor", "--port", com(68)});
    QByteArray out;
    // Standard output is gathered until three lines have come: the header and two readings.
    ASSERT_TRUE(waitForCondition(
        [&] {
            out += p.readAllStandardOutput();
            return out.count('\n') >= 3;
        },
        15000))
        << out.toStdString() << p.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(10000));
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 130) << err.toStdString();
    // The logger's range makes 50 counts 1 G, and the header says the unit.
    EXPECT_TRUE(err.contains("@1G=50")) << err.toStdString();
    const QList<QByteArray> lines = out.split('\n');
    // The header goes to standard output as the first line; the "@1G=50" note goes to standard
    // error.
    EXPECT_EQ(lines[0], "time,x(G),y(G),z(G),temperature(C)");
    const QRegularExpression row(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3},0\\.060,-0\\.040,0\\.180,23\\.1$"));
    for (int i : {1, 2})
        EXPECT_TRUE(row.match(QString::fromLatin1(lines[i])).hasMatch()) << lines[i].toStdString();
}

// ---- firmware -----------------------------------------------------------

TEST(CliFirmware, UpdatesFromAValidatedHexFileOnly)
{
    sim::Options options;
    options.burstGapMs = 1;  // a line's answer at once: 7,500 round trips
    Logger logger(69, options);
    PlainTempDir dir;
    const QString bad = dir.path(QStringLiteral("bad.hex"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The second line is no hex record, so the file is refused with exit 2 before the logger
        // is asked anything: no loader line arrives and no "m" is seen.
        f.write(":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\nnot a record\r\n");
    }
    const ZeltRun refused = zelt({"firmware", "--port", com(69), "--image", bad, "--quiet"});
    EXPECT_EQ(refused.code, 2) << shown(refused);
    EXPECT_EQ(logger.sim().observations().loaderLines, 0);
    EXPECT_FALSE(logger.saw("m")) << "the logger was asked before the file was checked";

    const ZeltRun r = zelt({"firmware", "--port", com(69), "--image", ZELT_STANDIN_IMAGE}, 300000);
    ASSERT_EQ(r.code, 0) << shown(r);
    // Standard output names the image's file name and its line count.
    EXPECT_TRUE(r.out.startsWith("firmware updated from standin_image.hex (7525 lines)")) << shown(r);
    // The progress ends at the image's size, the lines left out included.
    EXPECT_TRUE(r.err.contains("7525/7525 lines 100%")) << shown(r);
    // Every line but the configuration words' two, and the restart "m" last.
    EXPECT_EQ(logger.sim().observations().loaderLines, 7522);
    // After the restart the logger leaves loader mode; this waits up to 5 s for it.
    EXPECT_TRUE(waitForCondition([&] { return !logger.sim().observations().loaderMode; }, 5000));

    // With setLoaderError, the loader reports an error, and the update fails with exit 1.
    logger.sim().setLoaderError(true);
    const ZeltRun rejected = zelt({"firmware", "--port", com(69), "--image", ZELT_STANDIN_IMAGE, "--quiet"}, 300000);
    EXPECT_EQ(rejected.code, 1) << shown(rejected);
    EXPECT_TRUE(rejected.err.contains("the loader reported an error")) << shown(rejected);
}

// The update as zelt runs it, on a port whose adapter takes the event
// character: the loader's answer byte from before the first line until the
// last is answered, then off, also when the update fails part way.
class EventCharacterPort : public QtComPort {
public:
    // Every request is recorded along with how many loader lines the simulator had taken at that
    // moment; the request always reports success and never reaches an adapter.
    explicit EventCharacterPort(sim::Simulator& sim) : sim_(sim) {}
    bool setEventCharacter(std::optional<char> c) override
    {
        requests.push_back(c);
        linesTaken.push_back(sim_.observations().loaderLines);
        return true;
    }
    std::vector<std::optional<char>> requests;
    std::vector<int> linesTaken;  // the lines the loader had taken at each request

private:
    sim::Simulator& sim_;
};

TEST(CliFirmware, EventCharacterForTheLinesOnlyAndOffWhateverTheEnd)
{
    const HexFileResult standIn = loadHexFile(QStringLiteral(ZELT_STANDIN_IMAGE));
    ASSERT_TRUE(standIn.error.isEmpty()) << standIn.error.toStdString();
    for (const bool unplugged : {false, true}) {
        SCOPED_TRACE(unplugged ? "adapter unplugged part way" : "completed");
        sim::Options options;
        options.burstGapMs = 1;
        Logger logger(74, options);
        // The port is moved into the session, so a reference is kept for the checks; it stays
        // valid while session lives.
        auto owned = std::make_unique<EventCharacterPort>(logger.sim());
        EventCharacterPort& port = *owned;
        cli::Progress progress(cli::Progress::Style::Quiet);
        cli::Session session(progress, deadline(5000), std::move(owned));
        session.usePort(com(74), false);
        QTimer pull;
        // When unplugged is true, this timer fires every 2 ms and unplugs the logger once it has
        // taken 100 lines; the plugged check keeps it from unplugging twice. It fires only while
        // firmware() lets the Qt event loop run.
        QObject::connect(&pull, &QTimer::timeout, [&] {
            if (logger.sim().observations().loaderLines >= 100 && logger.sim().observations().plugged)
                logger.sim().unplug();
        });
        if (unplugged)
            pull.start(2);
        std::optional<QString> failed;
        try {
            // A failure comes as a cli::Failure; its reason is kept so the outcome can be checked
            // against whether the adapter was pulled.
            session.firmware(standIn.lines, QByteArray(kConfigAddressRecord));
        } catch (const cli::Failure& f) {
            failed = f.reason;
        }
        pull.stop();
        EXPECT_EQ(failed.has_value(), unplugged) << failed.value_or(QString()).toStdString();
        // Exactly two requests, whatever the ending: '\x06' switched on, then switched off.
        ASSERT_EQ(port.requests, (std::vector<std::optional<char>>{'\x06', std::nullopt}));
        // The first request comes before the loader has taken any line.
        EXPECT_EQ(port.linesTaken.front(), 0);  // before line 0
        if (unplugged) {
            EXPECT_TRUE(failed->contains(QStringLiteral("port lost"))) << failed->toStdString();
            // After an unplug, the switch-off comes before the last line was taken.
            EXPECT_LT(port.linesTaken.back(), 7522);
        } else {
            // After a full update, the switch-off comes once all 7522 lines have been taken.
            EXPECT_EQ(port.linesTaken.back(), 7522);  // once the last line was answered
        }
    }
}

// ---- slow and endless loggers --------------------------------------------

// A logger busy with its memory or its clock starts its answer late: with
// the default timeout the download and a new start ("s" and the time, then
// "t" at its end mark) wait for it, and nothing queued is dropped.
TEST(CliSlowLogger, AnswersThatStartAfterTenSecondsAreWaitedFor)
{
    Logger logger(72);
    // Starting the answers 10 s late; both runs below take at least 10 s, which shows the delay
    // reached the download and the new start.
    logger.sim().setSlowStart(10000, "Ds");
    PlainTempDir dir;
    const QString file = dir.path(QStringLiteral("slow.csv"));
    const ZeltRun download = zelt({"download", "--port", com(72), "-o", file, "--quiet"}, 120000);
    ASSERT_EQ(download.code, 0) << shown(download);
    EXPECT_GE(download.ms, 10000) << "the slow start was not in effect";
    // Every record arrived despite the slow start: the records plus two header lines.
    EXPECT_EQ(crLfLines(fileBytes(file)).size(), logger.sim().recording().records.size() + 2);

    const ZeltRun start = zelt({"set", "--port", com(72), "start=now"}, 120000);
    ASSERT_EQ(start.code, 0) << shown(start);
    EXPECT_GE(start.ms, 10000) << "the slow start was not in effect";
    const std::vector<std::string> seen = logger.sim().observations().commands;
    ASSERT_GE(seen.size(), 2u);
    // The new start's last two commands are the clock command, beginning with "s", and then "t".
    EXPECT_EQ(seen[seen.size() - 2].substr(0, 1), "s") << seen[seen.size() - 2];
    EXPECT_EQ(seen.back(), "t") << "the follow-up of the new start was not sent";
}

// The far end of a pseudo-terminal, registered as a COM port, that answers
// the connect as a logger does and then, from the first command that begins
// with trigger, never stops talking: an enquiry for every byte it receives
// (which the tool answers, which brings the next, and one every 50 ms of
// itself, so that a slow answer on a busy machine is no silence), or record
// lines without end.
class Chatterbox {
public:
    // Enquiries sends ENQ bytes; Records sends lines without end.
    enum class Kind { Enquiries, Records };

    Chatterbox(int comNumber, char trigger, Kind kind) : com_(comNumber), trigger_(trigger), kind_(kind)
    {
        // Set before the port is registered, so the registration goes to this temporary folder; a
        // zelt child started afterwards inherits the variable and finds the port there.
        qputenv("ZELT_PORT_DIR", portDir_.path().toLocal8Bit());
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        // On any failure the constructor stops here: registered_ stays false, so ready() is false,
        // and no thread runs; the destructor copes with the descriptors still at -1.
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        const std::string path = ptsname(master_);
        // Held open so that the tool's close never hangs the line up.
        slave_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        // Raw mode, so the line discipline neither echoes nor translates the bytes in either
        // direction.
        termios tio{};
        if (slave_ >= 0 && tcgetattr(slave_, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(slave_, TCSANOW, &tio);
        }
        std::string error;
        registered_ = registerPort(com_, path, &error);
        EXPECT_TRUE(registered_) << error;
        // The thread starts last, once every field it reads has been set.
        thread_ = std::thread([this] { run(); });
    }
    ~Chatterbox()
    {
        // The thread is stopped and joined before the descriptors are closed, so it never writes
        // to a closed descriptor.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (registered_)
            unregisterPort(com_);
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
        qunsetenv("ZELT_PORT_DIR");
    }
    bool ready() const { return registered_; }

private:
    void send(const std::string& bytes)
    {
        // The master is non-blocking, so a write can take part of the bytes; the loop goes on from
        // where the last write ended, and stops when stop_ is set.
        size_t at = 0;
        while (at < bytes.size() && !stop_) {
            const ssize_t n = ::write(master_, bytes.data() + at, bytes.size() - at);
            if (n > 0)
                at += size_t(n);
            else
                return;  // the line is full: what does not fit is dropped
        }
    }
    void run()
    {
        // One burst of Records is the 22-byte line repeated 100 times, 2200 bytes.
        char buf[512];
        std::string line = "0123456789ABCDEF0123\r\n";
        std::string lines;
        for (int i = 0; i < 100; ++i)
            lines += line;
        auto lastInput = std::chrono::steady_clock::now();
        while (!stop_) {
            // Waits up to 2 ms for input. The read is non-blocking and gives -1 when nothing came,
            // in which case the byte loop does nothing.
            pollfd p{master_, POLLIN, 0};
            ::poll(&p, 1, 2);
            const ssize_t n = ::read(master_, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buf[i];
                // Once the trigger byte is seen, talking_ stays true for the rest of the run.
                talking_ = talking_ || c == trigger_;
                if (talking_) {
                    if (kind_ == Kind::Enquiries)
                        send("\x05");
                } else if (c == 'm') {
                    send("JKTW128 SN=20240624\r\n#");
                } else if (c == 'p') {
                    send("#");
                } else if (c != '\x06') {
                    send("#");  // a longer command: one answer for the rest
                    break;
                }
            }
            // In Records mode, every pass of the loop, about every 2 ms, sends another burst
            // whether or not anything was read.
            if (talking_ && kind_ == Kind::Records)
                send(lines);
            const auto now = std::chrono::steady_clock::now();
            if (n > 0) {
                lastInput = now;
            } else if (talking_ && kind_ == Kind::Enquiries && now - lastInput >= std::chrono::milliseconds(50)) {
                send("\x05");
                lastInput = now;
            }
        }
    }

    QTemporaryDir portDir_;
    int com_;
    char trigger_;
    Kind kind_;
    int master_ = -1, slave_ = -1;
    bool registered_ = false;
    // talking_ is used only by the thread; stop_ is shared with the destructor and is therefore
    // atomic.
    bool talking_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Whatever the command, a logger that never stops talking ends it within
// its deadline (twice the timeout: 2 s here) with one line and exit 1.
TEST(CliEndlessLogger, EveryCommandEndsWithOneLineAndExitOne)
{
    PlainTempDir dir;
    struct Case {
        QStringList args;
        char trigger;
        Chatterbox::Kind kind;
        const char* says;
    };
    using K = Chatterbox::Kind;
    const QString image = QStringLiteral(ZELT_STANDIN_IMAGE);
    const QString out = dir.path(QStringLiteral("out.csv"));
    // Each case names the byte that starts the talk, the kind of talk, and a fragment the one
    // error line must contain.
    const Case cases[] = {
        {{"info"}, 'm', K::Enquiries, "without ending its answer while connecting"},
        {{"info"}, 'p', K::Records, "without ending its answer while connecting"},
        {{"set", "threshold=20"}, 'd', K::Enquiries, "without ending its answer to \"d20\"; not sent: \"p\""},
        {{"monitor"}, 'n', K::Records, "without ending its answer for a reading"},
        {{"capture", "--seconds", "5", "-o", out}, 'n', K::Enquiries, "while asking for a reading"},
        {{"download", "-o", out}, 'D', K::Enquiries, "download incomplete (no record from the logger for 2 s)"},
        {{"firmware", "--image", image}, '\x03', K::Enquiries, "after the loader call"},
        {{"firmware", "--image", image}, '\x03', K::Records, "after the loader call"},
    };
    // Each case gets its own COM number, from 80 upwards, so no case finds an earlier case's port.
    int com = 80;
    for (const Case& c : cases) {
        // The box lives for one case only: its destructor stops the talk and unregisters the port
        // before the next case.
        Chatterbox box(com, c.trigger, c.kind);
        ASSERT_TRUE(box.ready());
        // The command comes first, then the port, a 1 s timeout and --quiet, then the case's
        // remaining arguments.
        const QStringList args = QStringList{c.args.first(), "--port", QStringLiteral("COM%1").arg(com++), "--timeout", "1",
                                             "--quiet"} +
                                 c.args.mid(1);
        const ZeltRun r = zelt(args, 60000);
        const std::string what = args.join(' ').toStdString();
        EXPECT_EQ(r.code, 1) << what << "\n" << shown(r);
        EXPECT_EQ(r.err.count('\n'), 1) << what << ": one line\n" << shown(r);
        EXPECT_TRUE(r.err.contains(c.says)) << what << "\n" << shown(r);
        // Each case must end within 30 s, exit 1 and write exactly one line to standard error.
        EXPECT_LT(r.ms, 30000) << what;
    }
}

// The update leaves the logger time to enter its loader before "e", waits
// for a line's answer as long as --timeout says, and names the step that
// failed.
TEST(CliFirmware, WaitsForTheLoaderAndForSlowLinesAsTheTimeoutSays)
{
    sim::Options options;
    options.burstGapMs = 1;
    Logger logger(73, options);
    QProcess p;
    p.start(QStringLiteral(ZELT_CLI_PROGRAM),
            {"firmware", "--port", com(73), "--image", ZELT_STANDIN_IMAGE, "--timeout", "30", "--quiet"});
    // One line's answer comes 7 s late, in the middle of the image.
    ASSERT_TRUE(logger.sim().waitFor([](const sim::Observations& o) { return o.loaderLines >= 200; }, 120000));
    logger.sim().setSlow(7000, 0);
    const int slowFrom = logger.sim().observations().loaderLines;
    ASSERT_TRUE(logger.sim().waitFor([&](const sim::Observations& o) { return o.loaderLines >= slowFrom + 2; }, 30000));
    logger.sim().setSlow(0, 0);
    ASSERT_TRUE(p.waitForFinished(300000));
    const QByteArray err = p.readAllStandardError();
    ASSERT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().startsWith("firmware updated from standin_image.hex (7525 lines)"));

    // "e" left at least a second after the loader call. The simulated logger
    // stamps a command when it reads it: a read of the call that a busy
    // machine delays shortens the gap it sees (by 80 ms once, in the
    // sanitized build beside other tests), so 50 ms of that is allowed,
    // stretched like the deadlines, but never below three quarters of a
    // second: a tool that sent "e" at once, or after half a second, fails
    // whatever the stretch.
    const sim::Observations seen = logger.sim().observations();
    // The loader call is this exact command; "e" is looked for after it.
    const auto call = std::find(seen.commands.begin(), seen.commands.end(), std::string("\x03\x06\x03\x06\x03"));
    const auto erase = std::find(call, seen.commands.end(), std::string("e"));
    ASSERT_TRUE(call != seen.commands.end() && erase != seen.commands.end());
    // commandTimes runs parallel to commands, so the same index gives the time each was read.
    const auto gap = seen.commandTimes[size_t(erase - seen.commands.begin())] -
                     seen.commandTimes[size_t(call - seen.commands.begin())];
    // With deadline(50) at 50 the floor is 950 ms; a stretch of deadline(50) to 400 would give
    // 600, and the max then keeps it at 750 ms.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(gap).count(),
              std::max(750, 1000 - zelt::test::deadline(50)));

    // A loader that never answers "e": the step is named.
    ASSERT_TRUE(logger.sim().waitFor([](const sim::Observations& o) { return !o.loaderMode; }, 10000));
    QProcess silent;
    silent.start(QStringLiteral(ZELT_CLI_PROGRAM),
                 {"firmware", "--port", com(73), "--image", ZELT_STANDIN_IMAGE, "--timeout", "2", "--quiet"});
    // Once the logger is in its loader, NoEndMark keeps it from ending its answer, so the answer
    // to "e" never gets its "#".
    ASSERT_TRUE(logger.sim().waitFor([](const sim::Observations& o) { return o.loaderMode; }, 30000));
    logger.sim().setSilence(sim::Silence::NoEndMark);
    ASSERT_TRUE(silent.waitForFinished(60000));
    const QByteArray said = silent.readAllStandardError();
    EXPECT_EQ(silent.exitCode(), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("after the loader call: Update not started: the logger did not answer \"e\" with \"#\" within 2 s"))
        << said.toStdString();
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
}

// Ctrl-C while the image goes out is refused, and the progress goes on to
// the image's last line.
TEST(CliFirmware, RefusedInterruptLeavesTheProgressCountingToTheEnd)
{
    Logger logger(72);
    // Each answer comes 150 ms late, so the update is still sending lines when SIGINT arrives.
    logger.sim().setSlow(150, 0);  // each answer late: the update takes a while
    PlainTempDir dir;
    const QString image = dir.path(QStringLiteral("small.hex"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(":08000000AC6D1B00DC75D4009F\r\n:04000800FBFB780086\r\n:020000040001F9\r\n"
                ":08000000112233004455660093\r\n:020000040002F8\r\n"
                ":10AFF000FFFF00003FFF00007FCE00007F3F00000A\r\n:00000001FF\r\n;PIC24FJ128GA310\r\n");
    }
    QProcess p;
    p.start(QStringLiteral(ZELT_CLI_PROGRAM), {"firmware", "--port", com(72), "--image", image});
    QByteArray err;
    // The progress bar on standard error shows the lines have started going out; the signal is
    // sent only then.
    ASSERT_TRUE(waitForCondition(
        [&] {
            err += p.readAllStandardError();
            return err.contains("firmware [");
        },
        60000))
        << err.toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(120000));
    err += p.readAllStandardError();
    // The interrupt is refused, so the update completes and exits 0.
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    const qsizetype refused = err.indexOf("Ctrl-C is not taken");
    ASSERT_GE(refused, 0) << err.toStdString();
    // Eight records and the empty line after the last line end.
    EXPECT_GT(err.indexOf("9/9 lines 100%", refused), refused) << err.toStdString();
}

// ---- simulate, ports ----------------------------------------------------

TEST(CliSimulate, StartsALoggerThatTheOtherCommandsReach)
{
    QTemporaryDir portDir;
    // Set for this process, so the simulate process and every zelt run started from here find the
    // same port folder.
    qputenv("ZELT_PORT_DIR", portDir.path().toLocal8Bit());
    QProcess simulate;
    simulate.start(QStringLiteral(ZELT_CLI_PROGRAM), {"simulate", "--com", "70"});
    QByteArray banner;
    ASSERT_TRUE(waitForCondition(
        [&] {
            banner += simulate.readAllStandardOutput();
            // Standard output is gathered until the simulator says it is on COM70.
            return banner.contains("simulated logger on COM70");
        },
        10000))
        << banner.toStdString() << simulate.readAllStandardError().toStdString();

    const ZeltRun ports = zelt({"ports"});
    EXPECT_EQ(ports.code, 0) << shown(ports);
    // The ports list shows COM70 on a pseudo-terminal with the simulated-logger kind.
    EXPECT_TRUE(QString::fromUtf8(ports.out).contains(QRegularExpression(QStringLiteral("COM70 +/dev/pts/\\d+ .*simulated logger"))))
        << shown(ports);
    const ZeltRun info = zelt({"info", "--port", "auto"});
    EXPECT_EQ(info.code, 0) << shown(info);
    EXPECT_TRUE(info.out.contains("COM70")) << shown(info);

    // After terminate, the simulator must exit 0, and "--port auto" then finds no logger, failing
    // with exit 1.
    simulate.terminate();
    ASSERT_TRUE(simulate.waitForFinished(10000));
    EXPECT_EQ(simulate.exitCode(), 0);
    const ZeltRun gone = zelt({"info", "--port", "auto", "--timeout", "1"});
    EXPECT_EQ(gone.code, 1) << shown(gone);
    EXPECT_TRUE(gone.err.contains("no logger found")) << shown(gone);
    qunsetenv("ZELT_PORT_DIR");
}

// ---- analyze ------------------------------------------------------------

QString analysisFixture(const char* name)
{
    // Joins the fixture folder and the file name with a "/".
    return QStringLiteral(ZELT_ANALYSIS_FIXTURE_DIR "/") + QLatin1String(name);
}

QJsonObject jsonOf(const ZeltRun& r)
{
    // A parse error is recorded as a non-fatal failure; the returned object is then empty, so the
    // checks that follow fail as well.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << shown(r);
    return doc.object();
}

TEST(CliAnalyze, BadOptionValuesAreUsageErrors)
{
    struct Case {
        QStringList args;
        const char* says;
    };
    // Each invalid analyze option is refused by the parser with the given fragment; the last case
    // shows --threshold is not taken by info.
    const Case cases[] = {
        {{"analyze"}, "the recording file is needed"},
        {{"analyze", "a.csv", "b.csv"}, "one file only"},
        {{"analyze", "a.csv", "--threshold", "0"}, "--threshold takes a number of G above 0, not \"0\""},
        {{"analyze", "a.csv", "--threshold=-1"}, "not \"-1\""},
        {{"analyze", "a.csv", "--threshold", "nan"}, "not \"nan\""},
        {{"analyze", "a.csv", "--threshold"}, "--threshold needs a value"},
        {{"analyze", "a.csv", "--holdoff", "-0.5"}, "--holdoff takes a number of seconds, 0 or more"},
        {{"analyze", "a.csv", "--psd-segment", "255"}, "--psd-segment takes an even whole number"},
        {{"analyze", "a.csv", "--psd-segment", "2"}, "not \"2\""},
        {{"analyze", "a.csv", "--srs-q", "0.5"}, "--srs-q takes a number above 0.5"},
        {{"analyze", "a.csv", "--srs-from", "0"}, "--srs-from takes a frequency in Hz above 0"},
        {{"analyze", "a.csv", "--srs-from", "10", "--srs-to", "5"}, "--srs-to (5 Hz) lies below --srs-from (10 Hz)"},
        {{"analyze", "a.csv", "--from", "yesterday"}, "--from takes a time"},
        {{"analyze", "a.csv", "--to", "25:00:00"}, "--to takes a time"},
        {{"analyze", "a.csv", "--bins", "9"}, "unknown option \"--bins\""},
        {{"info", "--port", "COM9", "--threshold", "2"}, "unknown option \"--threshold\""},
    };
    for (const Case& c : cases) {
        const cli::Parsed p = cli::parseArguments(c.args);
        EXPECT_TRUE(p.error.contains(QString::fromUtf8(c.says))) << c.args.join(' ').toStdString() << " -> "
                                                                  << p.error.toStdString();
    }
    // A full set of valid options, mixing "=" and separate values: --from takes a date with a
    // time, --to a time with a fraction of a second, and the file may come after the options.
    const cli::Parsed ok = cli::parseArguments({"analyze", "--json", "--threshold=1.5", "--holdoff", "0", "--from",
                                                "2024/06/24 23:59:59", "--to=00:00:01.5", "--psd-segment", "256",
                                                "--srs-q", "5", "--srs-from", "2", "--srs-to", "20", "x.csv"});
    ASSERT_TRUE(ok.error.isEmpty()) << ok.error.toStdString();
    const cli::Options& o = ok.options;
    EXPECT_EQ(o.command, cli::Command::Analyze);
    EXPECT_EQ(o.file, QStringLiteral("x.csv"));
    EXPECT_TRUE(o.json);
    EXPECT_EQ(o.threshold, 1.5);
    EXPECT_EQ(o.holdOff, 0.0);
    EXPECT_EQ(o.psdSegment, 256);
    EXPECT_EQ(o.srsQ, 5.0);
    EXPECT_EQ(o.srsFrom, 2.0);
    EXPECT_EQ(o.srsTo, 20.0);
    EXPECT_EQ(o.to, QStringLiteral("00:00:01.5"));
    // No threshold given: none is made up.
    EXPECT_FALSE(cli::parseArguments({"analyze", "x.csv"}).options.threshold);

    // As a program: exit 2, the reason, no output.
    const ZeltRun r = zelt({"analyze", analysisFixture("reference_recording.csv"), "--psd-segment", "7"});
    EXPECT_EQ(r.code, 2) << shown(r);
    EXPECT_TRUE(r.err.startsWith("zelt: --psd-segment")) << shown(r);
    EXPECT_TRUE(r.out.isEmpty()) << shown(r);
    const ZeltRun help = zelt({"analyze", "--help"});
    EXPECT_EQ(help.code, 0) << shown(help);
    for (const char* option : {"--from", "--to", "--threshold", "--holdoff", "--psd-segment", "--srs-q", "--srs-from",
                               "--srs-to", "--json", "no default"})
        EXPECT_TRUE(help.out.contains(option)) << option;
    EXPECT_TRUE(zelt({"--help"}).out.contains("analyze FILE.csv"));
}

// The whole JSON of the reference recording: its shape, and the numbers
// the library test checks against numpy/scipy come out unchanged.
TEST(CliAnalyze, JsonCarriesEveryMeasureInItsShape)
{
    QFile f(analysisFixture("reference_values.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject ref = QJsonDocument::fromJson(f.readAll()).object();
    const ZeltRun r = zelt({"analyze", analysisFixture("reference_recording.csv"), "--json", "--threshold", "2",
                            "--holdoff", "0.05", "--psd-segment", "256"});
    ASSERT_EQ(r.code, 0) << shown(r);
    EXPECT_TRUE(r.err.isEmpty()) << shown(r);
    const QJsonObject j = jsonOf(r);
    // QJsonObject keeps its keys sorted, so this checks which keys are present, not the order zelt
    // wrote them in.
    EXPECT_EQ(QStringList(j.keys()),
              QStringList({"axes", "events", "from", "humidity", "intervalSeconds", "psd", "samples", "schema", "srs",
                           "temperature", "to", "vectorPeak"}));
    EXPECT_EQ(j["schema"].toInt(), 1);
    // 1100 samples at 0.005 s span 5.5 s: the first at 23:59:58.000, the last 5.495 s later, at
    // 00:00:03.495 the next day.
    EXPECT_EQ(j["samples"].toInt(), 1100);
    EXPECT_EQ(j["intervalSeconds"].toDouble(), 0.005);
    EXPECT_EQ(j["from"].toString(), QStringLiteral("2024/06/24 23:59:58.000"));
    EXPECT_EQ(j["to"].toString(), QStringLiteral("2024/06/25 00:00:03.495"));
    for (const char* axis : {"x", "y", "z"}) {
        const QJsonObject a = j["axes"].toObject()[QLatin1String(axis)].toObject();
        EXPECT_EQ(QStringList(a.keys()), QStringList({"crest", "max", "mean", "min", "peakToPeak", "rms", "std"}));
        EXPECT_NEAR(a["std"].toDouble(), ref["axes"].toObject()[QLatin1String(axis)].toObject()["std"].toDouble(), 1e-12);
    }
    EXPECT_EQ(j["vectorPeak"].toObject()["time"], ref["vectorPeak"].toObject()["time"]);
    EXPECT_TRUE(j["humidity"].isNull());
    EXPECT_NEAR(j["temperature"].toObject()["max"].toDouble(), 21.3, 1e-12);

    const QJsonArray events = j["events"].toArray();
    const QJsonArray refEvents = ref["events"].toObject()["list"].toArray();
    ASSERT_EQ(events.size(), refEvents.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        const QJsonObject e = events[i].toObject();
        const QJsonObject want = refEvents[i].toObject();
        EXPECT_EQ(QStringList(e.keys()), QStringList({"deltaV", "durationSeconds", "end", "peak", "peakTime", "start"}));
        EXPECT_EQ(e["start"], want["start"]);
        EXPECT_EQ(e["end"], want["end"]);
        EXPECT_EQ(e["peakTime"], want["peakTime"]);
        EXPECT_NEAR(e["peak"].toObject()["vector"].toDouble(), want["vector"].toDouble(), 1e-12);
        EXPECT_NEAR(e["deltaV"].toObject()["x"].toDouble(), want["deltaV"].toArray()[0].toDouble(), 1e-12);
    }

    const QJsonObject psd = j["psd"].toObject();
    EXPECT_EQ(psd["segment"].toInt(), 256);
    // A 0.005 s interval is 200 Hz, so a 256-sample segment gives 200/256 Hz bins and 256/2 + 1 =
    // 129 frequencies.
    EXPECT_EQ(psd["binHz"].toDouble(), 200.0 / 256);
    EXPECT_EQ(psd["frequencyHz"].toArray().size(), 129);
    EXPECT_EQ(psd["z"].toArray().size(), 129);
    EXPECT_NEAR(psd["grms"].toObject()["x"].toDouble(), ref["psd"].toObject()["grms"].toArray()[0].toDouble(), 1e-9);
    const QJsonObject srs = j["srs"].toObject();
    EXPECT_EQ(srs["q"].toDouble(), 10.0);
    EXPECT_EQ(srs["frequencyHz"].toArray().size(), 56);
    EXPECT_NEAR(srs["y"].toArray().last().toDouble(), ref["srs"].toObject()["y"].toArray().last().toDouble(), 1e-9);

    // The default segment for 1100 samples is 1024; an interval by time.
    const ZeltRun part = zelt({"analyze", analysisFixture("reference_recording.csv"), "--json", "--from",
                               "23:59:59", "--to", "2024/06/25 00:00:00.995", "--srs-from", "5", "--srs-to", "10"});
    ASSERT_EQ(part.code, 0) << shown(part);
    const QJsonObject p = jsonOf(part);
    EXPECT_EQ(p["samples"].toInt(), 400);
    EXPECT_EQ(p["from"].toString(), QStringLiteral("2024/06/24 23:59:59.000"));
    EXPECT_TRUE(p["events"].isNull());  // no threshold, no events
    EXPECT_EQ(p["psd"].toObject()["segment"].toInt(), 256);
    EXPECT_EQ(p["srs"].toObject()["frequencyHz"].toArray().size(), 13);
    // A time alone is the first such time from the first sample on: past
    // midnight here.
    const ZeltRun night = zelt({"analyze", analysisFixture("reference_recording.csv"), "--json", "--from", "23:59:59",
                                "--to", "00:00:01"});
    ASSERT_EQ(night.code, 0) << shown(night);
    EXPECT_EQ(jsonOf(night)["samples"].toInt(), 401);
    EXPECT_EQ(jsonOf(night)["to"].toString(), QStringLiteral("2024/06/25 00:00:01.000"));
}

TEST(CliAnalyze, TextListsTheSummaryAndTheEventsOnlyWithAThreshold)
{
    const QString file = analysisFixture("reference_recording.csv");
    const ZeltRun plain = zelt({"analyze", file});
    ASSERT_EQ(plain.code, 0) << shown(plain);
    for (const char* text : {"samples       1100", "2024/06/25 00:00:03.495", "0.005 s, regular", "crest",
                             "vector peak", "temperature   min 21.0, max 21.3", "humidity      not recorded",
                             "events: not listed; give --threshold G"})
        EXPECT_TRUE(plain.out.contains(text)) << text << "\n" << shown(plain);
    const ZeltRun listed = zelt({"analyze", file, "--threshold", "2", "--holdoff", "0.05"});
    ASSERT_EQ(listed.code, 0) << shown(listed);
    // With a 0.05 s hold-off the 16 events stay apart; the list shows the 16th starting at
    // 00:00:02.575.
    EXPECT_TRUE(listed.out.contains("events: 16 (vector magnitude >= 2 G, hold-off 0.05 s)")) << shown(listed);
    EXPECT_TRUE(listed.out.contains("  16 2024/06/25 00:00:02.575")) << shown(listed);
    // The hold-off joins: one long event where 1 s spans the gaps.
    const ZeltRun joined = zelt({"analyze", file, "--threshold", "2"});
    EXPECT_TRUE(joined.out.contains("events: 1 (")) << shown(joined);
}

TEST(CliAnalyze, WhatIsNoRecordingExitsOneWithOneLine)
{
    PlainTempDir dir;
    ASSERT_TRUE(dir.usable());
    // The QFile closes when the lambda returns, so the bytes are on disk before zelt reads them;
    // the returned name is the full path.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(dir.path(QLatin1String(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    struct Case {
        QString file;
        QStringList extra;
        const char* says;
    };
    // Each case must give exit 1, one line on standard error starting "zelt: ", and nothing on
    // standard output: a file without "Start", an empty file, a header with no samples, a missing
    // file, a folder, and a --from after the recording's end.
    const Case cases[] = {
        {write("notes.csv", "date,x,y,z\r\n2024/06/24 09:00:00.000,1,2,3,20.0\r\n"), {}, "does not begin with \"Start\""},
        {write("empty.csv", ""), {}, "empty"},
        {write("header.csv", "Start Year=2024 @1G=10\r\ndate time,x(G),y(G),z(G),temperature(C)\r\n"), {}, "no samples"},
        {dir.path(QStringLiteral("missing.csv")), {}, "no such file"},
        {dir.dir.path(), {}, "it is a folder"},
        {analysisFixture("reference_recording.csv"), {"--from", "2030/01/01 00:00:00"}, "no samples from 2030/01/01"},
    };
    for (const Case& c : cases) {
        const ZeltRun r = zelt(QStringList{"analyze", c.file, "--json"} + c.extra);
        EXPECT_EQ(r.code, 1) << shown(r);
        EXPECT_TRUE(r.err.startsWith("zelt: ") && r.err.count('\n') == 1 && r.err.contains(c.says)) << c.says << "\n" << shown(r);
        EXPECT_TRUE(r.out.isEmpty()) << shown(r);
    }
}

// A download and a capture of the simulated logger, as zelt writes them.
TEST(CliAnalyze, DownloadsAndCapturesOfTheSimulatedLogger)
{
    PlainTempDir dir;
    ASSERT_TRUE(dir.usable());
    {
        // The default simulated recording: 3600 samples one second apart.
        Logger logger(81);  // one sample a second, a shock in the middle
        const QString file = dir.path(QStringLiteral("download.csv"));
        ASSERT_EQ(zelt({"download", "--port", com(81), "-o", file, "--quiet"}).code, 0);
        const ZeltRun r = zelt({"analyze", file, "--json", "--threshold", "1.5"});
        ASSERT_EQ(r.code, 0) << shown(r);
        const QJsonObject j = jsonOf(r);
        EXPECT_EQ(j["samples"].toInt(), 3600);
        EXPECT_EQ(j["intervalSeconds"].toDouble(), 1.0);
        const QJsonArray events = j["events"].toArray();
        ASSERT_EQ(events.size(), 1) << shown(r);
        EXPECT_GE(events[0].toObject()["peak"].toObject()["vector"].toDouble(), 1.5);
        EXPECT_TRUE(events[0].toObject()["deltaV"].isObject());
        // The segment sizes seen here (2048 for 3600 samples, 1024 for 1100, 512 for 999, 256 for
        // 400) fit the largest power of two not above the sample count.
        EXPECT_EQ(j["psd"].toObject()["segment"].toInt(), 2048);
        EXPECT_TRUE(j["srs"].isNull());  // fs/8 = 0.125 Hz lies below 1 Hz
        EXPECT_TRUE(r.err.contains("no SRS: no natural frequency from 1 Hz to 0.125 Hz (fs/8)")) << shown(r);
        EXPECT_TRUE(j["temperature"].toObject()["min"].toDouble() < 0) << shown(r);
    }
    {
        sim::Options options;
        options.recording = sim::RecordingKind::Irregular;
        Logger logger(82, options);
        const QString file = dir.path(QStringLiteral("irregular.csv"));
        // The download's result is not checked; the analysis below must still succeed on the file
        // it wrote.
        zelt({"download", "--port", com(82), "-o", file, "--quiet"});
        const ZeltRun r = zelt({"analyze", file, "--json", "--threshold", "0.01"});
        ASSERT_EQ(r.code, 0) << shown(r);
        const QJsonObject j = jsonOf(r);
        // Irregular intervals give no interval, no PSD and no SRS, and the events carry no deltaV,
        // while the events themselves are still listed.
        EXPECT_TRUE(j["intervalSeconds"].isNull()) << shown(r);
        EXPECT_TRUE(j["psd"].isNull());
        EXPECT_TRUE(j["srs"].isNull());
        ASSERT_FALSE(j["events"].toArray().isEmpty());
        EXPECT_TRUE(j["events"].toArray()[0].toObject()["deltaV"].isNull());
    }
    {
        Logger logger(83);
        const QString file = dir.path(QStringLiteral("capture.csv"));
        ASSERT_EQ(zelt({"capture", "--port", com(83), "--seconds", "5", "-o", file, "--quiet"}, 30000).code, 0);
        const ZeltRun r = zelt({"analyze", file, "--json"});
        ASSERT_EQ(r.code, 0) << shown(r);
        const QJsonObject j = jsonOf(r);
        EXPECT_TRUE(r.err.isEmpty()) << shown(r);
        // The capture's 999 samples at 0.005 s end at :04.995, and get a 512-sample PSD segment
        // and 56 SRS frequencies.
        EXPECT_EQ(j["samples"].toInt(), 999);
        EXPECT_EQ(j["intervalSeconds"].toDouble(), 0.005);
        EXPECT_TRUE(j["to"].toString().endsWith(":04.995")) << shown(r);
        EXPECT_EQ(j["psd"].toObject()["segment"].toInt(), 512);
        EXPECT_EQ(j["srs"].toObject()["frequencyHz"].toArray().size(), 56);
        // The values are in G: the capture's header says 50 counts per G.
        const QJsonObject z = j["axes"].toObject()["z"].toObject();
        // Values read as raw counts rather than G would be far larger than 2.6 in magnitude.
        EXPECT_LT(std::fabs(z["max"].toDouble()), 2.6) << shown(r);
        const ZeltRun text = zelt({"analyze", file});
        EXPECT_TRUE(text.out.contains("0.005 s, regular")) << shown(text);
    }
}

}  // namespace
