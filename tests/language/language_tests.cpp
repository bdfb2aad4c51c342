// SPDX-License-Identifier: GPL-3.0-or-later
// English beside Japanese, as a user meets it: the language the tool starts
// in, the box in the main window that switches it (and is remembered), every
// text of every window, panel and dialog in the language chosen, every
// caption whole in its control, Qt's own dialogs in Japanese, and a CSV
// saved in English that is byte for byte the one saved in Japanese.
#include "data/DataFiles.h"
#include "data/TForm4.h"
#include "data/TForm5.h"
#include "graph/AnalysisPanel.h"
#include "graph/GraphFeature.h"
#include "graph/TForm2.h"
#include "platform/Dialogs.h"
#include "platform/Language.h"
#include "platform/SelectPortDialog.h"
#include "settings/TForm3.h"
#include "tests/AppFixture.h"
#include "tests/SimulatedTool.h"
#include "tests/WaitFor.h"
#include "tests/data/DataTool.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zelt;
using namespace zelt::test;

namespace {

TEST(Language, CommandLineThenTheUsersChoiceThenTheSystem)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);
    const QLocale unset = QLocale::c();
    struct Case {
        QStringList args;
        QString remembered;
        QLocale system;
        Language expected;
    };
    const Case cases[] = {
        {{}, {}, english, Language::English},
        {{}, {}, japanese, Language::Japanese},
        {{}, {}, german, Language::English},   // neither language: English
        {{}, {}, french, Language::English},
        {{}, {}, unset, Language::Japanese},   // no language set: Japanese is the default
        {{}, "ja", english, Language::Japanese},
        {{}, "en", japanese, Language::English},
        {{}, "ja", german, Language::Japanese},
        {{"zelt-view", "--lang", "en"}, "ja", japanese, Language::English},
        {{"zelt-view", "--lang", "ja"}, "en", english, Language::Japanese},
        {{"zelt-view", "--lang", "fr"}, "", english, Language::English},  // no such language: the next rule
        {{"zelt-view", "--lang"}, "", japanese, Language::Japanese},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseLanguage(c.args, c.remembered, c.system), c.expected)
            << c.args.join(' ').toStdString() << " / " << c.remembered.toStdString() << " / "
            << c.system.name().toStdString();
}

bool hasJapanese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x3000 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
               (u >= 0xFF00 && u <= 0xFFEF);
    });
}

struct ShownText {
    QString where;
    QString text;
};

QString nameOf(const QWidget* window, const QObject* o)
{
    return window->objectName() + QLatin1Char('/') + o->objectName() + QLatin1Char('(') +
           QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(')');
}

// Every text a window shows or can show of its own: its title, and of every
// control in it the caption, tooltip, list items, table headers, the
// progress format, the box's suffix; its actions' texts. What controls hold
// as data (the log memo's lines, the edit fields' values) is not the
// window's text and is not collected.
std::vector<ShownText> textsOf(QWidget* window)
{
    std::vector<ShownText> out;
    const auto add = [&](const QObject* o, const QString& what, const QString& text) {
        if (!text.trimmed().isEmpty())
            out.push_back({nameOf(window, o) + QLatin1Char(' ') + what, text});
    };
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    add(window, QStringLiteral("title"), window->windowTitle());
    for (QWidget* w : widgets) {
        add(w, QStringLiteral("tooltip"), w->toolTip());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(w, QStringLiteral("caption"), b->text());
        if (auto* l = qobject_cast<QLabel*>(w))
            add(w, QStringLiteral("caption"), l->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            add(w, QStringLiteral("title"), g->title());
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            add(w, QStringLiteral("shown"), c->currentText());
            for (int i = 0; i < c->count(); ++i)
                add(w, QStringLiteral("item"), c->itemText(i));
        }
        if (auto* e = qobject_cast<QLineEdit*>(w))
            add(w, QStringLiteral("placeholder"), e->placeholderText());
        if (auto* s = qobject_cast<QSpinBox*>(w))
            add(w, QStringLiteral("suffix"), s->suffix() + s->prefix() + s->specialValueText());
        if (auto* p = qobject_cast<QProgressBar*>(w))
            add(w, QStringLiteral("format"), p->format());
        if (auto* t = qobject_cast<QTableWidget*>(w)) {
            for (int i = 0; i < t->columnCount(); ++i)
                if (const QTableWidgetItem* h = t->horizontalHeaderItem(i))
                    add(w, QStringLiteral("column"), h->text());
            for (int i = 0; i < t->rowCount(); ++i)
                if (const QTableWidgetItem* h = t->verticalHeaderItem(i))
                    add(w, QStringLiteral("row"), h->text());
        }
        if (auto* list = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i)
                add(w, QStringLiteral("item"), list->item(i)->text());
        for (const QAction* a : w->actions()) {
            add(a, QStringLiteral("action"), a->text());
            add(a, QStringLiteral("action tooltip"), a->toolTip() == a->text().remove(QLatin1Char('&')) ? QString()
                                                                                                       : a->toolTip());
        }
    }
    return out;
}

