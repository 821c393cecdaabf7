// SPDX-License-Identifier: MIT
#pragma once

#include "core/PanelCore.h"
#include "link/LinkProtocol.h"
#include "tests/support/SerialFakeDevice.h"
#include "tests/support/SerialFakeDeviceList.h"
#include "tools/peer/PeerChannel.h"
#include "tools/peer/PeerReference.h"
#include "tools/peer/PeerSerialCutter.h"
#include "traffic/TrafficModel.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <memory>

// The controller's end of the rig: what it sends in one turn of the event
// loop reaches the panel's port together at the next, as bytes on a line do.
class RigChannel : public PeerChannel
{
public:
    SerialFakeDevice *port = nullptr;

    bool open(QString *) override { return true; }
    void send(const QByteArray &message) override
    {
        if (m_batch.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { port->feed(std::exchange(m_batch, {})); }, Qt::QueuedConnection);
        m_batch += message;
    }
    bool hasPending() const override { return !m_batch.isEmpty(); }
    void deliver(const QByteArray &message) { emit received(message); }

private:
    QByteArray m_batch;
};

// The panel's serial port in the rig: what the panel writes reaches the
// controller at the next turn of the event loop, cut into messages.
class RigPort : public SerialFakeDevice
{
public:
    RigChannel *channel = nullptr;

    bool write(const QByteArray &bytes) override
    {
        if (!SerialFakeDevice::write(bytes))
            return false;
        // Not kept: a play of a million balls would keep every byte.
        written.clear();
        QMetaObject::invokeMethod(
            this,
            [this, bytes] {
                for (const QByteArray &message : m_cutter.feed(bytes))
                    channel->deliver(message);
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    PeerSerialCutter m_cutter;
};

// Takes what it is given and keeps nothing.
class NullDevice : public QIODevice
{
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override { return size; }
};

// A panel on a serial port whose far end is marquelle-peer's reference
// controller, in one process: a whole play runs in milliseconds, with the
// real session, router, serial receiver and traffic list.
class PlayRig
{
public:
    // keepSaid false: what the controller prints is not kept (a long play).
    explicit PlayRig(const PeerReference::Options &options = {}, bool keepSaid = true)
    {
        auto port = std::make_unique<RigPort>();
        m_port = port.get();
        auto devices = std::make_unique<SerialFakeDeviceList>();
        devices->plugIn(QStringLiteral("ttyPlay"));
        core = std::make_unique<PanelCore>(std::move(port), std::move(devices));
        core->open(m_folder.path());
        core->ports().timWatchdog().stop();
        core->ports().timWatchdog_Action();
        core->ports().pumPoort_SelectionChanged(0);
        m_port->channel = &m_channel;
        m_channel.port = m_port;
        m_out.open(QIODevice::WriteOnly);
        m_null.open(QIODevice::WriteOnly);
        reference = std::make_unique<PeerReference>(m_channel, keepSaid ? static_cast<QIODevice &>(m_out) : m_null,
                                                    options);
    }
    ~PlayRig()
    {
        reference.reset();
        core.reset();
    }

    // The commands the player gave, in order: the user's sent rows.
    QStringList commands() const
    {
        QStringList list;
        const TrafficStore &rows = core->traffic().model()->rows();
        for (qint64 i = 0; i < rows.rowTotal(); ++i) {
            const TrafficRow row = rows.rowAt(i);
            if (row.direction == TrafficRow::Direction::Sent && row.origin == TrafficRow::Origin::User)
                list << row.text;
        }
        return list;
    }
    // What the controller printed: its games and the faults it planted.
    QString controllerSaid() const { return QString::fromUtf8(m_out.data()); }
    RigPort &port() { return *m_port; }

    std::unique_ptr<PanelCore> core;
    std::unique_ptr<PeerReference> reference;

private:
    QTemporaryDir m_folder;
    RigPort *m_port = nullptr;
    RigChannel m_channel;
    QBuffer m_out;
    NullDevice m_null;
};
