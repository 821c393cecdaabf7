// SPDX-License-Identifier: MIT
#pragma once

#include "panel/ControlPress.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QKeyEvent;
class QWidget;

// Plays the panel of a window from the keyboard, by the key map: a key works
// its control as the mouse would, so the control's own handlers send the
// commands. Keys act while the window is active and no popup, list or menu has
// the keyboard; a held key lets go of its button when it comes up, and when the
// window loses the focus. Auto-repeat is ignored.
class KeyboardPlay : public QObject
{
    Q_OBJECT
public:
    explicit KeyboardPlay(QWidget *window);

    // Lets go of every key still held: their buttons send what a release sends.
    void releaseAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Bound {
        int key;          // on a US layout, where the platform tells no places
        quint32 position; // the key's XKB keycode
        QPointer<QWidget> control;
        ControlPress::Half half;
    };
    struct Held {
        int key; // the bound key's US key, which tells the held keys apart
        quint32 scanCode; // the same physical key, whatever Shift makes of it
        QPointer<QWidget> control;
    };

    bool keyDown(const QKeyEvent &event);
    bool keyUp(const QKeyEvent &event);
    // The panel has the keyboard: its window is active and nothing that keeps
    // keys of its own has the focus.
    bool panelHasKeyboard() const;

    QWidget *m_window;
    std::vector<Bound> m_bound;
    std::vector<Held> m_held;
};
