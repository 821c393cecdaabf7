// SPDX-License-Identifier: MIT
#include "link/ExchangeFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
ExchangeFile fromStat(const struct stat &status)
{
    ExchangeFile found;
    found.identity = QStringLiteral("%1:%2:%3").arg(status.st_dev).arg(status.st_ino).arg(status.st_mode & S_IFMT);
    if (S_ISREG(status.st_mode)) {
        found.kind = ExchangeFile::Kind::Regular;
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
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (found)
            *found = ExchangeFile::inspect(path);
        return false;
    }
    struct stat status {};
    const ExchangeFile opened = ::fstat(fd, &status) == 0 ? fromStat(status) : ExchangeFile{};
    if (found)
        *found = opened;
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
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return fromStat(status);
#else
    const QFileInfo info(path);
    ExchangeFile found;
    if (info.isSymLink() || info.isShortcut() || info.isJunction()) {
        found.kind = Kind::Other;
        found.what = QStringLiteral("a link");
    } else if (!info.exists()) {
        return found;
    } else if (info.isFile()) {
        found.kind = Kind::Regular;
    } else {
        found.kind = Kind::Other;
        found.what = info.isDir() ? QStringLiteral("a folder") : QStringLiteral("a device");
    }
    found.identity = path + info.birthTime().toString(Qt::ISODateWithMs);
    return found;
#endif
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
    return here.kind != Kind::Other && file.open(QIODevice::WriteOnly | QIODevice::Append);
#endif
}
