// SPDX-License-Identifier: MIT
#pragma once

#include <QPushButton>

// A rail button that is held: it reports the press and the release, once
// each, however the pointer moves in between, and never a click.
class PressButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PressButton(const QString &text, QWidget *parent = nullptr);

    // The press and its release as the mouse makes them, for the keyboard and
    // screen readers; each does nothing (and says so) unless it changes the
    // button from up to held or back.
    bool press();
    bool release();

signals:
    void mouseDown();
    void mouseUp();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_pressed = false;
};
