// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ControlHelp.h"

#include "platform/Language.h"
#include "shell/TForm1.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

namespace zelt {

namespace {

// A control, what it sends the logger as the user sees it (nullptr when it
// sends nothing of its own) and what it does. "…" stands for the value the
// control takes from its box or the clock.
struct ControlHelp {
    // Object name that apply looks up among all descendants of the form with findChild; it is read
    // as Latin-1, so it must match the ASCII name that buildControls gave the control.
    const char* name;
    // Raw text that is put into the "sends" format and never translated; nullptr gives an empty
    // suffix, so the tooltip and accessible name then carry only the description and the caption.
    const char* sends;
    // QT_TRANSLATE_NOOP only marks the source text for extraction and leaves it in the table
    // untranslated, so apply passes it through translated() on every call to get the current
    // language.
    const char* does;
};

// Each entry stands alone. An entry whose name matches no child of the form is skipped by apply,
// and several entries may carry the same sends text.
const ControlHelp kHelp[] = {
    {"Button8", "p", QT_TRANSLATE_NOOP("zelt", "ロガーの設定を読み出します")},
    {"Button37", nullptr, QT_TRANSLATE_NOOP("zelt", "ファームウェア更新のためにロガーをローダーに切り替えます")},
    {"Button39", nullptr, QT_TRANSLATE_NOOP("zelt", "ファームウェアをロガーに書き込みます")},
    {"ButtonHexFile", nullptr, QT_TRANSLATE_NOOP("zelt", "ファームウェアのHEXファイルを開きます")},
    {"Button4", nullptr, QT_TRANSLATE_NOOP("zelt", "ロガーのポートを探して接続します")},
    {"Button45", "e p", QT_TRANSLATE_NOOP("zelt", "e と p を1文字ずつ送り、ポートを閉じます")},
    {"Button46", "m", QT_TRANSLATE_NOOP("zelt", "情報の要求を1文字で送ります")},
    {"Button22", "hAAA", QT_TRANSLATE_NOOP("zelt", "ライブモニタを最初からやりなおします")},
    {"Button11", nullptr, QT_TRANSLATE_NOOP("zelt", "CSVファイルを開きます")},
    {"Button6", nullptr, QT_TRANSLATE_NOOP("zelt", "データをCSVファイルに保存します")},
    {"Button12", nullptr, QT_TRANSLATE_NOOP("zelt", "データをグラフで表示します")},
    {"Button30", "D", QT_TRANSLATE_NOOP("zelt", "記録データを取得します")},
    {"Button47", "C", QT_TRANSLATE_NOOP("zelt", "記録データをC形式で取得します")},
    {"Button3", "G", QT_TRANSLATE_NOOP("zelt", "記録データをG形式で取得します")},
    {"Button28", "G", QT_TRANSLATE_NOOP("zelt", "記録データをG形式で取得します（英語の見出し）")},
    {"Button10", nullptr, QT_TRANSLATE_NOOP("zelt", "ライブモニタを開始・終了します")},
    {"Button40", "n x", QT_TRANSLATE_NOOP("zelt", "5ms間隔のデータを取得します")},
    {"Button41", "Z", QT_TRANSLATE_NOOP("zelt", "Zを送り、応答を表示します")},
    {"Button15", "m", QT_TRANSLATE_NOOP("zelt", "ロガーの情報を表示します")},
    {"Button27", nullptr, QT_TRANSLATE_NOOP("zelt", "ログを設定ファイルとして保存します")},
    {"Button9", "d…", QT_TRANSLATE_NOOP("zelt", "閾値を送ります")},
    {"Button17", "j…", QT_TRANSLATE_NOOP("zelt", "記録間隔を次の分単位の間隔にします")},
    {"Button7", "o", QT_TRANSLATE_NOOP("zelt", "記録を開始します")},
    {"Button14", "f", QT_TRANSLATE_NOOP("zelt", "ロガーを待機（スリープ）にします")},
    {"Button2", "s… t", QT_TRANSLATE_NOOP("zelt", "時計を合わせて新しい記録を開始します")},
    {"Button1", "s… te m", QT_TRANSLATE_NOOP("zelt", "時計を合わせ、12秒後に m を送ります")},
    {"Button16", "t", QT_TRANSLATE_NOOP("zelt", "ロガーの時刻と予約を表示します")},
    {"Button29", "n", QT_TRANSLATE_NOOP("zelt", "現在の測定値を読みます")},
    {"Button56", "E", QT_TRANSLATE_NOOP("zelt", "Eを1文字で送ります")},
    {"Button44", "vp", QT_TRANSLATE_NOOP("zelt", "vpを送ります")},
    {"Button26", "N01", QT_TRANSLATE_NOOP("zelt", "N01を送り、次のティックで設定を読み出します")},
    {"Button20", "Oz…", QT_TRANSLATE_NOOP("zelt", "エンドレス記録を切り替えます")},
    {"Button21", "OX…", QT_TRANSLATE_NOOP("zelt", "100Hzを切り替えます")},
    {"Button24", "OZ…", QT_TRANSLATE_NOOP("zelt", "DFの値を送ります")},
    {"Button48", "L…", QT_TRANSLATE_NOOP("zelt", "Lの値を送ります")},
    {"Button50", "r…", QT_TRANSLATE_NOOP("zelt", "Recの値を送ります")},
    {"Button49", "W", QT_TRANSLATE_NOOP("zelt", "Wを送ります")},
    {"Button25", "q7", QT_TRANSLATE_NOOP("zelt", "調整用: q7を送ります")},
    {"Button33", "q5", QT_TRANSLATE_NOOP("zelt", "調整用: q5を送ります")},
    {"Button34", "q1", QT_TRANSLATE_NOOP("zelt", "調整用: q1を送ります")},
    {"Button35", "b0", QT_TRANSLATE_NOOP("zelt", "b0を送ります")},
    {"Button36", "b1", QT_TRANSLATE_NOOP("zelt", "b1を送ります")},
    {"Button43", "b0", QT_TRANSLATE_NOOP("zelt", "b0を送ります")},
    {"Button31", "q8", QT_TRANSLATE_NOOP("zelt", "BLEを設定します")},
    {"Button32", "q9", QT_TRANSLATE_NOOP("zelt", "BLEをリセットします")},
    {"Button53", "FX…", QT_TRANSLATE_NOOP("zelt", "X軸の調整値を送ります")},
    {"Button51", "FY…", QT_TRANSLATE_NOOP("zelt", "Y軸の調整値を送ります")},
    {"Button52", "FZ…", QT_TRANSLATE_NOOP("zelt", "Z軸の調整値を送ります")},
    {"Button54", "Kr", QT_TRANSLATE_NOOP("zelt", "ロガーの識別名を読み出します")},
    {"Button55", "Kw…", QT_TRANSLATE_NOOP("zelt", "ロガーの識別名を書き込みます")},
    {"Button38", "n", QT_TRANSLATE_NOOP("zelt", "接続済みにします（接続済みなら測定値を読みます）")},
    {"Button42", nullptr, QT_TRANSLATE_NOOP("zelt", "ポートを閉じます")},
    {"Button13", nullptr, QT_TRANSLATE_NOOP("zelt", "デバイスマネージャーを開きます")},
    {"Button18", "Ox…", QT_TRANSLATE_NOOP("zelt", "ハザードの値を送ります")},
    {"Button19", "Oy…", QT_TRANSLATE_NOOP("zelt", "Gravityを切り替えます")},
    {"Button23", "OY…", QT_TRANSLATE_NOOP("zelt", "表示の値を送ります")},
    {"Button5", "#", QT_TRANSLATE_NOOP("zelt", "#を送ります")},
    // Labels that act as buttons (Space or Return, a click or a double click).
    {"Label20", nullptr, QT_TRANSLATE_NOOP("zelt", "設定欄を表示・非表示にします")},
    {"Label17", nullptr, QT_TRANSLATE_NOOP("zelt", "IDを設定します")},
    {"Label26", "t", QT_TRANSLATE_NOOP("zelt", "予約日時を問い合わせます")},
    {"Label25", nullptr, QT_TRANSLATE_NOOP("zelt", "予約時間を設定します")},
    {"Label19", "z0/z1", QT_TRANSLATE_NOOP("zelt", "ブザーを切り替えます")},
    {"Label36", "e", QT_TRANSLATE_NOOP("zelt", "調整用: eを送ります")},
    {"Label30", nullptr, QT_TRANSLATE_NOOP("zelt", "開始設定を開きます")},
    {"SilenceLimitBox", nullptr, QT_TRANSLATE_NOOP("zelt", "ロガーが無応答のまま待つ秒数")},
};

// The caption of a control in the current language, as the tool set it.
QString captionOf(const QWidget* w)
{
    // Tried first; QAbstractButton covers both the push buttons and the check boxes.
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    // Covers QLabel and any subclass of it.
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    // A widget with no caption of its own lands here, for example the spin box SilenceLimitBox, so
    // its accessible name is built from an empty caption.
    return QString();
}

}  // namespace

// The form is the QObject parent, so the feature is deleted with it and f_ stays valid for its
// whole life. Construct it after buildControls: apply finds controls by name, and a control
// created later gets no help until the next language change.
ControlHelpFeature::ControlHelpFeature(TForm1& form) : QObject(&form), f_(form)
{
    apply();
    // A change of language reaches every window as an event.
    f_.installEventFilter(this);
}

// Overwrites all three texts of every matched control on each call, so running it again (as
// eventFilter does) gives the same result for the same language.
void ControlHelpFeature::apply()
{
    // Fetched on each call so the frame follows the current language; %1 receives the command
    // exactly as it goes to the logger.
    const QString sendsFormat = QCoreApplication::translate("zelt", "（送信: %1）");
    for (const ControlHelp& h : kHelp) {
        // findChild searches recursively, so a control nested in a group box is found as well.
        auto* w = f_.findChild<QWidget*>(QString::fromLatin1(h.name));
        if (!w)
            continue;
        // For example, Button45 ("e p") gets the translated frame with "e p" inserted, while
        // Button4 (nullptr) gets an empty suffix.
        const QString sends = h.sends ? sendsFormat.arg(QString::fromUtf8(h.sends)) : QString();
        // The caption as the tool set it, in the current language (the
        // caption itself may be shown a moment later).
        const QString caption = translated(w->property("zeltCaptionSource").isValid()
                                               ? w->property("zeltCaptionSource").toString()
                                               : captionOf(w));
        // The tooltip leaves out the caption, because the user hovering over the control already
        // sees it; only the description and the command are shown.
        w->setToolTip(translated(QString::fromUtf8(h.does)) + sends);
        // A screen reader hears the visible caption first and then the command, for example
        // Button8's "VER" followed by the frame holding "p".
        w->setAccessibleName(caption + sends);
        // The description has no suffix, because the accessible name already carries the command.
        w->setAccessibleDescription(translated(QString::fromUtf8(h.does)));
    }
}

// Installed only on the form in the constructor.
bool ControlHelpFeature::eventFilter(QObject* watched, QEvent* event)
{
    // Only the form's own LanguageChange triggers a rebuild; events for any other watched object
    // pass through untouched.
    if (watched == &f_ && event->type() == QEvent::LanguageChange)
        apply();
    // Returning false lets the form go on to handle the event itself.
    return false;
}

}  // namespace zelt
