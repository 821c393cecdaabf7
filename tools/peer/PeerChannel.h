// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The controller tool's end of one transport: messages out, messages in.
class PeerChannel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // False, with the reason in *error, when the transport cannot be used.
    virtual bool open(QString *error) = 0;
    virtual void send(const QByteArray &message) = 0;
    // Messages sent that the other end has not taken up yet (the port: not yet
    // written to it); drained() follows when it has.
    virtual bool hasPending() const = 0;
    // How many bytes a sender hands over at once before it waits for
    // drained(): as much as the link takes in one go.
    virtual qint64 handOverBytes() const { return 4096; }
    // Takes back what the other end has not taken up: a sender that gives up
    // leaves nothing behind for the other end's next start.
    virtual void withdraw() {}

signals:
    void received(const QByteArray &message);
    void drained();
    // The transport broke for good; nothing more will come.
    void failed(const QString &reason);
};
