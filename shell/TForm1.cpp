// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/TForm1.h"

#include "link/LoggerLink.h"

#include "link/ComPort.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/Language.h"
#include "platform/LogMemo.h"
#include "platform/PeriodicTimer.h"
#include "platform/Readable.h"
#include "platform/Widgets.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

namespace zelt {

namespace {

// Every control is made through here: parented to the form (which then owns and deletes it), given
// the object name that ControlHelp's findChild lookup relies on, a fixed geometry and a starting
// visibility.
template <class W>
W* make(QWidget* parent, const char* name, int x, int y, int w, int h, bool visible = true)
{
    W* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    // Hiding a child before the window is first shown marks it as explicitly hidden, so it stays
    // hidden when the form appears until show() is called. Button37, for example, appears only
    // once Dispatcher::identified accepts the logger.
    widget->setVisible(visible);
    return widget;
}

template <class W>
W* makeText(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h, bool visible = true)
{
    W* widget = make<W>(parent, name, x, y, w, h, visible);
    // The text is set literally from UTF-8 and is not translated, so captions such as "VER" or
    // "FILE" are the same in every language.
    widget->setText(QString::fromUtf8(text));
    return widget;
}

// A control whose text is the tool's (a marked text): shown in the current
// language, again at every change of language.
template <class W>
W* makeCaption(QWidget* parent, const char* name, const char* source, int x, int y, int w, int h, bool visible = true)
{
    W* widget = make<W>(parent, name, x, y, w, h, visible);
    showCaption(widget, QString::fromUtf8(source));
    return widget;
}

// Controls inside the frame's rectangle are its siblings, not its children. lower() puts the box
// at the bottom of the stacking order, so it never covers them, whichever was created first.
QGroupBox* frame(QWidget* parent, const char* title, int x, int y, int w, int h)
{
    auto* box = new QGroupBox(parent);
    showCaption(box, QString::fromUtf8(title));
    box->setGeometry(x, y, w, h);
    box->lower();
    return box;
}

// The two status pictures: a grey plug with a red bar (no link) and a green
// plug (linked).
QPixmap statusPicture(bool linked)
{
    // 40×40 matches the size of Image4 and Image5; the transparent fill leaves the corners outside
    // the circle see-through.
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(linked ? QColor(0x20, 0xB0, 0x40) : QColor(0xA0, 0xA0, 0xA0));
    p.drawEllipse(4, 4, 32, 32);
    p.setPen(QPen(Qt::white, 3));
    // White plug symbol: two prongs, a crossbar and a cord, drawn the same way in both pictures.
    p.drawLine(14, 12, 14, 20);
    p.drawLine(26, 12, 26, 20);
    p.drawLine(12, 20, 28, 20);
    p.drawLine(20, 20, 20, 28);
    // The red diagonal bar marks the picture used when there is no link.
    if (!linked) {
        p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 4));
        p.drawLine(8, 32, 32, 8);
    }
    return pixmap;
}

}  // namespace

