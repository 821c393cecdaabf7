// SPDX-License-Identifier: MIT
#pragma once

#include "link/FileWriters.h"
#include "link/LocalLineReader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ExchangeFile;
class FolderLock;
class FolderWatch;
class LinkHost;
class Pelvoran;

// The local transport: exchanges small text files with another program in the
// shared folder "Hathergrove". The other program writes "toQMX"; we rename it
// to "tmpToQMX", read it a slice per tick, hand its lines to the panel and
// delete it once every line is handed over and nobody writes to it any more;
// we append our own messages to "fromQMX", one message per line. At the
// closing, what is left of "tmpToQMX" stays there for the next start.
//
// A writer may hold its file open and write a line in pieces: a file is
// followed as it grows, a last line waits for its line end while the file
// grows, and the file goes only once its writer has closed it (where the
// system can tell) or it has not grown for a full tick (where it never can).
// Where the system could tell but not for this file (another user's), the
// file stays and is followed until it has gone from the folder, unless its
// writer put it in place by a rename and nobody wrote to it since. While
// the program hands a file over, "tmpToQMX.offset" beside it says how far,
// so that a program killed outright hands at most one tick's messages twice.
//
// One panel owns the folder, whatever path leads there: a lock on the folder
// itself, taken before anything in it is touched. Only regular files are
// opened, renamed or removed, and only in a folder of the user's own that
// nobody else may write into: anything else is left alone and reported once.
// A folder refused as unsafe is looked at every tick, and the link comes back
// whole once it is safe again.
class clsQMXlocalControl : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTick{50};
    // Time after which a tick stops handing messages to the panel, counted
    // from its start, so that a huge incoming file never stalls the window;
    // the rest waits for the next tick, which then comes as soon as the
    // window has handled its events.
    static constexpr std::chrono::milliseconds kSliceBudget{8};
    // The transport's own share of a tick (reading, cutting into lines,
    // decoding, writing), whatever the panel does with the messages.
    static constexpr std::chrono::milliseconds kOwnBudget{5};
    // Bytes read from the incoming file at a time.
    static constexpr qsizetype kReadSlice = 64 * 1024;
    // While "fromQMX" takes nothing, no more messages are handed over once
    // this many wait to be written: the rest stays in the incoming file.
    static constexpr qsizetype kOutgoingBacklog = 65536;
    // A file kept open by its writer this long without a byte, while a newer
    // "toQMX" waits behind it, is named once in a notice row.
    static constexpr std::chrono::seconds kHeldOpenNotice{5};

    // The exchange files in the shared folder: the other program writes
    // "toQMX", which the panel renames to "tmpToQMX" to read it; the panel
    // appends its own messages to "fromQMX".
    static inline const QString kToQMX = QStringLiteral("toQMX");
    static inline const QString kTmpToQMX = QStringLiteral("tmpToQMX");
    static inline const QString kFromQMX = QStringLiteral("fromQMX");
    // How far "tmpToQMX" has been handed over, while it is.
    static inline const QString kOffsetRecord = QStringLiteral("tmpToQMX.offset");

    // How far a tick got: a failing file step ends the tick, and the steps
    // after it are tried again at the next one.
    enum class TickResult { Completed, IncomingFailed, OutgoingFailed };

    // A monotonic clock in milliseconds: when a file last grew; tests replace it.
    using Clock = std::function<qint64()>;
    // A monotonic clock in nanoseconds: the tick's budgets; tests replace it.
    using NanoClock = std::function<qint64()>;

    // applicationDataFolder is the per-user folder that holds "Hathergrove";
    // the transport never creates "Hathergrove" itself, the other program owns
    // it.
    clsQMXlocalControl(Pelvoran &link, LinkHost &host, const QString &applicationDataFolder, QObject *parent = nullptr);
    ~clsQMXlocalControl() override;

    // Messages waiting to be written to "fromQMX", oldest first. The first of
    // them may be written in part already (a full disk): the rest of it
    // follows from the byte where writing stopped.
    QStringList commandsToSend;
    // True while the transport accepts commands from send and echoes.
    bool isActive = false;
    // Lines read from the incoming file and not yet handed to the panel.
    LocalLineReader commandsReceived;
    // Drives the exchange; its action is timWatchdog.
    QTimer timSyncLocalCommands;

    // Run at each activation of the main window: stops the transport while a
    // serial port is in use, otherwise makes it active (probing when due).
    void update();

    // One exchange: take up the incoming files, hand their lines to the
    // panel, append the queue to "fromQMX".
    TickResult timWatchdog();

    // "Open local connection": makes the transport active again (as an
    // activation does, with its probe) when no serial port is in use, and
    // probes through the window's send.
    void connectLocal();
    // The transport's part of "Close local connection": the disconnect notice
    // through the window's send while still active, then stop accepting
    // commands and echoes. The timer keeps running.
    void closeByUser();

    // The main window's closing: appends the whole queue to "fromQMX" in one
    // write, ending with the disconnect notice (added when the queue does not
    // end with it), then stops the transport and gives the folder up. False
    // when the write failed; the transport is stopped all the same.
    bool writeClosingNotice();

    // No other panel has the folder: this one holds its lock, or there is no
    // folder yet to lock. Otherwise this one leaves the folder alone.
    bool ownsFolder() const { return m_folderState != FolderState::OtherPanel; }
    // Why a command cannot go out on this link now, or empty when it can.
    QString unavailableReason() const;

    // Tests shorten the slice to see a file handed over across several ticks.
    void setSliceBudget(std::chrono::milliseconds budget) { m_sliceBudget = budget; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setTickClock(NanoClock clock) { m_tickClock = std::move(clock); }
    // Tests: the system refuses every lease with this error, as it does on
    // another user's file (EACCES) or where leases are off (EINVAL); 0: as
    // the system answers.
    void setLeaseRefusal(int error) { m_leaseRefusal = error; }

    // What the last tick cost: its whole time, and the part the transport
    // spent itself, without the panel's handling of the messages.
    struct TickWork
    {
        std::chrono::nanoseconds own{0};
        std::chrono::nanoseconds total{0};
    };
    TickWork lastTickWork() const { return m_lastWork; }

private:
    class TickClock;
    enum class Opening { Opened, OpenedToQMX, NoFile, Refused, Failed };
    enum class Settling { Wait, Grew, Done, Failed };
    // A file operation that can fail while the link runs; each is reported
    // once when it starts failing and once when it works again.
    enum class Step { Rename, Read, Delete, Write, Record };
    // The shared folder as the last look found it.
    enum class FolderState { Missing, Owned, OtherPanel, Untrusted };

    // Takes or checks the folder's lock and its safety, naming a change once.
    FolderState claimFolder();
    void folderRefused();
    void folderSafeAgain();
    // Active: accepts commands and echoes, probing when due.
    void activate();
    bool exchangeIncoming(TickClock &clock);
    // mayTakeToQMX false: only a left-over "tmpToQMX" is opened.
    Opening openIncoming(bool mayTakeToQMX);
    // A "tmpToQMX" left from before; nothing when there is none.
    std::optional<Opening> openLeftOver();
    // The other program's "toQMX", renamed to "tmpToQMX" to be read.
    Opening takeUpToQMX();
    // Opens "tmpToQMX" for reading; when it does not open, what that means.
    std::optional<Opening> openTmpToQMX(QFile &file);
    // renamedIn: its writer put it in place by a rename, done with it.
    bool startReading(std::unique_ptr<QFile> file, qint64 from, bool renamedIn = false);
    bool lineMayGrow(QFile &file, const QString &identity, qint64 size);
    bool readSlice();
    Settling settleIncoming();
    void releaseReading();
    void handOne(TickClock &clock);
    void leaveUnhandled();
    void keepRest();
    void recordProgress();
    void dropRecord();
    qint64 recordedOffset(QFile &file, const QString &identity);
    bool writeQueue();
    FileWriters::Seen writersOf(QFile &file) const;
    Settling followUnseen(const QString &why);
    void failed(Step step, const QString &reason);
    void worked(Step step);
    // One notice per object under a name; the name's object is forgotten
    // once a regular file or nothing stands there again.
    void refuse(const QString &name, const ExchangeFile &found, const QString &consequence);
    void accept(const QString &name);
    void promptTick();
    QString path(const QString &name) const { return m_folder.filePath(name); }
    qint64 now() const { return m_clock(); }

    Pelvoran &m_link;
    LinkHost &m_host;
    QDir m_folder;
    std::unique_ptr<FolderLock> m_folderLock;
    FolderState m_folderState = FolderState::Missing;
    // Refused as unsafe; whether the link is to be active once it is safe again.
    bool m_refused = false;
    bool m_activeWhenSafe = false;
    // The last probe sent by update: the first activation always probes,
    // later ones only while nothing is queued.
    QString m_probeMemory;
    std::chrono::milliseconds m_sliceBudget = kSliceBudget;
    Clock m_clock;
    NanoClock m_tickClock;
    FolderWatch *m_watch = nullptr;
    bool m_promptPending = false;
    bool m_ticking = false;

    // The open "tmpToQMX", followed while it grows.
    std::unique_ptr<QFile> m_reading;
    QString m_readingIdentity;
    // Read up to the file's end as it was at the last read.
    bool m_atEnd = false;
    // The file is gone from the folder; what its writer appended before is
    // still read through our handle, then its last line is a line.
    bool m_removed = false;
    qint64 m_lastGrowth = 0;
    bool m_heldOpenNamed = false;
    bool m_renamedIn = false;
    // The offset in it just past the last line handed to the panel.
    qint64 m_handedUpTo = 0;
    qint64 m_recordedUpTo = -1;
    // A "toQMX" whose last line has no end yet: left where its writer may
    // append the rest until it has not grown for a full tick.
    struct Unfinished
    {
        QString identity;
        qint64 size = -1;
        qint64 since = 0;
    } m_unfinished;

    // Bytes of commandsToSend's first message already written.
    qsizetype m_frontWritten = 0;
    // The steps failing now, one bit each.
    unsigned m_failing = 0;
    QHash<QString, QString> m_refusedNames;
    QString m_untrustedShown;
    QString m_lockNoticeShown;
    // Why writers could not be seen, each named once (a few reasons at most).
    static constexpr qsizetype kUnseenReasons = 8;
    QSet<QString> m_unseenNamed;
    int m_leaseRefusal = 0;
    TickWork m_lastWork;
};
