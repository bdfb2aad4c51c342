// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Session.h"

#include "cli/Progress.h"
#include "data/CaptureExchange.h"
#include "firmware/FirmwareTransfer.h"
#include "link/SystemComPort.h"
#include "platform/ComPortNames.h"
#include "platform/Cp932.h"
#include "platform/PortDirectory.h"
#include "platform/SystemRegistry.h"
#include "shell/PortSearch.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace zelt::cli {

namespace {

// The logger enters its loader after the call; the windows leave at least
// two clicks ("Start", then "Update") and a message box to close between
// the call and "e". The update waits as long, and longer while the line
// still brings bytes.
constexpr int kLoaderEntryMs = 1000;
constexpr int kMonitorPauseMs = 300;   // between two readings, as the window asks
// The silence limit of the end-mark wait after a capture; that wait's deadline is twice this.
constexpr int kEndMarkWaitMs = 1000;   // the end mark after a capture's stream
// The silence that ends the settle wait in connectLogger; that wait's deadline is at least twice
// this.
constexpr int kSettleMs = 250;         // quiet on the line after the connect

}  // namespace

// A function-local static shared by every Session; waits look at it only when interruptible, and
// the firmware send clears it again.
std::atomic<bool>& interruptRequested()
{
    static std::atomic<bool> flag{false};
    return flag;
}

#ifdef Q_OS_UNIX
namespace {

// Ctrl-C wakes a waiting event loop through a pipe: the signal handler
// writes a byte, the wait's notifier on the other end wakes up.
int interruptPipe[2] = {-1, -1};

}  // namespace
#endif

// Makes the wake-up pipe once; a later call returns at once. If pipe() fails both ends stay -1, no
// notifier is made, and an interruptible wait sees the flag only when a byte, a timer or another
// event wakes its loop. Both ends are non-blocking so neither the handler's write nor the drain
// can hang, and close-on-exec keeps them from child processes.
void prepareInterrupts()
{
#ifdef Q_OS_UNIX
    if (interruptPipe[0] >= 0)
        return;
    if (::pipe(interruptPipe) != 0) {
        interruptPipe[0] = interruptPipe[1] = -1;
        return;
    }
    for (const int fd : interruptPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
#endif
}

void requestInterrupt()
{
    // The flag is set before the byte is written, so a loop woken by the byte already finds it
    // set.
    interruptRequested() = true;
#ifdef Q_OS_UNIX
    if (interruptPipe[1] >= 0) {
        const char c = 'i';
        // On a full non-blocking pipe the write fails and the byte is lost, but the bytes already
        // waiting keep the notifier ready to fire.
        [[maybe_unused]] const ssize_t n = ::write(interruptPipe[1], &c, 1);
    }
#else
    // Windows runs the handler on a thread of its own: waking the main
    // thread's event loop from there is allowed.
    if (QCoreApplication* app = QCoreApplication::instance())
        if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(app->thread()))
            d->wakeUp();
#endif
}

Session::Session(Progress& progress, int timeoutMs)
    // A port without a number is never asked for: there is nobody to ask.
    : Session(progress, timeoutMs, makeSystemComPort())
{
}

// A null port is replaced by a system port, so port_ is never null; the link is given references
// to the port and to state_.
Session::Session(Progress& progress, int timeoutMs, std::unique_ptr<ComPort> port)
    : progress_(progress),
      timeoutMs_(timeoutMs),
      port_(port ? std::move(port) : makeSystemComPort()),
      link_(std::make_unique<LoggerLink>(*port_, state_))
{
    state_.intervalCodes = kIntervalCodes;
    link_->setView(this);
    // Bytes from the port go straight to the link. An exception from there is kept in lost_
    // instead of leaving the callback, and the current or next wait then ends with Lost.
    port_->OnTriggerAvail = [this](quint16 count) {
        try {
            link_->receive(count);
        } catch (const std::exception& e) {
            // A write that failed inside the receive path: the wait reports it.
            lost_ = QString::fromLocal8Bit(e.what());
        }
    };
    // With this as the context the connection goes when the Session does; a lost device ends waits
    // through lost_.
    QObject::connect(port_.get(), &ComPort::deviceLost, this, [this](const QString& reason) { lost_ = reason; });
    lastByte_.start();
    lastProgress_.start();
}

