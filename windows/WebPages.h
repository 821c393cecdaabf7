// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

// The two pages the program opens in the default browser: its own help page,
// installed with it so that help works without a network, and the product's
// web site. Both addresses are build settings; the web site's is empty while
// the product has none.
class WebPages
{
public:
    // Where a page went.
    enum class Shown { ByDesktop, InOwnWindow };

    // The help page: a full web address as given, or a path relative to the
    // resource folder ("help/index.html" by default).
    static QUrl helpPage(const QString &resourceFolder);
    // The guide installed with the program: the help page when that is a
    // file, else "help/index.html" in the resource folder.
    static QUrl installedGuide(const QString &resourceFolder);
    static QUrl website();
    // An address worth showing a user: http or https, with a host that is not
    // one of the names reserved for examples and tests (example.org, .test...).
    static bool isRealAddress(const QUrl &address);

    // Hands the help page to the desktop; with no launcher to take it, the
    // installed guide opens in the program's own window. Returns at once.
    static Shown openHelpPage(const QString &resourceFolder);
    // Hands the address to the desktop; a failure is not reported.
    static void openWebsite(const QUrl &address);
};
