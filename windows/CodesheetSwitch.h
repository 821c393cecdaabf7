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
    // The sheet stays above `owner` (the main window) while that is open.
    CodesheetSwitch(QAction *item, Pictures &pictures, winCodesheet::Placement placement, QWidget *owner = nullptr);

    void toggle();
    winCodesheet *window() const { return m_window; }
    // The owner is closing: the sheet is left as a window of its own, which
    // keeps the program running until it closes too.
    void releaseOwner();

private:
    void keepAboveOwner();
    // The sheet closes; `active`: it had the keyboard.
    void giveKeysBack(bool active);

    QAction *m_item;
    QPointer<QWidget> m_owner;
    Pictures &m_pictures;
    winCodesheet::Placement m_placement;
    QPointer<winCodesheet> m_window;
    bool m_marked = false;
};
