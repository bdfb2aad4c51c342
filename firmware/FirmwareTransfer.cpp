// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/FirmwareTransfer.h"

#include "link/ComPort.h"
#include "link/LoggerLink.h"

#include <QCoreApplication>
#include <optional>

namespace zelt {

namespace {

// The five bytes that callLoader writes; the explicit length 5 given there leaves out the array's
// terminating zero.
const char kLoaderCall[] = "\x03\x06\x03\x06\x03";

QString seconds(int ms)
{
    // Rounds up to whole seconds, so a limit under a second is never shown as 0: 1500 ms gives
    // "2", 1000 gives "1" and 0 gives "0".
    return QString::number((ms + 999) / 1000);
}

// The limits of a wait for the loader: silence counts from the command and
// from every byte received; the deadline from the command.
class WaitLimits {
public:
    // Both clocks start here, so the limits must be built right after the command has been
    // written.
    WaitLimits(int silenceMs, int deadlineMs) : silenceMs_(silenceMs), deadlineMs_(deadlineMs)
    {
        sinceCommand_.start();
        sinceByte_.start();
    }
    void byteReceived() { sinceByte_.restart(); }
    std::optional<FirmwareTransfer::Wait> passed() const
    {
        // Silence is checked first, so a wait past both limits reports TimedOut; a deadline of 0
        // or below turns the deadline off. With 3000 and 6000, a logger sending a byte every
        // second but never the answer ends as Overdue at 6000 ms.
        if (sinceByte_.elapsed() >= silenceMs_)
            return FirmwareTransfer::Wait::TimedOut;
        if (deadlineMs_ > 0 && sinceCommand_.elapsed() >= deadlineMs_)
            return FirmwareTransfer::Wait::Overdue;
        return std::nullopt;
    }

private:
    int silenceMs_;
    int deadlineMs_;
    QElapsedTimer sinceCommand_;
    QElapsedTimer sinceByte_;
};

}  // namespace

namespace {

QString repeatAdvice(UpdateFrom from)
{
    return from == UpdateFrom::Window ? QCoreApplication::translate("zelt", "To repeat the update, press Start, then Update.")
                                      : QCoreApplication::translate("zelt", "To repeat the update, run zelt firmware again.");
}

// A transfer that stopped part way.
QString partlyWritten(int lineIndex, int lineCount, UpdateFrom from)
{
    // Fills %1 and %2 with the line reached and the count, and %3 with the advice chosen by where
    // the update was started.
    return QCoreApplication::translate("zelt", "The logger is left in its loader with a partly written program (the image stopped at line %1 of %2): "
                          "it has no working program until an update is completed. %3")
        .arg(lineIndex)
        .arg(lineCount)
        .arg(repeatAdvice(from));
}

}  // namespace

QString firmwareNotReadyMessage(int limitMs, bool portClosed, UpdateFrom from)
{
    // The limit is shown in rounded-up seconds and only when the port stayed open; both cases end
    // with the same note about the loader and the advice.
    return (portClosed ? QCoreApplication::translate("zelt", "Update not started: port lost before the logger answered \"e\" with \"#\".")
                       : QCoreApplication::translate("zelt", "Update not started: the logger did not answer \"e\" with \"#\" within %1 s.")
                             .arg(seconds(limitMs))) +
           QCoreApplication::translate("zelt", " Nothing of the image was sent, but the logger is in its loader and its program may be "
                          "erased already. %1")
               .arg(repeatAdvice(from));
}

QString firmwareNoVerifyMessage(int limitMs, bool portClosed, UpdateFrom from)
{
    return (portClosed ? QCoreApplication::translate("zelt", "Port lost before the logger answered \"qs\" with \"M\".")
                       : QCoreApplication::translate("zelt", "The logger did not answer \"qs\" with \"M\" within %1 s.").arg(seconds(limitMs))) +
           QCoreApplication::translate("zelt", " The image was sent, but the update is not confirmed: the logger may still be in its "
                          "loader. %1")
               .arg(repeatAdvice(from));
}

QString firmwareStalledMessage(int lineIndex, int lineCount, int limitMs, UpdateFrom from)
{
    return QCoreApplication::translate("zelt", "Update stopped: the logger did not answer line %1 of %2 within %3 s. %4")
        .arg(lineIndex)
        .arg(lineCount)
        .arg(seconds(limitMs))
        .arg(partlyWritten(lineIndex, lineCount, from));
}

QString firmwarePortLostMessage(const QString& cause, int lineIndex, int lineCount, UpdateFrom from)
{
    // The two-argument arg fills %3 and %4 in one pass, so a '%' inside the port's error text is
    // not itself replaced by the advice.
    return QCoreApplication::translate("zelt", "Update stopped: port lost at line %1 of %2 (%3). %4")
        .arg(lineIndex)
        .arg(lineCount)
        .arg(cause, partlyWritten(lineIndex, lineCount, from));
}

void FirmwareTransfer::callLoader()
{
    ComPort& port = link_.port();
    // Opens the port when it is closed, so the loader call is written either way.
    if (!port.Open())
        port.setOpen(true);
    port.PutString(QByteArray(kLoaderCall, 5));
}

FirmwareTransfer::Wait FirmwareTransfer::erase(int silenceMs, int deadlineMs, const Pause& pause)
{
    LinkState& s = link_.state();
    ComPort& port = link_.port();
    // The flag is set before "e" goes out; only a '#' leaves it set, and every other outcome,
    // thrown or returned, clears it.
    s.firmwareSending = 1;
    Wait wait = Wait::TimedOut;
    try {
        if (!port.Open())
            port.setOpen(true);
        port.PutChar('e');
        WaitLimits limits(silenceMs, deadlineMs);
        for (;;) {
            bool got = false;
            // Stops reading at the first '#', and each byte read restarts the silence clock; bytes
            // after the '#' stay in the port for start to discard.
            while (!got && port.CharReady()) {
                got = port.GetChar() == '#';
                limits.byteReceived();
            }
            if (got) {
                wait = Wait::Got;
                break;
            }
            // A port that closed ends the wait as PortClosed before the limits are consulted.
            if (!port.Open()) {
                wait = Wait::PortClosed;
                break;
            }
            if (const auto passed = limits.passed()) {
                wait = *passed;
                break;
            }
            // Runs the caller's pause between polls, where the port can take in more bytes.
            pause();
        }
    } catch (...) {
        s.firmwareSending = 0;
        throw;
    }
    if (wait != Wait::Got)
        s.firmwareSending = 0;
    return wait;
}

FirmwareTransfer::~FirmwareTransfer()
{
    clearEventCharacter();
}

void FirmwareTransfer::clearEventCharacter()
{
    // Acts only when start recorded a port, and forgets that port before resetting it, so later
    // calls do nothing.
    if (ComPort* port = eventCharPort_.data()) {
        eventCharPort_.clear();
        port->setEventCharacter(std::nullopt);
    }
}

void FirmwareTransfer::start(const ByteLines& image, const std::optional<QByteArray>& skipKey)
{
    LinkState& s = link_.state();
    ComPort& port = link_.port();
    while (port.CharReady())
        port.GetChar();
    clearEventCharacter();  // a transfer before that was never ended
    // The port is recorded only when it accepted the character, so clearEventCharacter undoes only
    // what was set.
    if (port.setEventCharacter(kLoaderLineAnswer))
        eventCharPort_ = &port;
    image_ = image;
    skipKey_ = skipKey;
    sent_ = 0;
    // Count and index live in the link state, where lineIndex and lineCount read them.
    s.firmwareLineCount = image_.size();
    s.firmwareLineIndex = 0;
    sendLine(0);
}

void FirmwareTransfer::sendLine(int index)
{
    LinkState& s = link_.state();
    try {
        link_.port().PutString(image_.at(index));
    } catch (...) {
        // The transfer cannot go on.
        abandon();
        throw;
    }
    s.firmwareLineIndex = index + 1;
    ++sent_;
    sinceLineSent_.start();
}

int FirmwareTransfer::takeAnswer()
{
    ComPort& port = link_.port();
    int errors = 0;
    // Reads every buffered byte and counts only the '!' bytes; all others are discarded.
    while (port.CharReady()) {
        if (port.GetChar() == '!')
            ++errors;
    }
    return errors;
}

FirmwareTransfer::Step FirmwareTransfer::sendNext()
{
    LinkState& s = link_.state();
    Step step;
    const int count = s.firmwareLineCount;
    step.answeredIndex = s.firmwareLineIndex;
    if (s.firmwareLineIndex >= count - 1) {
        clearEventCharacter();
        step.next = Next::AllSent;
        return step;
    }
    int index = s.firmwareLineIndex;
    if (skipKey_ && image_.view(index) == QByteArrayView(*skipKey_)) {
        // The address record of the configuration words and the record after
        // it stay out of the loader.
        index += 2;
        step.next = Next::SentAfterSkip;
        // With 10 lines and a match at index 8, the index becomes 10 and the transfer ends without
        // sending.
        if (index >= count) {  // a key that matches near the end skips past it
            clearEventCharacter();
            s.firmwareLineIndex = index;
            step.next = Next::AllSentAfterSkip;
            return step;
        }
    }
    sendLine(index);
    return step;
}

FirmwareTransfer::Wait FirmwareTransfer::verify(int silenceMs, int deadlineMs, const Pause& pause)
{
    LinkState& s = link_.state();
    ComPort& port = link_.port();
    clearEventCharacter();
    // Emptying the image makes sending() false from here on.
    image_.clear();
    sinceLineSent_.invalidate();
    // The transfer flag stays set until the handshake is over, so nothing
    // else talks into it.
    struct Release {
        LinkState& s;
        // Clears the flag on every return and on a throw.
        ~Release() { s.firmwareSending = 0; }
    } release{s};
    port.PutString("qs");
    WaitLimits limits(silenceMs, deadlineMs);
    for (;;) {
        bool any = false;
        char last = 0;
        while (port.CharReady()) {
            last = port.GetChar();
            any = true;
        }
        // Only the last byte of each batch read counts, so "xM" is taken as the answer and "Mx" is
        // not.
        if (any && last == 'M')
            return Wait::Got;
        if (any)
            limits.byteReceived();
        if (!port.Open())
            return Wait::PortClosed;
        if (const auto passed = limits.passed())
            return *passed;
        pause();
    }
}

void FirmwareTransfer::restart()
{
    // Written without waiting for any answer.
    link_.port().PutChar('m');
}

void FirmwareTransfer::abandon()
{
    clearEventCharacter();
    // The line index and count are kept, so the messages that follow can still report them.
    link_.state().firmwareSending = 0;
    image_.clear();
    sinceLineSent_.invalidate();
}

bool FirmwareTransfer::sending() const
{
    // True only between start and a verify or abandon, while the flag is set.
    return link_.state().firmwareSending != 0 && !image_.empty();
}

int FirmwareTransfer::lineIndex() const
{
    return link_.state().firmwareLineIndex;
}

int FirmwareTransfer::lineCount() const
{
    return link_.state().firmwareLineCount;
}

}  // namespace zelt
