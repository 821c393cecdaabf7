// SPDX-License-Identifier: MIT
#include "traffic/TrafficLogPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace TrafficLogPath {

namespace {

// The path as the file system resolves it: links followed as far as they
// lead, for a file that does not exist yet through its folder.
QString resolved(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : QDir(folder).filePath(info.fileName());
}

// The same file under another name: a hard link.
bool sameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    struct stat first = {};
    struct stat second = {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
#else
    Q_UNUSED(a);
    Q_UNUSED(b);
    return false;
#endif
}

} // namespace

QString refusal(const QString &path, const QStringList &forbidden)
{
    const QString log = resolved(path);
    const QFileInfo logInfo(log);
    for (const QString &name : forbidden) {
        if (name.isEmpty())
            continue;
        const QFileInfo info(name);
        const QString place = resolved(name);
        if (info.isDir()) {
            if (logInfo.absolutePath() == place || log == place)
                return QStringLiteral("it is in %1, which the link reads and writes")
                    .arg(QDir::toNativeSeparators(name));
            continue;
        }
        if (log == place || sameFile(path, name))
            return QStringLiteral("it is %1, which the program keeps for itself").arg(QDir::toNativeSeparators(name));
    }
    return {};
}

QString rotated(const QString &path, int n)
{
    return path + u'.' + QString::number(n);
}

} // namespace TrafficLogPath