// Order matters here. The port is taken from the platform before link_ is built on it. The
// controls exist before the saved silence limit is read, and the valueChanged connection is made
// only after that, so the handler is not connected while the stored value is applied.
TForm1::TForm1(const MainPlatform& platform_, QWidget* parent) : QWidget(parent), platform(platform_)
{
    setObjectName(QStringLiteral("Form1"));
    ApdComPort1 = platform.port;
    link_ = std::make_unique<LoggerLink>(*ApdComPort1, *this);
    // Starts the periodic tick at 2000 ms; FormCreate also runs one tick directly.
    Timer1 = new PeriodicTimer(2000, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    portRegistry = platform.registry;
    buildControls();
    if (platform.preferences) {
        // If the preference is missing or not a number, ok stays false and the box keeps
        // kDefaultSilenceLimitS.
        bool ok = false;
        const int seconds =
            platform.preferences->value(QString::fromLatin1(kSilenceLimitPreference)).toInt(&ok);
        if (ok)
            setSilenceLimitSeconds(seconds);
    }
    connect(SilenceLimitBox, &QSpinBox::valueChanged, this, [this](int seconds) {
        // Seconds to milliseconds: 30 becomes 30000. The box's range of 1–3600 caps the result at
        // 3,600,000, well inside an int. Keyboard tracking is off, so the value and the preference
        // are written once per finished entry, not once per digit.
        silentLoggerMs = seconds * 1000;
        if (platform.preferences)
            platform.preferences->setValue(QString::fromLatin1(kSilenceLimitPreference), QString::number(seconds));
    });
    fitLabelsToText(this);
    setCaption(QStringLiteral("ZELT-RealTime"));
    // Every tick runs through guard, like the click handlers, so an error inside Timer1Timer is
    // reported through the form's dialogs.
    connect(Timer1, &PeriodicTimer::timeout, this, [this] { guard([this] { Timer1Timer(); }); });
    // The port's loss and write notifications are handled directly, not wrapped in guard.
    connect(ApdComPort1, &ComPort::deviceLost, this, [this](const QString& reason) { portLost(reason); });
    connect(ApdComPort1, &ComPort::bytesSent, this, [this](const QByteArray& bytes) { commandWritten(bytes); });
    // Only the port-search buttons of the right-hand column are connected here.
    onClick(Button4, [this] { Button4Click(); });
    onClick(Button38, [this] { Button38Click(); });
    onClick(Button42, [this] { Button42Click(); });
    onClick(Button13, [this] { Button13Click(); });
    // Starts the silence clock at construction, so a logger that never sends anything is still
    // measured from a defined moment.
    lastLoggerActivity_.start();
    watchdog_ = new QTimer(this);
    // The silence check has its own one-second timer, separate from Timer1, whose interval the
    // tick code and closeEvent change.
    watchdog_->setInterval(1000);
    connect(watchdog_, &QTimer::timeout, this, [this] { guard([this] { checkSilentLogger(); }); });
    watchdog_->start();
}

TForm1::~TForm1() = default;

// Each handler of the window is funnelled through guarded with the form's dialogs.
void TForm1::guard(const std::function<void()>& handler)
{
    guarded(dialogs(), handler);
}

// Buttons connect through clicked. A ClickLabel also gets the Click key action, so Space or Return
// acts like a click. A control of any other type is left unconnected.
void TForm1::onClick(QObject* control, std::function<void()> handler)
{
    // The handler is moved into the lambda once, and guard runs it on every click.
    auto run = [this, handler = std::move(handler)] { guard(handler); };
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        connect(button, &QAbstractButton::clicked, this, run);
    else if (auto* label = qobject_cast<ClickLabel*>(control)) {
        connect(label, &ClickLabel::clicked, this, run);
        label->setKeyAction(ClickLabel::KeyAction::Click);
    }
}

void TForm1::onDoubleClick(ClickLabel* control, std::function<void()> handler)
{
    // Connecting a double click never overrides an earlier onClick's Click key action; a later
    // onClick replaces this one's DoubleClick.
    connect(control, &ClickLabel::doubleClicked, this, [this, handler = std::move(handler)] { guard(handler); });
    // A label that answers both acts on a key as on a click.
    if (control->keyAction() == ClickLabel::KeyAction::None)
        control->setKeyAction(ClickLabel::KeyAction::DoubleClick);
}

// The caption is simply the window title; caption() reads it back.
void TForm1::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

QString TForm1::caption() const
{
    return windowTitle();
}

// The base handler runs first. Then the tick is set to interval 0 and the watchdog stopped before
// the port is closed, so neither timer acts on the closing port. The close itself goes through
// guard, and the closed-window callback runs last.
void TForm1::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    Timer1->setInterval(0);
    watchdog_->stop();
    guard([this] { ApdComPort1->setOpen(false); });
    if (onMainWindowClosed)
        onMainWindowClosed();
}

