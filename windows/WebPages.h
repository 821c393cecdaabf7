// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class KeyboardLayout;
class QObject;

// The two pages the program opens in the default browser: its own help page,
// installed with it so that help works without a network, and the product's
// web site. Both addresses are build settings; the web site's is empty while
// the product has none.
class WebPages
{
public:
    // Where a page went.
    enum class Shown {
        // Handed to Qt's desktop services, which say no more than that they
        // took it.
        ByDesktop,
        // Handed to the desktop's opener, which is still at work: when it
        // fails, the guide opens in the program's own window.
        ToOpener,
        InOwnWindow,
    };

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

    // The help page with its keys as `layout` prints them, written into
    // `folder`; the page itself when it is not a file of ours, when the layout
    // is not known, or when the copy cannot be written.
    static QUrl pageWithKeys(const QUrl &page, const KeyboardLayout &layout, const QString &folder);

    // Hands the help page, with the keys as the user's layout prints them, to
    // the desktop and returns at once. Where the desktop cannot show it (no
    // opener, or an opener that fails, which may be known only later) the
    // installed guide opens in the program's own window; `beforeOwnWindow`
    // runs just before that, unless `context` is gone by then.
    static Shown openHelpPage(const QString &resourceFolder, QObject *context = nullptr,
                              std::function<void()> beforeOwnWindow = {});
    // Hands the address to the desktop; a failure is not reported.
    static void openWebsite(const QUrl &address);

    // The desktop's opener, found on the search path: xdg-open on Linux,
    // none elsewhere (Qt's desktop services then decide).
    static QString desktopOpener();
    // Openers still at work at one time. An opener may run as long as the
    // browser it started; past this many the desktop is not answering, and
    // the guide opens in the program's own window at once.
    static constexpr int kOpenersAtOnce = 4;
    static int openersAtWork();
};
