// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>
#include <QUrl>

class QTextBrowser;

// The user guide in a window of the program's own, for a desktop that has no
// launcher to hand the guide to: a window titled as the guide is, holding a
// text browser on the installed HTML. At most one is open; it is destroyed
// when closed, also by Escape and Ctrl+W. It opens no larger than the screen.
// Links to other sites still go to the desktop.
class GuideWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit GuideWindow(const QUrl &page);

    // Shows the page, in the guide window already open if there is one.
    static GuideWindow *showGuide(const QUrl &page);
    // The guide window open now, or null.
    static GuideWindow *current();

    QUrl source() const;
    void setSource(const QUrl &page);
    QString toPlainText() const;

    static constexpr QSize kDefaultSize{760, 820};

private:
    QTextBrowser *m_text;
};
