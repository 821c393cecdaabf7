// SPDX-License-Identifier: MIT
#include "base/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

QString UserFolders::applicationData()
{
#ifdef Q_OS_WIN
    // Qt's GenericDataLocation is AppData/Local on Windows; the other program
    // looks in the roaming folder.
    const QString roaming = qEnvironmentVariable("APPDATA");
    if (!roaming.isEmpty())
        return QDir::cleanPath(roaming);
#endif
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString UserFolders::exchangeFolder()
{
    return exchangeFolder(applicationData());
}

QString UserFolders::exchangeFolder(const QString &applicationData)
{
    return QDir(applicationData).filePath(QStringLiteral("Hathergrove"));
}

QString UserFolders::preferences()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}
