// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QObject>

class QWidget;

// Keeps a window inside the screen it opens on (WindowPlacement): at the
// opening, and once more when the window manager has put its frame around it,
// since only then is the title bar's height known. A place the user gives the
// window later is left alone.
class ScreenFit : public QObject
{
    Q_OBJECT
public:
    explicit ScreenFit(QWidget *window);

    // Centred on the main screen.
    void centre();
    // Inside the available area of the screen it lies on, or of the main
    // screen when it lies on none; again once the frame is known.
    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window manager's frame, or a guess at a title bar before it is known.
    QMargins frame() const;
    void apply(const QRect &place);

    QWidget *m_window;
    bool m_waitingForFrame = false;
};
