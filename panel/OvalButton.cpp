// SPDX-License-Identifier: MIT
#include "panel/OvalButton.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

OvalButton::OvalButton(const QColor &fill, const QColor &border, int borderWidth, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_borderWidth(borderWidth)
{
}

void OvalButton::setFillColor(const QColor &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
    // A lamp changes with every message of a stream: no event is made while
    // no assistive technology listens.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void OvalButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen strokes along the outline, so insetting by half the border width keeps the whole
    // border inside the widget: a border 3 wide insets the ellipse by 1.5 on each side.
    const qreal half = m_borderWidth / 2.0;
    painter.setPen(m_borderWidth > 0 ? QPen(m_border, m_borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(m_fill);
    painter.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
}

bool OvalButton::press(const QPoint &position)
{
    // A press while already held, as when the mouse goes down while Space holds the button, is
    // refused, so mouseDown comes once per hold and each release pairs with it.
    if (m_pressed)
        return false;
    m_pressed = true;
    emit mouseDown(position);
    return true;
}

bool OvalButton::release()
{
    if (!m_pressed)
        return false;
    m_pressed = false;
    emit mouseUp();
    return true;
}

void OvalButton::mousePressEvent(QMouseEvent *event)
{
    // An ignored event goes on to the parent widget: other mouse buttons and a refused press are
    // not taken here.
    if (event->button() != Qt::LeftButton || !press(event->position().toPoint()))
        event->ignore();
}

void OvalButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !release())
        event->ignore();
}

void OvalButton::keyPressEvent(QKeyEvent *event)
{
    // Space presses the control that has the focus in its middle, as a click there does.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            press(rect().center() + QPoint(1, 1));
        return;
    }
    QWidget::keyPressEvent(event);
}

void OvalButton::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat())
            release();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void OvalButton::focusOutEvent(QFocusEvent *event)
{
    release();
    QWidget::focusOutEvent(event);
}
