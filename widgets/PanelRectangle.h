// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// A filled, bordered area of the panel that carries other controls; disabling
// it disables and greys everything on it.
class PanelRectangle : public QWidget
{
    Q_OBJECT
public:
    PanelRectangle(const QColor &fill, const QColor &border, int borderWidth, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    int m_borderWidth;
};
