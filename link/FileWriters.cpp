// SPDX-License-Identifier: MIT
#include "link/FileWriters.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#endif

void FileWriters::prepare(int descriptor)
{
#ifdef Q_OS_LINUX
    ::fcntl(descriptor, F_SETSIG, SIGURG);
#else
    Q_UNUSED(descriptor);
#endif
}

FileWriters::Seen FileWriters::of(int descriptor)
{
#ifdef Q_OS_LINUX
    // A granted read lease means no writer; it is given back at once, so it is held only for that
    // moment.
    if (::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
        return {Answer::Free, {}};
    }
    // EAGAIN: the lease was refused because the file is open for writing.
    if (errno == EAGAIN)
        return {Answer::Holds, {}};
    // errno is saved before whyUnseen's own calls can change it.
    const int error = errno;
    return {Answer::Unseen, whyUnseen(descriptor, error)};
#else
    Q_UNUSED(descriptor);
    return {};
#endif
}

QString FileWriters::whyUnseen(int descriptor, int error)
{
#ifdef Q_OS_LINUX
    if (error == EACCES || error == EPERM) {
        struct stat status {};
        const passwd *owner = ::fstat(descriptor, &status) == 0 ? ::getpwuid(status.st_uid) : nullptr;
        return QStringLiteral("it belongs to another user (%1), and the system tells that only to its owner")
            .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(status.st_uid));
    }
    QFile enabled(QStringLiteral("/proc/sys/fs/leases-enable"));
    // EINVAL counts as leases being switched off only when the setting reads "0".
    if (error == EINVAL && enabled.open(QIODevice::ReadOnly) && enabled.read(8).trimmed() == "0")
        return QStringLiteral("leases are switched off on this system (fs.leases-enable)");
    return QStringLiteral("its file system cannot tell (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
#else
    Q_UNUSED(descriptor);
    Q_UNUSED(error);
    return {};
#endif
}
