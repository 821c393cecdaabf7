// SPDX-License-Identifier: MIT
#include "panel/ControlPress.h"

#include "panel/OvalButton.h"
#include "panel/PressButton.h"

namespace ControlPress {

bool workable(const QWidget *control)
{
    // Seen from its window, so that a minimised window's controls still count as shown.
    return control && control->isEnabled() && control->isVisibleTo(control->window());
}

bool press(QWidget *control, Half half)
{
    if (!workable(control))
        return false;
    if (auto *oval = qobject_cast<OvalButton *>(control)) {
        const int quarter = oval->width() / 4;
        // Left and Right press a quarter of the width in from each edge, and Whole presses the
        // middle, all at half height: a 40-pixel oval gives x 10, 29 or 20.
        const int x = half == Half::Left ? quarter : half == Half::Right ? oval->width() - 1 - quarter
                                                                         : oval->width() / 2;
        return oval->press(QPoint(x, oval->height() / 2));
    }
    // The held button's own answer is passed on as the result.
    if (auto *held = qobject_cast<PressButton *>(control))
        return held->press();
    // Any other button is clicked in full, so release() has nothing to let go of; a widget that is
    // no button takes no press.
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        button->click();
        return true;
    }
    return false;
}

void release(QWidget *control)
{
    if (auto *oval = qobject_cast<OvalButton *>(control))
        oval->release();
    else if (auto *held = qobject_cast<PressButton *>(control))
        held->release();
}

} // namespace ControlPress
