// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a real port tells its OnTriggerAvail handler that received bytes are
// waiting: from the event loop, never inside the handler itself. Bytes that
// arrive while the handler runs (a modal dialog's nested event loop) give
// one further call once it returns. An exception a handler lets out is
// reported and stops there, instead of unwinding through the event loop.
#include <QMetaObject>
#include <QtGlobal>
#include <functional>

namespace zelt {

class ComPort;

class ArrivalNotice {
public:
    // waiting: the bytes waiting now; 0 or less when none (or the port is
    // closed).
    ArrivalNotice(ComPort& port, std::function<qint64()> waiting);

    ~ArrivalNotice();
    ArrivalNotice(const ArrivalNotice&) = delete;
    ArrivalNotice& operator=(const ArrivalNotice&) = delete;

    // Bytes arrived: one call of the handler is posted to the event loop,
    // however many arrivals come before it runs.
    void arrived();

    // Bytes arrived, told by the event loop itself (the dispatch of the
    // port's read notification, not a read or a wait of the port's own):
    // the handler is called at once, without a further pass of the loop,
    // unless it is running or a call is already posted. A port that tells
    // of no arrivals while the handler runs gets one further call, posted,
    // when an event loop ran inside the handler and bytes wait after it.
    void arrivedFromLoop();

private:
    void notifyNow();
    bool watchingLoop();

    QMetaObject::Connection awake_, aboutToBlock_;
    quint64 loopPasses_ = 0;

    ComPort& port_;
    std::function<qint64()> waiting_;
    bool dispatchPosted_ = false;
    bool inHandler_ = false;
    bool arrivedInHandler_ = false;
};

}  // namespace zelt
