// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QFile;

// A name in the shared folder as found there. Another program writes that
// folder, so a name may stand for a FIFO (whose opening waits for a writer),
// a folder or a link elsewhere: only a regular file is ever opened, renamed
// or removed, and looking at a name never follows a link or waits.
class ExchangeFile
{
public:
    enum class Kind { Missing, Regular, Other };

    Kind kind = Kind::Missing;
    // For another kind: what it is, "a FIFO", "a folder", "a symbolic link"...
    QString what;
    // Tells one object under a name from the next one under the same name.
    QString identity;
    // A regular file's size when it was looked at.
    qint64 size = 0;
    // Why an opening failed, in the system's words.
    QString error;

    static ExchangeFile inspect(const QString &path);

    // Why the shared folder open under this descriptor must not be used, or
    // empty: it has to belong to the user, and nobody else may write into it
    // (as for ssh's key folders), since anyone who can put a line there
    // speaks in the other program's name. Checked on the descriptor, so that
    // the folder checked is the folder then locked and used.
    static QString untrustedFolder(int descriptor);

    // Open a regular file only; otherwise false, and `found` (when given)
    // says what stood there. A name replaced between inspect() and the
    // opening is caught here too.
    static bool openForReading(QFile &file, const QString &path, ExchangeFile *found = nullptr);
    // Creates the file when missing.
    static bool openForAppending(QFile &file, const QString &path, ExchangeFile *found = nullptr);
};
