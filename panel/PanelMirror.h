// SPDX-License-Identifier: MIT
#pragma once

#include "core/PanelState.h"

#include <array>

class OvalButton;
class QAbstractButton;
class QLabel;
class QWidget;

// The panel's controls showing the session's state: the holes, the two
// roll-over lamps, the balls count, the cabinet front and the game buttons.
// Only what changed is touched, so that a message that changes one lamp
// costs one repaint.
class PanelMirror
{
public:
    // The controls are found by their names on the built panel.
    explicit PanelMirror(QWidget *panel);

    void show(const PanelState &state);

private:
    std::array<QAbstractButton *, 26> m_holes{}; // index 1 to 25
    OvalButton *m_yellowLamp = nullptr;
    OvalButton *m_redLamp = nullptr;
    QLabel *m_balls = nullptr;
    QWidget *m_cabinetFront = nullptr;
    QWidget *m_bump = nullptr;
    QWidget *m_keepOdd = nullptr;
    QWidget *m_keepEven = nullptr;
    PanelState m_shown;
};
