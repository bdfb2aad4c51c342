// SPDX-License-Identifier: GPL-3.0-or-later
// The in-memory port: the behaviours tests of other parts rely on.
#include "link/MemoryComPort.h"

#include "PtyHelper.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace zelt {
namespace {

// Each operation runs on a closed port, then open state and openCount are checked, then it runs
// again. On a port it opened, the second run must not open it again. For the others, the port
// stays closed with a count of 0.
TEST(MemoryComPort, OperationsThatOpenAClosedPortAndThoseThatDoNot)
{
    const struct {
        const char* op;
        std::function<void(MemoryComPort&)> run;
        bool opens;
    } rows[] = {
        {"PutString", [](MemoryComPort& p) { p.PutString("ab"); }, true},
        {"PutChar", [](MemoryComPort& p) { p.PutChar('a'); }, true},
        {"GetChar", [](MemoryComPort& p) { p.GetChar(); }, true},
        {"CharReady", [](MemoryComPort& p) { EXPECT_FALSE(p.CharReady()); }, false},
        {"FlushInBuffer", [](MemoryComPort& p) { p.FlushInBuffer(); }, false},
        {"InBuffUsed", [](MemoryComPort& p) { EXPECT_EQ(p.InBuffUsed(), 0); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.op);
        MemoryComPort port;
        row.run(port);
        EXPECT_EQ(port.Open(), row.opens);
        EXPECT_EQ(port.openCount(), row.opens ? 1 : 0);
        row.run(port);
        EXPECT_EQ(port.openCount(), row.opens ? 1 : 0) << "an open port was opened again";
    }
}

TEST(MemoryComPort, RecordsWritesInOrder)
{
    MemoryComPort port;
    // Opening for the write logs "open COM1" once, COM1 being the default number.
    port.PutString("ab");
    port.PutChar('\0');
    port.PutString("c");
    // The explicit length keeps the embedded NUL byte, which a C string would cut off.
    EXPECT_EQ(port.written(), QByteArray("ab\0c", 4));
    EXPECT_EQ(port.takeWritten(), QByteArray("ab\0c", 4));
    EXPECT_TRUE(port.written().isEmpty());
    EXPECT_EQ(port.log(), QStringList{QStringLiteral("open COM1")});
}

// Bytes fed before opening are dropped without a notification. Only the feed of "kept" notifies,
// once.
TEST(MemoryComPort, BytesFedWhileClosedAreLost)
{
    MemoryComPort port;
    int notifications = 0;
    port.OnTriggerAvail = [&](quint16) { ++notifications; };
    port.feed("lost");
    port.setOpen(true);
    EXPECT_FALSE(port.CharReady());
    port.feed("kept");
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(port.InBuffUsed(), 4);
    // Closing drops what was waiting too.
    port.setOpen(false);
    // Closing empties the buffer, so reopening starts with 0 waiting.
    port.setOpen(true);
    EXPECT_EQ(port.InBuffUsed(), 0);
}

TEST(MemoryComPort, NotifiesSynchronouslyOrFromTheEventLoop)
{
    MemoryComPort port;
    port.setOpen(true);
    std::vector<quint16> counts;
    port.OnTriggerAvail = [&](quint16 n) { counts.push_back(n); };
    port.feed("ab");
    // The handler takes nothing, so the next notification reports the total: 2 + 1 = 3.
    ASSERT_EQ(counts, std::vector<quint16>{2});  // untaken bytes stay
    port.feedQueued("c");
    // feedQueued delivers only from the event loop, which waitUntil then runs.
    EXPECT_EQ(counts.size(), 1u) << "a queued feed arrived before the event loop ran";
    ASSERT_TRUE(test::waitUntil([&] { return counts.size() == 2; }));
    EXPECT_EQ(counts[1], 3);
}

// Feeds made inside the handler do not call it again at once. After it returns it is called once
// more with the total: 2 + 2 + 1 = 5.
TEST(MemoryComPort, HandlerIsNotReenteredAndHearsOnceMoreAfterwards)
{
    MemoryComPort port;
    port.setOpen(true);
    int depth = 0, deepest = 0;
    std::vector<quint16> counts;
    QByteArray got;
    port.OnTriggerAvail = [&](quint16 n) {
        deepest = std::max(deepest, ++depth);
        counts.push_back(n);
        if (counts.size() == 1) {
            port.feed("12");
            port.feed("3");
        } else {
            while (port.CharReady())
                got += port.GetChar();
        }
        --depth;
    };
    port.feed("ab");
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(counts, (std::vector<quint16>{2, 5}));
    EXPECT_EQ(got, QByteArray("ab123"));
}

// Closing empties the buffer, so CharReady turns false and the loop stops after two of the six
// bytes.
TEST(MemoryComPort, CloseInsideTheHandlerEndsItsReadLoop)
{
    MemoryComPort port;
    port.setOpen(true);
    QByteArray got;
    port.OnTriggerAvail = [&](quint16) {
        while (port.CharReady()) {
            got += port.GetChar();
            if (got.size() == 2)
                port.setOpen(false);
        }
    };
    port.feed("abcdef");
    EXPECT_EQ(got, QByteArray("ab"));
    EXPECT_FALSE(port.Open());
}

// unplug emits deviceLost only when it closes an open port. The second unplug finds the port
// already closed. The signal's text names the port.
TEST(MemoryComPort, UnplugClosesAndReportsOnce)
{
    MemoryComPort port;
    QSignalSpy lost(&port, &ComPort::deviceLost);
    port.unplug();
    EXPECT_EQ(lost.count(), 0) << "a closed port has nothing to lose";
    port.setOpen(true);
    port.feed("x");
    port.unplug();
    port.unplug();
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.CharReady());
    EXPECT_TRUE(lost.at(0).at(0).toString().contains(QStringLiteral("COM1")));
}

// failNextOpen makes only the next open attempt throw, and nothing is written on that attempt. The
// failed attempt is not counted by openCount. Port 0 throws until choosePort supplies a number,
// which then becomes the port's number.
TEST(MemoryComPort, FailedOpenThrowsOnceAndPortZeroAsks)
{
    MemoryComPort port;
    port.failNextOpen(QStringLiteral("COM1 does not exist"));
    EXPECT_THROW(port.PutString("x"), PortError);
    EXPECT_FALSE(port.Open());
    EXPECT_TRUE(port.written().isEmpty());
    port.PutString("x");
    EXPECT_TRUE(port.Open());
    EXPECT_EQ(port.openCount(), 1);

    MemoryComPort zero;
    zero.setComNumber(0);
    EXPECT_THROW(zero.setOpen(true), PortError);
    zero.choosePort = [] { return std::optional<int>(5); };
    zero.setOpen(true);
    EXPECT_EQ(zero.ComNumber(), 5);
    EXPECT_EQ(zero.log(), (QStringList{QStringLiteral("open failed: no port selected"), QStringLiteral("open COM5")}));
}

}  // namespace
}  // namespace zelt
