// SPDX-License-Identifier: GPL-3.0-or-later
#include "graph/TForm2.h"

#include "platform/Language.h"
#include "platform/LogMemo.h"
#include "platform/Readable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QPushButton>
#include <QScrollBar>
#include <iterator>

namespace zelt {

namespace {
template <class W>
W* make(QWidget* parent, const char* name, const char* text, int x, int y, int w, int h)
{
    W* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    if constexpr (!std::is_same_v<W, QScrollBar> && !std::is_same_v<W, QComboBox> && !std::is_same_v<W, LogMemo>)
        widget->setText(QString::fromUtf8(text));
    return widget;
}

// A button whose caption is the tool's text (a marked text).
QPushButton* makeButton(QWidget* parent, const char* name, const char* source, int x, int y, int w, int h)
{
    auto* button = make<QPushButton>(parent, name, "", x, y, w, h);
    showCaption(button, QString::fromUtf8(source));
    return button;
}

// The time bases: what each division of the time axis spans. The item's
// data is the value the graph works with, its text that value in the
// current language.
struct TimeBase {
    const char* source;
    const char* comment;
};
const TimeBase kTimeBases[] = {
    QT_TRANSLATE_NOOP3("zelt", "0.01秒", "time base"), QT_TRANSLATE_NOOP3("zelt", "0.1秒", "time base"),
    QT_TRANSLATE_NOOP3("zelt", "0.2秒", "time base"),  QT_TRANSLATE_NOOP3("zelt", "0.5秒", "time base"),
    QT_TRANSLATE_NOOP3("zelt", "秒", "time base"),     QT_TRANSLATE_NOOP3("zelt", "10秒", "time base"),
    QT_TRANSLATE_NOOP3("zelt", "30秒", "time base"),   QT_TRANSLATE_NOOP3("zelt", "分", "time base"),
    QT_TRANSLATE_NOOP3("zelt", "10分", "time base"),   QT_TRANSLATE_NOOP3("zelt", "30分", "time base"),
    QT_TRANSLATE_NOOP3("zelt", "時間", "time base"),   QT_TRANSLATE_NOOP3("zelt", "2時間", "time base"),
    QT_TRANSLATE_NOOP3("zelt", "3時間", "time base"),  QT_TRANSLATE_NOOP3("zelt", "6時間", "time base"),
    QT_TRANSLATE_NOOP3("zelt", "12時間", "time base"), QT_TRANSLATE_NOOP3("zelt", "日", "time base"),
    {" ", nullptr}};

QString timeBaseText(const TimeBase& base)
{
    return QCoreApplication::translate("zelt", base.source, base.comment);
}
}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("ZELT GRAPH"));
    resize(1054, 780);
    setAutoFillBackground(true);

    // Everything a user works sits in the top band of the window as it
    // opens (800 x 550), right of the legend and above the grid.
    Label5 = make<QLabel>(this, "Label5", "FILE", 130, 4, 380, 16);
    Label2 = make<QLabel>(this, "Label2", "s", 130, 22, 150, 16);
    Label3 = make<QLabel>(this, "Label3", "e", 290, 22, 150, 16);
    Label1 = make<QLabel>(this, "Label1", "count", 450, 22, 60, 16);
    Label4 = make<QLabel>(this, "Label4", "p", 500, 190, 160, 16);

    ComboBox1 = make<QComboBox>(this, "ComboBox1", "", 520, 4, 80, 22);
    for (const TimeBase& base : kTimeBases)
        ComboBox1->addItem(timeBaseText(base), QString::fromUtf8(base.source));
    ComboBox1->setCurrentIndex(ComboBox1->findData(QStringLiteral("分")));
    ComboBox2 = make<QComboBox>(this, "ComboBox2", "", 606, 4, 48, 22);
    ComboBox2->addItems({QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")});
    ComboBox2->setCurrentText(QStringLiteral("X"));
    Edit8 = make<QLineEdit>(this, "Edit8", "Edit8", 660, 4, 64, 22);
    Edit1 = make<QLineEdit>(this, "Edit1", "VOID", 730, 4, 60, 22);
    Button2 = makeButton(this, "Button2", QT_TRANSLATE_NOOP("zelt", "印刷"), 660, 30, 64, 22);
    Button4 = make<QPushButton>(this, "Button4", "Button4", 730, 30, 60, 22);
    Button1 = make<QPushButton>(this, "Button1", "Button1", 730, 56, 60, 22);
    Button1->hide();

    // The trace switches sit beside their legend rows.
    CheckBox1 = make<QCheckBox>(this, "CheckBox1", "", 68, 38, 16, 16);
    CheckBox2 = make<QCheckBox>(this, "CheckBox2", "", 68, 50, 16, 16);
    CheckBox3 = make<QCheckBox>(this, "CheckBox3", "", 68, 62, 16, 16);
    for (QCheckBox* box : {CheckBox1, CheckBox2, CheckBox3})
        box->setChecked(true);

    ScrollBar1 = make<QScrollBar>(this, "ScrollBar1", "", 0, 0, 100, 18);
    ScrollBar1->setOrientation(Qt::Horizontal);
    ScrollBar1->setMinimum(3);
    ScrollBar1->setMaximum(3);
    ScrollBar1->setValue(3);

    Memo1 = make<LogMemo>(this, "Memo1", "", 0, 0, 10, 10);
    Memo1->hide();

    FitButton = makeButton(this, "FitButton", QT_TRANSLATE_NOOP("zelt", "全体"), 520, 30, 60, 22);
    UnitBox = make<QComboBox>(this, "UnitBox", "", 584, 30, 70, 22);
    UnitBox->addItems({QStringLiteral("G"), QString::fromUtf8("m/s²")});
    PngButton = make<QPushButton>(this, "PngButton", "PNG", 520, 54, 44, 20);
    SvgButton = make<QPushButton>(this, "SvgButton", "SVG", 566, 54, 44, 20);
    PdfButton = make<QPushButton>(this, "PdfButton", "PDF", 612, 54, 44, 20);
    // Beside the exports, above the grid's top line (y 75 as the window opens).
    AnalyzeButton = makeButton(this, "AnalyzeButton", QT_TRANSLATE_NOOP("zelt", "解析"), 660, 54, 64, 20);
    ReportButton = makeButton(this, "ReportButton", QT_TRANSLATE_NOOP("zelt", "レポート…"), 728, 54, 70, 20);
    retranslateUi();

    Readout = make<QLabel>(this, "Readout", "", 0, 0, 10, 10);
    Readout->setFrameShape(QFrame::Box);
    Readout->setAutoFillBackground(true);
    Readout->setAttribute(Qt::WA_TransparentForMouseEvents);
    Readout->setMargin(3);
    Readout->hide();

    // The graph takes the keys for zoom and scroll once clicked, and follows
    // the mouse for the readout.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    fitLabelsToText(this);
}

void TForm2::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// The texts of the window that are not captions: tooltips and the time bases.
void TForm2::retranslateUi()
{
    FitButton->setToolTip(QCoreApplication::translate(
        "zelt", "記録全体を表示 (ホイール: 拡大縮小, ドラッグ: 移動, Shift+ドラッグ: 区間選択)"));
    for (QPushButton* b : {PngButton, SvgButton, PdfButton})
        b->setToolTip(QCoreApplication::translate("zelt", "グラフをファイルに保存"));
    AnalyzeButton->setToolTip(
        QCoreApplication::translate("zelt", "記録全体 (区間選択中はその区間) の統計, イベント, PSD, SRS"));
    ReportButton->setToolTip(QCoreApplication::translate("zelt", "解析レポートを PDF に保存"));
    for (int i = 0; i < ComboBox1->count() && i < int(std::size(kTimeBases)); ++i)
        ComboBox1->setItemText(i, timeBaseText(kTimeBases[i]));
}

void TForm2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ScrollBar1->setGeometry(0, height() - 18, width(), 18);
}

void TForm2::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!onPaint)
        return;
    QPainter painter(this);
    onPaint(painter);
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the window becoming visible counts, not the system restoring it.
    if (!event->spontaneous() && onShow)
        onShow();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (onClose)
        onClose();
}

}  // namespace zelt
