// SPDX-License-Identifier: MIT
#include "panel/PressButton.h"

#include <QMouseEvent>

PressButton::PressButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setFocusPolicy(Qt::NoFocus);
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
