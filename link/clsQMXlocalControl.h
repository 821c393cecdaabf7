// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>

class LinkHost;
class QElapsedTimer;
class Pelvoran;

// The local transport: exchanges small text files with another program in the
// shared folder "Hathergrove". The other program writes "toQMX"; we rename it
// to "tmpToQMX", read and delete it, hand its lines to the panel and append our
// own messages to "fromQMX", one message per line.
class clsQMXlocalControl : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTick{50};
    // Time after which a tick stops handing messages to the panel, counted
    // from its start, so that a huge incoming file never stalls the window;
    // the rest waits for the next tick, which then comes as soon as the
    // window has handled its events.
    static constexpr std::chrono::milliseconds kSliceBudget{35};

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
    // Lines taken from the incoming files and not yet handed to the panel.
    QStringList commandsReceived;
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

private:
    bool takeUpIncoming();
    bool readAndDelete(const QString &path);
    void handOverSlice(const QElapsedTimer &tick);
    bool appendLines(const QStringList &lines);

    Pelvoran &m_link;
    LinkHost &m_host;
    QDir m_folder;
    // The last probe sent by update: the first activation always probes,
    // later ones only while nothing is queued.
    QString m_probeMemory;
    std::chrono::milliseconds m_sliceBudget = kSliceBudget;
};
