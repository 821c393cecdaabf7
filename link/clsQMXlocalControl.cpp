// SPDX-License-Identifier: MIT
#include "link/clsQMXlocalControl.h"

#include "base/NativeLineEnd.h"
#include "base/UserFolders.h"
#include "link/ExchangeFile.h"
#include "link/FileWriters.h"
#include "link/FolderLock.h"
#include "link/FolderWatch.h"
#include "link/LinkHost.h"
#include "link/LinkProtocol.h"
#include "link/Pelvoran.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThreadPool>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#endif

namespace {

// Why a "tmpToQMX" that is not a plain file is not read.
QString tmpToQMXLeftAlone()
{
    return QStringLiteral("left alone, and \"toQMX\" is not taken up while it is there");
}

QString systemError()
{
#ifdef Q_OS_UNIX
    return QString::fromLocal8Bit(std::strerror(errno));
#else
    return QStringLiteral("the system refused");
#endif
}

// The size of an open file as the system has it now, not as it was opened.
qint64 currentSize(QFile &file)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    return ::fstat(file.handle(), &status) == 0 ? qint64(status.st_size) : -1;
#else
    return file.size();
#endif
}

QString identityOf(QFile &file)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::fstat(file.handle(), &status) != 0)
        return {};
    return QStringLiteral("%1:%2:%3").arg(status.st_dev).arg(status.st_ino).arg(status.st_mode & S_IFMT);
#else
    return file.fileName();
#endif
}

} // namespace

// Tells the transport's own time in a tick from the time spent in the panel.
class clsQMXlocalControl::TickClock
{
public:
    explicit TickClock(const NanoClock &clock) : m_clock(clock), m_start(clock()) {}

    template<typename Call>
    void host(Call call)
    {
        const qint64 before = elapsed();
        call();
        m_last = elapsed();
        m_host += m_last - before;
    }
    // As of the end of the last call, or now.
    std::chrono::nanoseconds total() const { return std::chrono::nanoseconds(m_last); }
    std::chrono::nanoseconds own() const { return std::chrono::nanoseconds(m_last - m_host); }
    void now() { m_last = elapsed(); }

private:
    qint64 elapsed() const { return m_clock() - m_start; }

    const NanoClock &m_clock;
    const qint64 m_start;
    qint64 m_last = 0;
    qint64 m_host = 0;
};

clsQMXlocalControl::clsQMXlocalControl(Pelvoran &link, LinkHost &host, const QString &applicationDataFolder,
                                       QObject *parent)
    : QObject(parent), m_link(link), m_host(host)
{
    timSyncLocalCommands.setInterval(kTick);
    connect(&timSyncLocalCommands, &QTimer::timeout, this, &clsQMXlocalControl::timWatchdog);

    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    m_clock = [started] { return started->elapsed(); };
    m_tickClock = [started] { return started->nsecsElapsed(); };

    m_link.HGVfolder = UserFolders::exchangeFolder(applicationDataFolder);
    m_folder.setPath(m_link.HGVfolder);
    m_folderLock = std::make_unique<FolderLock>(m_link.HGVfolder);

    m_watch = new FolderWatch(this);
    connect(m_watch, &FolderWatch::changed, this, [this](const QString &name) {
        if (name.isEmpty() || name == kToQMX || name == kTmpToQMX)
            promptTick();
    });

    // Messages left from an earlier run are not delivered; a second panel
    // leaves them, and everything else in the folder, to the first.
    if (claimFolder() == FolderState::Owned &&
        ExchangeFile::inspect(path(kFromQMX)).kind == ExchangeFile::Kind::Regular)
        QFile::remove(path(kFromQMX));
}

clsQMXlocalControl::~clsQMXlocalControl() = default;

