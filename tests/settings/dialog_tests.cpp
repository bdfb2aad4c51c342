// SPDX-License-Identifier: GPL-3.0-or-later
// The ID and wait dialogs: shown from the main window's labels, their value
// formats and guards, the ID field's key filter, and the ID they start with.
#include "SettingsTool.h"

#include "platform/Widgets.h"
#include "settings/TForm3.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zelt;
using namespace zelt::test;

namespace {

// Each test builds its own DialogTool. The two accessors reach the dialogs held by the tool's app,
// so each test starts with dialogs in their initial state.
struct DialogTool : SettingsTool {
    TForm3& form3() { return app->form3(); }
    TForm6& form6() { return app->form6(); }
};

// A plain mouse click on Label17 leaves the ID dialog hidden, and only the doubleClicked signal
// opens it. Opening moves focus into Edit1 and writes nothing to the port.
TEST(IdDialog, OpensFromTheMyIdLabelWithTheFocusInItsField)
{
    DialogTool t;
    ASSERT_FALSE(t.form3().isVisible());
    QTest::mouseClick(t.f->Label17, Qt::LeftButton);  // a single click does not open it
    EXPECT_FALSE(t.form3().isVisible());
    emit t.f->Label17->doubleClicked();
    EXPECT_TRUE(t.form3().isVisible());
    EXPECT_EQ(t.form3().focusWidget(), t.form3().Edit1);
    EXPECT_EQ(t.form3().windowTitle(), QStringLiteral("Set_My_ID"));
    EXPECT_EQ(t.written(), QByteArray());
}

// A new tool per case keeps written bytes and the refresh flag from leaking between cases. The
// bytes sent are 'Y' plus formatIdValue's three digits, and Edit1 is rewritten with those digits.
// For example, typed "300" sends "Y000" and shows "000". A refresh is requested, the dialog hides,
// and no message is raised.
TEST(IdDialog, SendsThreeDigitsShowsThemAndHides)
{
    const struct {
        const char* typed;
        const char* bytes;
        const char* shown;
    } cases[] = {
        {"", "Y000", "000"}, {"300", "Y000", "000"}, {"42", "Y042", "042"},
        {"7", "Y007", "007"}, {"255", "Y255", "255"}, {"256", "Y000", "000"},
    };
    for (const auto& c : cases) {
        DialogTool t;
        t.form3().show();
        t.form3().Edit1->setText(QString::fromLatin1(c.typed));
        t.form3().Button1->click();
        EXPECT_EQ(t.written(), QByteArray(c.bytes)) << c.typed;
        EXPECT_EQ(t.form3().Edit1->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_TRUE(t.refreshRequested()) << c.typed;
        EXPECT_FALSE(t.form3().isVisible()) << c.typed;
        EXPECT_TRUE(t.dialogs.messages.isEmpty()) << c.typed;
    }
}

// Two refusals are covered: loggerReady at 0, and a ready logger while an exchange runs. In both,
// nothing is written or queued, the dialog stays open with its text unchanged, and the tick
// remains kParkedTick.
TEST(IdDialog, RefusedWithoutAReadyLoggerOrDuringAnExchange)
{
    for (const bool ready : {false, true}) {
        DialogTool t;
        t.f->loggerReady = ready ? 1 : 0;
        if (ready)
            t.exchangeRunning();
        t.form3().show();
        t.form3().Edit1->setText(QStringLiteral("42"));
        t.form3().Button1->click();
        EXPECT_EQ(t.written(), QByteArray()) << ready;
        EXPECT_TRUE(t.form3().isVisible()) << ready;
        EXPECT_EQ(t.form3().Edit1->text(), QStringLiteral("42"));
        EXPECT_TRUE(t.f->queuedCommand1.empty());
        EXPECT_EQ(t.tick(), SettingsTool::kParkedTick);
    }
}

// setText bypasses the key filter, so "4a" reaches the parser. The error goes to the dialogs'
// message list, nothing is written or queued, the dialog stays open, and the port reports not
// open.
TEST(IdDialog, PastedTextThatIsNotAnIntegerIsReported)
{
    DialogTool t;
    t.form3().show();
    t.form3().Edit1->setText(QStringLiteral("4a"));  // as pasted; typing cannot give it
    t.form3().Button1->click();
    EXPECT_EQ(t.written(), QByteArray());
    ASSERT_EQ(t.dialogs.messages.size(), 1);
    EXPECT_EQ(t.dialogs.messages[0], QStringLiteral("'4a' is not a valid integer value"));
    EXPECT_TRUE(t.form3().isVisible());
    EXPECT_FALSE(t.port.Open());
    EXPECT_TRUE(t.f->queuedCommand1.empty());
}

// Typed keys other than digits are dropped, so "1a2-b 3.+x" leaves "123", while Backspace and
// Delete still edit the text.
TEST(IdDialog, FieldTakesOnlyDigitsAndBackspace)
{
    DialogTool t;
    t.form3().show();
    QLineEdit* edit = t.form3().Edit1;
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("1a2-b 3.+x"));
    EXPECT_EQ(edit->text(), QStringLiteral("123"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QStringLiteral("2"));
    typeText(edit, QStringLiteral("９"));  // a full-width digit is not one of the keys
    EXPECT_EQ(edit->text(), QStringLiteral("2"));

    // Text composed with an input method is judged the same way.
    QTest::keyClick(edit, Qt::Key_End);
    const struct {
        QString commit;
        const char* after;
    } composed[] = {{QStringLiteral("45"), "245"}, {QStringLiteral("6ａ"), "245"}, {QStringLiteral("ID"), "245"}};
    // An input-method commit is taken whole or not at all. "45" is appended, but "6ａ" is dropped
    // entirely, including its valid '6', and "ID" is dropped too.
    for (const auto& c : composed) {
        QInputMethodEvent event;
        event.setCommitString(c.commit);
        QCoreApplication::sendEvent(edit, &event);
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.after)) << c.commit.toStdString();
    }

