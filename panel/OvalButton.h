// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

// A round control of the panel: a player button, the knob, the golden button,
// the lift-ball button or a lamp. It reports the press with its position and,
// for a press it claimed, the release wherever the pointer then is.
class OvalButton : public QWidget
{
    Q_OBJECT
public:
    OvalButton(const QColor &fill, const QColor &border, int borderWidth, QWidget *parent = nullptr);

    QColor fillColor() const { return m_fill; }
    // A lamp's change of colour is told to screen readers as a change of name.
    void setFillColor(const QColor &fill);

    // The press and its release as the mouse makes them, for the keyboard and
    // screen readers; each does nothing (and says so) unless it changes the
    // button from up to held or back.
    bool press(const QPoint &position);
    bool release();

signals:
    void mouseDown(const QPoint &position);
    void mouseUp();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    int m_borderWidth;
    bool m_pressed = false;
};
