// SPDX-License-Identifier: MIT
#include "panel/KeyboardPlay.h"

#include "panel/KeyRepeat.h"
#include "layout/KeyboardLayout.h"
#include "layout/PanelKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QMenuBar>

#include <algorithm>

KeyboardPlay::KeyboardPlay(QWidget *window) : QObject(window), m_window(window)
{
    // A click on an empty place of the panel takes the focus from a popup or
    // the list, and gives the keys back to the panel.
    window->setFocusPolicy(Qt::ClickFocus);
    // One walk through the window's widgets rather than one per key.
    QHash<QString, QWidget *> byName;
    for (QWidget *widget : window->findChildren<QWidget *>())
        byName.insert(widget->objectName(), widget);
    for (const PanelKeys::Key &k : PanelKeys::keys())
        m_bound.push_back({k.key, k.position, byName.value(QString::fromLatin1(k.control)), k.half});
    KeyRepeat::withoutReleases();
    // The keys go to whichever control has the focus, and a key may come up
    // after the focus moved on: the whole application's keys are looked at.
    qApp->installEventFilter(this);
}

void KeyboardPlay::releaseAll()
{
    // Each release may run a handler; the list is emptied first.
    const std::vector<Held> held = std::move(m_held);
    m_held.clear();
    for (const Held &h : held)
        ControlPress::release(h.control);
}

bool KeyboardPlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyDown(*static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        return keyUp(*static_cast<QKeyEvent *>(event));
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::Close:
        if (watched == m_window)
            releaseAll();
        break;
    default:
        break;
    }
    return false;
}

bool KeyboardPlay::keyDown(const QKeyEvent &event)
{
    Qt::KeyboardModifiers modifiers = event.modifiers();
    // Some platforms mark the arrows as keypad keys.
    if (event.key() == Qt::Key_Left || event.key() == Qt::Key_Right)
        modifiers &= ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    // By its place where the platform tells it: the same block of keys on
    // every layout (on AZERTY the digits' keys print "&", "é"... unshifted).
    const bool byPosition = event.nativeScanCode() != 0 && KeyboardLayout::positionsKnown();
    const auto bound = std::find_if(m_bound.begin(), m_bound.end(), [&](const Bound &b) {
        return byPosition ? b.position == event.nativeScanCode() : b.key == event.key();
    });
    if (bound == m_bound.end() || !panelHasKeyboard())
        return false;
    const bool held = std::any_of(m_held.begin(), m_held.end(), [&](const Held &h) { return h.key == bound->key; });
    if (!event.isAutoRepeat() && !held && ControlPress::press(bound->control, bound->half))
        m_held.push_back({bound->key, event.nativeScanCode(), bound->control});
    return true;
}

bool KeyboardPlay::keyUp(const QKeyEvent &event)
{
    // The same place, whatever Shift or the layout make of it coming up.
    const auto held = std::find_if(m_held.begin(), m_held.end(), [&](const Held &h) {
        return event.nativeScanCode() != 0 ? h.scanCode == event.nativeScanCode() : h.key == event.key();
    });
    if (held == m_held.end())
        return false;
    if (!event.isAutoRepeat()) {
        const QPointer<QWidget> control = held->control;
        m_held.erase(held);
        ControlPress::release(control);
    }
    return true;
}

bool KeyboardPlay::panelHasKeyboard() const
{
    if (QApplication::activeWindow() != m_window || QApplication::activePopupWidget())
        return false;
    for (QWidget *w = QApplication::focusWidget(); w && w != m_window; w = w->parentWidget()) {
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractItemView *>(w) || qobject_cast<QMenuBar *>(w))
            return false;
    }
    return true;
}
