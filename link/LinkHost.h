// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// What the transports need of the main window: its single exit for commands,
// its single entry for messages, and its title, which is the link's only
// status line.
class LinkHost
{
public:
    virtual ~LinkHost() = default;
    virtual void send(const QString &command) = 0;
    virtual void handleReceived(const QString &message) = 0;
    virtual void setLinkTitle(const QString &title) = 0;
};
