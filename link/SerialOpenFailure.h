// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Why a serial port did not open, in words a user can act on. Qt reports a
// port held by another program, a path too long for a lock file and a device
// the user may not open all as a permission error: the device node and its
// lock file tell them apart.
struct SerialOpenFailure
{
    enum class Kind {
        None,
        InUse,      // another program (or panel) holds the port
        Permission, // the user may not open the device
        NotFound,   // no such device
        NotSerial,  // something else stands there
        Other,
    };

    Kind kind = Kind::None;
    // A sentence's end: "it is in use by marquelle (process 4242)".
    QString reason;

    // path: the device's path ("/dev/ttyUSB0") or name ("ttyUSB0");
    // permissionError: Qt reported a permission error; text: Qt's own words.
    static SerialOpenFailure explain(const QString &path, bool permissionError, const QString &text);

    // Where Qt locks a serial port, and the lock file's name for a device.
    static QString lockFileName(const QString &path);
};
