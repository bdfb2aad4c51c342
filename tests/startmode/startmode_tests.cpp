// SPDX-License-Identifier: GPL-3.0-or-later
// Recording start mode: the start-mode box, the reservation label and query,
// and the reservation dialog with its checks, day correction and key filter.
#include "data/StartMode.h"
#include "data/TForm5.h"
#include "link/ComPort.h"
#include "platform/PeriodicTimer.h"
#include "tests/AppFixture.h"
#include "tests/settings/SettingsTool.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zelt::test {
namespace {

// Tests how the start-mode box on the main window turns each chosen or typed text into a command
// and a queue of follow-up commands. They also cover the reservation label and dialog, the query
// label, and the dialog's day check and key filter. StartModeTool builds a linked main window and
// dialog with a fixed clock text and reservation text, and clears the port. Each test then drives
// a box, label or dialog button and reads the written bytes, the three queued commands, the timer
// interval and any dialog messages. The tick is parked at an hour so no timer tick can interfere
// with a test.
constexpr int kParkedTick = 3600000;
const QString kNow = QStringLiteral("2024/01/05 12:34:56");

// Each test makes its own tool, and thus its own fixture, so that state such as reservationState
// or written bytes never carries over between table rows.
struct StartModeTool : LinkedTool {
    TForm5& d;

    StartModeTool() : d(app->form5())
    {
        // An interval of 0 is read later as "tick stopped" and 1000 as "tick running", so the
        // parked value must differ from both.
        f->Timer1->setInterval(kParkedTick);  // no tick during a test
        f->nowText = kNow;
        // Fixed reservation text "01/05 12:34", which matches kNow, so the dialog opens with a key
        // of reservationKey(1, 5, 12, 34) unless a test changes it.
        f->reservationText = QStringLiteral("01/05 12:34");
        f->reservationState = 0;
        // Drops any bytes written while the fixture started, so written() in a test returns only
        // what that test caused.
        port.takeWritten();
    }

