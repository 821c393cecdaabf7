// SPDX-License-Identifier: MIT
#pragma once

#include "tools/peer/PeerChannel.h"

#include <QByteArrayList>

// Records what the tool sends; the test plays the other end through it.
class FakeChannel : public PeerChannel
{
public:
    bool open(QString *) override { return true; }
    void send(const QByteArray &message) override { sent << message; }
    bool hasPending() const override { return pending; }
    qint64 handOverBytes() const override { return handOver; }
    void withdraw() override { ++withdrawn; }
    void leaves()
    {
        pending = false;
        emit drained();
    }
    void panelSends(const QByteArray &message) { emit received(message); }
    void breaks() { emit failed(QStringLiteral("gone")); }

    QByteArrayList sent;
    bool pending = false;
    qint64 handOver = 4096;
    int withdrawn = 0;
};
