// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One row of the traffic list as the user keeps it: what the list shows, and
// what is saved, logged and replayed. The list itself stores rows compactly and
// hands them out in this form.
struct TrafficRow
{
    enum class Direction : quint8 {
        Received, // "<": handed to the panel
        Sent,     // ">": sent by the panel
        Notice,   // "!": something a link or the list did on its own; never a message
    };
    enum class Link : quint8 {
        Panel,  // the panel itself: test buttons that act locally
        Local,  // the shared-folder link
        Serial, // the serial port
    };
    enum class Origin : quint8 {
        User, // a control the user worked
        Auto, // probes, answers, echoes and the closing notice
    };

    // When the row was listed, in milliseconds since the epoch (UTC).
    qint64 time = 0;
    Direction direction = Direction::Received;
    Link link = Link::Panel;
    // Meaningful for sent rows only.
    Origin origin = Origin::Auto;
    // The message's bytes as they crossed the link: the raw serial bytes, the
    // line's bytes in the shared-folder file before decoding.
    QByteArray bytes;
    // The message as text (for a notice row, the notice).
    QString text;
};

// Read access to the rows the list holds, oldest first.
class TrafficRows
{
public:
    virtual ~TrafficRows() = default;
    virtual qint64 rowTotal() const = 0;
    virtual TrafficRow rowAt(qint64 index) const = 0;

    // Rows that are kept for hours lose their oldest rows while a reader
    // works across event-loop turns (a save): a serial number per row, never
    // reused, keeps its place. The rows with serials are the last
    // endSerial() - firstSerial() rows; rows before them (a notice of dropped
    // rows) have none. By default no row ever goes: the serial is the index.
    virtual qint64 firstSerial() const { return 0; }
    virtual qint64 endSerial() const { return rowTotal(); }
    virtual TrafficRow rowAtSerial(qint64 serial) const { return rowAt(serial); }
};
