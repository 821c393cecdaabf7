// SPDX-License-Identifier: MIT
#include "link/FolderLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Outcome = FolderLock::Outcome;
using Method = FolderLock::Method;

// Registering both enums lets QTest::addColumn and QFETCH carry them as data columns in the _data
// functions below.
Q_DECLARE_METATYPE(FolderLock::Outcome)
Q_DECLARE_METATYPE(FolderLock::Method)

namespace {

// Sets a file's time back, as if it had been left that long.
bool age(const QString &path, std::chrono::seconds by)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    // Both times keep their nanoseconds and only whole seconds move back, so a file touched at t
    // and aged by 30 s reads as touched at t-30 s for access and modification alike.
    timespec times[2] = {status.st_atim, status.st_mtim};
    times[0].tv_sec -= by.count();
    times[1].tv_sec -= by.count();
    // AT_FDCWD with flags 0 resolves the path as given and follows a symbolic link to its target;
    // a false result from stat or utimensat fails the callers' QVERIFY.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace

// Every test starts from its own temporary directory holding an empty folder named Hathergrove;
// folder() and lockFile() only compute paths inside it.
class tst_FolderLock : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void onlyOneHolder_data();
    void onlyOneHolder();
    void aHolderKilledOutrightFreesTheFolder();
    void staleLockFile_data();
    void staleLockFile();
    void aHeldLockFileIsRenewed();
    void unsafeFolderIsRefusedAndNothingWritten();
    void aFolderMadeAgainIsLockedAfresh();

private:
    QString folder() const { return m_dir->filePath(QStringLiteral("Hathergrove")); }
    QString lockFile() const { return QDir(folder()).filePath(FolderLock::kLockFileName); }

    // Replaced in init before each test, so the previous directory and anything left in it go away
    // with the old QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FolderLock::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(folder()));
}

void tst_FolderLock::onlyOneHolder_data()
{
    // Each row runs onlyOneHolder with one locking method; leavesAFile says whether a claim puts a
    // lock file into the folder.
    QTest::addColumn<FolderLock::Method>("method");
    QTest::addColumn<bool>("leavesAFile");
    QTest::newRow("the folder itself") << Method::Folder << false;
    QTest::newRow("a lock file where the system locks no folders") << Method::LockFile << true;
}

void tst_FolderLock::onlyOneHolder()
{
    QFETCH(FolderLock::Method, method);
    QFETCH(bool, leavesAFile);
    // A symbolic link to the same folder, so second tries to lock it under another name and must
    // still be refused while first holds it.
    const QString alias = m_dir->filePath(QStringLiteral("alias"));
    QVERIFY(QFile::link(folder(), alias));

    FolderLock first(folder(), method);
    FolderLock second(alias, method);
    QCOMPARE(first.claim(), Outcome::Taken);
    // Claiming again while holding returns Taken, so a holder may call claim repeatedly to check
    // its hold.
    QCOMPARE(first.claim(), Outcome::Taken);
    QCOMPARE(QFile::exists(lockFile()), leavesAFile);
    QCOMPARE(second.claim(), Outcome::HeldByOther);
    // A holder of this computer can be checked: no file to name.
    QVERIFY(second.uncheckedLockFile().isEmpty());
    QVERIFY(!second.isHeld());

    // After release no lock file remains with either method; the waiting lock can then take the
    // folder, and first, no longer holding, is refused.
    first.release();
    QVERIFY(!QFile::exists(lockFile()));
    QCOMPARE(second.claim(), Outcome::Taken);
    QCOMPARE(first.claim(), Outcome::HeldByOther);
}