// The view and the byte callback are detached first, so closing the port delivers nothing into a
// Session being destroyed; close errors are swallowed because a destructor must not throw.
Session::~Session()
{
    link_->setView(nullptr);
    port_->OnTriggerAvail = nullptr;
    try {
        port_->setOpen(false);
    } catch (...) {
        // Closing a port that is gone has nothing left to do.
    }
}

// Turns "auto", "COMn" in any case, or a device path into a COM number. auto failing to find an
// adapter gives code 1; a name that is no port gives code 2. For a device path, a registered port
// with exactly that path overrides the number worked out from the name, the last match winning.
// Example: "com7" matches the pattern and gives 7.
void Session::usePort(const QString& name, bool generic)
{
    int number = 0;
    static const QRegularExpression comPattern(QStringLiteral("^COM([0-9]{1,5})$"),
                                               QRegularExpression::CaseInsensitiveOption);
    if (name == QLatin1String("auto")) {
        SystemRegistry registry;
        const PortSearchResult found = searchPorts(registry, generic);
        if (found.foundBy == PortSearchResult::NotFound)
            throw Failure{1, generic ? QStringLiteral("no logger found: no port of the logger's adapter (0FE3:6002) "
                                                      "or a generic adapter (0403:6001)")
                                     : QStringLiteral("no logger found: no port of the logger's adapter (0FE3:6002); "
                                                      "--generic also takes a generic adapter")};
        number = portNumberFromName(found.portName);
    } else if (const auto m = comPattern.match(name); m.hasMatch()) {
        number = m.captured(1).toInt();
    } else if (name.startsWith(QLatin1Char('/'))) {
        number = comNumberForDevice(name);
        for (const auto& [com, path] : registeredPorts())
            if (QString::fromStdString(path) == name)
                number = com;
        if (number == 0)
            throw Failure{2, QStringLiteral("%1 has no COM number (ttyUSBk is COMk+1, ttyACMk COMk+101)").arg(name)};
    } else {
        throw Failure{2, QStringLiteral("\"%1\" is no port: give COMn, a device path or auto").arg(name)};
    }
    // Catches COM0, numbers past 16 bits such as COM70000, and an auto result of zero or less.
    if (number <= 0 || number > 65535)
        throw Failure{2, QStringLiteral("\"%1\" is no port: COM numbers run from 1 to 65535").arg(name)};
    port_->setComNumber(static_cast<quint16>(number));
}

QString Session::portName() const
{
    return comName(port_->ComNumber());
}

QString Session::devicePath() const
{
    return deviceForComNumber(port_->ComNumber());
}

// An open port is left as it is; a PortError on opening becomes a Failure with code 1.
void Session::openPort()
{
    if (port_->Open())
        return;
    try {
        port_->setOpen(true);
    } catch (const PortError& e) {
        throw Failure{1, QString::fromLocal8Bit(e.what())};
    }
}

