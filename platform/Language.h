// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language of the windows: Japanese, the tool's own texts as they stand,
// or English from the translation built into the tool. Only what the windows
// show changes: the files the tool writes (headers, column titles, markers)
// and the values sent to the logger are the same in either language.
//
// The texts are Qt translations in one context, "zelt": the Japanese texts
// are the sources (i18n/zelt_en.ts gives their English), the few messages
// written in English are sources too (i18n/zelt_ja.ts gives their Japanese).
// A text is marked where it is written, QCoreApplication::translate("zelt",
// ...) where it is shown at once and QT_TRANSLATE_NOOP("zelt", ...) where it
// is kept to be shown later, so that lupdate finds every one.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace zelt {

enum class Language { Japanese, English };

// "--lang en|ja" on the command line wins, then the choice the user made in
// the window ("ja"/"en"), then the system's language: Japanese when it is
// Japanese or not set, English for every other language.
Language chooseLanguage(const QStringList& arguments, const QString& remembered, const QLocale& system);
QString languageCode(Language language);  // "ja", "en"
// The key under which the window remembers the choice.
inline constexpr char kLanguagePreference[] = "window/language";

// Loads the language: English, the tool's English; Japanese, the Japanese
// of the tool's English messages and of Qt's own dialogs and buttons. Every
// window gets its QEvent::LanguageChange before this returns.
void useLanguage(Language language);
Language currentLanguage();
// Removes the translations: every text as it is written in the source, as
// the programs without windows show them (the command-line tool's messages
// in English). The windows' choice is Japanese again.
void unloadLanguage();
// A text of the tool in the current language (itself when it has no
// translation: values, units, names).
QString translated(const QString& text);

// A caption (button, check box, label, group box, window title) set from
// its source text: shown in the current language now, and again whenever
// the language changes (retranslateCaptions). source is a marked text
// (QT_TRANSLATE_NOOP("zelt", ...)) or a value that is no text of the tool.
void showCaption(QWidget* control, const QString& source);
// The tool's text a caption was set from by showCaption, or an empty string.
QString captionSource(const QWidget* control);
// Shows every caption set by showCaption of window and of everything in it
// in the current language.
void retranslateCaptions(QWidget* window);

// Retranslates a window's captions on its QEvent::LanguageChange, then calls
// more (the texts the window composes itself), if given.
void watchCaptions(QWidget* window, std::function<void()> more = {});

}  // namespace zelt