clsQMXlocalControl::FolderState clsQMXlocalControl::claimFolder()
{
    const QString before = m_folderLock->identity();
    const FolderLock::Outcome outcome = m_folderLock->claim();
    // A folder deleted and made again is another folder: the file being
    // read has gone with the old one. What was written to it is still
    // handed over through our handle, and nothing of it is removed or
    // recorded in the new folder.
    if (outcome != FolderLock::Outcome::Missing && m_folderLock->identity() != before) {
        if (m_reading)
            m_removed = true;
        m_unfinished = {};
    }
    switch (outcome) {
    case FolderLock::Outcome::Missing:
        m_folderState = FolderState::Missing;
        break;
    case FolderLock::Outcome::HeldByOther:
        m_folderState = FolderState::OtherPanel;
        if (!m_folderLock->uncheckedLockFile().isEmpty() && m_lockNoticeShown != m_folderLock->uncheckedLockFile()) {
            m_lockNoticeShown = m_folderLock->uncheckedLockFile();
            m_host.notice(QStringLiteral("The shared folder is locked by \"%1\", whose panel cannot be checked: %2. "
                                         "Delete that file if no panel uses the folder; left unrenewed for %3 s, it "
                                         "is broken at the next activation or \"Open local connection\".")
                              .arg(QDir::toNativeSeparators(m_folderLock->uncheckedLockFile()),
                                   m_folderLock->uncheckedWhy())
                              .arg(std::chrono::seconds(FolderLock::kStaleLock).count()));
        }
        break;
    case FolderLock::Outcome::Untrusted:
        m_folderState = FolderState::Untrusted;
        if (m_untrustedShown != m_folderLock->reason()) {
            m_untrustedShown = m_folderLock->reason();
            m_host.notice(QStringLiteral("The shared folder \"%1\" is not used: %2. Whoever can write into it speaks "
                                         "in the other program's name; it must belong to you and be writable by you "
                                         "alone.")
                              .arg(QDir::toNativeSeparators(m_link.HGVfolder), m_untrustedShown));
        }
        break;
    case FolderLock::Outcome::Failed:
        // The panel cannot tell whether another one uses the folder, and goes
        // on as its owner.
        if (m_lockNoticeShown != m_folderLock->reason()) {
            m_lockNoticeShown = m_folderLock->reason();
            m_host.notice(QStringLiteral("The shared folder \"%1\" could not be locked: %2. Another panel of yours "
                                         "could use it at the same time.")
                              .arg(QDir::toNativeSeparators(m_link.HGVfolder), m_lockNoticeShown));
        }
        [[fallthrough]];
    case FolderLock::Outcome::Taken:
        m_folderState = FolderState::Owned;
        m_untrustedShown.clear();
        m_folderLock->renew();
        break;
    }
    return m_folderState;
}

QString clsQMXlocalControl::unavailableReason() const
{
    switch (m_folderState) {
    case FolderState::OtherPanel:
        return QStringLiteral("another panel of this user has the local link");
    case FolderState::Untrusted:
        return QStringLiteral("the shared folder is not safe");
    case FolderState::Missing:
    case FolderState::Owned:
        break;
    }
    return {};
}

void clsQMXlocalControl::update()
{
    if (m_link.serialDeviceInitialized) {
        timSyncLocalCommands.stop();
        isActive = false;
        return;
    }
    if (isActive)
        return;
    switch (claimFolder()) {
    case FolderState::OtherPanel:
        timSyncLocalCommands.stop();
        m_host.localLinkState(LocalLinkState::OtherPanel);
        return;
    case FolderState::Untrusted:
        // Looked at every tick: the link comes back once it is safe.
        m_activeWhenSafe = true;
        m_refused = true;
        m_host.localLinkState(LocalLinkState::Untrusted);
        timSyncLocalCommands.start();
        return;
    case FolderState::Missing:
    case FolderState::Owned:
        break;
    }
    timSyncLocalCommands.start();
    activate();
}

void clsQMXlocalControl::activate()
{
    m_watch->watch(m_link.HGVfolder);
    isActive = true;
    m_host.localLinkState(LocalLinkState::Ready);
    if (commandsToSend.isEmpty() || m_probeMemory != LinkProtocol::kProbe) {
        m_host.send(LinkProtocol::kProbe);
        m_probeMemory = LinkProtocol::kProbe;
    }
}

// Nothing more goes out on the link while the folder is not safe.
void clsQMXlocalControl::folderRefused()
{
    if (isActive)
        m_activeWhenSafe = true;
    isActive = false;
    if (m_refused)
        return;
    m_refused = true;
    m_host.localLinkState(LocalLinkState::Untrusted);
}

// Back whole: the folder checked and locked again, watched, and the link as
// it was before (active, with a probe when due, or closed by the user);
// what waited in the queue is written at this tick.
void clsQMXlocalControl::folderSafeAgain()
{
    m_refused = false;
    m_host.notice(QStringLiteral("The shared folder \"%1\" is safe again: the local link uses it again.")
                      .arg(QDir::toNativeSeparators(m_link.HGVfolder)));
    if (std::exchange(m_activeWhenSafe, false))
        activate();
    else
        m_host.localLinkState(LocalLinkState::Closed);
}

// The folder told of a change that may be ours to take up: the tick comes now
// rather than at its time. One at a time, from the event loop.
void clsQMXlocalControl::promptTick()
{
    if (m_promptPending || !timSyncLocalCommands.isActive())
        return;
    m_promptPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_promptPending = false;
            if (timSyncLocalCommands.isActive())
                timWatchdog();
        },
        Qt::QueuedConnection);
}