// Runs a nested event loop until one end is met. The ends are tried in this order: done(), lost
// port, Ctrl-C (only when interruptible), silence (no byte for silenceMs), overdue (no progress
// for the deadline). So when done() holds and the port is also lost, Done wins. A deadlineMs of
// zero or less means the session's own deadline.
Session::WaitEnd Session::waitFor(const std::function<bool()>& done, int silenceMs, bool interruptible,
                                  int deadlineMs)
{
    const int deadline = deadlineMs > 0 ? deadlineMs : this->deadlineMs();
    const auto check = [&]() -> std::optional<WaitEnd> {
        // progressCount_ changing since the last look restarts the progress clock, so the deadline
        // measures time without progress, not the wait's whole length.
        if (progressSeen_ != progressCount_) {
            progressSeen_ = progressCount_;
            lastProgress_.restart();
        }
        if (done())
            return WaitEnd::Done;
        if (!lost_.isEmpty())
            return WaitEnd::Lost;
        if (interruptible && interruptRequested().load())
            return WaitEnd::Interrupted;
        if (lastByte_.elapsed() >= silenceMs)
            return WaitEnd::Silent;
        if (lastProgress_.elapsed() >= deadline)
            return WaitEnd::Overdue;
        return std::nullopt;
    };
    // Both clocks restart, so silence or a lack of progress during an earlier wait cannot end this
    // one.
    lastByte_.restart();
    lastProgress_.restart();
    progressSeen_ = progressCount_;
    // An end met before any event is processed returns without building the loop.
    if (const auto end = check())
        return *end;

    // The wait sleeps until something can end it: bytes from the port (and
    // what the link makes of them), the port's loss, Ctrl-C, or the moment
    // the silence or the deadline runs out (a single-shot timer, set again
    // for what is left when bytes moved those on). Whatever woke the loop,
    // the ends are looked at before it sleeps again.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    std::optional<WaitEnd> end;
    const auto look = [&] {
        // Once set, end is kept, so a later wake-up cannot replace the first reason.
        if (end)
            return;
        end = check();
        if (end) {
            limit.stop();
            loop.quit();
            return;
        }
        // The timer is set only when it is not running. When it fires for a silence that bytes
        // have since put off, look finds no end and sets it again for what is left. Example:
        // silenceMs 3000 with the last byte 1000 ms ago, deadline 10000 with progress 2000 ms ago:
        // left = min(2000, 8000) = 2000 ms. The clamp keeps at least 1 ms when already due and
        // keeps the value within int.
        if (!limit.isActive()) {
            const qint64 left = std::min<qint64>(silenceMs - lastByte_.elapsed(), deadline - lastProgress_.elapsed());
            limit.start(static_cast<int>(std::clamp<qint64>(left, 1, 24 * 3600 * 1000)));
        }
    };
    QObject::connect(&limit, &QTimer::timeout, &loop, look);
    // aboutToBlock runs look before each sleep, so an end reached while events were handled, such
    // as a byte handler setting closed_, is seen without waiting for the timer.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &loop, look);
    std::unique_ptr<QSocketNotifier> interrupt;
#ifdef Q_OS_UNIX
    // Only interruptible waits listen on the pipe; draining it keeps the notifier from firing
    // again for the same Ctrl-C.
    if (interruptible && interruptPipe[0] >= 0) {
        interrupt = std::make_unique<QSocketNotifier>(interruptPipe[0], QSocketNotifier::Read);
        QObject::connect(interrupt.get(), &QSocketNotifier::activated, &loop, [&] {
            char drain[16];
            while (::read(interruptPipe[0], drain, sizeof drain) > 0) {
            }
            look();
        });
    }
#endif
    // The first look sets the timer; when it already finds an end, exec is skipped, because a quit
    // issued before exec would not end the loop.
    look();
    if (!end)
        loop.exec();
    // A loop that ends some other way, with no end recorded, counts as interrupted.
    return end.value_or(WaitEnd::Interrupted);
}

// Always throws. Lost and Overdue give code 1 and Interrupted 130; Silent and Done fall through to
// the no-answer message. Seconds are rounded up: a timeoutMs_ of 2500 gives (2500 + 999) / 1000 =
// 3 s.
void Session::fail(WaitEnd end, const QString& during, int deadlineMs)
{
    switch (end) {
    case WaitEnd::Lost:
        throw Failure{1, QStringLiteral("port lost %1: %2").arg(during, lost_)};
    case WaitEnd::Interrupted:
        throw Failure{130, QStringLiteral("interrupted %1").arg(during)};
    case WaitEnd::Overdue:
        throw Failure{1, QStringLiteral("the logger on %1 kept sending for %2 s without ending its answer %3")
                             .arg(portName())
                             .arg(((deadlineMs > 0 ? deadlineMs : this->deadlineMs()) + 999) / 1000)
                             .arg(during)};
    case WaitEnd::Silent:
    case WaitEnd::Done:
        break;
    }
    throw Failure{1, QStringLiteral("no answer from the logger on %1 within %2 s %3")
                         .arg(portName())
                         .arg((timeoutMs_ + 999) / 1000)
                         .arg(during)};
}