    // The user picks an item of the start-mode box.
    void choose(const QString& text)
    {
        // Selecting by text and then emitting activated imitates a user's pick; setCurrentIndex
        // alone is a program change and would not count as a choice.
        const int index = f->ComboBox4->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        f->ComboBox4->setCurrentIndex(index);
        emit f->ComboBox4->activated(index);
    }
    void setBoxes(const char* month, const char* day, const char* hour, const char* minute)
    {
        d.ComboBox1->setEditText(QString::fromLatin1(month));
        d.ComboBox2->setEditText(QString::fromLatin1(day));
        d.ComboBox3->setEditText(QString::fromLatin1(hour));
        d.ComboBox4->setEditText(QString::fromLatin1(minute));
    }
    void confirm() { d.Button1->click(); }
    // takeWritten empties the port's record, so two calls in a row return the bytes, then an empty
    // array.
    QByteArray written() { return port.takeWritten(); }
    // An interval of 0 means the periodic tick is stopped while a command exchange runs.
    int tick() const { return f->Timer1->interval(); }
};

TEST(StartModeBox, EachChoiceSendsItsCommandAndQueuesTheFollowUp)
{
    // One row for each choice: the reservation state before it, the bytes sent at once, the three
    // commands queued for later end marks, and whether the tick stops.
    struct Row {
        const char* text;
        int reservationState;
        QByteArray sent;
        const char* q1;
        const char* q2;
        const char* q3;
        bool tickStopped;
    };
    // For a reserved start with state 1 or 2, the start command "s" plus the clock goes out at
    // once, then "l" plus the reservation text, "f" and "t" wait for end marks. With state 0 the
    // dialog opens instead, as the next test shows.
    const Row rows[] = {
        {"今すぐ開始", 0, "s2024/01/05 12:34:56", "t", "", "", true},
        {"Sleep", 0, "f", "p", "", "", true},
        {"予約開始", 1, "s2024/01/05 12:34:56", "l01/05 12:34", "f", "t", true},
        {"予約開始", 2, "s2024/01/05 12:34:56", "l01/05 12:34", "f", "t", true},
    };
    for (const Row& r : rows) {
        StartModeTool t;
        t.f->reservationState = r.reservationState;
        t.choose(QString::fromUtf8(r.text));
        SCOPED_TRACE(r.text);
        EXPECT_EQ(t.written(), r.sent);
        // The port stays open because at least one follow-up command is still queued.
        EXPECT_TRUE(t.port.Open());
        EXPECT_EQ(t.f->queuedCommand1.view(), r.q1);
        EXPECT_EQ(t.f->queuedCommand2.view(), r.q2);
        EXPECT_EQ(t.f->queuedCommand3.view(), r.q3);
        EXPECT_EQ(t.tick() == 0, r.tickStopped);
        // No row opens the dialog, because a reservation state other than 0 means a time was
        // already confirmed.
        EXPECT_FALSE(t.d.isVisible());
    }
}

TEST(StartModeBox, ReportedStartTypedAndUnknownTexts)
{
    StartModeTool t;
    // The settings report puts "開始" into the box: that sends nothing.
    t.f->ComboBox4->showText(QStringLiteral("開始"));
    // showText stands for a program change such as a settings report, which sends nothing.
    EXPECT_TRUE(t.written().isEmpty());
    EXPECT_TRUE(t.f->queuedCommand1.empty());

    // The user re-chooses it by typing into the box: nothing goes out while
    // the text is typed, "o" once it is confirmed with Return.
    t.f->ComboBox4->showText(QString());
    typeText(t.f->ComboBox4, QStringLiteral("開始"));
    EXPECT_TRUE(t.written().isEmpty());
    QTest::keyClick(t.f->ComboBox4, Qt::Key_Return);
    // Only the Return confirmation acts on the typed text. It sends "o", queues "p" and stops the
    // tick, which is the same pattern as the "Sleep" row.
    EXPECT_EQ(t.written(), QByteArray("o"));
    EXPECT_EQ(t.f->queuedCommand1.view(), "p");
    EXPECT_EQ(t.tick(), 0);

    // A text that names no start mode sends nothing and leaves the queue as
    // it was: nothing is left to go out at the next end mark.
    StartModeTool u;
    u.f->ComboBox4->showText(QString());
    // "Sle" is only the start of "Sleep", and a partial text counts as naming no mode.
    typeText(u.f->ComboBox4, QStringLiteral("Sle"));
    QTest::keyClick(u.f->ComboBox4, Qt::Key_Return);
    EXPECT_TRUE(u.written().isEmpty());
    EXPECT_TRUE(u.f->queuedCommand1.empty());
    // The tick keeps its parked interval, which shows that no exchange was started.
    EXPECT_EQ(u.tick(), kParkedTick);
}

TEST(StartModeBox, NothingWithoutAReadyLoggerOrWhileTheLineIsBusy)
{
    StartModeTool notReady;
    // loggerReady at 0 blocks every choice before anything is written or queued.
    notReady.f->loggerReady = 0;
    notReady.choose(QStringLiteral("Sleep"));
    EXPECT_TRUE(notReady.written().isEmpty());
    EXPECT_TRUE(notReady.f->queuedCommand1.empty());

    // A download in progress: its data must not meet a start command.
    StartModeTool downloading;
    downloading.f->downloadActive = 1;
    downloading.choose(QStringLiteral("今すぐ開始"));
    EXPECT_TRUE(downloading.written().isEmpty());
    EXPECT_TRUE(downloading.f->queuedCommand1.empty());
    EXPECT_EQ(downloading.tick(), kParkedTick);
}

// State 0 means no reservation was confirmed yet. The choice then shows the dialog and sets state
// 2, and the start is held until the dialog is confirmed.
TEST(StartModeBox, FirstReservedStartWaitsForTheDialogThenRunsFourExchanges)
{
    StartModeTool t;
    t.choose(QStringLiteral("予約開始"));
    EXPECT_TRUE(t.written().isEmpty());
    EXPECT_TRUE(t.d.isVisible());
    EXPECT_EQ(t.f->reservationState, 2);
    EXPECT_TRUE(t.f->queuedCommand1.empty());
    EXPECT_EQ(t.tick(), kParkedTick);
    // The dialog shows the reservation text.
    EXPECT_EQ(t.d.ComboBox1->currentText(), QStringLiteral("01"));
    EXPECT_EQ(t.d.ComboBox2->currentText(), QStringLiteral("05"));
    EXPECT_EQ(t.d.ComboBox3->currentText(), QStringLiteral("12"));
    EXPECT_EQ(t.d.ComboBox4->currentText(), QStringLiteral("34"));

    t.setBoxes("03", "07", "08", "30");
    t.confirm();
    EXPECT_FALSE(t.d.isVisible());
    EXPECT_EQ(t.f->reservationText, QStringLiteral("03/07 08:30"));
    EXPECT_EQ(t.f->Label25->text(), QStringLiteral("03/07 08:30"));
    EXPECT_EQ(t.f->reservationState, 1);
    // 03/07 lies far beyond the shown key of 01/05, so the far-ahead notice appears. The time is
    // still taken and state becomes 1.
    EXPECT_EQ(t.dialogs.messages, QStringList{QStringLiteral("ずいぶんさきですけど、よいですか？")});

    EXPECT_EQ(t.written(), QByteArray("s2024/01/05 12:34:56"));
    EXPECT_EQ(t.tick(), 0);
    const QByteArray next[] = {"l03/07 08:30", "f", "t"};
    // Each "#" end mark from the logger sends the next queued command, in the order l, f, t, and
    // the port stays open in between.
    for (const QByteArray& command : next) {
        t.send("#");
        EXPECT_EQ(t.written(), command);
        EXPECT_TRUE(t.port.Open());
    }
    // The last exchange's end mark closes the port and restarts the tick.
    t.send("#");
    EXPECT_TRUE(t.written().isEmpty());
    EXPECT_FALSE(t.port.Open());
    // After the fourth exchange nothing is left in the queue, so the port closes and the tick
    // resumes at 1000 ms.
    EXPECT_EQ(t.tick(), 1000);
}

TEST(ReservationDialog, ConfirmedKeyDifferenceGivesItsNotice)
{
    struct Row {
        const char *month, *day, *hour, *minute;
        QStringList messages;
    };
    const QString far = QStringLiteral("ずいぶんさきですけど、よいですか？");
    const QString nextYear = QStringLiteral("来年の話ですけど、よいですか？");
    // By the comments on the rows, 01/20 against 01/05 is 150000 key units, so 10000 per day. Up
    // to 150000 gives no notice and 160000 gives the far notice. A time before the shown key, such
    // as 01/04 00:00, gives the next-year notice instead.
    const Row rows[] = {
        {"01", "05", "12", "34", {}},
        {"01", "20", "12", "34", {}},          // 150000 units
        {"01", "21", "12", "34", {far}},       // 160000 units
        {"12", "31", "23", "59", {far}},
        {"01", "04", "00", "00", {nextYear}},
    };
    for (const Row& r : rows) {
        StartModeTool t;
        // The label opens the dialog even when the logger is not ready, because confirming from
        // the label only stores the time.
        t.f->loggerReady = 0;  // the label needs no ready logger
        emit t.f->Label25->doubleClicked();
        ASSERT_TRUE(t.d.isVisible());
        // reservationKeyAtShow is taken when the dialog shows, and every row compares against it.
        EXPECT_EQ(t.d.reservationKeyAtShow, reservationKey(1, 5, 12, 34));
        t.setBoxes(r.month, r.day, r.hour, r.minute);
        t.confirm();
        const QString expectedText = QStringLiteral("%1/%2 %3:%4").arg(r.month, r.day, r.hour, r.minute);
        SCOPED_TRACE(expectedText.toStdString());
        EXPECT_EQ(t.dialogs.messages, r.messages);
        // Taken in any case, without sending anything.
        EXPECT_EQ(t.f->reservationText, expectedText);
        EXPECT_EQ(t.f->reservationState, 1);
        EXPECT_TRUE(t.written().isEmpty());
    }
}

TEST(ReservationDialog, TimeConfirmedFromTheLabelIsSentAtOnceByALaterChoice)
{
    StartModeTool t;
    emit t.f->Label25->doubleClicked();
    t.setBoxes("02", "14", "07", "05");
    t.confirm();
    // Confirming after a label double-click only stores the time and sends nothing.
    EXPECT_TRUE(t.written().isEmpty());
    t.choose(QStringLiteral("予約開始"));
    EXPECT_FALSE(t.d.isVisible());
    EXPECT_EQ(t.written(), QByteArray("s2024/01/05 12:34:56"));
    // Because the state is now 1, the later choice skips the dialog and queues the stored "02/14
    // 07:05" behind the start command.
    EXPECT_EQ(t.f->queuedCommand1.view(), "l02/14 07:05");
}

TEST(ReservationDialog, ConfirmingRunsTheBoxAgainWithTheTextItShowsThen)
{
    // The box may have been changed (by a report) while the dialog was open:
    // the confirmation acts on what it shows.
    const std::pair<const char*, QByteArray> rows[] = {{"記録開始", ""}, {"Sleep", "f"}};
    for (const auto& [shown, sent] : rows) {
        StartModeTool t;
        t.choose(QStringLiteral("予約開始"));
        // The main box text is changed while the dialog is open. The confirmation reruns the box
        // with that text rather than with the choice that opened the dialog.
        t.f->ComboBox4->setEditText(QString::fromUtf8(shown));
        t.confirm();
        SCOPED_TRACE(shown);
        EXPECT_EQ(t.written(), sent);
        EXPECT_EQ(t.f->reservationState, 1);
        // A text that names no mode sends nothing and queues nothing, but the reservation state
        // still becomes 1.
        EXPECT_EQ(t.f->queuedCommand1.view(), sent.isEmpty() ? "" : "p");
    }
}

TEST(ReservationDialog, ShownWithAOneDigitHour)
{
    StartModeTool t;
    t.f->reservationText = QStringLiteral("03/07 8:30");
    t.d.show();
    // "8:30" splits into hour "8", which is padded to two digits as "08", and the key uses the
    // numbers 3, 7, 8, 30.
    EXPECT_EQ(t.d.ComboBox3->currentText(), QStringLiteral("08"));
    EXPECT_EQ(t.d.ComboBox4->currentText(), QStringLiteral("30"));
    EXPECT_EQ(t.d.reservationKeyAtShow, reservationKey(3, 7, 8, 30));
}

TEST(ReservationDialog, ImpossibleDayIsCorrectedWithinASecond)
{
    struct Row {
        const char* month;
        const char* day;
        const char* shown;
        const char* message;
    };
    // Each row gives a month and day, the day the box should end on, and the expected message. For
    // 02/29 a different question appears and the day stays 29. An in-range day such as 01/31 gives
    // no message.
    const Row rows[] = {
        {"04", "31", "30", "その日は指定できません"},
        {"02", "30", "28", "その日は指定できません"},
        {"02", "31", "28", "その日は指定できません"},
        {"02", "29", "29", "うるう年ですか？"},
        {"11", "31", "30", "その日は指定できません"},
        {"01", "31", "31", nullptr},
    };
    for (const Row& r : rows) {
        StartModeTool t;
        t.d.show();
        t.d.ComboBox1->setEditText(QString::fromLatin1(r.month));
        const int index = t.d.ComboBox2->findText(QString::fromLatin1(r.day));
        t.d.ComboBox2->setCurrentIndex(index);
        emit t.d.ComboBox2->activated(index);
        SCOPED_TRACE(std::string(r.month) + "/" + r.day);
        EXPECT_EQ(t.dialogs.messages,
                  r.message ? QStringList{QString::fromUtf8(r.message)} : QStringList{});
        // pendingDay is set at once when the check runs, and the box text catches up to it later,
        // inside the wait.
        EXPECT_EQ(t.d.pendingDay, QString::fromLatin1(r.shown).toInt());
        EXPECT_TRUE(waitFor([&] { return t.d.ComboBox2->currentText() == QString::fromLatin1(r.shown); }, 2500));
    }
}

TEST(ReservationDialog, TypedDaysAreCheckedAndTheDayBoxKeepsThePendingDay)
{
    StartModeTool t;
    t.d.show();
    t.d.ComboBox1->setEditText(QStringLiteral("02"));
    t.d.ComboBox2->setEditText(QStringLiteral("01"));
    // Under the key filter, "01" plus "3" becomes "13" and then "0" makes "30". That completes
    // February 30, which is checked like a picked day and becomes 28.
    QTest::keyClicks(t.d.ComboBox2, QStringLiteral("30"));
    EXPECT_EQ(t.dialogs.messages, QStringList{QStringLiteral("その日は指定できません")});
    EXPECT_EQ(t.d.pendingDay, 28);
    ASSERT_TRUE(waitFor([&] { return t.d.ComboBox2->currentText() == QStringLiteral("28"); }, 2500));

    // A day set by the program is put back to the pending day.
    t.d.ComboBox2->setEditText(QStringLiteral("15"));
    // Any day text that differs from pendingDay is put back to it, even one set by the program.
    EXPECT_TRUE(waitFor([&] { return t.d.ComboBox2->currentText() == QStringLiteral("28"); }, 2500));
}

TEST(ReservationKeyFilter, PreparedTextBeforeADigit)
{
    // Text of three or more characters keeps its first two ("2024" gives "20"). Empty or blank
    // text becomes "00", other text is trimmed (" 7 " gives "7"), and "05" stays as it is.
    const std::pair<const char*, const char*> rows[] = {
        {"123", "12"}, {"", "00"}, {"  ", "00"}, {" 7 ", "7"}, {"05", "05"}, {"2024", "20"},
    };
    for (const auto& [before, after] : rows)
        EXPECT_EQ(reservationBoxBeforeDigit(QString::fromLatin1(before)), QString::fromLatin1(after)) << before;
}

// The keys go where a user's keys go: to the box, which has the focus (its
// line edit hands the focus on to it).
TEST(ReservationKeyFilter, KeysTypedIntoABoxKeepItAtTwoDigits)
{
    struct Row {
        const char* before;
        const char* keys;
        const char* after;
    };
    // Each digit key leaves the last two digits: "12" is the prepared text for "123", and then "4"
    // gives "24". Non-digit keys are dropped, so "3a4" after "12" acts like "34".
    const Row rows[] = {
        {"123", "4", "24"},   // cut to "12", then the digit
        {"", "7", "07"},      // "00", then the digit
        {"00", "08", "08"},
        {"00", "0812", "12"},
        {"05", "a", "05"},    // a letter changes nothing
        {"05", "x-/ ", "05"},
        {"12", "3a4", "34"},
    };
    for (const Row& r : rows) {
        StartModeTool t;
        t.d.show();
        // All four boxes share the filter, so each row is run on every box.
        for (QComboBox* box : {t.d.ComboBox1, t.d.ComboBox2, t.d.ComboBox3, t.d.ComboBox4}) {
            box->setEditText(QString::fromLatin1(r.before));
            box->setFocus();
            QTest::keyClicks(box, QString::fromLatin1(r.keys));
            EXPECT_EQ(box->currentText(), QString::fromLatin1(r.after))
                << box->objectName().toStdString() << " " << r.before << " + " << r.keys;
        }
    }
}

TEST(ReservationKeyFilter, ErasingKeysAndPastesDoNotGetPastTheFilter)
{
    StartModeTool t;
    t.d.show();
    QComboBox* hour = t.d.ComboBox3;
    hour->setEditText(QStringLiteral("08"));
    QApplication::clipboard()->setText(QStringLiteral("99"));
    ASSERT_EQ(QApplication::clipboard()->text(), QStringLiteral("99"));
    // Backspace, Delete and the Ctrl+V paste of "99" are all held back by the filter, so the hour
    // keeps "08".
    for (const Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete})
        QTest::keyClick(hour, key);
    QTest::keyClick(hour, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(hour->currentText(), QStringLiteral("08"));
}

TEST(ReservationQuery, AsksTheLoggerOnlyWhenReady)
{
    StartModeTool t;
    // Label26 asks the logger with "t" and leaves the port open for the answer. When loggerReady
    // is 0 it writes nothing and the port stays closed.
    emit t.f->Label26->doubleClicked();
    EXPECT_EQ(t.written(), QByteArray("t"));
    EXPECT_TRUE(t.port.Open());

    StartModeTool notReady;
    notReady.f->loggerReady = 0;
    emit notReady.f->Label26->doubleClicked();
    EXPECT_TRUE(notReady.written().isEmpty());
    EXPECT_FALSE(notReady.port.Open());
}

}  // namespace
}  // namespace zelt::test
