// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

// The two pages the program opens in the default browser: its own help page,
// installed with it so that help works without a network, and the product's
// web site. Both addresses are build settings.
class WebPages
{
public:
    // The help page: a full web address as given, or a path relative to the
    // resource folder ("help/index.html" by default).
    static QUrl helpPage(const QString &resourceFolder);
    static QUrl website();
    // The web site's host name, for the About window's button.
    static QString websiteHost();

    // Hand the address to the desktop and return at once; a failure is not reported.
    static void openHelpPage(const QString &resourceFolder);
    static void openWebsite();
};