void tst_FolderLock::aHolderKilledOutrightFreesTheFolder()
{
    int ready[2];
    // The pipe makes the parent wait until the child has tried its flock, so the claim below never
    // runs before the child holds the folder.
    QCOMPARE(::pipe(ready), 0);
    const QByteArray path = QFile::encodeName(folder());
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Only what is safe after fork in a threaded process.
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
        // LOCK_NB makes a failed lock show as 'n' instead of blocking; the child then pauses
        // forever, so only a signal ends its hold.
        const char locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
        if (::write(ready[1], &locked, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char locked = 0;
    QCOMPARE(::read(ready[0], &locked, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(locked, 'y');

    FolderLock lock(folder());
    // With its default method, FolderLock must see the child's flock on the folder as another
    // holder.
    QCOMPARE(lock.claim(), Outcome::HeldByOther);
    // SIGKILL gives the child no chance to release anything; the kernel drops its flock as its
    // descriptors close, and waitpid ensures that has happened before the next claim.
    QCOMPARE(::kill(child, SIGKILL), 0);
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    QCOMPARE(lock.claim(), Outcome::Taken);
}

void tst_FolderLock::staleLockFile_data()
{
    // contents go into the lock file, leftSeconds is how far it is aged, and unchecked is a piece
    // of uncheckedWhy, or empty when no unchecked lock file may be reported.
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("leftSeconds");
    QTest::addColumn<FolderLock::Outcome>("outcome");
    QTest::addColumn<QString>("unchecked");

    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    // Five seconds beyond kStaleLock, so the rows left a while are plainly past the limit even if
    // the test runs slowly.
    const int stale = int(FolderLock::kStaleLock.count()) + 5;
    QTest::newRow("contents that cannot be read, fresh")
        << QByteArray("\x01\x02 not a lock\n") << 0 << Outcome::HeldByOther << "cannot be read";
    QTest::newRow("contents that cannot be read, left a while")
        << QByteArray("\x01\x02 not a lock\n") << stale << Outcome::Taken << "";
    QTest::newRow("another computer's, fresh")
        << QByteArray("4242\nmarquelle\nfaraway-cabinet\n") << 0 << Outcome::HeldByOther << "faraway-cabinet";
    QTest::newRow("another computer's, left a while")
        << QByteArray("4242\nmarquelle\nfaraway-cabinet\n") << stale << Outcome::Taken << "";
    // A process id no live process is expected to have, under this computer's own name, so the
    // holder can be checked at once and the lock taken without any ageing.
    QTest::newRow("a process of this computer that is gone")
        << QByteArray("2147483646\nmarquelle\n" + host + "\n") << 0 << Outcome::Taken << "";
}

void tst_FolderLock::staleLockFile()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, leftSeconds);
    QFETCH(FolderLock::Outcome, outcome);
    QFETCH(QString, unchecked);
    {
        // The inner block closes the file, so its contents are written before it is aged.
        QFile file(lockFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }
    // Aged only after writing, because writing sets the modification time to now.
    QVERIFY(age(lockFile(), std::chrono::seconds(leftSeconds)));

    FolderLock lock(folder(), Method::LockFile);
    QCOMPARE(lock.claim(), outcome);
    if (unchecked.isEmpty()) {
        QVERIFY(lock.uncheckedLockFile().isEmpty());
    } else {
        // The notice can name the file to delete, and why its holder is not known.
        QCOMPARE(lock.uncheckedLockFile(), lockFile());
        QVERIFY2(lock.uncheckedWhy().contains(unchecked), qPrintable(lock.uncheckedWhy()));
    }
    QCOMPARE(lock.isHeld(), outcome == Outcome::Taken);
}

// A live holder's lock is never broken, however old it looks: the system
// still says it is held; and it stays young while held, for those who
// cannot ask the system (another computer).
void tst_FolderLock::aHeldLockFileIsRenewed()
{
    FolderLock holder(folder(), Method::LockFile);
    QCOMPARE(holder.claim(), Outcome::Taken);
    QVERIFY(age(lockFile(), FolderLock::kStaleLock * 2));
    FolderLock other(folder(), Method::LockFile);
    QCOMPARE(other.claim(), Outcome::HeldByOther);
    QVERIFY(QFile::exists(lockFile()));

    holder.renew();
    // Seconds between the file's modification time and now; under 2 means renew set it to the
    // present.
    const qint64 left = QFileInfo(lockFile()).lastModified().secsTo(QDateTime::currentDateTime());
    QVERIFY2(left < 2, qPrintable(QString::number(left)));
    QCOMPARE(holder.claim(), Outcome::Taken);
}

void tst_FolderLock::unsafeFolderIsRefusedAndNothingWritten()
{
    const QByteArray path = QFile::encodeName(folder());
    // Mode 0777 lets every user write into the folder; claim must refuse it and create nothing
    // there, hidden files included.
    QCOMPARE(::chmod(path.constData(), 0777), 0);
    FolderLock lock(folder(), Method::LockFile);
    QCOMPARE(lock.claim(), Outcome::Untrusted);
    QVERIFY2(lock.reason().contains(QStringLiteral("every user")), qPrintable(lock.reason()));
    QVERIFY(!lock.isHeld());
    QVERIFY(QDir(folder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // Made unsafe while held: refused, but kept, until it is safe again.
    QCOMPARE(::chmod(path.constData(), 0700), 0);
    QCOMPARE(lock.claim(), Outcome::Taken);
    QCOMPARE(::chmod(path.constData(), 0777), 0);
    QCOMPARE(lock.claim(), Outcome::Untrusted);
    QVERIFY(lock.isHeld());
    // A newcomer is refused as Untrusted too, before it learns anything about the existing holder.
    QCOMPARE(FolderLock(folder(), Method::LockFile).claim(), Outcome::Untrusted);
    QCOMPARE(::chmod(path.constData(), 0700), 0);
    // Once the folder is 0700 again, the newcomer sees the lock that was kept all along.
    QCOMPARE(FolderLock(folder(), Method::LockFile).claim(), Outcome::HeldByOther);
    QCOMPARE(lock.claim(), Outcome::Taken);
}

// The folder deleted and made again (the other program starting afresh) is
// another folder: its lock is taken anew, and a folder gone is no lock.
void tst_FolderLock::aFolderMadeAgainIsLockedAfresh()
{
    FolderLock lock(folder());
    QCOMPARE(lock.claim(), Outcome::Taken);
    // The identity changes when the folder is deleted and made again, which is how the second
    // claim knows to lock it afresh.
    const QString identity = lock.identity();
    QVERIFY(QDir(folder()).removeRecursively());
    QVERIFY(QDir().mkpath(folder()));
    QCOMPARE(lock.claim(), Outcome::Taken);
    QVERIFY(lock.identity() != identity);
    // The recreated folder really is locked, not merely reported as Taken.
    QCOMPARE(FolderLock(folder()).claim(), Outcome::HeldByOther);

    QVERIFY(QDir(folder()).removeRecursively());
    QCOMPARE(lock.claim(), Outcome::Missing);
    QVERIFY(!lock.isHeld());
}

QTEST_GUILESS_MAIN(tst_FolderLock)
#include "tst_FolderLock.moc"
