// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// What the local link tells of itself, for the title.
enum class LocalLinkState {
    Ready,      // active, waiting for the other program
    Active,     // a file of the other program was taken up
    OtherPanel, // another panel of this user has the shared folder
    Untrusted,  // the shared folder is not safe to use
    Closed,     // closed by the user, and the folder is usable again
};

// What the transports need of the panel: its single exit for commands, its
// single entry for messages, the link's state for the title, which is the
// link's only status line, and the traffic list's notice rows.
class LinkHost
{
public:
    virtual ~LinkHost() = default;
    virtual void send(const QString &command) = 0;
    virtual void handleReceived(const QString &message) = 0;
    // A line of the exchange file that is not UTF-8, read one character a
    // byte: the list keeps its bytes as they were in the file.
    virtual void handleReceivedBytes(const QString &message) { handleReceived(message); }
    virtual void localLinkState(LocalLinkState state) = 0;
    // Something the link did on its own (messages dropped, a file refused):
    // one notice row in the traffic list, never taken for a message.
    virtual void notice(const QString &text) = 0;
};
