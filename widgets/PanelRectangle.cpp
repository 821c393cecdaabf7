// SPDX-License-Identifier: MIT
#include "widgets/PanelRectangle.h"

#include <QPainter>

PanelRectangle::PanelRectangle(const QColor &fill, const QColor &border, int borderWidth, QWidget *parent)
    : QWidget(parent), m_fill(fill), m_border(border), m_borderWidth(borderWidth)
{
    // The two fills below cover every pixel, so Qt need not clear the background before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelRectangle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_border);
    // The fill is inset by the border width on each side: a width of 2 on a 100×40 widget leaves a
    // 96×36 fill inside the border colour.
    painter.fillRect(rect().adjusted(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth), m_fill);
}
