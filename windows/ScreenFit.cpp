// SPDX-License-Identifier: MIT
#include "windows/ScreenFit.h"

#include "windows/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

ScreenFit::ScreenFit(QWidget *window) : ScreenFit(window, {})
{
}

// Parented to the window, so it is deleted with it. The filter watches the window's own events for
// the frame's arrival.
ScreenFit::ScreenFit(QWidget *window, std::function<void(const QSize &)> bound)
    : QObject(window), m_window(window), m_bound(std::move(bound))
{
    window->installEventFilter(this);
}

QRect ScreenFit::availableArea(const QScreen *screen)
{
    // The guess is made only when Qt reports the whole output as available. A screen whose panels
    // Qt does know keeps its real area.
    QRect area = screen->availableGeometry();
    // Wayland tells a program neither where its window is nor what the
    // desktop's panels take: Qt then gives the whole output as available.
    if (area == screen->geometry() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        area.setTop(area.top() + kUntoldPanels);
    return area;
}

QMargins ScreenFit::frameOf(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    // The differences between the frame and the content give the margins. For example, frame at
    // (0,0) and content at (5,30) give left 5 and top 30.
    if (outer != inner)
        return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                outer.bottom() - inner.bottom()};
    // Before the window manager has framed the window: about a title bar.
    return {0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0};
}

const QScreen *ScreenFit::screen() const
{
    // The centre is tried first, then the middle of the top edge where the title bar lies, then
    // the main screen. The result is still null when there is no main screen.
    const QRect place(m_window->pos(), m_window->size());
    const QScreen *screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = QGuiApplication::screenAt(place.topLeft() + QPoint(place.width() / 2, 0));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen;
}

// Resize and move are called only for a real change, so an unchanged place sends the window no
// resize or move.
void ScreenFit::apply(const QRect &place)
{
    if (m_window->size() != place.size())
        m_window->resize(place.size());
    if (m_window->pos() != place.topLeft())
        m_window->move(place.topLeft());
}

void ScreenFit::centre()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        apply(WindowPlacement::centred(m_window->size(), frameOf(m_window), availableArea(screen)));
}

void ScreenFit::fit()
{
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QMargins frame = frameOf(m_window);
    const QRect area = availableArea(screen);
    // The room is the area less the frame, at least 1×1. For example, an area of 1920×1032 with a
    // 30-pixel title bar gives 1920×1002.
    if (m_bound)
        m_bound(area.size().shrunkBy(frame).expandedTo(QSize(1, 1)));
    else
        apply(WindowPlacement::fit(QRect(m_window->pos(), m_window->size()), frame, area));
    // While the frame is not yet known, the event filter refits once the window manager reports
    // it.
    m_waitingForFrame = m_window->frameGeometry() == m_window->geometry();
}

bool ScreenFit::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager tells the frame by moving the framed window.
    if (watched == m_window && m_waitingForFrame &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        m_window->isVisible() && m_window->frameGeometry() != m_window->geometry()) {
        // The flag is cleared before fit() so that events sent during it cannot start another
        // refit. It is cleared again afterwards because fit() sets it anew, so each frame's
        // arrival refits once.
        m_waitingForFrame = false;
        fit();
        m_waitingForFrame = false;
    }
    return QObject::eventFilter(watched, event);
}
