// SPDX-License-Identifier: MIT
#pragma once

#include <QMenuBar>

#include <initializer_list>
#include <utility>

class QAction;

// The program's menu bar: File, Edit and Help with their items. Each menu and
// item carries its item name as object name, so windows find them by name.
// Ctrl+Q and F1 work anywhere in the program without opening a menu.
class MenuBar1 : public QMenuBar
{
    Q_OBJECT
public:
    explicit MenuBar1(QWidget *parent = nullptr);

    // The item or menu action with this name, or nullptr.
    QAction *item(const QString &name) const;

    // Binds handlers to items by item name: one table on the window's side.
    template <class Window>
    void bind(Window *window, std::initializer_list<std::pair<const char *, bool (Window::*)()>> handlers)
    {
        for (const auto &[name, handler] : handlers) {
            if (QAction *action = item(QString::fromLatin1(name)))
                connect(action, &QAction::triggered, window, handler);
        }
    }

    // Exit: the code sheet closes first, so that its place is stored before
    // the main window's closing writes the preferences, then every window.
    static void quit();

signals:
    // A menu is about to show: the window brings the items' enabling up to date.
    void aboutToUse();

private:
    QMenu *addNamedMenu(const QString &name, const QString &caption);
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, const QKeySequence &shortcut = {});
    void addSeparator(QMenu *menu, const QString &name);
};