// The texts in English mode that may stay Japanese, each with its reason.
bool allowedJapanese(const ShownText& t)
{
    // The language box offers Japanese by its own name, and says what it is
    // in both languages: a user who reads no English finds the way back.
    if (t.where.startsWith(QStringLiteral("Form1/LanguageBox")))
        return t.text == QStringLiteral("日本語") || t.text == QStringLiteral("言語 / Language");
    return false;
}

// A recording of 10 s at 5 ms with some motion in it.
std::vector<QByteArray> recording()
{
    std::vector<QByteArray> lines{"Start Year=2024 @1G=100", "date time,x(G),y(G),z(G),temperature(C)", "OK"};
    for (int i = 0; i < 2000; ++i)
        lines.push_back(QStringLiteral("2024/06/24 09:00:%1.%2, %3,-10, 100, 20.5")
                            .arg(i / 200, 2, 10, QLatin1Char('0'))
                            .arg((i % 200) * 5, 3, 10, QLatin1Char('0'))
                            .arg(i % 20 < 10 ? 50 : -50, 3)
                            .toLatin1());
    lines.insert(lines.end(), {"", "end", ""});
    return lines;
}

// The whole tool with every window and panel open as a user opens them:
// the main window, the graph of a recording with the readout pinned by a
// click, the interval analysis of a Shift+drag, the statistics, the ID,
// wait and reservation dialogs.
struct AllWindows : AppFixture {
    TForm1* f = nullptr;
    TForm2* g = nullptr;
    AnalysisPanel* panel = nullptr;

    explicit AllWindows(Language language)
    {
        arguments = {"zelt-view", "--lang", languageCode(language)};
        f = &start();
        f->show();
        // The settings rows too (the arrow label widens the window).
        if (f->height() < 600)
            QTest::mouseClick(f->Label20, Qt::LeftButton);
        g = &app->form2();
        f->Memo1->setLines(recording());
        QTest::mouseClick(f->Button12, Qt::LeftButton);
        EXPECT_TRUE(waitFor([this] { return g->isVisible(); }));
        QTest::mouseClick(g->FitButton, Qt::LeftButton);
        g->grab();
        // A click pins the readout; Shift+drag opens the analysis.
        QTest::mouseClick(g, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        QTest::mousePress(g, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 300));
        QTest::mouseMove(g, QPoint(400, 300));
        QTest::mouseRelease(g, Qt::LeftButton, Qt::ShiftModifier, QPoint(700, 300));
        panel = &GraphFeature::of(*g)->analysisPanel();
        EXPECT_TRUE(waitFor([this] { return panel->isVisible(); }));
        app->form4().show();
        EXPECT_TRUE(waitFor([this] { return !app->form4().Label3->text().isEmpty(); }));
        app->form3().show();
        app->form5().show();
        app->form6().show();
    }

    std::vector<QWidget*> windows() const
    {
        return {f, g, panel, &app->form3(), &app->form4(), &app->form5(), &app->form6()};
    }
};

// Runs open() and, once a modal window is up, hands it to look() and
// closes it.
void withModal(const std::function<void()>& open, const std::function<void(QWidget*)>& look)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen)
            return;
        seen = true;
        look(modal);
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
    });
    poll.start();
    open();
    EXPECT_TRUE(seen) << "no dialog came up";
}

