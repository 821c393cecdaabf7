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

// The most older files a log keeps (FILE.1 to FILE.1000).
constexpr int kMostRotated = 1000;

// The name of the n-th older file of a log that started new files: FILE.1 is
// the newest of them.
QString rotated(const QString &path, int n);

// The files of a log that went on in new files, oldest first (FILE.N ...
// FILE.1, FILE), whatever order they are given in: a shell lists FILE* as
// FILE, FILE.1, FILE.10, FILE.2. The files of different logs keep the order
// of each log's first file given; a name no rotation gives (FILE.0, FILE.01,
// a year) is a log of its own.
QStringList writtenOrder(const QStringList &paths);

} // namespace TrafficLogPath
