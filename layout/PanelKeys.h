// SPDX-License-Identifier: MIT
#pragma once

#include "layout/ControlHalf.h"

#include <QString>
#include <vector>

// The panel's keyboard: one key per control that sends a command (two for the
// knob, one per half). Keyboard play, the screen readers' key bindings, the
// code pictures and the help page all read this one table.
//
// A key is a place on the keyboard, so that the holes are the same block of
// keys on every layout: where the platform tells the place (X11 and Wayland,
// by the key's XKB keycode), keys are known by it, and what the user's layout
// prints on them is shown (KeyboardLayout). Elsewhere a key is known by the
// character a US keyboard prints at that place.
namespace PanelKeys {

struct Key {
    int key;           // the Qt::Key a US keyboard gives at this place, pressed without modifiers
    quint32 position;  // the place: the XKB keycode (the Linux input code plus 8)
    const char *control; // the control's name in the layout table
    ControlPress::Half half = ControlPress::Half::Whole;
};

const std::vector<Key> &keys();

// The keys of one control, in table order; empty for a control without one.
std::vector<Key> keysOf(const char *control);

// The key as a US keyboard's cap shows it: "Q", "F2", ",", and arrows for the arrow keys.
QString legend(int key);

} // namespace PanelKeys