// Qt's dialogs and the tool's own, as they come up: the message and
// question boxes, the input box, the open and save dialogs, the print
// dialog and the port choice.
std::vector<ShownText> dialogTexts()
{
    std::vector<ShownText> out;
    const auto collect = [&out](QWidget* dialog) {
        dialog->setObjectName(dialog->objectName().isEmpty() ? QString::fromLatin1(dialog->metaObject()->className())
                                                             : dialog->objectName());
        for (ShownText& t : textsOf(dialog))
            out.push_back(std::move(t));
    };
    QtDialogs dialogs(nullptr);
    withModal([&] { dialogs.message(QStringLiteral("Unexpected error")); }, collect);
    withModal([&] { dialogs.question(QStringLiteral("データ数不具合")); }, collect);
    QString value = QStringLiteral("5");
    withModal([&] { dialogs.inputQuery(QStringLiteral("5msec"), QString::fromUtf8("オンラインデータ取得します。秒数を指定してください"), value); },
              collect);
    FileRequest open;
    open.filter = QStringLiteral("CSV|*.csv");
    withModal([&] { dialogs.openFile(open); }, collect);
    FileRequest save;
    withModal([&] { dialogs.saveFile(save); }, collect);
    QPrinter printer;
    QPrintDialog print(&printer);
    withModal([&] { print.exec(); }, collect);
    SelectPortDialog ports({SerialDeviceInfo{}});
    withModal([&] { ports.exec(); }, collect);
    return out;
}

TEST(Language, NoJapaneseIsLeftInEnglishButData)
{
    AllWindows t(Language::English);
    ASSERT_EQ(currentLanguage(), Language::English) << "the translation did not load";
    std::vector<ShownText> texts;
    for (QWidget* w : t.windows())
        for (ShownText& s : textsOf(w))
            texts.push_back(std::move(s));
    // The pinned readout, the statistics and the analysis are there to be looked at.
    ASSERT_TRUE(t.g->Readout->isVisible());
    ASSERT_GT(texts.size(), 150u);
    for (ShownText& s : dialogTexts())
        texts.push_back(std::move(s));
    // What the analysis draws rather than shows in a control.
    texts.push_back({QStringLiteral("AnalysisPanel/Spectrum note"), t.panel->Spectrum->note()});
    QStringList japanese;
    for (const ShownText& s : texts)
        if (hasJapanese(s.text) && !allowedJapanese(s))
            japanese << s.where + QStringLiteral(": ") + s.text;
    EXPECT_TRUE(japanese.isEmpty()) << "Japanese in English mode:\n" << japanese.join('\n').toStdString();

    // The messages the tool composes with numbers and reasons.
    t.dialogs.messages.clear();
    t.f->Memo1->setLines({QByteArray()});
    t.f->Button12->click();
    for (const QString& m : t.dialogs.messages)
        EXPECT_FALSE(hasJapanese(m)) << m.toStdString();
    EXPECT_FALSE(t.dialogs.messages.isEmpty());
    for (const DataFileKind kind : {DataFileKind::Empty, DataFileKind::Binary, DataFileKind::NotRecording})
        EXPECT_FALSE(hasJapanese(loadAnywayQuestion(kind, QStringLiteral("/tmp/a.csv"))))
            << loadAnywayQuestion(kind, QStringLiteral("/tmp/a.csv")).toStdString();
    useLanguage(Language::Japanese);
}

// What a caption needs beside its text, as the style draws it: the room the
// control leaves its text, by the style's own measures.
int roomForText(QWidget* w)
{
    QStyle* style = w->style();
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton o;
        o.initFrom(b);
        o.text = b->text();
        return style->subElementRect(QStyle::SE_PushButtonContents, &o, b).width() -
               2 * style->pixelMetric(QStyle::PM_ButtonMargin, &o, b) / 2;
    }
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton o;
        o.initFrom(c);
        o.text = c->text();
        return style->subElementRect(QStyle::SE_CheckBoxContents, &o, c).width();
    }
    if (auto* box = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox o;
        o.initFrom(box);
        o.editable = box->isEditable();
        return style->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, box).width() - 4;
    }
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->contentsRect().width() - 2 * l->margin() - std::max(l->indent(), 0);
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) - 16;
    return w->width();
}

