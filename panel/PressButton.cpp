// SPDX-License-Identifier: MIT
#include "panel/PressButton.h"

#include <QMouseEvent>

PressButton::PressButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PressButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = true;
    setDown(true);
    emit mouseDown();
}

void PressButton::mouseMoveEvent(QMouseEvent *event)
{
    // QAbstractButton would report a release and a new press each time the
    // pointer leaves and re-enters; a held button stays held.
    event->accept();
}

void PressButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    setDown(false);
    emit mouseUp();
}