// Empties all three queued commands and returns a suffix naming those still unsent, quoted and
// decoded from CP932, or an empty text when none was waiting.
QString Session::dropQueued()
{
    QStringList unsent;
    const auto drop = [&unsent](auto& queued) {
        if (!queued.empty())
            unsent << QStringLiteral("\"%1\"").arg(fromCp932(queued.bytes()));
        queued.clear();
    };
    drop(state_.queuedCommand1);
    drop(state_.queuedCommand2);
    drop(state_.queuedCommand3);
    return unsent.isEmpty() ? QString() : QStringLiteral("; not sent: %1").arg(unsent.join(QStringLiteral(", ")));
}

// Starts from a closed port so the connect opens a fresh line, then waits until the exchange has
// closed with the link up. handled_ is reset so a logger that never identified itself is told
// apart from one that did but is not handled.
void Session::connectLogger()
{
    try {
        port_->setOpen(false);
    } catch (const PortError&) {
        // Closed already.
    }
    openPort();
    closed_ = false;
    handled_.reset();
    // The connect as a whole ("m", "m", the report, the quiet after it) has
    // one deadline.
    QElapsedTimer connecting;
    connecting.start();
    link_->connect();
    const WaitEnd end = waitFor([this] { return closed_ && state_.linkUp; }, timeoutMs_);
    if (end != WaitEnd::Done) {
        // Called to clear the queued commands before the failure; its text is not used here.
        dropQueued();
        fail(end, QStringLiteral("while connecting"));
    }
    if (!handled_)
        throw Failure{1, QStringLiteral("the logger on %1 did not identify itself").arg(portName())};
    if (!*handled_)
        throw Failure{1, QStringLiteral("This is not a KTW-128: the logger on %1 is a model this tool does not handle")
                             .arg(portName())};
    // Set only once the logger has identified itself as handled.
    state_.loggerReady = 1;

    // The connect asks for the settings report twice, and the link ends the
    // exchange at the first report's end mark: the window drops the second
    // with the closed port, long before a user presses the next button. A
    // program goes on at once, so the line is left to go quiet first;
    // otherwise the rest of that report would be taken for the next
    // command's answer (a download would store its lines as records).
    openPort();
    // The settle wait gets what is left of the connect's deadline, but at least 2 * kSettleMs =
    // 500 ms. Example: a 10000 ms deadline with 9800 ms spent leaves 200, raised to 500.
    const int left = std::max<int>(static_cast<int>(deadlineMs() - connecting.elapsed()), 2 * kSettleMs);
    // done() never holds, so the expected end is Silent once the line has been quiet for
    // kSettleMs; only Lost, Interrupted and Overdue fail.
    const WaitEnd quiet = waitFor([] { return false; }, kSettleMs, true, left);
    if (quiet == WaitEnd::Lost || quiet == WaitEnd::Interrupted || quiet == WaitEnd::Overdue)
        fail(quiet, QStringLiteral("while connecting"), static_cast<int>(connecting.elapsed()));
    port_->setOpen(false);
    // Clearing the line buffer keeps what is left of the report out of the next answer.
    state_.clearLine();
}

// The queued commands are kept as views into the caller's byte arrays, so those arrays must
// outlive the exchange; on failure dropQueued clears the views and names what was not sent.
void Session::exchange(const QByteArray& command, const QByteArray& queued1, const QByteArray& queued2,
                       const QByteArray& queued3)
{
    openPort();
    closed_ = false;
    answers_.clear();
    state_.queuedCommand1 = std::string_view(queued1.constData(), static_cast<size_t>(queued1.size()));
    state_.queuedCommand2 = std::string_view(queued2.constData(), static_cast<size_t>(queued2.size()));
    state_.queuedCommand3 = std::string_view(queued3.constData(), static_cast<size_t>(queued3.size()));
    port_->PutString(command);
    const WaitEnd end = waitFor([this] { return closed_; }, timeoutMs_);
    if (end != WaitEnd::Done)
        fail(end, QStringLiteral("to \"%1\"%2").arg(fromCp932(command), dropQueued()));
}

