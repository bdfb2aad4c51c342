// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Preferences.h"

#include <QSettings>

namespace zelt {

// IniFormat keeps the store a text file on every platform, rather than the system registry on
// Windows.
SystemPreferences::SystemPreferences()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("zelt"),
                                            QStringLiteral("zelt-view")))
{
}

SystemPreferences::~SystemPreferences() = default;

QString SystemPreferences::value(const QString& key, const QString& fallback) const
{
    return settings_->value(key, fallback).toString();
}

void SystemPreferences::setValue(const QString& key, const QString& value)
{
    settings_->setValue(key, value);
    // sync() writes the change to disk at once, so a later crash loses no setting.
    settings_->sync();
}

}  // namespace zelt
