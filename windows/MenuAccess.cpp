// SPDX-License-Identifier: MIT
#include "windows/MenuAccess.h"

#include "windows/MenuBar1.h"

#include <QAction>
#include <QApplication>

QAction *MenuAccess::HelpAbout()
{
    // The first top-level window with a MenuBar1 as a direct child that has the item wins; menu
    // bars further down are not searched.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *menuBar = window->findChild<MenuBar1 *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (QAction *item = menuBar->item(QStringLiteral("HelpAbout")))
                return item;
        }
    }
    return nullptr;
}