// ---- download -----------------------------------------------------------

ByteLines Session::download(Transfer kind)
{
    // Connects, writes the head lines, then lets the DownloadExchange run; the link's callbacks
    // append to the local lines through lines_. The progress total is the reported record count, a
    // negative count becoming 0.
    connectLogger();
    ByteLines lines;
    lines_ = &lines;
    // A year the logger did not report is replaced by kYearNotReported, both in the head lines and
    // in the text later handed to finish.
    const QString year = settings().year.isNull() ? QString::fromLatin1(kYearNotReported) : settings().year;
    yearText_ = toCp932(year);
    for (const QByteArray& line : DownloadExchange::headLines(kind, year, state_.countsPerG))
        lines.append(line);
    openPort();
    download_ = std::make_unique<DownloadExchange>(*link_);
    downloadResult_.reset();
    closed_ = false;
    progress_.begin(QStringLiteral("download"), std::max(state_.reportedRecordCount, 0), QStringLiteral("records"));
    download_->begin(kind);
    // The records run as long as they keep coming (their count bounds them);
    // bytes that bring no record (enquiries without end) are cut.
    const WaitEnd end = waitFor([this] { return downloadResult_.has_value(); }, timeoutMs_);
    // On any other end the port is closed and finishDownload records why; afterwards a result
    // exists in every case, since download_ is set and finishDownload fills the result unless a
    // callback already did.
    if (end != WaitEnd::Done) {
        port_->setOpen(false);
        state_.clearLine();
        finishDownload(end == WaitEnd::Silent ? QStringLiteral("no end mark from the logger")
                       : end == WaitEnd::Overdue
                           ? QStringLiteral("no record from the logger for %1 s").arg((deadlineMs() + 999) / 1000)
                       : end == WaitEnd::Interrupted ? QStringLiteral("interrupted")
                                                     : QStringLiteral("port lost: %1").arg(lost_));
    }
    progress_.end();
    // lines_ is cleared before the local lines are returned, so a late callback can no longer
    // append to them.
    lines_ = nullptr;
    const DownloadExchange::Result result = *downloadResult_;
    lastDownload_ = result;
    // An interrupted download is kept in lastDownload_ but its lines are thrown away.
    if (end == WaitEnd::Interrupted)
        throw Failure{130, QStringLiteral("download interrupted: %1 records had arrived; no file written")
                               .arg(result.records)};
    if (result.irregular)
        progress_.note(QStringLiteral("note: the records' times are out of step (時間不整合)"));
    if (result.badRecords > 0)
        progress_.note(QStringLiteral("note: %1 records could not be read (\"//Bad Record\" lines)").arg(result.badRecords));
    return lines;
}

// The first caller fixes the result, whether downloadCutShort, downloadEnded or the end of the
// wait; later calls return at once.
void Session::finishDownload(const QString& cutShortBy)
{
    if (downloadResult_ || !download_)
        return;
    downloadResult_ = download_->finish(
        yearText_,
        [this](QByteArrayView line) {
            if (lines_)
                lines_->append(line);
        },
        {}, cutShortBy);
}

// Each stored record counts as progress for the deadline and moves the bar.
void Session::recordStored(int count)
{
    noteProgress();
    progress_.update(count);
}

void Session::downloadListed(QByteArrayView line)
{
    if (lines_)
        lines_->append(line);
}

void Session::downloadCutShort(const QString& why)
{
    finishDownload(why);
}

bool Session::downloadEnded()
{
    finishDownload(QString());
    return true;
}

// ---- capture ------------------------------------------------------------

