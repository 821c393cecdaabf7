// SPDX-License-Identifier: MIT
#include "link/clsQMXlocalControl.h"

#include "app/NativeLineEnd.h"
#include "app/UserFolders.h"
#include "link/ExchangeFile.h"
#include "link/LinkHost.h"
#include "link/LinkProtocol.h"
#include "link/Pelvoran.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QThreadPool>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <unistd.h>
#endif

// Tells the transport's own time in a tick from the time spent in the panel.
class clsQMXlocalControl::TickClock
{
public:
    TickClock() { m_clock.start(); }

    template<typename Call>
    void host(Call call)
    {
        const qint64 before = m_clock.nsecsElapsed();
        call();
        m_last = m_clock.nsecsElapsed();
        m_host += m_last - before;
    }
    // As of the end of the last call, or now.
    std::chrono::nanoseconds total() const { return std::chrono::nanoseconds(m_last); }
    std::chrono::nanoseconds own() const { return std::chrono::nanoseconds(m_last - m_host); }
    void now() { m_last = m_clock.nsecsElapsed(); }

private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_host = 0;
};

clsQMXlocalControl::clsQMXlocalControl(Pelvoran &link, LinkHost &host, const QString &applicationDataFolder,
                                       QObject *parent)
    : QObject(parent), m_link(link), m_host(host)
{
    timSyncLocalCommands.setInterval(kTick);
    connect(&timSyncLocalCommands, &QTimer::timeout, this, &clsQMXlocalControl::timWatchdog);

    m_link.HGVfolder = UserFolders::exchangeFolder(applicationDataFolder);
    m_folder.setPath(m_link.HGVfolder);

    // Messages left from an earlier run are not delivered.
    if (ExchangeFile::inspect(path(kFromQMX)).kind == ExchangeFile::Kind::Regular)
        QFile::remove(path(kFromQMX));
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

    timSyncLocalCommands.start();
    isActive = true;
    m_host.setLinkTitle(kTitleReady);
    if (commandsToSend.isEmpty() || m_probeMemory != LinkProtocol::kProbe) {
        m_host.send(LinkProtocol::kProbe);
        m_probeMemory = LinkProtocol::kProbe;
    }
}

clsQMXlocalControl::TickResult clsQMXlocalControl::timWatchdog()
{
    TickClock clock;
    const bool incoming = exchangeIncoming(clock);
    // The outgoing direction goes on whatever stops the incoming one.
    bool outgoing = true;
    if (!commandsToSend.isEmpty()) {
        outgoing = appendLines(commandsToSend);
        if (outgoing)
            commandsToSend = QStringList();
    }
    const TickResult result =
        !outgoing ? TickResult::OutgoingFailed : !incoming ? TickResult::IncomingFailed : TickResult::Completed;

    // A backlog is worked off at the pace of the event loop rather than every
    // 50 ms; a failing file step falls back to the normal pace.
    const bool backlog = m_reading || !commandsReceived.isEmpty();
    const auto interval = result == TickResult::Completed && backlog ? std::chrono::milliseconds(0) : kTick;
    if (timSyncLocalCommands.intervalAsDuration() != interval)
        timSyncLocalCommands.setInterval(interval);
    clock.now();
    m_lastWork = {clock.own(), clock.total()};
    return result;
}

void clsQMXlocalControl::connectLocal()
{
    m_host.send(LinkProtocol::kProbe);
}

void clsQMXlocalControl::closeByUser()
{
    m_host.send(LinkProtocol::kDisconnect);
    isActive = false;
}

