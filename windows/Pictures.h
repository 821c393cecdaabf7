// SPDX-License-Identifier: MIT
#pragma once

#include "layout/KeyboardLayout.h"

#include <QPixmap>
#include <QString>

#include <array>

// The program's four pictures, made on first use and kept for the rest of the
// run. The code sheet and the two overlays are drawn from the panel's tables
// for a screen's pixel ratio, with the keys as the user's layout prints them:
// they are drawn again for another ratio or once the layout has changed. The
// close symbol is read from the resource folder; a file that cannot be read is
// not kept, so the next use tries again, and its users get a null pixmap and
// carry on.
class Pictures
{
public:
    enum Name { Codesheet, codepict, codepict_hex, closeWindow };

    // Reads from the given folder; an empty folder means resourceFolder().
    explicit Pictures(const QString &folder = QString());

    // For a screen of `ratio` device pixels per pixel.
    QPixmap picture(Name name, qreal ratio = 1.0);
    // The picture's size in pixels; for the close symbol read from its file's
    // header without decoding it, invalid when it cannot be read.
    QSize size(Name name) const;
    QString folder() const { return m_folder; }

    // The file of a picture read from the resource folder, or empty for a drawn one.
    static QString fileName(Name name);

    // The folder that holds the pictures and the help pages: the one named in
    // MARQUELLE_RESOURCES if set, else "resources" beside the executable in the
    // build tree, else the installed data folder.
    static QString resourceFolder();
    static const char *const kVariable;
    // The same search, starting from a given executable folder.
    static QString resourceFolderFor(const QString &executableFolder);

private:
    QString m_folder;
    std::array<QPixmap, 4> m_pictures;
    // The layout the drawn pictures show.
    KeyboardLayout m_layout;
};