ByteLines Session::capture(int seconds)
{
    // Two waits: first a reading, then the stream. The reading fails only on Lost, Interrupted or
    // Overdue; after Silent the capture goes on with whatever answers arrived.
    connectLogger();
    CaptureExchange capture(*link_);
    // The reading whose temperature the samples carry.
    answers_.clear();
    closed_ = false;
    capture.requestReading();
    const WaitEnd replied = waitFor([this] { return closed_; }, timeoutMs_);
    if (replied == WaitEnd::Lost || replied == WaitEnd::Interrupted || replied == WaitEnd::Overdue)
        fail(replied, QStringLiteral("while asking for a reading"));
    const QByteArray reply = CaptureExchange::readingLineOf(answers_);

    // wanted counts samples: the seconds times kSamplesPerSecond.
    const int wanted = seconds * kSamplesPerSecond;
    // capture_ points at the local exchange; captureBytes uses it only while set, and it is
    // cleared on each path below before the local goes.
    capture_ = &capture;
    captureComplete_ = false;
    progress_.begin(QStringLiteral("capture"), wanted, QStringLiteral("samples"));
    try {
        capture.begin(wanted, reply);
    } catch (const PortError& e) {
        capture_ = nullptr;
        throw Failure{1, QString::fromLocal8Bit(e.what())};
    }
    const WaitEnd end = waitFor([this] { return captureComplete_; }, timeoutMs_);
    // Done maps to Complete and Lost to PortLost; Silent, Overdue and Interrupted all map to
    // LoggerSilent.
    const CaptureExchange::End how = end == WaitEnd::Done   ? CaptureExchange::End::Complete
                                     : end == WaitEnd::Lost ? CaptureExchange::End::PortLost
                                                            : CaptureExchange::End::LoggerSilent;
    const int arrived = capture.rowsArrived();
    // The stream is stopped in every case, so the logger is left usable.
    QString stopError;
    try {
        capture.stop();
    } catch (const PortError& e) {
        stopError = QString::fromLocal8Bit(e.what());
    }
    capture_ = nullptr;
    progress_.end();
    // The end mark is awaited only on an open port with a successful stop; the result of that wait
    // is not looked at.
    if (port_->Open() && stopError.isEmpty()) {
        closed_ = false;
        waitFor([this] { return closed_; }, kEndMarkWaitMs, false, 2 * kEndMarkWaitMs);
    }
    port_->setOpen(false);

    ByteLines lines;
    // The lines are listed for an incomplete capture too, but then a Failure follows and they are
    // dropped.
    capture.list(how, lost_, [&lines](QByteArrayView line) { lines.append(line); }, {});
    if (end == WaitEnd::Interrupted)
        throw Failure{130, QStringLiteral("capture interrupted after %1 of %2 samples; no file written")
                               .arg(arrived)
                               .arg(wanted)};
    if (how != CaptureExchange::End::Complete)
        throw Failure{1, QStringLiteral("capture incomplete: %1 after %2 of %3 samples; no file written")
                             .arg(how == CaptureExchange::End::PortLost ? QStringLiteral("port lost: ") + lost_
                                  : end == WaitEnd::Overdue
                                      ? QStringLiteral("no sample from the logger for %1 s").arg((deadlineMs() + 999) / 1000)
                                      : QStringLiteral("the logger stopped sending"))
                             .arg(arrived)
                             .arg(wanted)};
    if (!stopError.isEmpty())
        progress_.note(QStringLiteral("note: stopping the stream failed: %1").arg(stopError));
    return lines;
}

void Session::captureBytes(quint16 count)
{
    if (!capture_)
        return;
    const int before = capture_->rowsArrived();
    if (capture_->receive(count))
        captureComplete_ = true;
    // Only new rows count as progress, so bytes that complete no row do not hold off the deadline.
    if (capture_->rowsArrived() != before)
        noteProgress();
    progress_.update(capture_->rowsArrived());
}

// ---- monitor ------------------------------------------------------------