void TForm1::buildControls()
{
    QWidget* f = this;

    // ---- compact view: status, identity, progress, log memo, main buttons
    Image4 = make<QLabel>(f, "Image4", 8, 4, 40, 40);
    // Both status pictures share one spot; Image5 (linked) starts hidden, so the red-barred
    // picture shows until a link is made.
    Image4->setPixmap(statusPicture(false));
    Image5 = make<QLabel>(f, "Image5", 8, 4, 40, 40, false);
    Image5->setPixmap(statusPicture(true));
    Label41 = makeText<QLabel>(f, "Label41", "", 56, 4, 120, 18);
    // Copies the label's own font and only turns on bold.
    QFont bold = Label41->font();
    bold.setBold(true);
    Label41->setFont(bold);
    Label33 = makeText<QLabel>(f, "Label33", "", 180, 4, 292, 18);
    Label17 = makeText<ClickLabel>(f, "Label17", "My ID", 56, 24, 38, 18);
    Label18 = makeText<QLabel>(f, "Label18", "00", 96, 24, 40, 18);
    Label6 = makeText<QLabel>(f, "Label6", "", 140, 24, 120, 18);
    Label26 = makeCaption<ClickLabel>(f, "Label26", QT_TRANSLATE_NOOP("zelt", "予約日時"), 262, 24, 56, 18);
    Label25 = makeText<ClickLabel>(f, "Label25", "00/00 00:00", 320, 24, 80, 18);
    Label23 = makeText<QLabel>(f, "Label23", "", 404, 24, 30, 18);

    // Button37 and Button39 start hidden; Dispatcher::identified shows Button37 only for a logger
    // it accepts.
    Button8 = makeText<QPushButton>(f, "Button8", "VER", 8, 48, 50, 24);
    Button37 = makeText<QPushButton>(f, "Button37", "Start", 62, 48, 50, 24, false);
    Button39 = makeText<QPushButton>(f, "Button39", "Update", 116, 48, 56, 24, false);
    Edit3 = makeText<QLineEdit>(f, "Edit3", "1", 176, 48, 70, 24);
    // Dispatcher::linkEstablished later replaces this caption with another marked text.
    Button4 = makeCaption<QPushButton>(f, "Button4", QT_TRANSLATE_NOOP("zelt", "接<->続"), 250, 48, 70, 24);
    Button45 = makeText<QPushButton>(f, "Button45", "S", 324, 48, 28, 24, false);
    Button46 = makeText<QPushButton>(f, "Button46", "m", 356, 48, 28, 24);
    // Shown as a clickable arrow: centred, with a pointing-hand cursor.
    Label20 = makeText<ClickLabel>(f, "Label20", "↓", 452, 48, 20, 24);
    Label20->setAlignment(Qt::AlignCenter);
    Label20->setCursor(Qt::PointingHandCursor);

    // The answer line shares the progress bar's place, under it: a transfer
    // in progress covers it.
    answerLine = make<QLabel>(f, "answerLine", 8, 76, 464, 18, false);
    // Plain-text format, so an answer from the logger that looks like markup is shown as it is.
    answerLine->setTextFormat(Qt::PlainText);
    answerLine->setFrameShape(QFrame::StyledPanel);
    // Made after answerLine with the same geometry, so it lies above it and covers it when shown.
    // The minimum is 0; Dispatcher sets the maximum from recordCount on a 'C' report.
    ProgressBar1 = make<QProgressBar>(f, "ProgressBar1", 8, 76, 464, 18, false);
    ProgressBar1->setMinimum(0);
    // Spans y 98 to 398, just above the FILE row at 404.
    Memo1 = make<LogMemo>(f, "Memo1", 8, 98, 464, 300);

    // monitor controls share the memo's place (the memo is hidden meanwhile)
    Label1 = makeText<QLabel>(f, "Label1", "Xaxis", 16, 112, 50, 20, false);
    Label2 = makeText<QLabel>(f, "Label2", "Yaxis", 16, 152, 50, 20, false);
    Label3 = makeText<QLabel>(f, "Label3", "Zaxis", 16, 192, 50, 20, false);
    Label11 = makeText<QLabel>(f, "Label11", "000", 70, 112, 50, 20, false);
    Label27 = makeText<QLabel>(f, "Label27", "000", 70, 152, 50, 20, false);
    Label32 = makeText<QLabel>(f, "Label32", "000", 70, 192, 50, 20, false);
    // Each track runs 0–40, starts in the middle at 20 and moves by 1 per step; a tick every 5
    // gives nine marks.
    const auto makeTrack = [f](const char* name, int y) {
        QSlider* s = make<QSlider>(f, name, 124, y, 340, 28, false);
        s->setOrientation(Qt::Horizontal);
        s->setRange(0, 40);
        s->setSingleStep(1);
        s->setPageStep(1);
        s->setValue(20);
        s->setTickPosition(QSlider::TicksBelow);
        s->setTickInterval(5);
        return s;
    };
    TrackBar1 = makeTrack("TrackBar1", 108);
    TrackBar2 = makeTrack("TrackBar2", 148);
    TrackBar3 = makeTrack("TrackBar3", 188);
    Edit10 = makeText<QLineEdit>(f, "Edit10", "", 16, 236, 100, 24, false);
    // Display only; the user cannot type into it.
    Edit10->setReadOnly(true);
    Button22 = makeCaption<QPushButton>(f, "Button22", QT_TRANSLATE_NOOP("zelt", "やりなおし"), 124, 236, 90, 24, false);

    // data buttons; the compact height ends 67 pixels below FILE's top
    Button11 = makeText<QPushButton>(f, "Button11", "FILE", 8, 404, 56, 24);
    Button6 = makeCaption<QPushButton>(f, "Button6", QT_TRANSLATE_NOOP("zelt", "保存"), 68, 404, 56, 24);
    Button12 = makeCaption<QPushButton>(f, "Button12", QT_TRANSLATE_NOOP("zelt", "グラフ"), 128, 404, 56, 24);
    Button30 = makeCaption<QPushButton>(f, "Button30", QT_TRANSLATE_NOOP("zelt", "取得"), 188, 404, 56, 24);
    Button47 = makeText<QPushButton>(f, "Button47", "ENQ", 248, 404, 56, 24);
    Button3 = makeText<QPushButton>(f, "Button3", "V3", 308, 404, 40, 24);
    Button28 = makeText<QPushButton>(f, "Button28", "*", 352, 404, 28, 24);
    Button10 = makeCaption<QPushButton>(f, "Button10", QT_TRANSLATE_NOOP("zelt", "モニタ"), 402, 404, 70, 24);
    Button40 = makeText<QPushButton>(f, "Button40", "5ms", 8, 432, 56, 24);
    Button41 = makeText<QPushButton>(f, "Button41", "Z", 68, 432, 28, 24);
    Button15 = makeCaption<QPushButton>(f, "Button15", QT_TRANSLATE_NOOP("zelt", "情報"), 100, 432, 50, 24);
    Button27 = makeText<QPushButton>(f, "Button27", "SAV", 154, 432, 50, 24);
    Label24 = makeText<QLabel>(f, "Label24", "", 210, 436, 262, 18);
    simulatorNotice = makeText<QLabel>(f, "simulatorNotice", "", 8, 456, 464, 14, false);
    keepTextReadable(simulatorNotice, QColor(0xA0, 0x50, 0x00));

    // ---- enlarged view (+160 pixels): settings boxes and command rows
    ComboBox1 = make<SettingsBox>(f, "ComboBox1", 8, 476, 52, 22, false);
    ComboBox1->showText(QStringLiteral("10"));
    Button9 = makeCaption<QPushButton>(f, "Button9", QT_TRANSLATE_NOOP("zelt", "検出値"), 62, 476, 52, 22);
    ComboBox2 = make<SettingsBox>(f, "ComboBox2", 118, 476, 70, 22, false);
    Button17 = makeText<QPushButton>(f, "Button17", "10min", 190, 476, 48, 22);
    ComboBox3 = make<SettingsBox>(f, "ComboBox3", 242, 476, 90, 22, false);
    ComboBox4 = make<SettingsBox>(f, "ComboBox4", 336, 476, 96, 22, false);
    ComboBox4->showText(QString::fromUtf8(QT_TRANSLATE_NOOP("zelt", "記録開始")));
    // A fixed list and disabled, so the user cannot change it; reports 'G', 'g' and 'T' set what
    // it shows.
    ComboBox5 = make<SettingsBox>(f, "ComboBox5", 436, 476, 40, 22);
    ComboBox5->addItems({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("50"), QStringLiteral("00"),
                         QStringLiteral("02"), QStringLiteral("01")});
    ComboBox5->showText(QStringLiteral("10"));
    ComboBox5->setEnabled(false);

    // Dispatcher checks this box on a 'W' report, which runs its handler as a click would.
    CheckBox2 = makeText<QCheckBox>(f, "CheckBox2", "CheckBox2", 8, 502, 88, 22);
    makeCaption<QLabel>(f, "labelThresholdDetect", QT_TRANSLATE_NOOP("zelt", "閾値超検出"), 96, 504, 66, 18);
    Edit12 = makeText<QLineEdit>(f, "Edit12", "", 164, 502, 28, 22);
    Label19 = makeText<ClickLabel>(f, "Label19", "BZ", 196, 504, 56, 18);
    Label22 = makeText<ClickLabel>(f, "Label22", "  RUN", 254, 504, 40, 18);
    Label13 = makeText<QLabel>(f, "Label13", "", 296, 504, 60, 18);
    Label39 = makeText<QLabel>(f, "Label39", "", 358, 504, 118, 18);

    Button7 = makeText<QPushButton>(f, "Button7", "ON", 8, 528, 36, 22);
    Button14 = makeText<QPushButton>(f, "Button14", "StandBy", 46, 528, 58, 22);
    Button2 = makeCaption<QPushButton>(f, "Button2", QT_TRANSLATE_NOOP("zelt", "新規開始"), 106, 528, 64, 22);
    Button1 = makeText<QPushButton>(f, "Button1", "e", 172, 528, 24, 22);
    Button16 = makeCaption<QPushButton>(f, "Button16", QT_TRANSLATE_NOOP("zelt", "時間表示"), 198, 528, 64, 22);
    Button29 = makeText<QPushButton>(f, "Button29", "GET", 264, 528, 40, 22);
    Button56 = makeText<QPushButton>(f, "Button56", "GPS", 306, 528, 40, 22);
    Button44 = makeText<QPushButton>(f, "Button44", "OLD", 348, 528, 40, 22);
    Button26 = makeText<QPushButton>(f, "Button26", "Button26", 390, 528, 86, 22);

    Button20 = makeCaption<QPushButton>(f, "Button20", QT_TRANSLATE_NOOP("zelt", "エンドレス"), 8, 554, 70, 22);
    Edit6 = makeText<QLineEdit>(f, "Edit6", "", 80, 554, 34, 22);
    Button21 = makeText<QPushButton>(f, "Button21", "100hz", 118, 554, 50, 22);
    Edit7 = makeText<QLineEdit>(f, "Edit7", "", 170, 554, 34, 22);
    Button24 = makeText<QPushButton>(f, "Button24", "DF", 208, 554, 30, 22);
    Edit11 = makeText<QLineEdit>(f, "Edit11", "", 240, 554, 34, 22);
    Button48 = makeText<QPushButton>(f, "Button48", "L", 278, 554, 24, 22);
    Edit14 = makeText<QLineEdit>(f, "Edit14", "", 304, 554, 34, 22);
    Button50 = makeText<QPushButton>(f, "Button50", "Rec", 342, 554, 36, 22);
    Edit15 = makeText<QLineEdit>(f, "Edit15", "", 380, 554, 50, 22);
    Button49 = makeText<QPushButton>(f, "Button49", "W", 434, 554, 40, 22);

    Label36 = makeCaption<ClickLabel>(f, "Label36", QT_TRANSLATE_NOOP("zelt", "調整用->"), 8, 582, 56, 18);
    Button25 = makeText<QPushButton>(f, "Button25", "LCD1", 66, 580, 44, 22);
    Button33 = makeText<QPushButton>(f, "Button33", "DR50", 112, 580, 44, 22);
    Button34 = makeText<QPushButton>(f, "Button34", "DR10", 158, 580, 44, 22);
    Button35 = makeText<QPushButton>(f, "Button35", "N", 206, 580, 26, 22);
    Button36 = makeText<QPushButton>(f, "Button36", "L", 234, 580, 26, 22);
    Button43 = makeText<QPushButton>(f, "Button43", "320", 262, 580, 36, 22);
    Button31 = makeText<QPushButton>(f, "Button31", "SETBLE", 302, 580, 56, 22, false);
    Button32 = makeText<QPushButton>(f, "Button32", "RSTBLE", 360, 580, 56, 22, false);

    makeText<QLabel>(f, "label377Adj", "377ADJ->", 6, 608, 60, 18);
    Button53 = makeText<QPushButton>(f, "Button53", "X2", 66, 606, 30, 22);
    Edit20 = makeText<QLineEdit>(f, "Edit20", "", 98, 606, 40, 22);
    Button51 = makeText<QPushButton>(f, "Button51", "Y2", 142, 606, 30, 22);
    Edit16 = makeText<QLineEdit>(f, "Edit16", "", 174, 606, 40, 22);
    Button52 = makeText<QPushButton>(f, "Button52", "Z2", 218, 606, 30, 22);
    Edit17 = makeText<QLineEdit>(f, "Edit17", "", 250, 606, 40, 22);
    Button54 = makeText<QPushButton>(f, "Button54", "id", 296, 606, 26, 22);
    Button55 = makeText<QPushButton>(f, "Button55", "Wid", 324, 606, 36, 22);
    Edit21 = makeText<QLineEdit>(f, "Edit21", "", 362, 606, 114, 22);

    // ---- right of the compact view (seen when the window is widened):
    // the port search's working fields, option values, firmware image
    frame(f, QT_TRANSLATE_NOOP("zelt", "ポート検索"), 490, 4, 300, 196);
    // Everything from x 490 lies right of the compact width of 2 × 8 + 464 = 480, so it shows only
    // when the window is widened.
    ListBox1 = make<QListWidget>(f, "ListBox1", 498, 24, 140, 80);
    makeText<QLabel>(f, "labelVcpList", "VCP LIST", 646, 22, 90, 16);
    ListBox2 = make<QListWidget>(f, "ListBox2", 646, 40, 100, 64);
    // FormCreate sets its range to 0–100.
    UpDown1 = make<QSpinBox>(f, "UpDown1", 750, 40, 36, 22);
    Edit4 = makeText<QLineEdit>(f, "Edit4", "COMn", 498, 110, 70, 22);
    Edit5 = makeText<QLineEdit>(f, "Edit5", "", 572, 110, 70, 22);
    Edit19 = makeText<QLineEdit>(f, "Edit19", "", 646, 110, 70, 22);
    Edit9 = makeText<QLineEdit>(f, "Edit9", "", 720, 110, 62, 22);
    CheckBox1 = makeText<QCheckBox>(f, "CheckBox1", "FTDI", 498, 138, 76, 22);
    Button38 = makeText<QPushButton>(f, "Button38", "Hello", 580, 138, 60, 22);
    Button42 = makeText<QPushButton>(f, "Button42", "close", 644, 138, 60, 22);
    Button13 = makeText<QPushButton>(f, "Button13", "DeviceManager", 498, 166, 120, 22);
    // Hidden; starts as kYearNotReported and changes on a 'Y' report.
    Label15 = makeText<QLabel>(f, "Label15", kYearNotReported, 630, 170, 50, 18, false);

    frame(f, QT_TRANSLATE_NOOP("zelt", "オプション"), 490, 206, 300, 110);
    makeCaption<QLabel>(f, "labelHazard", QT_TRANSLATE_NOOP("zelt", "ハザード"), 498, 228, 70, 18);
    // Button18, Button19 and Button23 are hidden in the same places as the labels made just before
    // them, so the labels are what the user sees.
    Button18 = makeCaption<QPushButton>(f, "Button18", QT_TRANSLATE_NOOP("zelt", "ハザード"), 498, 226, 70, 22, false);
    Edit1 = makeText<QLineEdit>(f, "Edit1", "", 570, 226, 40, 22);
    makeText<QLabel>(f, "labelGravity", "Gravity", 498, 254, 70, 18);
    Button19 = makeText<QPushButton>(f, "Button19", "Gravity", 498, 252, 70, 22, false);
    Edit2 = makeText<QLineEdit>(f, "Edit2", "", 570, 252, 40, 22);
    makeCaption<QLabel>(f, "labelDisplay", QT_TRANSLATE_NOOP("zelt", "表示"), 498, 280, 70, 18);
    Button23 = makeCaption<QPushButton>(f, "Button23", QT_TRANSLATE_NOOP("zelt", "表示"), 498, 278, 70, 22, false);
    Edit8 = makeText<QLineEdit>(f, "Edit8", "", 570, 278, 40, 22);
    makeText<QLabel>(f, "labelWait", "Wait", 620, 228, 40, 18);
    Label31 = makeText<QLabel>(f, "Label31", "", 662, 228, 60, 18);
    Label30 = makeCaption<ClickLabel>(f, "Label30", QT_TRANSLATE_NOOP("zelt", "開始設定"), 620, 254, 70, 18, false);
    // Hidden, in the same place as the silence-limit label.
    Button5 = makeText<QPushButton>(f, "Button5", "T", 620, 278, 30, 22, false);
    // How long a silent logger is waited for before an exchange is given up.
    auto* silenceLabel = makeCaption<QLabel>(f, "labelSilenceLimit", QT_TRANSLATE_NOOP("zelt", "無応答待ち"), 620, 280, 84, 18);
    SilenceLimitBox = make<QSpinBox>(f, "SilenceLimitBox", 706, 278, 76, 22);
    // A minimum of 1 second keeps silentLoggerMs above zero whenever it comes from the box.
    SilenceLimitBox->setRange(1, 3600);
    SilenceLimitBox->setSuffix(QStringLiteral(" s"));
    SilenceLimitBox->setValue(kDefaultSilenceLimitS);
    SilenceLimitBox->setKeyboardTracking(false);  // takes the number once it is typed whole
    // The label's mnemonic moves the focus to the spin box.
    silenceLabel->setBuddy(SilenceLimitBox);

    frame(f, QT_TRANSLATE_NOOP("zelt", "ファームウェア"), 490, 322, 300, 150);
    Edit22 = makeText<QLineEdit>(f, "Edit22", ":020000040002F8", 498, 342, 150, 22);
    Memo2 = make<LogMemo>(f, "Memo2", 498, 368, 284, 96);
}

