// SPDX-License-Identifier: MIT
#include "windows/Pictures.h"

#include "layout/CodePictures.h"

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

// An empty folder falls back to resourceFolder(), so the environment and the disk are searched
// once, here, and folder() returns the folder actually chosen.
Pictures::Pictures(const QString &folder) : m_folder(folder.isEmpty() ? resourceFolder() : folder)
{
}

QPixmap Pictures::picture(Name name, qreal ratio)
{
    // A reference into the cache, so assigning to it keeps the loaded or drawn picture for the
    // next call.
    QPixmap &held = m_pictures.at(name);
    // The close symbol does not depend on ratio or layout. A failed load leaves it null, so the
    // next call tries the file again.
    if (name == closeWindow) {
        if (held.isNull())
            held.load(QDir(m_folder).filePath(fileName(name)));
        return held;
    }
    // A layout change clears all three drawn pictures at once, not just the requested one, so none
    // keeps showing the old legends.
    if (const KeyboardLayout &now = KeyboardLayout::current(); !(now == m_layout)) {
        m_layout = now;
        m_pictures[Codesheet] = m_pictures[codepict] = m_pictures[codepict_hex] = QPixmap();
    }
    // Each picture is kept for one ratio only. For example, a sheet held at 1.0 and asked for at
    // 2.0 is drawn again and replaces the 1.0 copy.
    if (held.isNull() || !qFuzzyCompare(held.devicePixelRatio(), ratio)) {
        const QImage drawn = name == Codesheet ? CodePictures::codesheet(ratio, m_layout)
                                               : CodePictures::overlay(name == codepict ? CodePictures::Form::Characters
                                                                                        : CodePictures::Form::Hex,
                                                                       ratio, m_layout);
        held = QPixmap::fromImage(drawn);
    }
    return held;
}

QSize Pictures::size(Name name) const
{
    switch (name) {
    case Codesheet:
        return CodePictures::kSheetSize;
    case codepict:
    case codepict_hex:
        return CodePictures::kOverlaySize;
    case closeWindow:
        break;
    }
    // Once the close symbol is loaded, its size is taken in device-independent pixels; before
    // that, only the file header is read.
    if (const QPixmap &held = m_pictures.at(name); !held.isNull())
        return held.deviceIndependentSize().toSize();
    return QImageReader(QDir(m_folder).filePath(fileName(name))).size();
}

QString Pictures::fileName(Name name)
{
    return name == closeWindow ? QStringLiteral("closeWindow.png") : QString();
}

QString Pictures::resourceFolder()
{
    // An unset variable and an empty value both count as not chosen.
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
