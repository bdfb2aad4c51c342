// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/WinComPort.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWinEventNotifier>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <exception>

#include <windows.h>

namespace zelt {

namespace {

// How long closing waits for bytes still queued for sending.
constexpr DWORD kDrainMs = 1000;

// Every open failure reaches the caller as a PortError carrying this text, so the switch in openOn
// needs no break after its fail calls.
[[noreturn]] void fail(const QString& text)
{
    throw PortError(text.toStdString());
}

QString systemText(unsigned long error)
{
    return QString::fromStdString(win::systemMessage(error));
}

}  // namespace

// arrival_ is given a count of waiting bytes that reads zero while the line is closed.
WinComPort::WinComPort(PortChooser choosePort, QObject* parent)
    : ComPort(parent),
      readNotifier_(new QWinEventNotifier(line_.receiveEvent(), this)),
      writeNotifier_(new QWinEventNotifier(line_.sendEvent(), this)),
      batch_(new QTimer(this)),
      choosePort_(std::move(choosePort)),
      arrival_(*this, [this] { return line_.isOpen() ? waiting() : 0; })
{
    // Both notifiers stay off until openOn succeeds, so no event of a closed line reaches receive
    // or writeFinished.
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    connect(readNotifier_, &QWinEventNotifier::activated, this, [this] { receive(); });
    connect(writeNotifier_, &QWinEventNotifier::activated, this, [this] { writeFinished(); });
    batch_->setSingleShot(true);
    batch_->setInterval(readBatch::kBatchMs);
    connect(batch_, &QTimer::timeout, this, [this] { resumeReceiving(); });
}

WinComPort::~WinComPort()
{
    closePort();
}

quint16 WinComPort::ComNumber() const
{
    return comNumber_;
}

void WinComPort::setComNumber(quint16 n)
{
    // Another number while open closes first, which drains pending output. If the reopen throws,
    // the port stays closed with the new number.
    if (n == comNumber_)
        return;
    const bool wasOpen = line_.isOpen();
    closePort();
    comNumber_ = n;
    if (wasOpen)
        openPort();
}

bool WinComPort::Open() const
{
    return line_.isOpen();
}

void WinComPort::setOpen(bool open)
{
    if (open)
        openPort();
    else
        closePort();
}

QString WinComPort::devicePath() const
{
    return line_.isOpen() ? device_ : QString();
}

void WinComPort::ensureOpen()
{
    if (!line_.isOpen())
        openPort();
}

void WinComPort::openPort()
{
    if (line_.isOpen())
        return;
    // The chosen number replaces 0 and is kept, so later opens do not ask again. If chooser picks
    // nothing, chosenComNumber throws and the number stays 0.
    if (comNumber_ == 0)
        comNumber_ = chosenComNumber(choosePort_);
    openOn(comNumber_);
}

void WinComPort::openOn(quint16 n)
{
    // A number with no device fails here, before the line is touched.
    const QString name = comName(n);
    const QString device = deviceForComNumber(n);
    if (device.isEmpty())
        fail(QStringLiteral("%1 does not exist").arg(name));

    const win::LineResult opened = line_.open(n);
    switch (opened.problem) {
    case win::LineProblem::None:
        break;
    case win::LineProblem::NoSuchPort:
        fail(QStringLiteral("%1 does not exist (there is no device %2)").arg(name, device));
    case win::LineProblem::InUse:
        fail(QCoreApplication::translate("zelt", "Cannot open %1 (%2): %3 (the port may be in use by another program)")
                 .arg(name, device, systemText(opened.systemError)));
    default:
        fail(QCoreApplication::translate("zelt", "Cannot open %1 (%2): %3").arg(name, device, systemText(opened.systemError)));
    }

    // Nothing from an earlier open survives: both buffers and the read position start empty. An
    // event character set while closed is applied now.
    device_ = device;
    in_.clear();
    head_ = 0;
    out_.clear();
    writing_.clear();
    doubtfulErrors_ = 0;
    if (eventCharacter_)
        line_.setEventCharacter(eventCharacter_);
    readNotifier_->setEnabled(true);
    writeNotifier_->setEnabled(true);
    line_.startReceive();
}

void WinComPort::closePort()
{
    if (!line_.isOpen())
        return;
    // lose sets losing_ because the device is already gone, so waiting for its output would only
    // cost the full second.
    if (!losing_) {
        // Closing drops what the line still holds for sending: give it a
        // moment to reach the device first.
        const ULONGLONG deadline = GetTickCount64() + kDrainMs;
        // Each pass sends what is queued, waits for the send event for the time left, then
        // collects the result. It stops when nothing is queued or in flight, at the deadline, when
        // the wait times out, or when writeFinished gave the device up.
        while (line_.isOpen() && (line_.sending() || !out_.isEmpty())) {
            startWriting();
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                break;
            if (line_.sending()
                && WaitForSingleObject(static_cast<HANDLE>(line_.sendEvent()), static_cast<DWORD>(deadline - now))
                       != WAIT_OBJECT_0)
                break;
            writeFinished();
        }
        // A problem in writeFinished calls lose, which has already closed everything and cleared
        // the buffers.
        if (!line_.isOpen())  // the device went away meanwhile
            return;
    }
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    batch_->stop();
    line_.close();
    inputDiscarded();
    in_.clear();
    head_ = 0;
    out_.clear();
    writing_.clear();
    device_.clear();
}

void WinComPort::lose(const QString& what)
{
    // The text is built before closing because closePort clears device_.
    const QString text = QStringLiteral("%1 (%2) is no longer available: %3").arg(comName(comNumber_), device_, what);
    losing_ = true;
    closePort();
    losing_ = false;
    emit deviceLost(text);
}

// True when the port was given up.
bool WinComPort::problem(const win::LineResult& r, bool writing)
{
    if (r.ok())
        return false;
    // A lost device is given up at once. Other failures only count toward the limit.
    if (r.problem == win::LineProblem::Lost) {
        lose(QStringLiteral("the device was disconnected"));
        return true;
    }
    // Any other failure is given a few more tries with nothing received in
    // between before the device counts as failed.
    if (++doubtfulErrors_ > kMaxDoubtfulErrors) {
        lose(QStringLiteral("%1 the device failed (%2)")
                 .arg(writing ? QStringLiteral("writing to") : QStringLiteral("reading from"),
                      systemText(r.systemError)));
        return true;
    }
    return false;
}

void WinComPort::receive()
{
    if (!line_.isOpen() || !line_.receiving())
        return;
    // The request is sized to the room left under kReceiveBufferSize, but never less than one
    // byte.
    const qint64 room = kReceiveBufferSize - waiting();
    chunk_.clear();
    const win::ReceiveOutcome r = line_.collect(chunk_, static_cast<std::size_t>(std::max<qint64>(room, 1)));
    // An unfinished collect comes back through the read notifier when the line's event fires
    // again.
    if (!r.finished)
        return;
    if (r.bytes > 0) {
        // The bytes already taken are dropped before appending, so in_ only grows by unread data.
        if (head_ > 0) {
            in_.remove(0, head_);
            head_ = 0;
        }
        in_.append(chunk_.data(), static_cast<qsizetype>(chunk_.size()));
        doubtfulErrors_ = 0;
        arrival_.arrived();
    }
    if (problem(r.result, false))
        return;
    // After a batch-sized read, receiving restarts only when batch_ fires.
    if (readBatch::pausesAfter(static_cast<qint64>(r.bytes)) && line_.isOpen()) {
        ++batchPauses_;
        batch_->start();
        return;
    }
    resumeReceiving();
}

bool WinComPort::readingPaused() const
{
    return batch_->isActive();
}

void WinComPort::resumeReceiving()
{
    // A batch's pause ends with its timer, which comes back here.
    if (batch_->isActive())
        return;
    // A full buffer leaves further bytes with the system until some are taken.
    if (line_.isOpen() && !line_.receiving() && waiting() < kReceiveBufferSize)
        line_.startReceive();
}

void WinComPort::startWriting()
{
    if (!line_.isOpen() || line_.sending() || out_.isEmpty())
        return;
    // The whole queue becomes one send in flight. Bytes that PutString adds meanwhile collect in
    // out_ behind it.
    writing_ = out_;
    out_.clear();
    line_.startSend(std::string(writing_.constData(), static_cast<std::size_t>(writing_.size())));
}

void WinComPort::writeFinished()
{
    if (!line_.isOpen() || !line_.sending())
        return;
    const win::SendOutcome s = line_.finishSend();
    if (!s.finished)
        return;
    // With 10 bytes in writing_ and 6 written, the last 4 go back in front of anything queued
    // since.
    const qint64 written = std::min<qint64>(static_cast<qint64>(s.written), writing_.size());
    // What did not go out goes first next time.
    out_.prepend(writing_.mid(written));
    writing_.clear();
    if (problem(s.result, true))
        return;
    startWriting();
}

void WinComPort::PutString(const QByteArray& text)
{
    ensureOpen();
    // The port opens even for empty text, and the open may throw.
    if (text.isEmpty())
        return;
    out_.append(text);
    // Out to the device now rather than at the event loop's next pass: a
    // round trip (a firmware line and its answer) waits for nothing else.
    startWriting();
    // bytesSent reports the bytes once queued, whether or not they have already left.
    emit bytesSent(text);
}

void WinComPort::PutChar(char c)
{
    PutString(QByteArray(1, c));
}

bool WinComPort::CharReady()
{
    return line_.isOpen() && waiting() > 0;
}

char WinComPort::GetChar()
{
    ensureOpen();
    // With nothing waiting the result is a 0 byte, so callers check CharReady first. Unlike
    // GetChars, GetChar opens a closed port.
    if (waiting() <= 0)
        return 0;
    const char c = in_.at(head_++);
    if (head_ == in_.size()) {
        in_.clear();
        head_ = 0;
    }
    // Reading may have stopped at a full buffer; taking a byte makes room to restart it.
    resumeReceiving();
    return c;
}

int WinComPort::GetChars(char* buffer, int max)
{
    if (!line_.isOpen() || max <= 0)
        return 0;
    const int n = static_cast<int>(std::min<qsizetype>(max, waiting()));
    if (n <= 0)
        return 0;
    std::memcpy(buffer, in_.constData() + head_, static_cast<size_t>(n));
    head_ += n;
    if (head_ == in_.size()) {
        in_.clear();
        head_ = 0;
    }
    resumeReceiving();
    return n;
}

void WinComPort::FlushInBuffer()
{
    if (!line_.isOpen())
        return;
    // The read in progress and the system's buffer are purged too, then receiving starts afresh.
    inputDiscarded();
    in_.clear();
    head_ = 0;
    // Also what the line's wait already took and what the system holds.
    line_.purgeInput();
    line_.startReceive();
}

int WinComPort::InBuffUsed() const
{
    return line_.isOpen() ? static_cast<int>(waiting()) : 0;
}

bool WinComPort::setEventCharacter(std::optional<char> c)
{
    // The character is kept even while closed and applied at the next open. The result is false
    // while closed.
    eventCharacter_ = c;
    return line_.isOpen() && line_.setEventCharacter(c);
}

}  // namespace zelt
