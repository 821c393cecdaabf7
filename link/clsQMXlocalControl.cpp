// SPDX-License-Identifier: MIT
#include "link/clsQMXlocalControl.h"

#include "link/LinkHost.h"
#include "link/Pelvoran.h"

#include <QDir>

clsQMXlocalControl::clsQMXlocalControl(Pelvoran &link, LinkHost &host, const QString &applicationDataFolder,
                                       QObject *parent)
    : QObject(parent), m_link(link), m_host(host)
{
    m_link.HGVfolder = QDir(applicationDataFolder).filePath(QStringLiteral("Hathergrove"));
}

void clsQMXlocalControl::update()
{
}
