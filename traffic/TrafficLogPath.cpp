// SPDX-License-Identifier: MIT
#include "traffic/TrafficLogPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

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

// n for FILE.n, a name rotation gives; 0 for any other name.
int rotationNumber(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    const QStringView digits = QStringView(path).mid(dot + 1);
    if (dot <= 0 || digits.isEmpty() || digits.size() > 4 || digits.front() == u'0')
        return 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const int n = digits.toInt();
    return n <= kMostRotated ? n : 0;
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

QStringList writtenOrder(const QStringList &paths)
{
    struct File
    {
        qsizetype log; // the log's place among the logs, by its first file given
        int number;
        QString path;
    };
    QStringList logs;
    std::vector<File> files;
    for (const QString &path : paths) {
        const int number = rotationNumber(path);
        const QString log = number == 0 ? path : path.first(path.lastIndexOf(u'.'));
        qsizetype place = logs.indexOf(log);
        if (place < 0) {
            place = logs.size();
            logs << log;
        }
        files.push_back({place, number, path});
    }
    // The older a file, the higher its number; FILE itself (0) is the newest.
    std::stable_sort(files.begin(), files.end(), [](const File &a, const File &b) {
        return a.log != b.log ? a.log < b.log : a.number > b.number;
    });
    QStringList ordered;
    for (const File &file : files)
        ordered << file.path;
    return ordered;
}

} // namespace TrafficLogPath
