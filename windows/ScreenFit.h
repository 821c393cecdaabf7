// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QObject>

#include <functional>

class QScreen;
class QWidget;

// Keeps a window inside the screen it opens on (WindowPlacement): at the
// opening, and once more when the window manager has put its frame around it,
// since only then is the title bar's height known. A place the user gives the
// window later is left alone.
class ScreenFit : public QObject
{
    Q_OBJECT
public:
    // The window is moved and sized into the screen (the main window).
    explicit ScreenFit(QWidget *window);
    // The window stays where it is and is told the room its content has
    // there, to size itself no larger (a window whose kept place is the user's).
    ScreenFit(QWidget *window, std::function<void(const QSize &room)> bound);

    // Centred on the main screen.
    void centre();
    // Inside the available area of the screen it lies on, or of the main
    // screen when it lies on none; again once the frame is known.
    void fit();

    // Room a desktop's own panel takes where the compositor tells a program
    // none (Wayland): weston's and GNOME's top bars are 32 pixels high, KDE's
    // panel 44.
    static constexpr int kUntoldPanels = 48;
    // The part of the screen that windows may take: the screen less the task
    // bars and panels, as far as the program can know them.
    static QRect availableArea(const QScreen *screen);
    // The window manager's frame around the window, or a guess at a title bar
    // before it is known.
    static QMargins frameOf(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const QScreen *screen() const;
    void apply(const QRect &place);

    QWidget *m_window;
    std::function<void(const QSize &)> m_bound;
    bool m_waitingForFrame = false;
};
