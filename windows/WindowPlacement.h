// SPDX-License-Identifier: MIT
#pragma once

#include <QMargins>
#include <QRect>

// Where a window goes on a screen: inside the screen's available area (task
// bars excluded), with its title bar on the screen, and no taller than that
// area. A place is given as Qt gives a window's: the top-left corner of its
// frame and the size of its content; the frame is what the window manager
// adds around the content.
namespace WindowPlacement {

// The place nearest to `wanted` that lies inside `available`. A window wider
// than the area keeps its width, at the area's left edge.
QRect fit(const QRect &wanted, const QMargins &frame, const QRect &available);

// A window of `size` centred in `available`, then fitted into it.
QRect centred(const QSize &size, const QMargins &frame, const QRect &available);

} // namespace WindowPlacement
