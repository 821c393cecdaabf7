// SPDX-License-Identifier: MIT
#include "windows/MenuBar1.h"

#include "windows/winCodesheet.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

MenuBar1::MenuBar1(QWidget *parent) : QMenuBar(parent)
{
    // Every menu, item and separator gets an object name, and item() and MenuAccess find the
    // actions by these names.
    setObjectName(QStringLiteral("MenuBar1"));

    QMenu *file = addNamedMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(file, QStringLiteral("FileConnectlocal"), QStringLiteral("Open local connection"));
    addItem(file, QStringLiteral("FileDisconnectlocal"), QStringLiteral("Close local connection"));
    addSeparator(file, QStringLiteral("UntitledSeparator"));
    addItem(file, QStringLiteral("FileConnectUSB"), QStringLiteral("Open Serial port"));
    addItem(file, QStringLiteral("FileDisconnectUSB"), QStringLiteral("Close Serial port"));
    addSeparator(file, QStringLiteral("UntitledSeparator0"));
    QAction *quitItem = addItem(file, QStringLiteral("FileQuit"), QStringLiteral("E&xit"),
                                QKeySequence(Qt::CTRL | Qt::Key_Q));
    // QuitRole lets the platform put Exit where it keeps a quit item, such as the application menu
    // on macOS.
    quitItem->setMenuRole(QAction::QuitRole);
    // Exit and the overlay work in every window of the program, the code
    // sheet included, without the menu being opened.
    quitItem->setShortcutContext(Qt::ApplicationShortcut);
    connect(quitItem, &QAction::triggered, this, &MenuBar1::quit);

    // No window has an editable text, so the standard editing items stay
    // disabled and no handler is bound to them; only Copy comes to life, for
    // the traffic list while it has the focus (MenuEnabling). Find opens the
    // traffic list's find bar from anywhere in the main window.
    QMenu *edit = addNamedMenu(QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    const auto editItem = [this, edit](const char *name, const char *caption, Qt::Key key) {
        // Each of these items gets Ctrl plus its key as its shortcut and starts disabled.
        QAction *action = addItem(edit, QString::fromLatin1(name), QString::fromLatin1(caption), Qt::CTRL | key);
        action->setEnabled(false);
    };
    editItem("EditUndo", "&Undo", Qt::Key_Z);
    addSeparator(edit, QStringLiteral("UntitledMenu1"));
    editItem("EditCut", "Cu&t", Qt::Key_X);
    editItem("EditCopy", "&Copy", Qt::Key_C);
    editItem("EditPaste", "&Paste", Qt::Key_V);
    // Delete has no shortcut and is disabled like the rest.
    addItem(edit, QStringLiteral("EditClear"), QStringLiteral("&Delete"))->setEnabled(false);
    addSeparator(edit, QStringLiteral("UntitledMenu0"));
    editItem("EditSelectAll", "Select &All", Qt::Key_A);
    addSeparator(edit, QStringLiteral("UntitledMenu2"));
    // Find takes the platform's standard key for finding.
    addItem(edit, QStringLiteral("EditFind"), QStringLiteral("&Find..."), QKeySequence::Find);

    QMenu *help = addNamedMenu(QStringLiteral("HelpMenu"), QStringLiteral("&Help"));
    addItem(help, QStringLiteral("HelpHelp"), QStringLiteral("Help"));
    // Checkable, so the item can show whether the code sheet is on.
    addItem(help, QStringLiteral("HelpShowcodesheet"), QStringLiteral("Show codesheet"))->setCheckable(true);
    QAction *overlay = addItem(help, QStringLiteral("HelpShowcodeoverlay"), QStringLiteral("Show code overlay"),
                               Qt::Key_F1);
    overlay->setCheckable(true);
    overlay->setShortcutContext(Qt::ApplicationShortcut);
    addSeparator(help, QStringLiteral("UntitledItem1"));
    addItem(help, QStringLiteral("HelpUpdates"), QStringLiteral("Updates..."));
    QAction *about = addItem(help, QStringLiteral("HelpAbout"), QStringLiteral("About Marquelle..."));
    about->setCheckable(true);
    // NoRole keeps About in the Help menu, so the platform does not move it elsewhere; it is also
    // checkable.
    about->setMenuRole(QAction::NoRole);
}

QAction *MenuBar1::item(const QString &name) const
{
    // findChild searches all descendants and returns the first match by name, so an item in any
    // menu is found, and a menu's own action is found by the menu's name.
    return findChild<QAction *>(name);
}

QMenu *MenuBar1::addNamedMenu(const QString &name, const QString &caption)
{
    QMenu *menu = addMenu(caption);
    menu->setObjectName(name);
    // The menu's own action carries the name too, so item() finds it as an action.
    menu->menuAction()->setObjectName(name);
    // Each time a menu is about to open, aboutToUse is emitted first.
    connect(menu, &QMenu::aboutToShow, this, &MenuBar1::aboutToUse);
    return menu;
}

QAction *MenuBar1::addItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    // Items added without a shortcut get an empty sequence, which binds no key.
    action->setShortcut(shortcut);
    return action;
}

void MenuBar1::addSeparator(QMenu *menu, const QString &name)
{
    // Separators are actions as well and get names like the items.
    menu->addSeparator()->setObjectName(name);
}

void MenuBar1::quit()
{
    // Code sheets are top-level windows, found by type and closed one at a time; a hidden sheet is
    // skipped.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *sheet = qobject_cast<winCodesheet *>(window); sheet && sheet->isVisible())
            sheet->close();
    }
    // closeAllWindows then sends each remaining top-level window a close event and stops if one of
    // them refuses.
    QApplication::closeAllWindows();
}
