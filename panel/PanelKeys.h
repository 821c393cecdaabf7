// SPDX-License-Identifier: MIT
#pragma once

#include "panel/ControlPress.h"

#include <QString>
#include <vector>

// The panel's keyboard: one key per control that sends a command (two for the
// knob, one per half). Keyboard play, the screen readers' key bindings, the
// code pictures and the help page all read this one table.
namespace PanelKeys {

struct Key {
    int key;             // a Qt::Key, pressed without modifiers
    const char *control; // the control's name in the layout table
    ControlPress::Half half = ControlPress::Half::Whole;
};

const std::vector<Key> &keys();

// The keys of one control, in table order; empty for a control without one.
std::vector<Key> keysOf(const char *control);

// The key as its cap shows it: "Q", "F2", ",", and arrows for the arrow keys.
QString legend(int key);

} // namespace PanelKeys
