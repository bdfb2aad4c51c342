// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceGuard.h"

#ifdef _WIN32
#include "platform/win/NamedMutexGuard.h"
#else
#include "platform/PortDirectory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zelt {

#ifdef _WIN32
// The named-mutex guard is kept in mutex_ for the object's lifetime, and the defaulted destructor
// releases it.
InstanceGuard::InstanceGuard(const QString& name)
    : mutex_(std::make_unique<win::NamedMutexGuard>(name.toStdU16String()))
{
    acquired_ = mutex_->acquired();
}

InstanceGuard::~InstanceGuard() = default;
#else

namespace {

QString ownerText(uid_t uid)
{
    return QString::fromLocal8Bit(ownerName(static_cast<long>(uid)).c_str());
}

}  // namespace

// Steps run in order: private folder, open the lock file, check it, then flock. The first failure
// sets error_ and returns before the lock is tried.
InstanceGuard::InstanceGuard(const QString& name)
{
    // In the user's own folder, so that no other user can make or hold it.
    std::string folderError;
    const std::string folder = privateFolder(&folderError);
    if (folder.empty()) {
        error_ = QStringLiteral("the single-instance lock cannot be made: %1").arg(QString::fromLocal8Bit(folderError.c_str()));
        return;
    }
    const QString path = QString::fromLocal8Bit(folder.c_str()) + QLatin1Char('/') + name + QStringLiteral(".lock");
    const QByteArray file = path.toLocal8Bit();
    // O_NOFOLLOW refuses a symbolic link at the lock path with ELOOP. O_NONBLOCK keeps a FIFO put
    // there from blocking the open. O_CLOEXEC keeps the descriptor out of child processes. 0600
    // applies only when the file is created.
    fd_ = ::open(file.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        error_ = errno == ELOOP ? QStringLiteral("the single-instance lock %1 is a symbolic link; it is not followed").arg(path)
                                : QStringLiteral("the single-instance lock %1 cannot be made: %2")
                                      .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    struct stat st {};
    // fstat checks the opened descriptor itself, so a file swapped in after the open is not the
    // one checked. A file that is not ordinary, or is owned by someone else, is refused.
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        error_ = !S_ISREG(st.st_mode)
                     ? QStringLiteral("the single-instance lock %1 is not an ordinary file").arg(path)
                     : QStringLiteral("the single-instance lock %1 belongs to %2, not to you, %3; remove it")
                           .arg(path, ownerText(st.st_uid), ownerText(geteuid()));
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // LOCK_NB makes a lock held by another instance fail at once with EWOULDBLOCK. That case
    // leaves error_ empty, which tells "already running" apart from a real failure.
    acquired_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    if (!acquired_ && errno != EWOULDBLOCK)
        error_ = QStringLiteral("the single-instance lock %1 cannot be taken: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

InstanceGuard::~InstanceGuard()
{
    // The lock file stays on disk; only the lock is dropped.
    if (fd_ >= 0)
        ::close(fd_);  // closing releases the lock
}
#endif

}  // namespace zelt
