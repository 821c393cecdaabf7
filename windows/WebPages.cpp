// SPDX-License-Identifier: MIT
#include "windows/WebPages.h"

#include <QDesktopServices>
#include <QDir>

#ifndef MARQUELLE_WEBSITE
#define MARQUELLE_WEBSITE "https://marquelle.example.org/"
#endif
#ifndef MARQUELLE_HELP_PAGE
#define MARQUELLE_HELP_PAGE "help/index.html"
#endif

QUrl WebPages::helpPage(const QString &resourceFolder)
{
    const QString page = QStringLiteral(MARQUELLE_HELP_PAGE);
    const QUrl address(page);
    if (address.isValid() && !address.scheme().isEmpty() && !QDir::isAbsolutePath(page))
        return address;
    return QUrl::fromLocalFile(QDir(resourceFolder).absoluteFilePath(page));
}

QUrl WebPages::website()
{
    return QUrl(QStringLiteral(MARQUELLE_WEBSITE));
}

QString WebPages::websiteHost()
{
    return website().host();
}

void WebPages::openHelpPage(const QString &resourceFolder)
{
    QDesktopServices::openUrl(helpPage(resourceFolder));
}

void WebPages::openWebsite()
{
    QDesktopServices::openUrl(website());
}
