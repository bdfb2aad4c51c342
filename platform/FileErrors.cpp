// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>

namespace zelt {

namespace {

// The interface's language: the text itself in Japanese, its English when
// the windows' translation is loaded.
QString localized(const char* japanese)
{
    // Looks the text up under the "zelt" context; with no translation loaded, the Japanese source
    // comes back as it is.
    return QCoreApplication::translate("zelt", japanese);
}

}  // namespace

// The message is built first and stored as UTF-8 in the runtime_error, so what() carries the full
// user-facing text.
FileError::FileError(FileAction action, FileProblem problem, const QString& path)
    : std::runtime_error(fileErrorText(action, path, problem).toStdString()),
      action_(action),
      problem_(problem),
      path_(path)
{
}

// problem() reports Failed here, whatever the given reason says.
FileError::FileError(FileAction action, const QString& reason, const QString& path)
    : std::runtime_error(fileErrorText(action, path, reason).toStdString()),
      action_(action),
      problem_(FileProblem::Failed),
      path_(path)
{
}

// EDQUOT and ENXIO are mapped only where the platform defines them. Every errno not listed,
// including zero, gives Failed.
FileProblem fileProblemFromErrno(int error)
{
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return FileProblem::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return FileProblem::AccessDenied;
    case ENOENT:
        return FileProblem::NotFound;
    case EISDIR:
        return FileProblem::IsFolder;
    case EPIPE:
        return FileProblem::ReaderGone;
#ifdef ENXIO
    case ENXIO:
        return FileProblem::NoReader;
#endif
    default:
        return FileProblem::Failed;
    }
}

// The path is examined as it is at the time of the call, so this should be called right after the
// failure. Checks go from the most specific to the least: the name is a folder, then the parent
// folder is missing, then per-action causes.
FileProblem findFileProblem(const QString& path, FileAction action, QFileDevice::FileError error)
{
    const QFileInfo file(path);
    if (file.isDir())
        return FileProblem::IsFolder;
    const QFileInfo folder(file.absolutePath());
    if (!folder.isDir())
        return FileProblem::FolderNotFound;
    // Only Write looks at the device error or at write permission. Open and Read both fall through
    // to the existence and readability checks below.
    if (action == FileAction::Write) {
        if (error == QFileDevice::ResourceError)
            return FileProblem::DiskFull;
        // Writing into an existing read-only file, or creating a file in a read-only folder, both
        // count as access denied.
        if ((file.exists() && !file.isWritable()) || !folder.isWritable())
            return FileProblem::AccessDenied;
        return FileProblem::Failed;
    }
    if (!file.exists())
        return FileProblem::NotFound;
    if (!file.isReadable())
        return FileProblem::AccessDenied;
    return FileProblem::Failed;
}

QString fileProblemText(FileProblem problem)
{
    switch (problem) {
    case FileProblem::NotFound:
        return localized(QT_TRANSLATE_NOOP("zelt", "ファイルがありません"));
    case FileProblem::FolderNotFound:
        return localized(QT_TRANSLATE_NOOP("zelt", "フォルダーがありません"));
    case FileProblem::IsFolder:
        return localized(QT_TRANSLATE_NOOP("zelt", "ファイルではなくフォルダーです"));
    case FileProblem::AccessDenied:
        return localized(QT_TRANSLATE_NOOP("zelt", "アクセスが拒否されました"));
    case FileProblem::DiskFull:
        return localized(QT_TRANSLATE_NOOP("zelt", "ディスクの空き容量が足りません"));
    case FileProblem::NotOrdinary:
        return localized(QT_TRANSLATE_NOOP("zelt", "通常のファイルではありません"));
    case FileProblem::NoReader:
        return localized(QT_TRANSLATE_NOOP("zelt", "パイプを読むプログラムがありません"));
    case FileProblem::ReaderGone:
        return localized(QT_TRANSLATE_NOOP("zelt", "パイプを読むプログラムが終了しました"));
    case FileProblem::Stalled:
        return localized(QT_TRANSLATE_NOOP("zelt", "書き込んだデータが受け取られません"));
    case FileProblem::Interrupted:
        return localized(QT_TRANSLATE_NOOP("zelt", "中断されました"));
    // Failed, and any value the switch does not match, get the general input/output error text.
    case FileProblem::Failed:
        break;
    }
    return localized(QT_TRANSLATE_NOOP("zelt", "入出力エラー"));
}

QString fileTooLargeReason(qint64 lines, qint64 neededBytes, qint64 allowedBytes)
{
    // Line counts use English digit grouping: 1234567 lines show as "1,234,567".
    const QLocale numbers(QLocale::English);
    // What is needed rounded up, what is allowed rounded down: the first is
    // always the larger.
    const QString needed = QString::number((neededBytes + (1 << 20) - 1) >> 20);
    const QString allowed = QString::number(allowedBytes >> 20);
    return localized(QT_TRANSLATE_NOOP("zelt", "%1 行あり、読み込むには %2 MB のメモリが要ります（この大きさのファイルでは %3 MB まで）"))
        .arg(numbers.toString(lines), needed, allowed);
}

QString fileErrorText(FileAction action, const QString& path, const QString& reason)
{
    QString what;
    switch (action) {
    case FileAction::Open:
        what = localized(QT_TRANSLATE_NOOP("zelt", "ファイルを開けません"));
        break;
    case FileAction::Read:
        what = localized(QT_TRANSLATE_NOOP("zelt", "ファイルを読み込めません"));
        break;
    case FileAction::Write:
        what = localized(QT_TRANSLATE_NOOP("zelt", "ファイルに書き込めません"));
        break;
    }
    // The path is shown with the platform's separators, so "/" becomes "\" on Windows.
    return localized(QT_TRANSLATE_NOOP("zelt", "%1: %2（%3）")).arg(what, QDir::toNativeSeparators(path), reason);
}

QString fileErrorText(FileAction action, const QString& path, FileProblem problem)
{
    return fileErrorText(action, path, fileProblemText(problem));
}

// The problem is found with findFileProblem at the moment of this call.
FileError fileError(FileAction action, const QString& path, QFileDevice::FileError error)
{
    return FileError(action, findFileProblem(path, action, error), path);
}

}  // namespace zelt
