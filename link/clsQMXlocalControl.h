// SPDX-License-Identifier: MIT
#pragma once

#include "link/LocalLineReader.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class ExchangeFile;
class LinkHost;
class Pelvoran;

// The local transport: exchanges small text files with another program in the
// shared folder "Hathergrove". The other program writes "toQMX"; we rename it
// to "tmpToQMX", read it a slice per tick, hand its lines to the panel and
// delete it once every line is handed over; we append our own messages to
// "fromQMX", one message per line. At the closing, what is left of
// "tmpToQMX" stays there for the next start.
//
// Only regular files are opened, renamed or removed: anything else under
// those names (a FIFO, a folder, a link) is left alone and reported once.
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

    static inline const QString kTitleReady = QStringLiteral("Ready for local communication");
    static inline const QString kTitleActive = QStringLiteral("Active local connection");
    static inline const QString kTitleClosed = QStringLiteral("Local connection closed");

    // The exchange files in the shared folder: the other program writes
    // "toQMX", which the panel renames to "tmpToQMX" to read it; the panel
    // appends its own messages to "fromQMX".
    static inline const QString kToQMX = QStringLiteral("toQMX");
    static inline const QString kTmpToQMX = QStringLiteral("tmpToQMX");
    static inline const QString kFromQMX = QStringLiteral("fromQMX");

    // How far a tick got: a failing file step ends the tick, and the steps
    // after it are tried again at the next one.
    enum class TickResult { Completed, IncomingFailed, OutgoingFailed };

    // applicationDataFolder is the per-user folder that holds "Hathergrove";
    // the transport never creates "Hathergrove" itself, the other program owns it.
    clsQMXlocalControl(Pelvoran &link, LinkHost &host, const QString &applicationDataFolder,
                       QObject *parent = nullptr);

    // Messages waiting to be written to "fromQMX", oldest first.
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

    // "Open local connection": a probe through the window's send, which queues
    // it only while the transport is active.
    void connectLocal();
    // The transport's part of "Close local connection": the disconnect notice
    // through the window's send while still active, then stop accepting
    // commands and echoes. The timer keeps running.
    void closeByUser();

    // The main window's closing: appends the whole queue to "fromQMX" in one
    // write, ending with the disconnect notice (added when the queue does not
    // end with it), then stops the transport. False when the write failed;
    // the transport is stopped all the same.
    bool writeClosingNotice();

    // Tests shorten the slice to see a file handed over across several ticks.
    void setSliceBudget(std::chrono::milliseconds budget) { m_sliceBudget = budget; }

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

    bool exchangeIncoming(TickClock &clock);
    // mayTakeToQMX false: only a left-over "tmpToQMX" is opened.
    Opening openIncoming(bool mayTakeToQMX);
    bool readSlice();
    bool finishIncoming();
    void releaseReading();
    void handOne(TickClock &clock);
    void leaveUnhandled();
    void keepRest();
    bool appendLines(const QStringList &lines);
    // One notice per object under a name; the name's object is forgotten
    // once a regular file or nothing stands there again.
    void refuse(const QString &name, const ExchangeFile &found, const QString &consequence);
    void accept(const QString &name);
    QString path(const QString &name) const { return m_folder.filePath(name); }

    Pelvoran &m_link;
    LinkHost &m_host;
    QDir m_folder;
    // The last probe sent by update: the first activation always probes,
    // later ones only while nothing is queued.
    QString m_probeMemory;
    std::chrono::milliseconds m_sliceBudget = kSliceBudget;

    // The open "tmpToQMX", read up to its end or not yet.
    std::unique_ptr<QFile> m_reading;
    bool m_readToEnd = false;
    // The offset in it just past the last line handed to the panel.
    qint64 m_handedUpTo = 0;
    QHash<QString, QString> m_refused;
    TickWork m_lastWork;
};
