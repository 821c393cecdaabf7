// SPDX-License-Identifier: MIT
#include "windows/WebPages.h"

#include "windows/GuideWindow.h"

#include <QDesktopServices>
#include <QDir>

// Empty while the product has no web site: the About window then offers the
// user guide instead of an address that leads nowhere.
#ifndef MARQUELLE_WEBSITE
#define MARQUELLE_WEBSITE ""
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

QUrl WebPages::installedGuide(const QString &resourceFolder)
{
    const QUrl page = helpPage(resourceFolder);
    if (page.isLocalFile())
        return page;
    return QUrl::fromLocalFile(QDir(resourceFolder).absoluteFilePath(QStringLiteral("help/index.html")));
}

QUrl WebPages::website()
{
    return QUrl(QStringLiteral(MARQUELLE_WEBSITE));
}

bool WebPages::isRealAddress(const QUrl &address)
{
    if (!address.isValid() || (address.scheme() != QLatin1String("https") && address.scheme() != QLatin1String("http")))
        return false;
    const QString host = address.host().toLower();
    if (host.isEmpty() || host == QLatin1String("localhost"))
        return false;
    for (const char *reserved : {"example.com", "example.net", "example.org"}) {
        const QLatin1String name(reserved);
        if (host == name || host.endsWith(QLatin1Char('.') + name))
            return false;
    }
    for (const char *reserved : {".example", ".test", ".invalid", ".localhost"}) {
        if (host.endsWith(QLatin1String(reserved)))
            return false;
    }
    return true;
}

WebPages::Shown WebPages::openHelpPage(const QString &resourceFolder)
{
    // False when no launcher or browser is installed; a launcher without a
    // browser cannot be told from one that works.
    if (QDesktopServices::openUrl(helpPage(resourceFolder)))
        return Shown::ByDesktop;
    GuideWindow::showGuide(installedGuide(resourceFolder));
    return Shown::InOwnWindow;
}

void WebPages::openWebsite(const QUrl &address)
{
    QDesktopServices::openUrl(address);
}
