// SPDX-License-Identifier: MIT
#pragma once

#include "link/SerialDevice.h"
#include "link/SerialOutbox.h"
#include "link/SerialSettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class Pelvoran;

// The serial link's port and its receiver: opens and writes the port and cuts
// the bytes received into the link's messages, in order:
// - a single character, each byte its own character (Latin-1, so a balls byte
//   keeps its value); a run of "?" waiting together is one probe;
// - a brace frame, "{" up to the first "}";
// - a star frame, "* " up to the first " *" ("* *" is one whole frame).
// A frame whose end has not come waits at most kFrameWait from the arrival of
// its first byte; then that byte is a single character and cutting goes on
// behind it, so a stray "{" never stalls the link, and an opening whose wait
// is already over when its turn comes is a single character at once. Long
// bursts are cut in slices with a turn of the event loop between them.
//
// Writing never waits for the line: messages queue in a bounded outbox of our
// own and go to the port as it takes them (see SerialOutbox).
//
// Bytes that arrive while the link module's serialDeviceInitialized is false
// (the port left open after "Close Serial port") are read and dropped. The
// owner sets that flag; this class clears it only when the port is lost.
class clsSerialUSB : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFrameWait{1000};
    // A slice ends after this many messages or this long, whichever comes first.
    static constexpr int kSliceMessages = 4096;
    static constexpr std::chrono::milliseconds kSliceTime{8};
    // Bytes handed to the port ahead of the line; the rest waits in the
    // outbox, where the oldest whole messages can still be dropped.
    static constexpr qint64 kPortShare = 4096;
    // Drops are reported once the outbox has emptied, or after this long if
    // the far end goes on not reading.
    static constexpr std::chrono::seconds kDropReportDelay{10};

    // A monotonic clock in milliseconds; tests replace it.
    using Clock = std::function<qint64()>;

    explicit clsSerialUSB(Pelvoran &link, std::unique_ptr<SerialDevice> device, QObject *parent = nullptr);
    // With the system's serial port.
    explicit clsSerialUSB(Pelvoran &link, QObject *parent = nullptr);
    ~clsSerialUSB() override;

    // Opens a device by its row text or path with the settings given, closing
    // the port open before; false, with errorString(), when it cannot.
    bool open(const QString &name, const SerialSettings &settings);
    // Opens the last device again with its settings (after the focus returns).
    bool reopen();
    // Closes the port; closing a closed port does nothing.
    void close();
    bool isOpen() const;
    // The device and settings of the last open(), whether it succeeded or not.
    QString portName() const;
    SerialSettings settings() const;
    QString errorString() const;
    SerialOpenFailure openFailure() const;

    // Queues the text, one byte per character, as one message and sends what
    // the port takes now, never waiting for it. False when the port is not open.
    bool write(const QString &text);
    // Bytes of whole messages waiting for the port to take them.
    qsizetype waitingToSend() const { return m_outbox.bytes(); }

    // The end of the frame being awaited, " *" or "}"; empty while none is.
    QString rsuTerminator() const;
    // True while received bytes wait for the next slice of cutting.
    bool hasBacklog() const;
    void setClock(Clock clock);

public slots:
    // The received-data notification: reads what arrived and cuts every
    // complete message waiting.
    void handleReceived();
    // Ends the wait for an unfinished frame: its first byte becomes a single
    // character and cutting goes on.
    void rsuTimedOut();

signals:
    // A single-character message, for the panel, and the bytes it was cut
    // from when they are more than its one byte (a run of "?" is one probe).
    void MessageReceived(const QString &message, const QByteArray &bytes);
    // A brace frame, braces included.
    void Connected(const QString &frame);
    // A star frame, both markers included.
    void MultibyteStringReceived(const QString &frame);
    // The port failed while open and has been closed; serialDeviceInitialized
    // is false already. Raised once per loss.
    void PortLost(const QString &name, const QString &reason);
    // Messages for the far end that were dropped, whole, because the port took
    // no more (or closed) while they waited.
    void MessagesDropped(int count);

private:
    void readStringUntil(const QString &terminator, std::chrono::milliseconds timeout);
    bool beginFrame(const QString &terminator);
    qint64 &clearUntil(const QByteArray &terminator);
    void cut();
    void continueCutting();
    bool takeAwaitedFrame();
    void takeSingle();
    void dropInput();
    void compact();
    void deviceLost(const QString &reason);
    void sendWaiting();
    void discardWaiting();
    void reportDrops();
    qint64 arrivalOfFront() const;
    qint64 frontOffset() const { return m_base + m_pos; }

    Pelvoran &m_link;
    std::unique_ptr<SerialDevice> m_device;
    SerialSettings m_settings;
    Clock m_clock;

    // Received bytes not yet cut start at m_pos; m_base counts the bytes
    // removed before m_buffer, so that offsets stay valid across compaction.
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_base = 0;
    // When each chunk arrived: the offset just past its last byte and the time.
    struct Arrival
    {
        qint64 end;
        qint64 time;
    };
    QList<Arrival> m_arrivals;

    QString m_rsuTerminator;
    QByteArray m_terminatorBytes;
    qint64 m_searchFrom = 0;
    QTimer m_frameWait;
    bool m_frameExpired = false;
    bool m_cutting = false;
    bool m_slicePosted = false;
    // No frame end starts before these offsets: a run of openings whose waits
    // are over is not searched again for each of them.
    qint64 m_noBraceCloseBefore = 0;
    qint64 m_noStarCloseBefore = 0;

    SerialOutbox m_outbox;
    bool m_sending = false;
    QTimer m_dropReport;
};
