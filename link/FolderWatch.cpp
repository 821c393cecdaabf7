// SPDX-License-Identifier: MIT
#include "link/FolderWatch.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#endif

FolderWatch::FolderWatch(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_LINUX
    // Non-blocking, so readEvents() can read until nothing is left; if this fails, m_fd stays
    // negative and watch() always returns false.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
    }
#endif
}

FolderWatch::~FolderWatch()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

bool FolderWatch::isWatching() const
{
#ifdef Q_OS_LINUX
    return m_watch >= 0;
#else
    return m_watcher && !m_watcher->directories().isEmpty();
#endif
}

bool FolderWatch::watch(const QString &folder)
{
    // Watching the same folder again repeats nothing, so what is known of renamed names is kept.
    if (isWatching() && folder == m_folder)
        return true;
    forget();
    m_folder = folder;
    m_renamedIn.clear();
#ifdef Q_OS_LINUX
    if (m_fd < 0)
        return false;
    // Growth (modify) and a writer's closing (close-write) of a file already
    // there matter as much as a new name; how a name got its file (made
    // there, or renamed onto it) tells whether its writer is done with it.
    m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                  IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE |
                                      IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    // IN_ONLYDIR makes a name that is not a folder fail.
    return m_watch >= 0;
#else
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        // Off Linux only a change to the folder is told, always with an empty name.
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { emit changed(QString()); });
    }
    return m_watcher->addPath(folder);
#endif
}

void FolderWatch::forget()
{
#ifdef Q_OS_LINUX
    if (m_watch >= 0)
        ::inotify_rm_watch(m_fd, m_watch);
    m_watch = -1;
#else
    if (m_watcher && !m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
#endif
}

void FolderWatch::readEvents()
{
#ifdef Q_OS_LINUX
    // Several events for one name in a batch (a writer's many small writes)
    // are told once.
    QStringList names;
    // Aligned for inotify_event, so events are read in place from the buffer.
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        // The loop ends once a read returns nothing or fails (EAGAIN when the queue is empty);
        // EINTR retries.
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each event is followed by len bytes of name, so the next one starts after both.
            at += sizeof(inotify_event) + event->len;
            // Events were lost: what is known of renamed names is cleared, and an empty name tells
            // that any file may have changed.
            if (event->mask & IN_Q_OVERFLOW) {
                m_renamedIn.clear();
                if (!names.contains(QString()))
                    names << QString();
                continue;
            }
            // Events of an earlier watch are skipped.
            if (event->wd != m_watch)
                continue;
            // After IN_IGNORED the system has removed the watch itself, so only m_watch is reset;
            // otherwise forget() removes it.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // The folder went (or moved away): watched again once it is back.
                if (event->mask & IN_IGNORED)
                    m_watch = -1;
                else
                    forget();
                m_renamedIn.clear();
                if (!names.contains(QString()))
                    names << QString();
                continue;
            }
            // Events about the folder itself carry no name.
            const QString name = event->len > 0 ? QFile::decodeName(event->name) : QString();
            noteArrival(name, event->mask);
            if (!names.contains(name))
                names << name;
        }
    }
    for (const QString &name : std::as_const(names))
        emit changed(name);
#endif
}

// A name renamed in counts as arrived whole until any later event for it: created, written to,
// closed after writing, deleted or moved out removes it.
void FolderWatch::noteArrival(const QString &name, quint32 mask)
{
#ifdef Q_OS_LINUX
    if (name.isEmpty())
        return;
    if (mask & IN_MOVED_TO) {
        // The set is bounded: at kRenamedKept names it is emptied before the next is added, so a
        // file may then only be taken as not yet whole.
        if (m_renamedIn.size() >= kRenamedKept)
            m_renamedIn.clear();
        m_renamedIn.insert(name);
    } else if (mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MODIFY | IN_CLOSE_WRITE)) {
        m_renamedIn.remove(name);
    }
#else
    Q_UNUSED(name);
    Q_UNUSED(mask);
#endif
}

bool FolderWatch::arrivedWhole(const QString &name)
{
#ifdef Q_OS_LINUX
    // Pending events are read first, so a write after the rename is seen; this also emits
    // changed() for them.
    readEvents();
    return isWatching() && m_renamedIn.contains(name);
#else
    Q_UNUSED(name);
    return false;
#endif
}
