// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/MemoryComPort.h"

#include <algorithm>
#include <cstring>

namespace zelt {

// An in-memory port that the test drives. Bytes given to feed are appended to in_ and reported
// through OnTriggerAvail, and writes pile up in written_ and are announced by bytesSent. open and
// close keep open_, openCount_ and log_ in step, and closing empties the input. notify never
// re-enters the handler while it runs; bytes that arrive during a call cause one more call after
// it returns.
MemoryComPort::MemoryComPort(QObject* parent) : ComPort(parent) {}

void MemoryComPort::setComNumber(quint16 n)
{
    // Setting the same number leaves the port alone, so no close or open is logged.
    if (n == comNumber_)
        return;
    // Only a port that was open is reopened on the new number; if that reopen throws, the port
    // stays closed.
    const bool wasOpen = open_;
    close();
    comNumber_ = n;
    if (wasOpen)
        open();
}

void MemoryComPort::setOpen(bool open)
{
    if (open)
        this->open();
    else
        close();
}

void MemoryComPort::open()
{
    if (open_)
        return;
    // The failure happens only once: it is reset before the throw, so the next open goes ahead
    // normally.
    if (failNextOpen_) {
        const QString text = *failNextOpen_;
        failNextOpen_.reset();
        log_ << QStringLiteral("open failed: ") + text;
        throw PortError(text.toStdString());
    }
    // choosePort's answer has to fit quint16 and cannot be 0. For example, 70000 or nullopt throws
    // and leaves comNumber_ at 0. A number that is accepted is kept, so later opens do not ask
    // again.
    if (comNumber_ == 0) {
        const std::optional<int> chosen = choosePort ? choosePort() : std::nullopt;
        if (!chosen || *chosen <= 0 || *chosen > 65535) {
            log_ << QStringLiteral("open failed: no port selected");
            throw PortError("No serial port was selected");
        }
        comNumber_ = static_cast<quint16>(*chosen);
    }
    open_ = true;
    ++openCount_;
    log_ << QStringLiteral("open COM%1").arg(comNumber_);
}

void MemoryComPort::close()
{
    if (!open_)
        return;
    open_ = false;
    inputDiscarded();
    in_.clear();
    log_ << QStringLiteral("close");
}

void MemoryComPort::ensureOpen()
{
    if (!open_)
        open();
}

void MemoryComPort::PutString(const QByteArray& text)
{
    ensureOpen();
    written_ += text;
    emit bytesSent(text);
}

void MemoryComPort::PutChar(char c)
{
    ensureOpen();
    written_ += c;
    emit bytesSent(QByteArray(1, c));
}

bool MemoryComPort::CharReady()
{
    return open_ && !in_.isEmpty();
}

char MemoryComPort::GetChar()
{
    ensureOpen();
    // No waiting byte gives 0, the same as a received zero byte; CharReady tells the two apart.
    if (in_.isEmpty())
        return 0;
    const char c = in_.at(0);
    in_.remove(0, 1);
    return c;
}

int MemoryComPort::GetChars(char* buffer, int max)
{
    if (!open_ || max <= 0)
        return 0;
    // n is the smaller of max and what is waiting: max 8 with 3 bytes waiting copies and removes
    // 3.
    const int n = static_cast<int>(std::min<qsizetype>(max, in_.size()));
    std::memcpy(buffer, in_.constData(), static_cast<size_t>(n));
    in_.remove(0, n);
    return n;
}

void MemoryComPort::FlushInBuffer()
{
    inputDiscarded();
    in_.clear();
}

int MemoryComPort::InBuffUsed() const
{
    return open_ ? static_cast<int>(in_.size()) : 0;
}

void MemoryComPort::feed(const QByteArray& bytes)
{
    if (!open_ || bytes.isEmpty())
        return;
    in_ += bytes;
    notify();
}

void MemoryComPort::feedQueued(const QByteArray& bytes)
{
    QMetaObject::invokeMethod(this, [this, bytes] { feed(bytes); }, Qt::QueuedConnection);
}

void MemoryComPort::notify()
{
    if (inHandler_) {
        arrivedInHandler_ = true;
        return;
    }
    do {
        arrivedInHandler_ = false;
        // The loop ends when there is no handler, when the handler closed the port, or when it
        // took every waiting byte.
        if (!OnTriggerAvail || !open_ || in_.isEmpty())
            return;
        // The guard clears inHandler_ even if the handler throws, so later feeds still notify.
        struct InHandler {
            bool& flag;
            explicit InHandler(bool& f) : flag(f) { flag = true; }
            ~InHandler() { flag = false; }
        } guard(inHandler_);
        // The count is capped at quint16: with 70000 bytes waiting, the handler is told 65535.
        OnTriggerAvail(static_cast<quint16>(std::min<qsizetype>(in_.size(), 65535)));
    } while (arrivedInHandler_);
}

bool MemoryComPort::setEventCharacter(std::optional<char> c)
{
    // Every request is recorded, including refused ones.
    eventCharRequests_.push_back(c);
    if (refuseEventCharacter)
        return false;
    eventChar_ = c;
    return true;
}

QByteArray MemoryComPort::takeWritten()
{
    QByteArray out;
    // The swap leaves written_ empty, so the next takeWritten returns only later writes.
    out.swap(written_);
    return out;
}

void MemoryComPort::failNextOpen(const QString& text)
{
    failNextOpen_ = text;
}

void MemoryComPort::unplug(const QString& reason)
{
    if (!open_)
        return;
    // close comes first, so the log reads "close" then "lost", and receivers of deviceLost find
    // the port already closed.
    close();
    log_ << QStringLiteral("lost");
    emit deviceLost(QStringLiteral("COM%1 is no longer available: %2").arg(comNumber_).arg(reason));
}

}  // namespace zelt
