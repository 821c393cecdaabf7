// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <Qt>

#include <functional>

class QAction;

// The rules that enable the four connection items of the File menu and Edit >
// Copy, run each time a menu is about to show. They read only the state they
// are given.
class MenuEnabling
{
public:
    struct Items {
        QAction *FileConnectlocal = nullptr;
        QAction *FileDisconnectlocal = nullptr;
        QAction *FileConnectUSB = nullptr;
        QAction *FileDisconnectUSB = nullptr;
        QAction *EditCopy = nullptr;
    };

    struct State {
        QString connectedTo;                  // the peer's identity token, or empty
        bool localActive = false;             // the local transport's isActive
        int portIndex = -1;                   // selected row of the port popup, -1 for none
        bool serialDeviceInitialized = false; // the serial port is open
        Qt::KeyboardModifiers keys;           // the keys physically down at this moment
        bool trafficListFocused = false;      // the traffic list has the keyboard focus
    };

    // Called when the menu bar is opened with Control and Alt held down; the
    // window stores "isCreator" in its preferences.
    using CreatorFunction = std::function<void()>;

    MenuEnabling(const Items &items, CreatorFunction markCreator);

    void apply(const State &state);

    // Edit > Copy copies the traffic list's selected row. It is enabled
    // exactly while the list has the focus, and called at every change of the
    // focus too, so that Ctrl+C works there without a menu being opened.
    void applyCopy(bool trafficListFocused);

private:
    Items m_items;
    CreatorFunction m_markCreator;
};
