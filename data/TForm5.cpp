// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/TForm5.h"

#include "platform/Language.h"
#include "platform/PeriodicTimer.h"
#include "platform/Readable.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace zelt {

namespace {
// Yields the numbers from `from` to `to` inclusive, each padded to two digits: twoDigits(1, 12)
// gives "01" to "12", and a `from` above `to` gives an empty list.
QStringList twoDigits(int from, int to)
{
    QStringList items;
    for (int i = from; i <= to; ++i)
        items << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return items;
}
}  // namespace

TForm5::TForm5(QWidget* parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("Form5"));
    showCaption(this, QString::fromUtf8(QT_TRANSLATE_NOOP("zelt", "予約時間")));
    resize(262, 110);
    // Builds one column at x: a centred caption at y 8 and, below it at y 26, a settings box of
    // the same 52-pixel width holding the given items.
    const auto box = [this](const char* name, const char* caption, int x, const QStringList& items) {
        // As wide as its box: room for the word in either language.
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("label") + QString::fromLatin1(name));
        l->setAlignment(Qt::AlignHCenter);
        l->setGeometry(x, 8, 52, 16);
        showCaption(l, QString::fromUtf8(caption));
        auto* c = new SettingsBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(x, 26, 52, 24);
        c->addItems(items);
        return c;
    };
    ComboBox1 = box("ComboBox1", QT_TRANSLATE_NOOP("zelt", "月"), 8, twoDigits(1, 12));
    ComboBox2 = box("ComboBox2", QT_TRANSLATE_NOOP("zelt", "日"), 68, twoDigits(1, 31));
    // The hours run "00" to "23" and then a second "00" follows, so the box holds 25 entries and
    // both index 0 and index 24 read "00"; the minutes below hold 61 entries in the same way.
    ComboBox3 = box("ComboBox3", QT_TRANSLATE_NOOP("zelt", "時"), 136, twoDigits(0, 23) << QStringLiteral("00"));
    ComboBox4 = box("ComboBox4", QT_TRANSLATE_NOOP("zelt", "分"), 202, twoDigits(0, 59) << QStringLiteral("00"));
    auto* colon = new QLabel(this);
    colon->setObjectName(QStringLiteral("labelColon"));
    showCaption(colon, QString::fromUtf8(QT_TRANSLATE_NOOP("zelt", "：")));
    QFont bold = colon->font();
    bold.setBold(true);
    colon->setFont(bold);
    // The hour box spans x 136 to 188 and the minute box starts at 202, so the 12-pixel colon at x
    // 190 sits in the gap between them.
    colon->setGeometry(190, 28, 12, 20);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(96, 70, 70, 26);
    // Ticks once a second, where the statistics window's timer ticks every 500 ms.
    Timer1 = new PeriodicTimer(1000, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    fitLabelsToText(this);  // a larger desktop font cuts no caption
}

}  // namespace zelt
