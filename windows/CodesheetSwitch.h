// SPDX-License-Identifier: MIT
#pragma once

#include "windows/winCodesheet.h"

#include <QPointer>

class QAction;
class Pictures;

// "Show codesheet": shows or closes the one code sheet window. The check mark
// follows the picks, not the window: after the window's own close button the
// next pick only removes the mark.
class CodesheetSwitch
{
public:
    CodesheetSwitch(QAction *item, Pictures &pictures, winCodesheet::Placement placement);

    void toggle();
    winCodesheet *window() const { return m_window; }

private:
    QAction *m_item;
    Pictures &m_pictures;
    winCodesheet::Placement m_placement;
    QPointer<winCodesheet> m_window;
    bool m_marked = false;
};
