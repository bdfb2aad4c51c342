// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "platform/Language.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace zelt {

// Splits on '|' into description and pattern pairs, and a trailing part without a pattern is
// dropped. Each pair becomes "description (patterns)", and pairs are joined by ";;". For example,
// "CSV|*.csv;*.txt" gives "CSV (*.csv *.CSV *.txt *.TXT)".
QString toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // File systems here are case-sensitive: offer both cases of a pattern.
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns << p.toLower();
            // A pattern with no letters, such as "*", is the same in both cases and is added once.
            if (p.toUpper() != p.toLower())
                patterns << p.toUpper();
        }
        // Removes repeats that arise when the filter already lists both cases, as in
        // "*.csv;*.CSV".
        patterns.removeDuplicates();
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

void QtDialogs::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), translated(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

bool QtDialogs::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), translated(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    // The captions in the interface's language, whatever translations the
    // toolkit has loaded.
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("zelt", "はい(&Y)"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("zelt", "いいえ(&N)"));
    // No is both the default and the escape button, so Enter or Escape answer No, and only a
    // deliberate Yes returns true.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtDialogs::inputQuery(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    // value is the text the box starts with, and it is overwritten only when the user accepts, so
    // a cancel leaves the caller's value as it was.
    const QString text =
        QInputDialog::getText(parent_, translated(caption), translated(prompt), QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

static bool runFileDialog(QWidget* parent, FileRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // With mustExist the user can only pick an existing file; otherwise any name can be typed.
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(toQtFilter(request.filter));
    dialog.setDefaultSuffix(request.defaultSuffix);
    // The toolkit option is the inverse of confirmOverwrite, so it is negated.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // When a folder is given, only the file-name part of the proposed name is selected, so a
    // folder inside fileName cannot override the start folder. Without a folder, the full proposed
    // name also chooses where the dialog opens.
    if (!request.folder.isEmpty()) {
        dialog.setDirectory(request.folder);
        if (!request.fileName.isEmpty())
            dialog.selectFile(QFileInfo(request.fileName).fileName());
    } else if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    // An accepted dialog with no selection counts as cancelled, and request.fileName is left
    // untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    request.fileName = dialog.selectedFiles().first();
    return true;
}

bool QtDialogs::openFile(FileRequest& request)
{
    return runFileDialog(parent_, request, QFileDialog::AcceptOpen);
}

bool QtDialogs::saveFile(FileRequest& request)
{
    return runFileDialog(parent_, request, QFileDialog::AcceptSave);
}

// Replaces request.folder with the remembered folder before the dialog, then stores the chosen
// file's folder afterwards. Choosing "/home/u/data/a.csv" stores "/home/u/data". Without
// preferences, the request passes through unchanged.
bool FolderMemoryDialogs::fileDialog(FileRequest& request, bool save)
{
    const QString key = QString::fromLatin1(kLastFolderPreference);
    if (preferences_) {
        // A folder that has gone since is not offered.
        const QString last = preferences_->value(key);
        if (!last.isEmpty() && QFileInfo(last).isDir())
            request.folder = last;
    }
    const bool chosen = save ? dialogs_.saveFile(request) : dialogs_.openFile(request);
    // Nothing is remembered on cancel or when no name came back.
    if (chosen && preferences_ && !request.fileName.isEmpty())
        preferences_->setValue(key, QFileInfo(request.fileName).absolutePath());
    return chosen;
}

bool FolderMemoryDialogs::openFile(FileRequest& request)
{
    return fileDialog(request, false);
}

bool FolderMemoryDialogs::saveFile(FileRequest& request)
{
    return fileDialog(request, true);
}

// Records the question before answering, so it is recorded even when the script has run out and No
// is returned.
bool ScriptedDialogs::question(const QString& text)
{
    questions << text;
    if (answers.empty())
        return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

// Only the prompt is recorded; the caption is ignored. A nullopt entry is consumed and acts as a
// cancel, leaving value unchanged.
bool ScriptedDialogs::inputQuery(const QString&, const QString& prompt, QString& value)
{
    inputPrompts << prompt;
    if (inputs.empty())
        return false;
    std::optional<QString> answer = inputs.front();
    inputs.pop_front();
    if (!answer)
        return false;
    value = *answer;
    return true;
}

bool ScriptedDialogs::answerFile(FileRequest& request)
{
    // The request is copied before fileName is overwritten, so fileRequests keeps what the dialog
    // was asked, not the answer.
    fileRequests.push_back(request);
    if (files.empty())
        return false;
    std::optional<QString> answer = files.front();
    files.pop_front();
    if (!answer)
        return false;
    request.fileName = *answer;
    return true;
}

}  // namespace zelt
