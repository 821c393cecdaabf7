// SPDX-License-Identifier: MIT
#pragma once

#include "tools/peer/PeerChannel.h"

#include <QByteArrayList>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

// The other program's end of the local link, in the shared folder: it writes
// "toQMX" and consumes "fromQMX", one message per line.
//
// The panel takes up "toQMX" by renaming it, so "toQMX" only ever appears
// whole: it is written beside under another name and renamed into place, and
// only while no "toQMX" waits (messages queue here meanwhile). Messages sent
// together go into one file of at most kMaxFileBytes. They are pending until
// the panel has taken up the file that holds them.
//
// The panel appends to "fromQMX". It is renamed to a name of our own and read
// one poll later, so that an append that had opened the file just before the
// rename has finished before we read; the panel then starts a new "fromQMX".
//
// Prompt (setPrompt): the folder is watched, and the channel polls as soon as
// the panel has written "fromQMX" or taken up "toQMX"; the renamed file is
// read at once when the system says nobody has it open for writing (Linux's
// read lease), else one poll later as before. A controller that answers each
// message then costs the panel one exchange, not two polls.
class FolderWatch;

class PeerFolderChannel : public PeerChannel
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPoll{20};
    // A larger "toQMX" would hold the panel up as it takes it up.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static inline const QString kTaken = QStringLiteral("fromQMX.peer");

    explicit PeerFolderChannel(const QString &folder, QObject *parent = nullptr);

    // Creates the folder when it is missing: the program that plays the
    // controller owns it.
    bool open(QString *error) override;
    void send(const QByteArray &message) override;
    bool hasPending() const override { return !m_outgoing.isEmpty() || m_fileWaiting; }
    qint64 handOverBytes() const override { return kMaxFileBytes; }
    // Removes a "toQMX" the panel has not taken up, and what waits to be written.
    void withdraw() override;

    // Before open().
    void setPrompt(bool prompt) { m_prompt = prompt; }

    // One exchange; the timer runs it every kPoll, tests call it directly.
    void poll();

    // Messages not yet written: they wait for the panel to take up the last
    // "toQMX", or for the event loop.
    QByteArrayList waiting() const;

    // The lines of an exchange file: they end at CR, LF or CR LF; a line end
    // at the very end adds no empty line.
    static QByteArrayList splitLines(const QByteArray &bytes);

private:
    void readTaken();
    bool takenMayBeRead(QFile &taken) const;
    void takeIncoming();
    void writeOutgoing();
    void promptPoll();

    QDir m_folder;
    QTimer m_timer;
    // The lines not yet written, each with its line end: a flood of a million
    // messages is one buffer, not a million.
    QByteArray m_outgoing;
    bool m_fileWaiting = false; // the "toQMX" written last is still there
    bool m_prompt = false;
    bool m_pollPending = false;
    FolderWatch *m_watch = nullptr;
    // Since "fromQMX" was renamed by this channel, while it waits to be read.
    QElapsedTimer m_takenAt;
};
