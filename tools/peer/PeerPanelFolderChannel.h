// SPDX-License-Identifier: MIT
#pragma once

#include "tools/peer/PeerChannel.h"

#include <QByteArrayList>
#include <QDir>
#include <QTimer>

#include <chrono>

// The panel's end of the local link, for replaying the panel's side to a
// controller program in the shared folder: it takes up "toQMX" the way the
// panel does (renamed to "tmpToQMX", read, deleted) and appends its own
// messages to "fromQMX", one per line, in one write per poll. The controller
// program owns the folder: it is never created here, and messages wait while
// it is missing.
class PeerPanelFolderChannel : public PeerChannel
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPoll{20};
    // A larger "toQMX" is refused rather than read whole.
    static constexpr qint64 kLargestFile = 256 * 1024 * 1024;

    explicit PeerPanelFolderChannel(const QString &folder, QObject *parent = nullptr);

    bool open(QString *error) override;
    void send(const QByteArray &message) override;
    bool hasPending() const override { return !m_outgoing.isEmpty(); }

    // One exchange; the timer runs it every kPoll, tests call it directly.
    void poll();

private:
    bool takeUp(const QString &path);

    QDir m_folder;
    QTimer m_timer;
    QByteArrayList m_outgoing;
};
