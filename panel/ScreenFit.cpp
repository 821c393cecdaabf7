// SPDX-License-Identifier: MIT
#include "panel/ScreenFit.h"

#include "panel/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

// Parented to the window, so it is deleted with it; the filter watches for the frame arriving.
ScreenFit::ScreenFit(QWidget *window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

QMargins ScreenFit::frame() const
{
    // The margins are the gap between the framed and the unframed rectangle. With the frame's top
    // at 70 and the client's at 100, the top margin is 30.
    const QRect outer = m_window->frameGeometry();
    const QRect inner = m_window->geometry();
    if (outer != inner)
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    // Before the window manager has framed the window: about a title bar.
    return {0, m_window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_window), 0, 0};
}

void ScreenFit::apply(const QRect &place)
{
    // Only what differs is changed, so a fitting place causes no resize or move.
    if (m_window->size() != place.size())
        m_window->resize(place.size());
    if (m_window->pos() != place.topLeft())
        m_window->move(place.topLeft());
}

void ScreenFit::centre()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        apply(WindowPlacement::centred(m_window->size(), frame(), screen->availableGeometry()));
}

void ScreenFit::fit()
{
    const QRect place(m_window->pos(), m_window->size());
    // The screen under the centre, then under the middle of the top edge, then the primary; with
    // no screen at all nothing changes.
    const QScreen *screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = QGuiApplication::screenAt(place.topLeft() + QPoint(place.width() / 2, 0));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    apply(WindowPlacement::fit(place, frame(), screen->availableGeometry()));
    // Waits for the frame only when the window is still unframed after fitting.
    m_waitingForFrame = m_window->frameGeometry() == m_window->geometry();
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager tells the frame by moving the framed window.
    if (watched == m_window && m_waitingForFrame &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        m_window->isVisible() && m_window->frameGeometry() != m_window->geometry()) {
        // Cleared around fit(), which sets the flag again, so the frame's arrival causes one refit
        // only.
        m_waitingForFrame = false;
        fit();
        m_waitingForFrame = false;
    }
    return QObject::eventFilter(watched, event);
}
