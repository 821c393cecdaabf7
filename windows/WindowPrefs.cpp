// SPDX-License-Identifier: MIT
#include "windows/WindowPrefs.h"

#include "prefs/XMLPreferences.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

namespace {

// The screen that shows most of a place; the main screen when none shows it.
const QScreen *screenFor(const QRect &place)
{
    const QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestArea = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect shown = screen->geometry().intersected(place);
        const qint64 area = qint64(shown.width()) * shown.height();
        if (!shown.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

// A window larger than the screen it is on would put its title bar and frame
// out of reach: it gets at most the screen's available size, and resize()
// keeps it within the window's own limits.
void fitToScreen(QWidget *window)
{
    const QScreen *screen = screenFor(QRect(window->pos(), window->size()));
    if (!screen)
        return;
    // The frame, once the window has one, needs its room too.
    const QSize frame = window->frameGeometry().size() - window->size();
    window->resize(window->size().boundedTo(screen->availableGeometry().size() - frame));
}

// A window whose place lies on no screen at all goes back to the main screen
// at its size; applying it unchanged would leave the user with no window.
void bringOntoScreen(QWidget *window)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    const QRect place(window->pos(), window->size());
    for (const QScreen *screen : screens) {
        if (screen->geometry().intersects(place))
            return;
    }
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QRect centred(QPoint(), window->size());
    centred.moveCenter(available.center());
    window->move(qMax(centred.left(), available.left()), qMax(centred.top(), available.top()));
}

} // namespace

void WindowPrefs::GetPrefWindow(XMLPreferences &prefs, const QString &key, QWidget *window)
{
    if (!window)
        return;
    const std::optional<XMLPreferences::WindowPlace> place = prefs.GetPrefPlace(key);
    if (!place)
        return;
    // Position and size are restored by the same means Qt reports them by
    // (pos() with move(), size() with resize()), so a restart under a
    // window manager does not creep by the title bar.
    if (place->top)
        window->move(window->pos().x(), *place->top);
    if (place->left)
        window->move(*place->left, window->pos().y());
    if (place->width)
        window->resize(*place->width, window->height());
    if (place->height)
        window->resize(window->width(), *place->height);
    fitToScreen(window);
    bringOntoScreen(window);
}

void WindowPrefs::SetPrefWindow(XMLPreferences &prefs, const QString &key, QWidget *window)
{
    if (!window) {
        prefs.SetPrefPlace(key, std::nullopt);
        return;
    }
    QRect place(window->pos(), window->size());
    // Wayland tells a program its window's size but not its place (Qt then
    // gives the frame's offset, -30 for a title bar): the place kept before,
    // on a desktop that tells it, stays.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        const std::optional<XMLPreferences::WindowPlace> kept = prefs.GetPrefPlace(key);
        place.moveTo(kept && kept->left ? *kept->left : 0, kept && kept->top ? *kept->top : 0);
    }
    prefs.SetPrefPlace(key, place);
}

void WindowPrefs::attachDialogs(XMLPreferences &prefs)
{
    prefs.setMessageFunction([](const QString &text) {
        QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
        box.exec();
    });
    prefs.setQuestionFunction([](const QString &text) {
        return QMessageBox::question(nullptr, QGuiApplication::applicationDisplayName(), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    });
    prefs.setShiftFunction([] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); });
}
