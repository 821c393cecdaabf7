// SPDX-License-Identifier: MIT
#include "link/ExchangeFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

#ifdef Q_OS_UNIX
// The identity is device, inode and file type, so a new object under the same name, or one of
// another type, gets another identity; only a regular file gets a size.
ExchangeFile fromStat(const struct stat &status)
{
    ExchangeFile found;
    found.identity = QStringLiteral("%1:%2:%3").arg(status.st_dev).arg(status.st_ino).arg(status.st_mode & S_IFMT);
    if (S_ISREG(status.st_mode)) {
        found.kind = ExchangeFile::Kind::Regular;
        found.size = status.st_size;
        return found;
    }
    found.kind = ExchangeFile::Kind::Other;
    if (S_ISFIFO(status.st_mode))
        found.what = QStringLiteral("a FIFO");
    else if (S_ISDIR(status.st_mode))
        found.what = QStringLiteral("a folder");
    else if (S_ISLNK(status.st_mode))
        found.what = QStringLiteral("a symbolic link");
    else if (S_ISSOCK(status.st_mode))
        found.what = QStringLiteral("a socket");
    else
        found.what = QStringLiteral("a device");
    return found;
}

// O_NONBLOCK: a FIFO put there after inspect() must not hold the opening up;
// O_NOFOLLOW: nor may a link lead elsewhere. Regular files ignore both.
bool openRegular(QFile &file, const QString &path, int flags, QIODevice::OpenMode mode, ExchangeFile *found)
{
    // Mode 0666 only matters when O_CREAT makes the file, and the umask narrows it.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const QString error = QString::fromLocal8Bit(std::strerror(errno));
        // On failure, found describes what stands under the name, with the system's reason added.
        if (found) {
            *found = ExchangeFile::inspect(path);
            found->error = error;
        }
        return false;
    }
    struct stat status {};
    // The kind comes from fstat on the opened descriptor, not from the path, so a name replaced
    // after inspect() is judged by what was really opened; a failed fstat gives Missing and
    // refuses.
    const ExchangeFile opened = ::fstat(fd, &status) == 0 ? fromStat(status) : ExchangeFile{};
    if (found)
        *found = opened;
    // With AutoCloseHandle the QFile owns the descriptor once it opens; on refusal it is closed
    // here.
    if (opened.kind != ExchangeFile::Kind::Regular || !file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}
#endif

} // namespace

ExchangeFile ExchangeFile::inspect(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    // lstat does not follow a link, so a link is reported as a symbolic link; a failed lstat gives
    // Missing with an empty identity.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return fromStat(status);
#else
    const QFileInfo info(path);
    ExchangeFile found;
    // Links are tested first, since the other tests of QFileInfo follow them.
    if (info.isSymLink() || info.isShortcut() || info.isJunction()) {
        found.kind = Kind::Other;
        found.what = QStringLiteral("a link");
    } else if (!info.exists()) {
        return found;
    } else if (info.isFile()) {
        found.kind = Kind::Regular;
        found.size = info.size();
    } else {
        found.kind = Kind::Other;
        found.what = info.isDir() ? QStringLiteral("a folder") : QStringLiteral("a device");
    }
    // A new file under the same path is told apart by its creation time.
    found.identity = path + info.birthTime().toString(Qt::ISODateWithMs);
    return found;
#endif
}

QString ExchangeFile::untrustedFolder(int descriptor)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // The effective user is the one whose files these are and who writes them.
    const uid_t me = ::geteuid();
    if (status.st_uid != me) {
        const passwd *owner = ::getpwuid(status.st_uid);
        return QStringLiteral("it belongs to another user (%1)")
            .arg(owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(status.st_uid));
    }
    if (status.st_mode & S_IWOTH)
        return QStringLiteral("every user may write into it");
    if (status.st_mode & S_IWGRP) {
        // A group of the user's own alone (the usual private group) is no one else.
        const group *members = ::getgrgid(status.st_gid);
        const passwd *self = ::getpwuid(me);
        // Group write is allowed only when the group bears the user's name, is the user's primary
        // group, and lists no member or the user alone.
        const bool privateGroup = members && self && std::strcmp(members->gr_name, self->pw_name) == 0 &&
                                  self->pw_gid == status.st_gid &&
                                  (!members->gr_mem[0] || (std::strcmp(members->gr_mem[0], self->pw_name) == 0 &&
                                                           !members->gr_mem[1]));
        if (!privateGroup)
            return QStringLiteral("the group %1 may write into it")
                .arg(members ? QString::fromLocal8Bit(members->gr_name) : QString::number(status.st_gid));
    }
#else
    // Off Unix no folder is refused.
    Q_UNUSED(descriptor);
#endif
    return {};
}

bool ExchangeFile::openForReading(QFile &file, const QString &path, ExchangeFile *found)
{
#ifdef Q_OS_UNIX
    return openRegular(file, path, O_RDONLY, QIODevice::ReadOnly | QIODevice::Unbuffered, found);
#else
    const ExchangeFile here = inspect(path);
    if (found)
        *found = here;
    file.setFileName(path);
    return here.kind == Kind::Regular && file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
#endif
}

bool ExchangeFile::openForAppending(QFile &file, const QString &path, ExchangeFile *found)
{
#ifdef Q_OS_UNIX
    return openRegular(file, path, O_WRONLY | O_APPEND | O_CREAT, QIODevice::WriteOnly | QIODevice::Append, found);
#else
    const ExchangeFile here = inspect(path);
    if (found)
        *found = here;
    file.setFileName(path);
    // A missing name passes here, so the QFile creates the file; only another kind is refused.
    return here.kind != Kind::Other && file.open(QIODevice::WriteOnly | QIODevice::Append);
#endif
}