clsQMXlocalControl::TickResult clsQMXlocalControl::timWatchdog()
{
    if (m_ticking)
        return TickResult::Completed;
    m_ticking = true;
    TickClock clock(m_tickClock);
    TickResult result = TickResult::IncomingFailed;
    switch (claimFolder()) {
    case FolderState::OtherPanel:
        // Another panel took the folder that appeared, or that replaced ours.
        timSyncLocalCommands.stop();
        isActive = false;
        m_host.localLinkState(LocalLinkState::OtherPanel);
        result = TickResult::Completed;
        break;
    case FolderState::Untrusted:
        folderRefused();
        break;
    case FolderState::Missing:
        // The other program makes the folder; until then nothing is amiss.
        result = commandsToSend.isEmpty() ? TickResult::Completed : TickResult::OutgoingFailed;
        break;
    case FolderState::Owned: {
        if (m_refused)
            folderSafeAgain();
        m_watch->watch(m_link.HGVfolder);
        const bool incoming = exchangeIncoming(clock);
        // The outgoing direction goes on whatever stops the incoming one.
        const bool outgoing = commandsToSend.isEmpty() || writeQueue();
        recordProgress();
        result = !outgoing ? TickResult::OutgoingFailed : !incoming ? TickResult::IncomingFailed : TickResult::Completed;
        break;
    }
    }

    // A backlog is worked off at the pace of the event loop rather than every
    // 50 ms; a file followed while its writer has it open, and a failing
    // file step, at the normal pace.
    const bool backlog = !commandsReceived.isEmpty() || (m_reading && !m_atEnd);
    const auto interval = result == TickResult::Completed && backlog ? std::chrono::milliseconds(0) : kTick;
    if (timSyncLocalCommands.intervalAsDuration() != interval)
        timSyncLocalCommands.setInterval(interval);
    clock.now();
    m_lastWork = {clock.own(), clock.total()};
    m_ticking = false;
    return result;
}

void clsQMXlocalControl::connectLocal()
{
    if (!isActive && !m_link.serialDeviceInitialized) {
        update();
        return;
    }
    m_host.send(LinkProtocol::kProbe);
}

void clsQMXlocalControl::closeByUser()
{
    m_host.send(LinkProtocol::kDisconnect);
    isActive = false;
    m_activeWhenSafe = false;
}

bool clsQMXlocalControl::writeClosingNotice()
{
    bool written = false;
    if (claimFolder() == FolderState::Owned) {
        if (commandsToSend.isEmpty() || commandsToSend.constLast() != LinkProtocol::kDisconnect)
            commandsToSend.append(LinkProtocol::kDisconnect);
        written = writeQueue();
        leaveUnhandled();
    }

    // Nothing may keep talking once the window has gone, even when another
    // window keeps the program running; the folder is free for another panel.
    timSyncLocalCommands.stop();
    isActive = false;
    m_activeWhenSafe = false;
    m_folderLock->release();
    return written;
}

// Hands lines over and reads the incoming file a slice at a time until the
// tick has used its time. False when a file step failed or an object that is
// no regular file holds the incoming direction up.
bool clsQMXlocalControl::exchangeIncoming(TickClock &clock)
{
    // A few dozen messages cost the transport microseconds: a tick that was
    // merely held up by another program still hands them over.
    constexpr int kBeforeOwnBudget = 64;
    int handed = 0;
    // One "toQMX" a tick: the echoes of its messages are written before the
    // other program's next file is taken up.
    bool tookToQMX = false;
    for (;;) {
        if (m_reading && m_atEnd && commandsReceived.isEmpty()) {
            switch (settleIncoming()) {
            case Settling::Wait:
                return true;
            case Settling::Failed:
                return false;
            case Settling::Grew:
                break;
            case Settling::Done:
                releaseReading();
                dropRecord();
                continue;
            }
        }
        // At least one message per tick, so that a slow panel still makes progress.
        if (handed > 0 && clock.total() >= m_sliceBudget)
            return true;
        if (handed >= kBeforeOwnBudget && clock.own() >= kOwnBudget)
            return true;
        if (!commandsReceived.isEmpty()) {
            // While "fromQMX" takes nothing, what is not handed over stays in the file.
            if (commandsToSend.size() >= kOutgoingBacklog)
                return true;
            handOne(clock);
            ++handed;
            continue;
        }
        if (!m_reading) {
            switch (openIncoming(!tookToQMX)) {
            case Opening::OpenedToQMX:
                tookToQMX = true;
                [[fallthrough]];
            case Opening::Opened:
                clock.host([this] { m_host.localLinkState(LocalLinkState::Active); });
                continue;
            case Opening::NoFile:
                return true;
            case Opening::Refused:
            case Opening::Failed:
                return false;
            }
        }
        if (!readSlice())
            return false;
        // A long line goes on at the next tick.
        clock.now();
        if (commandsReceived.isEmpty() && clock.own() >= kOwnBudget)
            return true;
    }
}

