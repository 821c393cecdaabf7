// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class LinkHost;
class Pelvoran;

// The local transport: exchanges small text files with another program in the
// shared folder.
class clsQMXlocalControl : public QObject
{
    Q_OBJECT
public:
    clsQMXlocalControl(Pelvoran &link, LinkHost &host, const QString &applicationDataFolder,
                       QObject *parent = nullptr);

    // Messages waiting to be written to "fromQMX", oldest first.
    QStringList commandsToSend;
    // True while the transport accepts commands from send and echoes.
    bool isActive = false;

    void update();

private:
    Pelvoran &m_link;
    LinkHost &m_host;
};