QStringList captionsOf(QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        text = l->wordWrap() || l->textFormat() == Qt::RichText ? QString() : l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        text = g->title();
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        QStringList all{c->currentText()};
        for (int i = 0; i < c->count(); ++i)
            all << c->itemText(i);
        return all;
    }
    // The mnemonic's mark is not drawn.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
    return text.split(QLatin1Char('\n'));
}

TEST(Language, EveryCaptionFitsItsControlInBothLanguages)
{
    for (const Language language : {Language::Japanese, Language::English}) {
        SCOPED_TRACE(languageCode(language).toStdString());
        AllWindows t(language);
        QStringList cut;
        for (QWidget* window : t.windows()) {
            for (QWidget* w : window->findChildren<QWidget*>()) {
                // Controls the window shows, not the parts of other controls
                // (a box's line edit, a table's headers).
                if (!w->isVisibleTo(window) || w->parentWidget() != window)
                    continue;
                if (w == t.g->Readout || w->objectName() == QStringLiteral("Summary"))
                    continue;  // sized to their text as they are shown
                // Values, not captions, in places the window's layout fixes
                // (the same in either language): the logger's clock and the
                // range box.
                if (w == t.f->Label6 || w == t.f->ComboBox5)
                    continue;
                const QFontMetrics metrics(w->font());
                const int room = roomForText(w);
                for (const QString& caption : captionsOf(w)) {
                    const int needed = metrics.horizontalAdvance(caption);
                    if (!caption.trimmed().isEmpty() && needed > room)
                        cut << QStringLiteral("%1 \"%2\": %3 px of text in %4 px")
                                   .arg(nameOf(window, w), caption)
                                   .arg(needed)
                                   .arg(room);
                }
            }
        }
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    }
    useLanguage(Language::Japanese);
}

TEST(Language, JapaneseModeShowsQtsDialogsAndTheEnglishMessagesInJapanese)
{
    AppFixture t;
    t.arguments = {"zelt-view", "--lang", "ja"};
    t.start();
    struct Case {
        Language language;
        QString cancel;
        QString unexpected;
        QString portLost;
    };
    const Case cases[] = {
        {Language::Japanese, QStringLiteral("キャンセル"), QStringLiteral("予期しないエラー"),
         QStringLiteral("%1 (%2) を開けません: %3")},
        {Language::English, QStringLiteral("Cancel"), QStringLiteral("Unexpected error"),
         QStringLiteral("Cannot open %1 (%2): %3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(languageCode(c.language).toStdString());
        useLanguage(c.language);
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), c.cancel);
        // The open dialog's own words: Japanese with Japanese, Qt's English with English.
        QFileDialog open;
        open.setOption(QFileDialog::DontUseNativeDialog);
        bool japanese = false;
        for (const ShownText& s : textsOf(&open))
            japanese = japanese || hasJapanese(s.text);
        EXPECT_EQ(japanese, c.language == Language::Japanese);
        EXPECT_EQ(translated(QStringLiteral("Unexpected error")), c.unexpected);
        EXPECT_EQ(translated(QStringLiteral("Cannot open %1 (%2): %3")), c.portLost);
    }
    useLanguage(Language::Japanese);
}

