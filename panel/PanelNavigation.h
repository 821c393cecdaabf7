// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <vector>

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

// A group of controls as a screen reader finds it: the control that carries
// it (a rectangle of the panel), or none for a group of the reading's own
// (the player buttons, which lie on the backglass's rectangle below the rail),
// its name, and its members row by row, left to right.
struct ReadingGroup {
    QString carrier;
    QString name;
    QStringList members;
};

// The panel's groups in the order Tab walks the sections: backglass (its
// buttons lie on the window, above the cabinet), cabinet, rail, player buttons.
std::vector<ReadingGroup> readingGroups();
// The controls on the window itself outside those groups, in reading order:
// the serial settings, the traffic list and its buttons, then the code overlay.
QStringList readingRest();

// Gives the panel's controls of `window` their focus policy, Tab order and buddies.
void attach(QWidget *window);

} // namespace PanelNavigation
