// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingCommands.h"

#include "link/LinkState.h"
#include "platform/Cp932.h"
#include "settings/CommandText.h"

namespace zelt {

// startModeChange compares the box text with these exactly, so they must match the items of the
// start-mode box; QT_TRANSLATE_NOOP only marks them, and the text stays as written.
const QString kStartNow = QString::fromUtf8(QT_TRANSLATE_NOOP("zelt", "今すぐ開始"));
const QString kStartSleep = QStringLiteral("Sleep");
const QString kStartRunning = QString::fromUtf8(QT_TRANSLATE_NOOP("zelt", "開始"));
const QString kStartReserved = QString::fromUtf8(QT_TRANSLATE_NOOP("zelt", "予約開始"));
const QString kStartReservedMarked = QString::fromUtf8(QT_TRANSLATE_NOOP("zelt", "予約開始*"));

QByteArray thresholdCommand(const QString& text)
{
    return toCp932(QStringLiteral("d") + text);
}

QByteArray intervalCommand(const LinkState& state, int index)
{
    // A '\0' entry means the logger gave no code for this index, so the tool's own table is used;
    // index must lie within both tables.
    const char code = state.intervalCodes.at(index);
    return QByteArray(1, 'j') + (code != '\0' ? code : kIntervalCodes[index]);
}

QByteArray samplingCommand(const QString& text)
{
    return QByteArray(1, 'i') + samplingCodeFor(text);
}

QByteArray rangeCommand(const QString& text)
{
    return toCp932(text);
}

QByteArray idCommand(const QString& idText)
{
    // toLatin1 expects the ID already formatted as plain digits; the same holds for the wait text.
    return QByteArray("Y") + idText.toLatin1();
}

QByteArray waitCommand(const QString& waitText)
{
    return QByteArray("w") + waitText.toLatin1();
}

QByteArray clockCommand(const QString& nowText)
{
    return toCp932(QStringLiteral("s") + nowText);
}

std::optional<StartModeChange> startModeChange(const QString& text, const QString& nowText,
                                               const QString& reservationText)
{
    // "Now" sets the logger's clock at once and queues "t"; "Sleep" and "Running" send "f" or "o"
    // and queue the settings report "p".
    if (text == kStartNow)
        return StartModeChange{clockCommand(nowText), "t", {}, {}};
    if (text == kStartSleep)
        return StartModeChange{"f", "p", {}, {}};
    if (text == kStartRunning)
        return StartModeChange{"o", "p", {}, {}};
    // A reservation sets the clock first, then queues "l" with the reservation text, "f" and "t",
    // each sent at a later end mark.
    if (text == kStartReserved || text == kStartReservedMarked)
        return StartModeChange{clockCommand(nowText), toCp932(QStringLiteral("l") + reservationText), "f", "t"};
    return std::nullopt;
}

}  // namespace zelt
