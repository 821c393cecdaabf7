// SPDX-License-Identifier: MIT
#include "windows/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

// Where the installed resources lie, seen from the installed executable's
// folder; the build system sets it from its install folders.
#ifndef MARQUELLE_RESOURCES_FROM_BIN
#define MARQUELLE_RESOURCES_FROM_BIN "../share/marquelle/resources"
#endif

const char *const Pictures::kVariable = "MARQUELLE_RESOURCES";

Pictures::Pictures(const QString &folder) : m_folder(folder.isEmpty() ? resourceFolder() : folder)
{
}

QPixmap Pictures::picture(Name name)
{
    QPixmap &held = m_pictures.at(name);
    if (held.isNull())
        held.load(QDir(m_folder).filePath(fileName(name)));
    return held;
}

QSize Pictures::size(Name name) const
{
    if (const QPixmap &held = m_pictures.at(name); !held.isNull())
        return held.size();
    return QImageReader(QDir(m_folder).filePath(fileName(name))).size();
}

QString Pictures::fileName(Name name)
{
    switch (name) {
    case Codesheet:
        return QStringLiteral("Codesheet.jpg");
    case codepict:
        return QStringLiteral("codepict.jpg");
    case codepict_hex:
        return QStringLiteral("codepict_hex.jpg");
    case closeWindow:
        return QStringLiteral("closeWindow.png");
    }
    return QString();
}

QString Pictures::resourceFolder()
{
    const QString chosen = qEnvironmentVariable(kVariable);
    return chosen.isEmpty() ? resourceFolderFor(QCoreApplication::applicationDirPath()) : chosen;
}

QString Pictures::resourceFolderFor(const QString &executableFolder)
{
    const QDir bin(executableFolder);
    const QString buildTree = bin.filePath(QStringLiteral("resources"));
    const QString installed = QDir::cleanPath(bin.filePath(QStringLiteral(MARQUELLE_RESOURCES_FROM_BIN)));
    // The build tree wins: a build directory never holds the installed layout,
    // and an installed bin folder has no "resources" beside the executable.
    if (QFileInfo(buildTree).isDir())
        return buildTree;
    return installed;
}
