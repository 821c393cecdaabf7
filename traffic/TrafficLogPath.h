// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// Where a traffic log may not go: onto a file the program keeps for itself.
// A log appended to the preferences file is lost when the closing rewrites
// it, and one in the shared folder is taken up by the link as messages.
//
// Reading the file system may wait (a network drive): this is asked on the
// log's own thread, never the window's.
namespace TrafficLogPath {

// Why the log may not go to `path`, or empty when it may. `forbidden` names
// files (the preferences file) and folders (the shared folder: every file in
// it); the same file reached through a link or another name counts.
QString refusal(const QString &path, const QStringList &forbidden);

// The name of the n-th older file of a log that started new files: FILE.1 is
// the newest of them.
QString rotated(const QString &path, int n);

} // namespace TrafficLogPath
