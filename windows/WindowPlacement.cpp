// SPDX-License-Identifier: MIT
#include "windows/WindowPlacement.h"

#include <algorithm>

namespace WindowPlacement {

QRect fit(const QRect &wanted, const QMargins &frame, const QRect &available)
{
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    QRect place = wanted;
    place.setHeight(std::clamp(wanted.height(), 1, std::max(1, available.height() - frameHeight)));
    // The frame's top-left corner first, so that the title bar stays on the
    // screen when the window is too big for it.
    const int right = available.left() + available.width() - (place.width() + frameWidth);
    const int bottom = available.top() + available.height() - (place.height() + frameHeight);
    place.moveTo(std::max(available.left(), std::min(wanted.x(), right)),
                 std::max(available.top(), std::min(wanted.y(), bottom)));
    return place;
}

QRect centred(const QSize &size, const QMargins &frame, const QRect &available)
{
    const QSize outer = size.grownBy(frame);
    const QPoint corner = available.center() - QPoint(outer.width() / 2, outer.height() / 2) + QPoint(1, 1);
    return fit(QRect(corner, size), frame, available);
}

} // namespace WindowPlacement
