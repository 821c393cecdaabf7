// SPDX-License-Identifier: MIT
#include "widgets/PanelCanvas.h"

#include <QPainter>

PanelCanvas::PanelCanvas(QWidget *parent) : QWidget(parent)
{
    // Mouse events fall through to the widgets under the canvas, so it can lie over the panel's
    // controls without taking their clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void PanelCanvas::setBackdrop(const QPixmap &picture)
{
    m_backdrop = picture;
    update();
}

void PanelCanvas::paintEvent(QPaintEvent *)
{
    // With no backdrop set nothing is drawn, and with no system background the area stays
    // see-through.
    if (m_backdrop.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_backdrop);
}