// A left-over "tmpToQMX" (the program ended while reading it) is taken up
// first, from where its record says handing over stopped; then "toQMX",
// renamed first so that the other program can start a new one while we read
// this one.
clsQMXlocalControl::Opening clsQMXlocalControl::openIncoming(bool mayTakeToQMX)
{
    if (const std::optional<Opening> leftOver = openLeftOver())
        return *leftOver;
    return mayTakeToQMX ? takeUpToQMX() : Opening::NoFile;
}

std::optional<clsQMXlocalControl::Opening> clsQMXlocalControl::openLeftOver()
{
    const ExchangeFile reading = ExchangeFile::inspect(path(kTmpToQMX));
    if (reading.kind == ExchangeFile::Kind::Other) {
        refuse(kTmpToQMX, reading, tmpToQMXLeftAlone());
        return Opening::Refused;
    }
    accept(kTmpToQMX);
    if (reading.kind != ExchangeFile::Kind::Regular)
        return std::nullopt;
    auto file = std::make_unique<QFile>();
    if (const std::optional<Opening> notOpened = openTmpToQMX(*file))
        return *notOpened;
    const qint64 from = recordedOffset(*file, identityOf(*file));
    return startReading(std::move(file), from) ? Opening::Opened : Opening::Failed;
}

std::optional<clsQMXlocalControl::Opening> clsQMXlocalControl::openTmpToQMX(QFile &file)
{
    ExchangeFile found;
    if (ExchangeFile::openForReading(file, path(kTmpToQMX), &found))
        return std::nullopt;
    if (found.kind == ExchangeFile::Kind::Other) {
        refuse(kTmpToQMX, found, tmpToQMXLeftAlone());
        return Opening::Refused;
    }
    if (found.kind == ExchangeFile::Kind::Missing)
        return Opening::NoFile;
    failed(Step::Read, found.error);
    return Opening::Failed;
}

clsQMXlocalControl::Opening clsQMXlocalControl::takeUpToQMX()
{
    const ExchangeFile incoming = ExchangeFile::inspect(path(kToQMX));
    if (incoming.kind == ExchangeFile::Kind::Other) {
        refuse(kToQMX, incoming, QStringLiteral("not read; messages are read again once a file replaces it"));
        return Opening::Refused;
    }
    accept(kToQMX);
    if (incoming.kind == ExchangeFile::Kind::Missing)
        return Opening::NoFile;
    // Still the unfinished file seen before, unchanged and not yet quiet for a full tick.
    if (incoming.identity == m_unfinished.identity && incoming.size == m_unfinished.size &&
        now() - m_unfinished.since < kTick.count())
        return Opening::NoFile;

#ifdef Q_OS_UNIX
    // Looked at where it is first: a file that may still get the rest of its
    // last line is not even renamed.
    {
        QFile peek;
        if (ExchangeFile::openForReading(peek, path(kToQMX))) {
            FileWriters::prepare(peek.handle());
            const qint64 size = currentSize(peek);
            if (size > 0 && lineMayGrow(peek, identityOf(peek), size))
                return Opening::NoFile;
        }
    }
#endif
    // Put in place by a rename, as the folder's watch saw it: its writer is
    // done with it (the file taken up must be the very one looked at).
    const bool renamedIn = m_watch->arrivedWhole(kToQMX);
    QFile renaming(path(kToQMX));
    if (!renaming.rename(path(kTmpToQMX))) {
        if (ExchangeFile::inspect(path(kToQMX)).kind == ExchangeFile::Kind::Missing)
            return Opening::NoFile;
        failed(Step::Rename, renaming.errorString());
        return Opening::Failed;
    }
    worked(Step::Rename);
    auto file = std::make_unique<QFile>();
    if (const std::optional<Opening> notOpened = openTmpToQMX(*file))
        return *notOpened;
    FileWriters::prepare(file->handle());
    const QString identity = identityOf(*file);
    const qint64 size = currentSize(*file);
#ifdef Q_OS_UNIX
    // Its writer may have begun a line since it was looked at: the file goes
    // back under its name, where the writer appends the rest, unless a newer
    // "toQMX" has come meanwhile.
    if (size > 0 && lineMayGrow(*file, identity, size)) {
        const QByteArray toQMX = QFile::encodeName(path(kToQMX));
        const QByteArray tmp = QFile::encodeName(path(kTmpToQMX));
        if (::link(tmp.constData(), toQMX.constData()) == 0) {
            ::unlink(tmp.constData());
            return Opening::NoFile;
        }
    }
#endif
    m_unfinished = {};
    return startReading(std::move(file), 0, renamedIn && identity == incoming.identity) ? Opening::OpenedToQMX
                                                                                          : Opening::Failed;
}

