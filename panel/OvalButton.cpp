// SPDX-License-Identifier: MIT
#include "panel/OvalButton.h"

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
}

void OvalButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = m_borderWidth / 2.0;
    painter.setPen(m_borderWidth > 0 ? QPen(m_border, m_borderWidth) : QPen(Qt::NoPen));
    painter.setBrush(m_fill);
    painter.drawEllipse(QRectF(rect()).adjusted(half, half, -half, -half));
}

void OvalButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = true;
    emit mouseDown(event->position().toPoint());
}

void OvalButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        event->ignore();
        return;
    }
    m_pressed = false;
    emit mouseUp();
}