void Session::monitor(const std::function<void(const MonitorReading&)>& reading)
{
    // Loops until Ctrl-C: each round flushes the input, clears the line, sends "n" and waits for
    // the reply, whose end mark makes endMark hand the reading on. leave restores the state and
    // closes the port on every way out, exceptions included.
    connectLogger();
    reading_ = reading;
    state_.monitorMode = 1;
    const auto leave = [this] {
        state_.monitorMode = 0;
        state_.monitorStreamOpen = 0;
        reading_ = nullptr;
        port_->setOpen(false);
    };
    try {
        for (;;) {
            openPort();
            closed_ = false;
            port_->FlushInBuffer();
            state_.clearLine();
            port_->PutString("n");
            state_.monitorStreamOpen = 1;
            const WaitEnd end = waitFor([this] { return closed_; }, timeoutMs_);
            if (end == WaitEnd::Interrupted)
                break;
            if (end != WaitEnd::Done)
                fail(end, QStringLiteral("for a reading"));
            // done() never holds, so the pause ends after kMonitorPauseMs without bytes; any end
            // but Interrupted starts the next round.
            if (waitFor([] { return false; }, kMonitorPauseMs) == WaitEnd::Interrupted)
                break;
        }
    } catch (...) {
        leave();
        throw;
    }
    leave();
}

void Session::endMark()
{
    // The end mark of a reading: the reply's lines are in the line buffer.
    if (state_.monitorMode && state_.monitorStreamOpen && reading_) {
        // The clamp keeps the view inside the buffer: a negative length gives an empty text, and
        // one past the buffer is cut to kLineBufferSize - 1.
        const int length = std::clamp(state_.lineLength, 0, kLineBufferSize - 1);
        reading_(scanMonitorText(std::string_view(state_.lineBuffer, static_cast<size_t>(length))));
    }
}

// ---- firmware -----------------------------------------------------------