TEST(Language, TheBoxInTheMainWindowSwitchesTheCaptionsAndIsRemembered)
{
    AppFixture t;
    TForm1& f = t.start();
    f.show();
    QComboBox* box = t.app->languageBox;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, zelt::test::deadline(30000)));
    // Reachable: shown, enabled, inside the window at the size it opens at.
    ASSERT_TRUE(box->isVisible() && box->isEnabled());
    EXPECT_TRUE(f.rect().contains(box->geometry())) << box->geometry().x() << "," << box->geometry().y();
    EXPECT_EQ(box->currentText(), QStringLiteral("日本語"));
    EXPECT_EQ(f.Button30->text(), QStringLiteral("取得"));
    EXPECT_EQ(f.Button12->text(), QStringLiteral("グラフ"));
    EXPECT_EQ(f.ComboBox4->currentText(), QStringLiteral("記録開始"));

    // The user picks English: a click opens the list, a key moves, Enter takes it.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), QStringLiteral("English"));
    EXPECT_EQ(currentLanguage(), Language::English);
    EXPECT_EQ(f.Button30->text(), QStringLiteral("Get"));
    EXPECT_EQ(f.Button12->text(), QStringLiteral("Graph"));
    EXPECT_EQ(f.Button6->text(), QStringLiteral("Save"));
    EXPECT_EQ(f.Button4->text(), QStringLiteral("Connect"));
    EXPECT_EQ(f.ComboBox4->currentText(), QStringLiteral("Start mode"));
    EXPECT_EQ(f.ComboBox4->itemText(0), QStringLiteral("Start now"));
    EXPECT_EQ(t.preferences.value(QString::fromLatin1(kLanguagePreference), QString()), QStringLiteral("en"));

    // The next start remembers it.
    TForm1& again = t.start();
    EXPECT_EQ(t.app->languageBox->currentText(), QStringLiteral("English"));
    EXPECT_EQ(again.Button30->text(), QStringLiteral("Get"));

    // And back: the Japanese of the tool, exactly.
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again, zelt::test::deadline(30000)));
    t.app->languageBox->setFocus();
    QTest::keyClick(t.app->languageBox, Qt::Key_Up);
    EXPECT_EQ(currentLanguage(), Language::Japanese);
    EXPECT_EQ(again.Button30->text(), QStringLiteral("取得"));
    EXPECT_EQ(again.Button6->text(), QStringLiteral("保存"));
    EXPECT_EQ(again.ComboBox4->currentText(), QStringLiteral("記録開始"));
    EXPECT_EQ(t.preferences.value(QString::fromLatin1(kLanguagePreference), QString()), QStringLiteral("ja"));
}

// What the logger is sent for a choice in the start-mode and sampling boxes
// is the same in either language.
TEST(Language, TheBoxesSendTheSameInEitherLanguage)
{
    QByteArray sent[2];
    for (const Language language : {Language::Japanese, Language::English}) {
        LinkedTool t;
        useLanguage(language);
        t.f->Timer1->setInterval(3600000);
        t.f->nowText = QStringLiteral("2024/01/05 12:34:56");
        t.f->show();
        QByteArray& out = sent[language == Language::English];
        for (SettingsBox* box : {t.f->ComboBox4, t.f->ComboBox3}) {
            box->setVisible(true);
            box->setFocus();
            // The first item, picked from the open list with the keyboard.
            QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
            ASSERT_TRUE(waitFor([box] { return box->view()->isVisible(); }));
            QTest::keyClick(box->view(), Qt::Key_Home);
            QTest::keyClick(box->view(), Qt::Key_Return);
            ASSERT_TRUE(waitFor([box] { return !box->view()->isVisible(); }));
            t.f->loggerReady = 1;
            out += t.port.takeWritten() + '|';
        }
    }
    EXPECT_TRUE(sent[0].startsWith("s2024/01/05 12:34:56|")) << sent[0].toStdString();
    EXPECT_EQ(sent[1], sent[0]);
    useLanguage(Language::Japanese);
}

// Downloads the simulated logger's recording and saves it through 保存.
QByteArray downloadAndSave(const QStringList& arguments, const QString& path)
{
    SimulatedTool tool(87);
    tool.arguments = arguments;
    EXPECT_TRUE(tool.plugIn().empty());
    TForm1& f = tool.startTool();
    if (!waitForCondition([&] { return tool.idle() && f.loggerReady == 1; }, 15000))
        return "no link";
    f.Button30->click();
    if (!waitForCondition([&] { return f.downloadActive == 0 && tool.idle(); }, 30000))
        return "no download";
    tool.dialogs.files.push_back(path);
    f.Button6->click();
    return fileBytes(path + QStringLiteral(".csv"));
}

TEST(Language, ARecordingSavedInEnglishIsTheSameBytesAsInJapanese)
{
    PlainTempDir dir;
    ASSERT_TRUE(dir.usable());
    const QByteArray japanese = downloadAndSave({"zelt-view", "--lang", "ja"}, dir.path(QStringLiteral("ja")));
    const QByteArray english = downloadAndSave({"zelt-view", "--lang", "en"}, dir.path(QStringLiteral("en")));
    ASSERT_TRUE(japanese.startsWith("Start Year=")) << japanese.left(80).toStdString();
    EXPECT_TRUE(english == japanese) << english.left(200).toStdString();
}

}  // namespace