// True while a file that ends inside a line may still get the rest of it.
bool clsQMXlocalControl::lineMayGrow(QFile &file, const QString &identity, qint64 size)
{
#ifdef Q_OS_UNIX
    char last = '\n';
    if (::pread(file.handle(), &last, 1, size - 1) != 1 || last == '\n' || last == '\r')
        return false;
#endif
    // Followed as it grows once taken up.
    if (writersOf(file).answer == FileWriters::Answer::Holds)
        return false;
    if (m_unfinished.identity != identity || m_unfinished.size != size) {
        m_unfinished = {identity, size, now()};
        return true;
    }
    return now() - m_unfinished.since < kTick.count();
}

bool clsQMXlocalControl::startReading(std::unique_ptr<QFile> file, qint64 from, bool renamedIn)
{
    // Placed from the start: the file may have been read before (its record checked).
    if (!file->seek(from)) {
        from = 0;
        file->seek(0);
    }
    FileWriters::prepare(file->handle());
    m_readingIdentity = identityOf(*file);
    m_reading = std::move(file);
    m_atEnd = false;
    m_removed = false;
    m_heldOpenNamed = false;
    m_renamedIn = renamedIn;
    m_lastGrowth = now();
    m_handedUpTo = from;
    m_recordedUpTo = -1;
    commandsReceived.reset(from);
    return true;
}

bool clsQMXlocalControl::readSlice()
{
    const qint64 got = m_reading->read(commandsReceived.reserve(kReadSlice), kReadSlice);
    commandsReceived.commit(std::max<qint64>(got, 0));
    if (got < 0) {
        failed(Step::Read, m_reading->errorString());
        return false;
    }
    worked(Step::Read);
    if (got > 0)
        m_lastGrowth = now();
    m_atEnd = got < kReadSlice;
    return true;
}

// Everything read so far is handed over: the file grew meanwhile, or its
// writer may still add to it, or it can go. A file goes once nobody writes
// to it: what came before its removal is still read through our handle, and
// then an unfinished last line is a message of its own.
clsQMXlocalControl::Settling clsQMXlocalControl::settleIncoming()
{
    if (currentSize(*m_reading) > m_reading->pos()) {
        m_atEnd = false;
        return Settling::Grew;
    }
    if (m_removed) {
        if (commandsReceived.hasUnfinished()) {
            commandsReceived.finish();
            if (!commandsReceived.isEmpty())
                return Settling::Grew;
        }
        return Settling::Done;
    }
    const FileWriters::Seen writers = writersOf(*m_reading);
    switch (writers.answer) {
    case FileWriters::Answer::Holds:
        if (!m_heldOpenNamed && now() - m_lastGrowth >= std::chrono::milliseconds(kHeldOpenNotice).count() &&
            ExchangeFile::inspect(path(kToQMX)).kind == ExchangeFile::Kind::Regular) {
            m_heldOpenNamed = true;
            m_host.notice(QStringLiteral("\"tmpToQMX\" is kept open by the program that wrote it, which has "
                                         "written nothing for %1 s: it is read as it grows, and the newer "
                                         "\"toQMX\" waits until that program closes it.")
                              .arg(std::chrono::seconds(kHeldOpenNotice).count()));
        }
        return Settling::Wait;
    case FileWriters::Answer::Unseen:
        // Its writer put it in place by a rename, and nobody has written to
        // it since we took it up: done with it.
        if (m_renamedIn && m_watch->arrivedWhole(kTmpToQMX))
            break;
        return followUnseen(writers.why);
    case FileWriters::Answer::Unknown:
        if (now() - m_lastGrowth < kTick.count())
            return Settling::Wait;
        break;
    case FileWriters::Answer::Free:
        break;
    }
#ifndef Q_OS_UNIX
    // Windows removes no open file: nothing is read after the removal.
    m_reading->close();
#endif
    if (!QFile::remove(path(kTmpToQMX)) && ExchangeFile::inspect(path(kTmpToQMX)).kind == ExchangeFile::Kind::Regular) {
        failed(Step::Delete, systemError());
        return Settling::Failed;
    }
    worked(Step::Delete);
    m_removed = true;
#ifndef Q_OS_UNIX
    commandsReceived.finish();
    return commandsReceived.isEmpty() ? Settling::Done : Settling::Grew;
#else
    return Settling::Grew;
#endif
}

