// SPDX-License-Identifier: MIT
#pragma once

#include "layout/ControlHalf.h"

class QWidget;

// Works a control of the panel the way the mouse does, for the keyboard and
// for screen readers, so that the control's own handlers send its commands: a
// held button is pressed now and released later, a round control is pressed
// on one of its halves, any other button is clicked. A control that is
// disabled or hidden does nothing.
namespace ControlPress {

// The control takes presses: it is enabled and shown.
bool workable(const QWidget *control);

// True when the control took the press; a held button already held does not.
bool press(QWidget *control, Half half = Half::Whole);

// Lets go of a control that press() took; nothing for a clicked button.
void release(QWidget *control);

} // namespace ControlPress
