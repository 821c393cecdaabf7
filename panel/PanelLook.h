// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QPalette>

class QWidget;

namespace PanelLayout {
struct Control;
}

// How a control of the panel looks, whatever the desktop's theme. The machine
// (backglass, cabinet front, rail, player buttons and the test buttons on the
// backglass) keeps its own light colours and its fixed font sizes: it is a
// picture of a cabinet, and its captions must fit their buttons. The desk
// below it (the serial settings and the traffic list) lies on the window's own
// background and follows the desktop's palette, as the menus and the other
// windows do.
namespace PanelLook {

// The light colours the machine's buttons are drawn in.
QPalette machinePalette();

// The control lies on the desk below the machine and takes the desktop's colours.
bool onDesk(const PanelLayout::Control &control);

// The control's font: the desktop's sans family at the layout's pixel size,
// or at the standard size of 12 pixels.
QFont font(const PanelLayout::Control &control);
inline constexpr int kStandardPixels = 12;

// Colours and font of a control just created from the table.
void apply(QWidget *widget, const PanelLayout::Control &control);

} // namespace PanelLook
