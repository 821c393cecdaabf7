// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

class QWidget;

// How the keyboard moves through the panel. Tab walks it as it is read, section
// by section (backglass, cabinet, rail, player buttons, serial settings,
// traffic) and in each section row by row, left to right. The popups and
// buttons take the focus from Tab only: a click works them without taking the
// keys from the panel (an open popup still has its keys while it is open).
// The labels under the serial popups name them for screen readers.
namespace PanelNavigation {

// The layout table's controls that Tab reaches, in the order it reaches them.
QStringList tabOrder();

// Gives the panel's controls of `window` their focus policy, Tab order and buddies.
void attach(QWidget *window);

} // namespace PanelNavigation
