// SPDX-License-Identifier: MIT
#pragma once

#include <QTextBrowser>
#include <QUrl>

// The user guide in a window of the program's own, for a desktop that has no
// launcher to hand the guide to: a text browser on the installed HTML. At
// most one is open; it is destroyed when closed. Links to other sites still
// go to the desktop.
class GuideWindow : public QTextBrowser
{
    Q_OBJECT
public:
    explicit GuideWindow(const QUrl &page);

    // Shows the page, in the guide window already open if there is one.
    static GuideWindow *showGuide(const QUrl &page);
    // The guide window open now, or null.
    static GuideWindow *current();

    static constexpr QSize kDefaultSize{760, 820};
};
