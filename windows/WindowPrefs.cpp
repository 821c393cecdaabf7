// SPDX-License-Identifier: MIT
#include "windows/WindowPrefs.h"

#include "prefs/XMLPreferences.h"
#include "windows/ScreenFit.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

namespace {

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
    if (place) {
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
        bringOntoScreen(window);
    }
    // Inside the screen it is on, title bar and all, also once its frame is
    // known: a place kept from a larger screen must not hang off a small one.
    auto *fit = window->findChild<ScreenFit *>(QString(), Qt::FindDirectChildrenOnly);
    if (!fit)
        fit = new ScreenFit(window);
    fit->fit();
}

void WindowPrefs::SetPrefWindow(XMLPreferences &prefs, const QString &key, QWidget *window)
{
    prefs.SetPrefPlace(key, window ? std::optional<QRect>(QRect(window->pos(), window->size())) : std::nullopt);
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