// The system frees a removed file's blocks and cached pages when its last
// handle closes, tens of milliseconds for 100 MB: that last close is left to
// another thread.
void clsQMXlocalControl::releaseReading()
{
#ifdef Q_OS_UNIX
    const int last = m_reading && m_reading->isOpen() ? ::dup(m_reading->handle()) : -1;
#endif
    m_reading.reset();
#ifdef Q_OS_UNIX
    if (last >= 0)
        QThreadPool::globalInstance()->start([last] { ::close(last); });
#endif
    m_atEnd = false;
    m_removed = false;
    m_renamedIn = false;
    m_handedUpTo = 0;
    m_recordedUpTo = -1;
    m_readingIdentity.clear();
    commandsReceived.reset();
}

void clsQMXlocalControl::handOne(TickClock &clock)
{
    // Taken off before it is handed over: a message is never handed twice.
    const LocalLineReader::Line line = commandsReceived.takeLine();
    m_handedUpTo = line.end;
    if (line.overlong > 0) {
        clock.host([&] {
            m_host.notice(QStringLiteral("A line of %1 bytes in \"toQMX\" was skipped: a message may have at most "
                                         "%2 bytes. The lines after it are read as usual.")
                              .arg(line.overlong)
                              .arg(LocalLineReader::kMaxLine));
        });
        return;
    }
    clock.host([&] {
        if (line.utf8)
            m_host.handleReceived(line.text);
        else
            m_host.handleReceivedBytes(line.text);
    });
}

// The closing: the lines not handed over yet, read or not, stay in
// "tmpToQMX" byte for byte, where the next start takes them up first. A file
// its writer still holds open stays as it is, with its record, so that what
// the writer adds after we have gone is read at the next start too.
void clsQMXlocalControl::leaveUnhandled()
{
    if (!m_reading)
        return;
    const qint64 size = currentSize(*m_reading);
    const bool allHanded = m_handedUpTo >= size && commandsReceived.isEmpty();
    const FileWriters::Seen writers = m_removed ? FileWriters::Seen{} : writersOf(*m_reading);
    if (writers.answer == FileWriters::Answer::Holds ||
        (writers.answer == FileWriters::Answer::Unseen && !(m_renamedIn && m_watch->arrivedWhole(kTmpToQMX)))) {
        recordProgress();
    } else if (allHanded) {
        if (!m_removed)
            QFile::remove(path(kTmpToQMX));
        dropRecord();
    } else {
        if (m_handedUpTo > 0 || m_removed)
            keepRest();
        dropRecord();
    }
    releaseReading();
}

// Written beside the file and put in its place in one step: a failure leaves
// the whole file, some lines to be handed twice rather than any lost. Not
// synced to the disk, so that the closing stays quick.
void clsQMXlocalControl::keepRest()
{
    QTemporaryFile rest(path(kTmpToQMX) + QStringLiteral(".XXXXXX"));
    if (!rest.open())
        return;
    bool copied = false;
#ifdef Q_OS_LINUX
    // In the kernel, without a trip through our memory; where the file
    // system cannot, through a buffer below.
    loff_t from = m_handedUpTo;
    for (;;) {
        const ssize_t got = ::copy_file_range(m_reading->handle(), &from, rest.handle(), nullptr, 1 << 30, 0);
        if (got <= 0) {
            copied = got == 0;
            break;
        }
    }
    if (!copied && from != m_handedUpTo)
        return;
#endif
    if (!copied && m_reading->seek(m_handedUpTo)) {
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 got = m_reading->read(chunk.data(), chunk.size());
            if (got <= 0) {
                copied = got == 0;
                break;
            }
            if (rest.write(chunk.constData(), got) != got)
                break;
        }
    }
    rest.close();
#ifndef Q_OS_UNIX
    m_reading->close();
#endif
    if (!copied || rest.error() != QFileDevice::NoError)
        return;
#ifdef Q_OS_UNIX
    if (::rename(QFile::encodeName(rest.fileName()).constData(), QFile::encodeName(path(kTmpToQMX)).constData()) == 0)
        rest.setAutoRemove(false);
#else
    if (QFile::remove(path(kTmpToQMX)))
        rest.rename(path(kTmpToQMX));
#endif
}