bool clsQMXlocalControl::writeClosingNotice()
{
    QStringList lines = commandsToSend;
    if (lines.isEmpty() || lines.constLast() != LinkProtocol::kDisconnect)
        lines.append(LinkProtocol::kDisconnect);
    const bool written = appendLines(lines);
    if (written)
        commandsToSend.clear();
    leaveUnhandled();

    // Nothing may keep talking once the window has gone, even when another
    // window keeps the program running.
    timSyncLocalCommands.stop();
    isActive = false;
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
        if (m_reading && m_readToEnd && commandsReceived.isEmpty() && !finishIncoming())
            return false;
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
                clock.host([this] { m_host.setLinkTitle(kTitleActive); });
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
// first; then "toQMX", renamed first so that the other program can start a
// new one while we read this one.
clsQMXlocalControl::Opening clsQMXlocalControl::openIncoming(bool mayTakeToQMX)
{
    const ExchangeFile reading = ExchangeFile::inspect(path(kTmpToQMX));
    if (reading.kind == ExchangeFile::Kind::Other) {
        refuse(kTmpToQMX, reading, QStringLiteral("left alone, and \"toQMX\" is not taken up while it is there"));
        return Opening::Refused;
    }
    accept(kTmpToQMX);
    const bool takingToQMX = reading.kind == ExchangeFile::Kind::Missing;
    if (takingToQMX) {
        if (!mayTakeToQMX)
            return Opening::NoFile;
        const ExchangeFile incoming = ExchangeFile::inspect(path(kToQMX));
        if (incoming.kind == ExchangeFile::Kind::Other) {
            refuse(kToQMX, incoming, QStringLiteral("not read; messages are read again once a file replaces it"));
            return Opening::Refused;
        }
        accept(kToQMX);
        if (incoming.kind == ExchangeFile::Kind::Missing)
            return Opening::NoFile;
        if (!QFile::rename(path(kToQMX), path(kTmpToQMX)))
            return Opening::Failed;
    }
    auto file = std::make_unique<QFile>();
    ExchangeFile found;
    if (!ExchangeFile::openForReading(*file, path(kTmpToQMX), &found)) {
        if (found.kind != ExchangeFile::Kind::Other)
            return Opening::Failed;
        refuse(kTmpToQMX, found, QStringLiteral("left alone, and \"toQMX\" is not taken up while it is there"));
        return Opening::Refused;
    }
    m_reading = std::move(file);
    m_readToEnd = false;
    m_handedUpTo = 0;
    commandsReceived.reset();
    return takingToQMX ? Opening::OpenedToQMX : Opening::Opened;
}

bool clsQMXlocalControl::readSlice()
{
    const qint64 got = m_reading->read(commandsReceived.reserve(kReadSlice), kReadSlice);
    commandsReceived.commit(std::max<qint64>(got, 0));
    if (got < 0)
        return false;
    if (got < kReadSlice && m_reading->atEnd()) {
        commandsReceived.finish();
        m_readToEnd = true;
    }
    return true;
}

// Every line is handed over: the file goes. Were the deletion to fail, the
// next tick tries again rather than read the file a second time.
bool clsQMXlocalControl::finishIncoming()
{
#ifndef Q_OS_UNIX
    m_reading->close();
#endif
    if (!QFile::remove(path(kTmpToQMX)) && ExchangeFile::inspect(path(kTmpToQMX)).kind == ExchangeFile::Kind::Regular)
        return false;
    releaseReading();
    return true;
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
    m_readToEnd = false;
    m_handedUpTo = 0;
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
// "tmpToQMX" byte for byte, where the next start takes them up first.
void clsQMXlocalControl::leaveUnhandled()
{
    if (!m_reading)
        return;
    if (m_readToEnd && commandsReceived.isEmpty()) {
        finishIncoming();
        return;
    }
    if (m_handedUpTo > 0)
        keepRest();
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

// One write for all lines: the other program never sees half of the queue.
bool clsQMXlocalControl::appendLines(const QStringList &lines)
{
    QFile file;
    ExchangeFile found;
    if (!ExchangeFile::openForAppending(file, path(kFromQMX), &found)) {
        if (found.kind == ExchangeFile::Kind::Other)
            refuse(kFromQMX, found, QStringLiteral("nothing is written to it; messages for the other program wait "
                                                   "until it is gone"));
        return false;
    }
    accept(kFromQMX);
    // Made only once the file is open: a queue that waits is not encoded at every tick.
    const QByteArray bytes = (lines.join(nativeLineEnd()) + nativeLineEnd()).toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

void clsQMXlocalControl::refuse(const QString &name, const ExchangeFile &found, const QString &consequence)
{
    if (m_refused.value(name) == found.identity)
        return;
    m_refused.insert(name, found.identity);
    m_host.notice(QStringLiteral("\"%1\" in the shared folder is %2, not a regular file: %3.")
                      .arg(name, found.what, consequence));
}

void clsQMXlocalControl::accept(const QString &name)
{
    m_refused.remove(name);
}
