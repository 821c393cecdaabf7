// SPDX-License-Identifier: MIT
#pragma once

class QAction;

// The application's access to items of its menu bar.
class MenuAccess
{
public:
    // The "HelpAbout" item of the menu bar of the program's windows, found by
    // its name, or nullptr while no window has the menu bar.
    static QAction *HelpAbout();
};