    const struct {
        int key;
        const char* text;
        bool passes;
    } keys[] = {
        {Qt::Key_0, "0", true},         {Qt::Key_9, "9", true},       {Qt::Key_Backspace, "\b", true},
        {Qt::Key_Backspace, "", true},  {Qt::Key_Left, "", true},     {Qt::Key_Tab, "\t", true},
        {Qt::Key_Delete, "\x7f", true}, {Qt::Key_A, "a", false},      {Qt::Key_Minus, "-", false},
        {Qt::Key_Space, " ", false},    {Qt::Key_Return, "\r", false}, {Qt::Key_Escape, "\x1b", false},
        {Qt::Key_V, "\x16", false},     {Qt::Key_1, "12", false},
    };
    // idFieldAcceptsKey judges the key code and its text together. Digits, Backspace with or
    // without text, Left, Tab and Delete pass. Letters, minus, space, Return, Escape and control
    // text such as 0x16 on Key_V fail, and Key_1 carrying the two characters "12" fails too.
    for (const auto& k : keys)
        EXPECT_EQ(idFieldAcceptsKey(k.key, QString::fromLatin1(k.text)), k.passes) << k.text;
}

// Edit1 starts at "00". A later "@M=" reply that sets Label18 to "042" does not reach it, so
// reopening the dialog still shows "00".
TEST(IdDialog, KeepsTheIdOfItsCreationUntilEdited)
{
    DialogTool t;
    EXPECT_EQ(t.form3().Edit1->text(), QStringLiteral("00"));
    t.send("@M= 0042\n");
    ASSERT_EQ(t.f->Label18->text(), QStringLiteral("042"));
    emit t.f->Label17->doubleClicked();
    EXPECT_EQ(t.form3().Edit1->text(), QStringLiteral("00"));
}

// Each case starts fresh, and emitting Label30's clicked signal opens the wait dialog. The case
// with no typed text sends the untouched starting text "5" as "w05". Out-of-range values ("100",
// "-1") and empty text send "w00".
TEST(WaitDialog, OpensFromItsLabelAndSendsTwoDigits)
{
    const struct {
        const char* typed;
        const char* bytes;
        const char* shown;
    } cases[] = {
        {nullptr, "w05", "05"},  // the starting text "5"
        {"100", "w00", "00"}, {"9", "w09", "09"}, {"", "w00", "00"}, {"99", "w99", "99"}, {"-1", "w00", "00"},
    };
    for (const auto& c : cases) {
        DialogTool t;
        QTest::mouseClick(t.f->Label30, Qt::LeftButton);
        emit t.f->Label30->clicked();
        ASSERT_TRUE(t.form6().isVisible());
        EXPECT_EQ(t.form6().windowTitle(), QStringLiteral("WaitOption"));
        if (c.typed)
            t.form6().Edit1->setText(QString::fromLatin1(c.typed));
        t.form6().Button1->click();
        EXPECT_EQ(t.written(), QByteArray(c.bytes));
        EXPECT_EQ(t.form6().Edit1->text(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(t.refreshRequested());
        EXPECT_FALSE(t.form6().isVisible());
    }
}

// The wait field has no key filter, so typed "abc" reaches the parser. It is reported as a
// message, nothing is written, and the dialog stays open.
TEST(WaitDialog, GuardsAndTypedTextThatIsNotAnInteger)
{
    DialogTool t;
    t.form6().show();
    t.form6().Edit1->clear();
    QTest::keyClicks(t.form6().Edit1, QStringLiteral("abc"));  // typing is not filtered here
    t.form6().Button1->click();
    EXPECT_EQ(t.written(), QByteArray());
    ASSERT_EQ(t.dialogs.messages.size(), 1);
    EXPECT_EQ(t.dialogs.messages[0], QStringLiteral("'abc' is not a valid integer value"));
    EXPECT_TRUE(t.form6().isVisible());

    // Each guard blocks in turn: first a running exchange, then a logger that is not ready. The
    // text stays "3", not padded, after each refusal. Setting loggerReady back to 1 lets the next
    // click send "w03" and hide the dialog.
    t.form6().Edit1->setText(QStringLiteral("3"));
    t.exchangeRunning();
    t.form6().Button1->click();
    EXPECT_EQ(t.written(), QByteArray());
    EXPECT_TRUE(t.form6().isVisible());
    t.port.setOpen(false);
    t.f->loggerReady = 0;
    t.form6().Button1->click();
    EXPECT_EQ(t.written(), QByteArray());
    EXPECT_EQ(t.form6().Edit1->text(), QStringLiteral("3"));
    t.f->loggerReady = 1;
    t.form6().Button1->click();
    EXPECT_EQ(t.written(), QByteArray("w03"));
    EXPECT_FALSE(t.form6().isVisible());
}

}  // namespace
