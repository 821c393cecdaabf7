// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QString>

#include <array>

// The program's four pictures, read from the resource folder on first use and
// kept for the rest of the run. A picture that cannot be read is not kept, so
// the next use tries again; its users get a null pixmap and carry on.
class Pictures
{
public:
    enum Name { Codesheet, codepict, codepict_hex, closeWindow };

    // Reads from the given folder; an empty folder means resourceFolder().
    explicit Pictures(const QString &folder = QString());

    QPixmap picture(Name name);
    // The picture's size, read from its file's header without decoding it
    // (or from the picture once it is held); invalid when it cannot be read.
    QSize size(Name name) const;
    QString folder() const { return m_folder; }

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
};