void Session::firmware(const ByteLines& image, const QByteArray& skipKey)
{
    // Runs connect, loader call, quiet wait, erase, image, verify and restart in that order;
    // transfer_ lets firmwareBytes drive the image while it goes out, and release clears it on
    // every way out.
    connectLogger();
    FirmwareTransfer transfer(*link_);
    transfer_ = &transfer;
    loaderErrors_ = 0;
    imageSent_ = false;
    const auto pause = [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    };
    const auto release = [&] {
        imageGoing_ = false;
        transfer_ = nullptr;
    };
    try {
        transfer.callLoader();
        progress_.note(QStringLiteral("Do not Release or Power off until update completed"));
        // The logger enters its loader: "e" goes out once the line has been
        // quiet for a while, as it would after the windows' two clicks.
        const WaitEnd entered = waitFor([] { return false; }, kLoaderEntryMs, false);
        // The wait is not interruptible and done() never holds, so Silent is the way on; Lost and
        // Overdue stop before "e" is sent.
        if (entered == WaitEnd::Lost)
            fail(entered, QStringLiteral("after the loader call"));
        if (entered == WaitEnd::Overdue)
            throw Failure{1, QStringLiteral("after the loader call (ETX ACK ETX ACK ETX) the logger on %1 kept "
                                            "sending for %2 s: \"e\" was not sent, nothing of the image was sent")
                                 .arg(portName())
                                 .arg((deadlineMs() + 999) / 1000)};
        // pause runs pending events and sleeps 1 ms between the transfer's own polls.
        const FirmwareTransfer::Wait ready = transfer.erase(timeoutMs_, deadlineMs(), pause);
        if (ready != FirmwareTransfer::Wait::Got)
            throw Failure{1, QStringLiteral("after the loader call: ") +
                                 firmwareNotReadyMessage(ready == FirmwareTransfer::Wait::Overdue ? deadlineMs() : timeoutMs_,
                                                         ready == FirmwareTransfer::Wait::PortClosed,
                                                         UpdateFrom::CommandLine)};
        progress_.begin(QStringLiteral("firmware"), image.size(), QStringLiteral("lines"));
        imageGoing_ = true;
        transfer.start(image, skipKey);
        // Ctrl-C is not taken while the image goes out: half an image leaves
        // the logger without a program.
        bool told = false;
        for (;;) {
            const WaitEnd end = waitFor([this] { return imageSent_; }, timeoutMs_);
            if (end == WaitEnd::Done)
                break;
            if (end == WaitEnd::Interrupted) {
                // The flag is cleared so the next wait does not end at once again, and the notice
                // is shown only once.
                interruptRequested() = false;
                if (!told)
                    progress_.interject(QStringLiteral("Ctrl-C is not taken while the image is sent: the update goes on"));
                told = true;
                continue;
            }
            // Silence counts as a stall only when the transfer's own clock since the last line
            // sent has also reached timeoutMs_; otherwise the loop waits again.
            if ((end == WaitEnd::Silent && transfer.sinceLineSentMs() >= timeoutMs_) || end == WaitEnd::Overdue) {
                transfer.abandon();
                throw Failure{1, firmwareStalledMessage(transfer.lineIndex() - 1, transfer.lineCount(), timeoutMs_,
                                                        UpdateFrom::CommandLine)};
            }
            if (end == WaitEnd::Lost) {
                transfer.abandon();
                throw Failure{1, firmwarePortLostMessage(lost_, transfer.lineIndex() - 1, transfer.lineCount(),
                                                         UpdateFrom::CommandLine)};
            }
        }
        progress_.end();
        const FirmwareTransfer::Wait verified = transfer.verify(timeoutMs_, deadlineMs(), pause);
        if (verified != FirmwareTransfer::Wait::Got)
            throw Failure{1, firmwareNoVerifyMessage(verified == FirmwareTransfer::Wait::Overdue ? deadlineMs() : timeoutMs_,
                                                     verified == FirmwareTransfer::Wait::PortClosed,
                                                     UpdateFrom::CommandLine)};
        transfer.restart();
    } catch (const PortError& e) {
        // Taken before abandon; begun tells a failure with image lines already sent from one
        // before any line went out.
        const int sentUpTo = transfer.lineIndex() - 1;
        const bool begun = transfer.linesSent() > 0;
        transfer.abandon();
        release();
        if (begun)
            throw Failure{1, firmwarePortLostMessage(QString::fromLocal8Bit(e.what()), sentUpTo, transfer.lineCount(),
                                                     UpdateFrom::CommandLine)};
        throw Failure{1, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        release();
        throw;
    }
    release();
    // Errors the loader reported are checked only after the restart, so the update runs to its end
    // before the failure.
    if (loaderErrors_ > 0)
        throw Failure{1, QStringLiteral("the loader reported an error (\"err\") for %1 lines; the update is not sound")
                             .arg(loaderErrors_)};
}

void Session::firmwareBytes()
{
    // During the waits for '#' and 'M' the transfer reads the bytes itself.
    if (!transfer_ || !imageGoing_)
        return;
    noteProgress();
    // Each batch of bytes first takes the answer to the last line, adding its error count, then
    // sends the next line.
    loaderErrors_ += transfer_->takeAnswer();
    const FirmwareTransfer::Step step = transfer_->sendNext();
    const bool allSent =
        step.next == FirmwareTransfer::Next::AllSent || step.next == FirmwareTransfer::Next::AllSentAfterSkip;
    // The image is done when its last line is answered (lines left out
    // included): the count ends at the image's size.
    progress_.update(allSent ? transfer_->lineCount() : step.answeredIndex);
    if (allSent) {
        imageGoing_ = false;
        imageSent_ = true;
    }
}

// ---- what the link reports ----------------------------------------------

void Session::bytesArrived()
{
    // Every byte restarts the silence clock of the current wait.
    lastByte_.restart();
}

void Session::answerLine(QByteArrayView line)
{
    answers_.append(line);
}

void Session::identified(bool handled)
{
    // An identification, even as not handled, makes handled_ hold a value; connectLogger tells the
    // two apart.
    handled_ = handled;
}

void Session::exchangeClosed(const QByteArray&)
{
    // closed_ is what most waits poll as done().
    closed_ = true;
}

}  // namespace zelt::cli
