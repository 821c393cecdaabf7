// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

// One step of what the controller tool does, written the same way on the
// command line, in a script file and on standard input:
//   sleep 200       pause for 200 ms
//   wait-for X      pause until the panel sends X
//   exit            end the tool
//   # ...           a comment; blank lines are skipped too
//   anything else   a message to send, in PeerText's escape syntax
struct PeerStep {
    enum class Kind { Skip, Send, Sleep, WaitFor, Exit };

    Kind kind = Kind::Skip;
    QByteArray message; // Send, WaitFor
    std::chrono::milliseconds pause{0}; // Sleep

    // The step a line stands for; nothing, with the reason in *error, when it
    // is malformed.
    static std::optional<PeerStep> parse(QStringView line, QString *error = nullptr);
};