// Written at the end of every tick that handed something over from a file
// still in progress: a program killed outright then hands at most that
// tick's messages again. Not synced: a killed program's writes are kept by
// the system all the same.
void clsQMXlocalControl::recordProgress()
{
#ifdef Q_OS_UNIX
    if (!m_reading || m_removed || m_handedUpTo == m_recordedUpTo || m_readingIdentity.isEmpty())
        return;
    const QByteArray record =
        QStringLiteral("%1 %2").arg(m_readingIdentity).arg(m_handedUpTo).toLatin1().leftJustified(96, ' ') + '\n';
    const int fd = ::open(QFile::encodeName(path(kOffsetRecord)).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat status {};
    const bool regular = fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const bool written = regular && ::pwrite(fd, record.constData(), size_t(record.size()), 0) == record.size();
    const QString error = written ? QString() : regular || fd < 0 ? systemError() : QStringLiteral("not a regular file");
    if (fd >= 0)
        ::close(fd);
    if (!written) {
        failed(Step::Record, error);
        return;
    }
    worked(Step::Record);
    m_recordedUpTo = m_handedUpTo;
#endif
}

void clsQMXlocalControl::dropRecord()
{
    if (ExchangeFile::inspect(path(kOffsetRecord)).kind == ExchangeFile::Kind::Regular)
        QFile::remove(path(kOffsetRecord));
    m_recordedUpTo = -1;
}

// Where handing over stopped in this file, by its record; 0 when there is
// none. A record that does not fit the file (another file's, past its end,
// or not just after a line end) is no record: the whole file is handed over
// again, and a notice says so, rather than lines lost or cut.
qint64 clsQMXlocalControl::recordedOffset(QFile &file, const QString &identity)
{
    QFile record;
    if (identity.isEmpty() || !ExchangeFile::openForReading(record, path(kOffsetRecord)))
        return 0;
    const QList<QByteArray> fields = record.read(256).simplified().split(' ');
    bool ok = fields.size() == 2;
    const qint64 offset = ok ? fields.at(1).toLongLong(&ok) : 0;
    QString why;
    if (!ok || offset < 0) {
        why = QStringLiteral("it cannot be read");
    } else if (QString::fromLatin1(fields.at(0)) != identity) {
        why = QStringLiteral("it is the record of another file");
    } else if (offset == 0) {
        return 0;
    } else if (const qint64 size = currentSize(file); offset > size) {
        why = QStringLiteral("it names byte %1, past the file's end at %2").arg(offset).arg(size);
    } else {
        // The last byte handed over ends a line, and a CR is not followed by its LF.
        char around[2] = {};
        const qint64 got = file.seek(offset - 1) ? file.read(around, 2) : -1;
        const bool lineEnd = got >= 1 && (around[0] == '\n' || around[0] == '\r') &&
                             !(around[0] == '\r' && got == 2 && around[1] == '\n');
        if (!lineEnd)
            why = QStringLiteral("it names byte %1, which is not just after a line end").arg(offset);
    }
    if (why.isEmpty())
        return offset;
    m_host.notice(QStringLiteral("\"tmpToQMX.offset\", the record of how far \"tmpToQMX\" was handed over, does not "
                                 "fit it: %1. The whole file is handed over again; its first messages may come "
                                 "twice.")
                      .arg(why));
    return 0;
}

// One write for all lines: the other program never sees half of the queue.
// A write that stops (a full disk) goes on at the next tick from the byte
// where it stopped, so that no line is written twice or cut.
bool clsQMXlocalControl::writeQueue()
{
    const QStringList &lines = commandsToSend;
    QFile file;
    ExchangeFile found;
    if (!ExchangeFile::openForAppending(file, path(kFromQMX), &found)) {
        if (found.kind == ExchangeFile::Kind::Other)
            refuse(kFromQMX, found, QStringLiteral("nothing is written to it; messages for the other program wait "
                                                   "until it is gone"));
        // The other program creates the folder; until then nothing is amiss.
        else if (QFileInfo(m_link.HGVfolder).isDir())
            failed(Step::Write, found.error);
        return false;
    }
    accept(kFromQMX);
    // Made only once the file is open: a queue that waits is not encoded at every tick.
    const QString lineEnd = nativeLineEnd();
    QByteArray bytes = (lines.join(lineEnd) + lineEnd).toUtf8();
    const QByteArrayView unwritten = QByteArrayView(bytes).sliced(m_frontWritten);
    qint64 written = 0;
    QString error;
#ifdef Q_OS_UNIX
    while (written < unwritten.size()) {
        const ssize_t got = ::write(file.handle(), unwritten.data() + written, size_t(unwritten.size() - written));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? systemError() : QStringLiteral("the file takes no more");
            break;
        }
        written += got;
    }
#else
    written = std::max<qint64>(file.write(unwritten.data(), unwritten.size()), 0);
    file.flush();
    if (written < unwritten.size() || file.error() != QFileDevice::NoError)
        error = file.errorString();
#endif
    file.close();

    // Whole messages written leave the queue; a part of one is remembered.
    qint64 done = m_frontWritten + written;
    int whole = 0;
    for (const QString &line : lines) {
        const qint64 size = line.toUtf8().size() + lineEnd.toUtf8().size();
        if (done < size)
            break;
        done -= size;
        ++whole;
    }
    commandsToSend.erase(commandsToSend.begin(), commandsToSend.begin() + whole);
    m_frontWritten = qsizetype(done);
    if (!error.isEmpty()) {
        failed(Step::Write, error);
        return false;
    }
    worked(Step::Write);
    return true;
}

