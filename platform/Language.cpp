// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Language.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

namespace zelt {

namespace {

// The single context passed to QCoreApplication::translate by translated(); a text marked under
// any other context is never found here.
constexpr char kContext[] = "zelt";
// A dynamic property on a widget; a valid value marks that widget for retranslateCaptions, and it
// holds the untranslated source so each change of language starts again from the source.
const char kSource[] = "zeltCaptionSource";  // the text a caption was set from

// Becomes English only once zelt_en.qm has actually loaded, so after a failed load
// currentLanguage() reports Japanese.
Language gLanguage = Language::Japanese;

// The tool's translation: zelt_en (Japanese -> English) or zelt_ja (the
// English messages -> Japanese).
QTranslator& toolTranslator()
{
    static QTranslator t;
    return t;
}

// Qt's own texts (the buttons and labels of its dialogs), in Japanese only:
// in English they are Qt's sources.
QTranslator& qtTranslator()
{
    static QTranslator t;
    return t;
}

// Tries Qt's own translations folder, then "translations" beside the program, skipping an empty
// path; the first folder that loads wins. With neither, Qt's dialogs keep their English sources.
bool loadQtJapanese()
{
    const QString name = QStringLiteral("qtbase_ja");
    // Where Qt keeps them, else beside the program (a package that brings
    // its own copy).
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations")})
        if (!folder.isEmpty() && qtTranslator().load(name, folder))
            return true;
    return false;
}

// The order of the casts matters: a button or label gets its text, a group box its title, and any
// other widget falls back to its window title.
void show(QWidget* w, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else
        w->setWindowTitle(text);
}

// Parented to the watched window, so it is deleted with it; the filter returns false so the window
// still handles the event itself.
class LanguageWatch : public QObject {
public:
    LanguageWatch(QWidget* window, std::function<void()> more)
        : QObject(window), window_(window), more_(std::move(more))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // One retranslation of the window covers all its children, since retranslateCaptions
        // searches them.
        if (watched == window_ && event->type() == QEvent::LanguageChange) {
            retranslateCaptions(window_);
            if (more_)
                more_();
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<void()> more_;
};

}  // namespace

// For example {"zelt", "--lang", "fr"} matches neither code and falls through to remembered; a
// trailing "--lang" with no value is ignored.
Language chooseLanguage(const QStringList& arguments, const QString& remembered, const QLocale& system)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--lang"));
    if (at >= 0 && at + 1 < arguments.size()) {
        const QString code = arguments.at(at + 1);
        if (code == QLatin1String("en"))
            return Language::English;
        if (code == QLatin1String("ja"))
            return Language::Japanese;
    }
    if (remembered == QLatin1String("en"))
        return Language::English;
    if (remembered == QLatin1String("ja"))
        return Language::Japanese;
    // "C" (LANG unset or C/POSIX) is no language the user chose.
    const QLocale::Language l = system.language();
    // For example de_DE gives English; an unset or C locale gives Japanese.
    return l == QLocale::Japanese || l == QLocale::C || l == QLocale::AnyLanguage ? Language::Japanese
                                                                                   : Language::English;
}

QString languageCode(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("ja");
}

void useLanguage(Language language)
{
    // Both translators are removed first, so repeated calls never stack a second copy and a failed
    // load leaves no stale translation.
    QCoreApplication::removeTranslator(&toolTranslator());
    QCoreApplication::removeTranslator(&qtTranslator());
    gLanguage = Language::Japanese;
    if (language == Language::English) {
        // English installs only the tool's translation; Qt's texts are already English.
        if (toolTranslator().load(QStringLiteral(":/i18n/zelt_en.qm"))) {
            QCoreApplication::installTranslator(&toolTranslator());
            gLanguage = Language::English;
        }
    } else {
        // Each Japanese translator is installed on its own, so one missing file does not block the
        // other.
        if (toolTranslator().load(QStringLiteral(":/i18n/zelt_ja.qm")))
            QCoreApplication::installTranslator(&toolTranslator());
        if (loadQtJapanese())
            QCoreApplication::installTranslator(&qtTranslator());
    }
    // The windows are told now, not at the next turn of the event loop: what
    // the caller shows next is in the new language.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

void unloadLanguage()
{
    QCoreApplication::removeTranslator(&toolTranslator());
    QCoreApplication::removeTranslator(&qtTranslator());
    gLanguage = Language::Japanese;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

Language currentLanguage()
{
    return gLanguage;
}

QString translated(const QString& text)
{
    // An empty text is returned without a lookup.
    if (text.isEmpty())
        return text;
    // The source travels as UTF-8 bytes because translate takes a const char*.
    return QCoreApplication::translate(kContext, text.toUtf8().constData());
}

void showCaption(QWidget* control, const QString& source)
{
    // The source is stored before showing, so later retranslations start from it rather than from
    // the shown translation.
    control->setProperty(kSource, source);
    show(control, translated(source));
}

QString captionSource(const QWidget* control)
{
    return control->property(kSource).toString();
}

void retranslateCaptions(QWidget* window)
{
    // findChildren does not include the window itself, hence this separate check; it does search
    // recursively, so nested widgets are reached.
    if (window->property(kSource).isValid())
        show(window, translated(captionSource(window)));
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->property(kSource).isValid())
            show(w, translated(captionSource(w)));
}

void watchCaptions(QWidget* window, std::function<void()> more)
{
    // The watcher's parent is the window, which owns and deletes it.
    window->installEventFilter(new LanguageWatch(window, std::move(more)));
}

}  // namespace zelt
