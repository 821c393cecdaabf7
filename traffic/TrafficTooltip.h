// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficRow.h"

#include <QString>

// What a row of the traffic list says about itself when the pointer rests on
// it, one item a line:
//   18:04:05.123, 12 ms after the row before
//   sent over the local link, by a control
//   H
//   H: hole 8 down
// the local time it was listed, the link, the message as the list shows it
// (control characters escaped, at most TrafficText::kShownCharacters of
// them), and what the message means for its direction.
namespace TrafficTooltip {

// `previous` is the row listed before it, or nullptr; `hex` shows the message
// in hexadecimal, as the list does in that mode.
QString text(const TrafficRow &row, const TrafficRow *previous, bool hex = false);

// The same text for Qt's tooltip, which would take a message such as "<b>"
// for markup: escaped, with its lines and spaces kept.
QString toolTip(const TrafficRow &row, const TrafficRow *previous, bool hex = false);

} // namespace TrafficTooltip
