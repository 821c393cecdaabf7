// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// What the transports need of the main window: its single exit for commands,
// its single entry for messages, its title, which is the link's only status
// line, and the traffic list's notice rows.
class LinkHost
{
public:
    virtual ~LinkHost() = default;
    virtual void send(const QString &command) = 0;
    virtual void handleReceived(const QString &message) = 0;
    // A line of the exchange file that is not UTF-8, read one character a
    // byte: the list keeps its bytes as they were in the file.
    virtual void handleReceivedBytes(const QString &message) { handleReceived(message); }
    virtual void setLinkTitle(const QString &title) = 0;
    // Something the link did on its own (messages dropped, a file refused):
    // one notice row in the traffic list, never taken for a message.
    virtual void notice(const QString &text) = 0;
};