FileWriters::Seen clsQMXlocalControl::writersOf(QFile &file) const
{
    if (m_leaseRefusal != 0)
        return {FileWriters::Answer::Unseen, FileWriters::whyUnseen(file.handle(), m_leaseRefusal)};
    return FileWriters::of(file.handle());
}

// A file whose writers cannot be seen may still be written to: it is not
// removed, which would lose what they write after (a renamed file keeps
// receiving it, a removed one does not), and is followed as it grows for as
// long as it takes. It is done once it has gone from the folder (deleted by
// the user, or renamed by its writer): what came before is still read
// through our handle.
clsQMXlocalControl::Settling clsQMXlocalControl::followUnseen(const QString &why)
{
    if (ExchangeFile::inspect(path(kTmpToQMX)).identity != m_readingIdentity) {
        m_removed = true;
        return Settling::Grew;
    }
    if (!m_unseenNamed.contains(why)) {
        if (m_unseenNamed.size() >= kUnseenReasons)
            m_unseenNamed.clear();
        m_unseenNamed.insert(why);
        m_host.notice(QStringLiteral("Whether a program still writes to \"tmpToQMX\" cannot be seen: %1. It is "
                                     "followed as it grows and kept, so that nothing written to it is lost, and a "
                                     "newer \"toQMX\" waits meanwhile. So that nothing waits, write whole lines to "
                                     "a file of another name in the shared folder and rename it to \"toQMX\"; "
                                     "\"tmpToQMX\" may be deleted once the program that writes it has closed it.")
                          .arg(why));
    }
    return Settling::Wait;
}

void clsQMXlocalControl::failed(Step step, const QString &reason)
{
    const unsigned bit = 1u << unsigned(step);
    if (m_failing & bit)
        return;
    m_failing |= bit;
    const QString because = reason.isEmpty() ? QStringLiteral("the system gave no reason") : reason;
    QString text;
    switch (step) {
    case Step::Rename:
        text = QStringLiteral("Taking up \"toQMX\" in the shared folder failed: %1. It is tried again at every tick.");
        break;
    case Step::Read:
        text = QStringLiteral("Reading \"tmpToQMX\" in the shared folder failed: %1. It is tried again at every "
                              "tick.");
        break;
    case Step::Delete:
        text = QStringLiteral("Removing \"tmpToQMX\" from the shared folder failed: %1. Its messages are not "
                              "handed over again; the next \"toQMX\" waits until it is gone.");
        break;
    case Step::Write:
        text = QStringLiteral("Writing to \"fromQMX\" in the shared folder failed: %1. Messages for the other "
                              "program wait, and go on from where writing stopped once it works again.");
        break;
    case Step::Record:
        text = QStringLiteral("Keeping \"tmpToQMX.offset\" in the shared folder failed: %1. Were the program "
                              "killed now, some messages of \"tmpToQMX\" would be handed over twice.");
        break;
    }
    m_host.notice(text.arg(because));
}

void clsQMXlocalControl::worked(Step step)
{
    const unsigned bit = 1u << unsigned(step);
    if (!(m_failing & bit))
        return;
    m_failing &= ~bit;
    static const char *const again[] = {"Taking up \"toQMX\"", "Reading \"tmpToQMX\"", "Removing \"tmpToQMX\"",
                                        "Writing to \"fromQMX\"", "Keeping \"tmpToQMX.offset\""};
    m_host.notice(QString::fromLatin1(again[unsigned(step)]) + QStringLiteral(" works again."));
}

void clsQMXlocalControl::refuse(const QString &name, const ExchangeFile &found, const QString &consequence)
{
    if (m_refusedNames.value(name) == found.identity)
        return;
    m_refusedNames.insert(name, found.identity);
    m_host.notice(QStringLiteral("\"%1\" in the shared folder is %2, not a regular file: %3.")
                      .arg(name, found.what, consequence));
}

void clsQMXlocalControl::accept(const QString &name)
{
    m_refusedNames.remove(name);
}
