// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

// Tells at once when a file in a folder appears, grows or is closed by its
// writer, so that the local link answers within milliseconds rather than at
// its next tick. On Linux it asks inotify directly (Qt's watcher reports
// neither growth nor a writer's closing of a file in a watched folder);
// elsewhere it falls back to Qt's watcher, which reports new names only.
//
// The folder may come and go: watch() does nothing while it is missing and
// is simply called again later.
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    explicit FolderWatch(QObject *parent = nullptr);
    ~FolderWatch() override;

    // Starts watching `folder` unless it is watched already; false while it
    // cannot be watched (missing, or no watch is available).
    bool watch(const QString &folder);
    bool isWatching() const;
    // The file now under `name` was put there by a rename and nobody has
    // written to it since, as far as the watch saw (false when it cannot
    // tell: the file came before the watch, or too many events came at
    // once). Events not yet delivered are read first.
    bool arrivedWhole(const QString &name);

signals:
    // Something happened to the file `name` in the folder (empty when the
    // system could not say which: too many events at once).
    void changed(const QString &name);

private:
    void readEvents();
    void forget();
    void noteArrival(const QString &name, quint32 mask);

    QString m_folder;
    // Names whose file came by a rename and was not written since, a bounded few.
    static constexpr qsizetype kRenamedKept = 64;
    QSet<QString> m_renamedIn;
#ifdef Q_OS_LINUX
    int m_fd = -1;
    int m_watch = -1;
    QSocketNotifier *m_notifier = nullptr;
#else
    QFileSystemWatcher *m_watcher = nullptr;
#endif
};
