// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/About.h"

#include "platform/Dialogs.h"
#include "platform/Language.h"
#include "shell/TForm1.h"
#include "ZeltVersion.h"

#include <QCoreApplication>
#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QStringList>
#include <fftw3.h>

namespace zelt {

QString aboutText()
{
    return QStringList{
        QStringLiteral("ZELT-VIEW"),
        QCoreApplication::translate("zelt", "バージョン %1").arg(QString::fromLatin1(ZELT_VERSION)),
        QCoreApplication::translate("zelt", "ライセンス: %1").arg(QStringLiteral("GPL-3.0-or-later")),
        QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("FFTW %1").arg(QString::fromLatin1(fftw_version)),
    }.join(QLatin1Char('\n'));
}

AboutFeature::AboutFeature(TForm1& form) : QObject(&form), f_(form), action_(new QAction(&form))
{
    action_->setObjectName(QStringLiteral("AboutAction"));
    action_->setShortcut(QKeySequence(Qt::Key_F1));
    action_->setShortcutContext(Qt::WindowShortcut);
    f_.addAction(action_);
    // With this policy the main window's context menu lists the actions added to it, so the About
    // action appears on a right click on the window.
    f_.setContextMenuPolicy(Qt::ActionsContextMenu);
    // The About text is built at the moment of the click, so it is always in the language in use
    // then.
    connect(action_, &QAction::triggered, this, [this] { f_.guard([&] { f_.dialogs().message(aboutText()); }); });
    // Sets the label once in the language already chosen; after that, each change of language
    // re-labels it through the event filter.
    retranslate();
    f_.installEventFilter(this);
}

void AboutFeature::retranslate()
{
    action_->setText(QCoreApplication::translate("zelt", "バージョン情報"));
}

bool AboutFeature::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &f_ && event->type() == QEvent::LanguageChange)
        retranslate();
    // Returning false lets the main window handle every event itself, language changes included.
    return false;
}

}  // namespace zelt