// Runs after construction, in the numbered order: placement and size, cleared queues, the first
// tick, then the lists of the settings boxes.
void TForm1::FormCreate()
{
    // 1. Place the window by the screen's size.
    const QSize screen = platform.screenSize ? platform.screenSize() : QSize(1024, 768);
    // For example, a 1920×1080 screen gives left 240 and top 135, and 800×600 gives left 50 and
    // top 10. Without a screen-size callback, 1024×768 gives 128 and 96.
    const int left = screen.width() >= 1024 ? screen.width() / 8 : screen.width() / 16;
    const int top = screen.height() >= 800 ? screen.height() / 8 : 10;
    move(left, top);

    // 2. The compact size: down to just below the FILE button, as wide as the memo and its margins.
    resize(2 * Memo1->x() + Memo1->width(), Button11->y() + 67);

    // 3. Empty queues and memo.
    queuedCommand1.clear();
    // All three command queues and the monitor's queued command start empty.
    queuedCommand2.clear();
    queuedCommand3.clear();
    monitorQueuedCommand.clear();
    Memo1->clear();
    // -1 means the tick has nothing to send.
    tickSendPos = -1;

    // 4.
    UpDown1->setRange(0, 100);
    // 0–100, starting at 0; Edit3 is set back to "1".
    UpDown1->setValue(0);
    Edit3->setText(QStringLiteral("1"));

    // 5. The first tick.
    guard([this] { Timer1Timer(); });

    // 6.
    intervalCodes = kIntervalCodes;
    // Starts at the first code of kIntervalCodes.
    intervalIndex = 0;

    // 7.
    Button22->hide();
    // No wake-up is armed at start.
    wakeArmed = 0;

    // 8. Threshold list "00" .. "98".
    QStringList thresholds;
    // 99 entries, each padded to two digits: i = 5 gives "05" and i = 98 gives "98".
    for (int i = 0; i < 99; ++i)
        thresholds << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    // The box shows "10" again once its items are filled in.
    ComboBox1->addItems(thresholds);
    ComboBox1->showText(QStringLiteral("10"));

    // 9. Start modes.
    // The values are the tool's texts the logger's start modes are known by;
    // the box shows them in the current language.
    ComboBox4->addValues({QString::fromUtf8(QT_TRANSLATE_NOOP("zelt", "今すぐ開始")), QStringLiteral("Sleep"),
                          QString::fromUtf8(QT_TRANSLATE_NOOP("zelt", "予約開始"))});
    // Shows a text that is not among the three values.
    ComboBox4->showText(QString::fromUtf8(QT_TRANSLATE_NOOP("zelt", "記録開始")));

    // 10. Recording intervals.
    ComboBox2->addItems({QStringLiteral("1sec"), QStringLiteral("5sec"), QStringLiteral("10sec"),
                         QStringLiteral("15sec"), QStringLiteral("20sec"), QStringLiteral("30sec"),
                         QStringLiteral("1min"), QStringLiteral("2min"), QStringLiteral("3min"),
                         QStringLiteral("4min"), QStringLiteral("5min"), QStringLiteral("10min"),
                         QStringLiteral("15min"), QStringLiteral("20min"), QStringLiteral("30min")});
    // Fifteen intervals; "10min" matches Button17's caption.
    ComboBox2->showText(QStringLiteral("10min"));

    // 11. Sampling periods.
    ComboBox3->addValues({QStringLiteral("1mTRC"), QStringLiteral("2mTRC"), QStringLiteral("5mTRC"),
                         QStringLiteral("10mTRC"), QStringLiteral("20mTRC"), QStringLiteral("1msec"),
                         QStringLiteral("2msec"), QStringLiteral("5msec"), QStringLiteral("10msec"),
                         QStringLiteral("20msec")});
    // Shows "R", which is not among the ten values.
    ComboBox3->showText(QStringLiteral("R"));

    // 12.
    ProgressBar1->hide();
    // Recorded after the resize (480×471) as the window size chosen at start.
    compactWidth = width();
    compactHeight = height();
    Button45->hide();
    // The firmware-sending flag starts cleared.
    firmwareSending = 0;
}

}  // namespace zelt
