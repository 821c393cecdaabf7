// SPDX-License-Identifier: MIT
#include "link/SerialOpenFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>
#endif

namespace {

// The folders Qt's serial port looks in for its lock files, in its order.
const char *const kLockFolders[] = {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp", "/tmp",
                                    "/var/lock/lockdev", "/run/lock"};
// A file name may have at most 255 bytes.
constexpr int kMaxFileName = 255;

// A bare name is taken under /dev: "ttyUSB0" gives "/dev/ttyUSB0"; an absolute path is kept as it
// is.
QString devicePath(const QString &path)
{
    return QFileInfo(path).isAbsolute() ? path : QStringLiteral("/dev/") + path;
}

#ifdef Q_OS_UNIX
// Why the user may not open the device: the group that may, and whether the
// user belongs to it (perhaps only since the last login).
QString permissionReason(const QString &device)
{
    struct stat status {};
    // stat follows links; when it fails, no group can be named.
    if (::stat(QFile::encodeName(device).constData(), &status) != 0)
        return QStringLiteral("you may not open it");
    const group *owners = ::getgrgid(status.st_gid);
    // Group 0 (root), or a group id with no entry, is reported as owner-only.
    if (!owners || status.st_gid == 0)
        return QStringLiteral("you may not open it (it may be opened by its owner only)");
    const QString name = QString::fromLocal8Bit(owners->gr_name);
    // The groups this session runs with, and the groups the user is given now.
    std::vector<gid_t> session(size_t(std::max(::getgroups(0, nullptr), 0)));
    session.resize(size_t(std::max(::getgroups(int(session.size()), session.data()), 0)));
    // The effective group is checked as well, since getgroups need not include it.
    const bool inSession = std::find(session.begin(), session.end(), status.st_gid) != session.end() ||
                           ::getegid() == status.st_gid;
    bool configured = false;
    // The user counts as configured when listed as a member in the group database, even if this
    // session does not yet have the group.
    if (const passwd *self = ::getpwuid(::geteuid())) {
        for (char **member = owners->gr_mem; *member && !configured; ++member)
            configured = std::strcmp(*member, self->pw_name) == 0;
    }
    // If the session already has the group, the refusal has some other cause, so the advice to
    // join it is not given.
    if (inSession)
        return QStringLiteral("you may not open it, although you are in its group %1").arg(name);
    if (configured)
        return QStringLiteral("you were added to its group %1 after you logged in: log out and in again").arg(name);
    return QStringLiteral("you may not open it: it belongs to the group %1, and you are not in that group. Add "
                          "yourself with \"sudo usermod -aG %1 $USER\", then log out and in again")
        .arg(name);
}
#endif

} // namespace

QString SerialOpenFailure::lockFileName(const QString &path)
{
    // As Qt names it: the device's name under /dev, otherwise its whole path,
    // each "/" made "_".
    QString name = devicePath(path);
    // "ttyUSB0" gives "LCK..ttyUSB0", "/dev/serial/by-id/x" gives "LCK..serial_by-id_x", and
    // "/tmp/pty" gives "LCK.._tmp_pty".
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

SerialOpenFailure SerialOpenFailure::explain(const QString &path, bool permissionError, const QString &text)
{
    const QString device = devicePath(path);
    const QFileInfo node(device);
    // A dangling link fails exists() but passes isSymLink(), so it is not reported as missing.
    if (!node.exists() && !node.isSymLink())
        return {Kind::NotFound, QStringLiteral("there is no such device")};
#ifdef Q_OS_UNIX
    struct stat status {};
    // When stat fails (a dangling link), the checks go on; only a node that exists and is not a
    // character device is called not serial.
    if (::stat(QFile::encodeName(device).constData(), &status) == 0 && !S_ISCHR(status.st_mode))
        return {Kind::NotSerial, node.isDir() ? QStringLiteral("it is a folder, not a serial device")
                                              : QStringLiteral("it is not a serial device")};
    // ENOTTY is what terminal controls return on a device that is not a terminal.
    if (text == QString::fromLocal8Bit(std::strerror(ENOTTY)))
        return {Kind::NotSerial, QStringLiteral("it is a device, but not a serial one")};
#endif
    // Only permission failures go on to the lock-file and group checks below.
    if (!permissionError)
        return {Kind::Other, text};

    const QString lockName = lockFileName(path);
    // The byte length is compared with the limit; the message subtracts 5 for the "LCK.." prefix.
    if (QFile::encodeName(lockName).size() > kMaxFileName)
        return {Kind::Other, QStringLiteral("its path is too long to be locked (%1 characters; at most %2)")
                                 .arg(device.size())
                                 .arg(kMaxFileName - 5)};
    // The first folder, in Qt's order, that holds the lock file decides.
    for (const char *folder : kLockFolders) {
        const QString lockPath = QDir(QString::fromLatin1(folder)).filePath(lockName);
        if (!QFileInfo::exists(lockPath))
            continue;
        qint64 pid = 0;
        QString host;
        QString program;
        // A positive pid names the process; with no program name, "another program" is shown.
        if (QLockFile(lockPath).getLockInfo(&pid, &host, &program) && pid > 0)
            return {Kind::InUse, QStringLiteral("it is in use by %1 (process %2)")
                                     .arg(program.isEmpty() ? QStringLiteral("another program") : program)
                                     .arg(pid)};
        // A lock file that cannot be read, or that has no pid, still means the device is in use.
        return {Kind::InUse, QStringLiteral("it is in use by another program")};
    }
    // No lock file exists, yet the error text speaks of locking: the lock could not be created.
    if (text.contains(QLatin1String("locking")))
        return {Kind::Other, QStringLiteral("its lock file cannot be made (%1)").arg(text)};
#ifdef Q_OS_UNIX
    // No lock file: the device itself refused us.
    return {Kind::Permission, permissionReason(device)};
#else
    // On other systems, the system's own text is passed through.
    return {Kind::Permission, text};
#endif
}
