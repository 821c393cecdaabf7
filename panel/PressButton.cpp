// SPDX-License-Identifier: MIT
#include "panel/PressButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

PressButton::PressButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
}

bool PressButton::press()
{
    if (m_pressed)
        return false;
    m_pressed = true;
    setDown(true);
    emit mouseDown();
    return true;
}

bool PressButton::release()
{
    if (!m_pressed)
        return false;
    m_pressed = false;
    setDown(false);
    emit mouseUp();
    return true;
}

void PressButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !press())
        event->ignore();
}

void PressButton::mouseMoveEvent(QMouseEvent *event)
{
    // QAbstractButton would report a release and a new press each time the
    // pointer leaves and re-enters; a held button stays held.
    event->accept();
}

void PressButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !release())
        event->ignore();
}

void PressButton::keyPressEvent(QKeyEvent *event)
{
    // Space holds the button that has the focus, as the mouse does.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            press();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void PressButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat())
            release();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

void PressButton::focusOutEvent(QFocusEvent *event)
{
    // A button held by Space lets go when the focus goes.
    release();
    QPushButton::focusOutEvent(event);
}
