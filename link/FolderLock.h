// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <chrono>
#include <memory>

class QLockFile;

// Makes one panel the only user of a shared folder, whatever path leads
// there (a symbolic link to it or to a folder above it) and whatever runtime
// folder the panel has (su, sudo -u, a shell without a login session): the
// lock is taken on the folder itself, flock() on its own descriptor, which
// the system frees when its holder ends, even by a crash.
//
// Where the system locks no folders (some network file systems; Windows), a
// lock file in the folder stands in. Its holder renews it while it holds it,
// so that a lock whose holder cannot be checked (another computer's, or one
// whose contents cannot be read) is broken once it has not been renewed for
// kStaleLock; never while the system still says a program holds it.
//
// The folder is checked for safety on the very descriptor that is locked,
// and nothing is written into a folder that is not safe.
class FolderLock
{
public:
    enum class Outcome {
        Taken,       // this panel holds the folder, and it is safe
        Missing,     // there is no folder (yet)
        Untrusted,   // the folder is not safe to use; reason() says why
        HeldByOther, // another panel holds it
        Failed,      // it could not be locked; reason() says why
    };
    // Folder: the folder itself where the system can, a lock file otherwise.
    // LockFile: the lock file always (tests of systems without folder locks).
    enum class Method { Folder, LockFile };

    static constexpr std::chrono::seconds kStaleLock{30};
    static constexpr std::chrono::seconds kRenew{10};
    static inline const QString kLockFileName = QStringLiteral("marquelle.lock");

    explicit FolderLock(const QString &folder, Method method = Method::Folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Takes the lock unless it is held already. With it held, the folder
    // under the path is checked to be still the one locked (one deleted and
    // made again is locked afresh) and still safe; a folder made unsafe
    // while held stays locked, and is refused until it is safe again.
    Outcome claim();
    void release();
    bool isHeld() const;
    // Changes whenever a lock is taken on another folder than before.
    QString identity() const { return m_identity; }
    // Why the folder is not safe, or why it could not be locked.
    QString reason() const { return m_reason; }
    // The lock file that holds the folder when its holder cannot be checked
    // (HeldByOther), and why; empty when the holder can be checked.
    QString uncheckedLockFile() const { return m_uncheckedFile; }
    QString uncheckedWhy() const { return m_uncheckedWhy; }
    // Called regularly while held: a lock file's time is renewed once it is
    // kRenew old.
    void renew();

private:
    bool sameFolder() const;
    Outcome openFolder();
    Outcome lock();
    Outcome lockWithFile();
    void closeFolder();

    const QString m_folder;
    const Method m_method;
    int m_fd = -1;
    QString m_identity;
    bool m_flocked = false;
    std::unique_ptr<QLockFile> m_lockFile;
    QString m_reason;
    QString m_uncheckedFile;
    QString m_uncheckedWhy;
};
