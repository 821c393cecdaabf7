// SPDX-License-Identifier: MIT
#include "link/FolderLock.h"

#include "link/ExchangeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace {

QString systemError()
{
#ifdef Q_OS_UNIX
    return QString::fromLocal8Bit(std::strerror(errno));
#else
    return QStringLiteral("the system refused");
#endif
}

} // namespace

FolderLock::FolderLock(const QString &folder, Method method) : m_folder(folder), m_method(method) {}

FolderLock::~FolderLock()
{
    release();
}

bool FolderLock::isHeld() const
{
    return m_flocked || m_lockFile;
}

void FolderLock::release()
{
    m_lockFile.reset();
    m_flocked = false;
    closeFolder();
}

void FolderLock::closeFolder()
{
#ifdef Q_OS_UNIX
    // Closing the descriptor frees its flock.
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}

FolderLock::Outcome FolderLock::claim()
{
    m_reason.clear();
    m_uncheckedFile.clear();
    m_uncheckedWhy.clear();
    if (isHeld() && !sameFolder())
        release();
    if (m_fd < 0) {
        if (const Outcome opened = openFolder(); opened != Outcome::Taken)
            return opened;
    }
    // Checked before anything is written into it, the lock file included.
    m_reason = ExchangeFile::untrustedFolder(m_fd);
    if (!m_reason.isEmpty()) {
        if (!isHeld())
            closeFolder();
        return Outcome::Untrusted;
    }
    if (isHeld())
        return Outcome::Taken;
    const Outcome locked = lock();
    if (!isHeld())
        closeFolder();
    return locked;
}

// The folder under the path is still the one whose descriptor is held.
bool FolderLock::sameFolder() const
{
#ifdef Q_OS_UNIX
    struct stat now {};
    struct stat held {};
    return ::stat(QFile::encodeName(m_folder).constData(), &now) == 0 && ::fstat(m_fd, &held) == 0 &&
           now.st_dev == held.st_dev && now.st_ino == held.st_ino;
#else
    return QFileInfo(m_folder).isDir();
#endif
}

// A link in the folder's place is followed, as the safety check follows it:
// what is checked and locked is the folder the files are written into.
FolderLock::Outcome FolderLock::openFolder()
{
#ifdef Q_OS_UNIX
    // O_NONBLOCK: whatever stands under the name, the opening never waits.
    m_fd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Outcome::Missing;
        m_reason = systemError();
        return Outcome::Failed;
    }
    struct stat status {};
    if (::fstat(m_fd, &status) == 0)
        m_identity = QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
    return Outcome::Taken;
#else
    if (!QFileInfo(m_folder).isDir())
        return Outcome::Missing;
    m_identity = QFileInfo(m_folder).canonicalFilePath();
    return Outcome::Taken;
#endif
}

FolderLock::Outcome FolderLock::lock()
{
#ifdef Q_OS_UNIX
    if (m_method == Method::Folder) {
        int locked = -1;
        do
            locked = ::flock(m_fd, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked == 0) {
            m_flocked = true;
            return Outcome::Taken;
        }
        if (errno == EWOULDBLOCK)
            return Outcome::HeldByOther;
        // A file system that locks no folders (NFS among them): the lock file.
    }
#endif
    return lockWithFile();
}

FolderLock::Outcome FolderLock::lockWithFile()
{
    const QString path = QDir(m_folder).filePath(kLockFileName);
    auto file = std::make_unique<QLockFile>(path);
    file->setStaleLockTime(std::chrono::milliseconds(kStaleLock));
    if (file->tryLock(0)) {
        m_lockFile = std::move(file);
        return Outcome::Taken;
    }
    if (file->error() != QLockFile::LockFailedError) {
        m_reason = file->error() == QLockFile::PermissionError
                       ? QStringLiteral("no lock file can be made in it")
                       : QStringLiteral("its lock file could not be written");
        return Outcome::Failed;
    }
    // A holder on this computer is checked by its process; any other is
    // waited out until its lock grows stale.
    qint64 pid = 0;
    QString host;
    QString application;
    if (!file->getLockInfo(&pid, &host, &application))
        m_uncheckedWhy = QStringLiteral("its contents cannot be read");
    else if (!host.isEmpty() && host != QSysInfo::machineHostName())
        m_uncheckedWhy = QStringLiteral("it names the computer \"%1\"").arg(host);
    if (!m_uncheckedWhy.isEmpty())
        m_uncheckedFile = path;
    return Outcome::HeldByOther;
}

// Renewed by its time on the disk, not by a clock of ours: another
// computer judges it by that time.
void FolderLock::renew()
{
    if (!m_lockFile)
        return;
    const QString path = QDir(m_folder).filePath(kLockFileName);
    const QDateTime changed = QFileInfo(path).lastModified();
    if (changed.isValid() && qAbs(changed.msecsTo(QDateTime::currentDateTime())) < qint64(kRenew.count()) * 1000)
        return;
#ifdef Q_OS_UNIX
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0);
#endif
}
