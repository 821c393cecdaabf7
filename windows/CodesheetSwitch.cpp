// SPDX-License-Identifier: MIT
#include "windows/CodesheetSwitch.h"

#include "layout/KeyboardLayout.h"
#include "windows/Pictures.h"

#include <QAction>
#include <QWindow>

CodesheetSwitch::CodesheetSwitch(QAction *item, Pictures &pictures, winCodesheet::Placement placement,
                                 QWidget *owner)
    : m_item(item), m_owner(owner), m_pictures(pictures), m_placement(std::move(placement))
{
}

void CodesheetSwitch::keepAboveOwner()
{
    // The sheet has no parent widget, so that it outlives the main window;
    // left alone, Qt makes it transient for an invisible leader window that
    // some window managers do not keep it above. The main window's own
    // window does.
    if (!m_owner || !m_owner->windowHandle())
        return;
    m_window->winId();
    m_window->windowHandle()->setTransientParent(m_owner->windowHandle());
}

void CodesheetSwitch::releaseOwner()
{
    // Qt counts a window with a transient parent out when it decides whether
    // the last window has closed: without its owner the sheet counts again.
    m_owner = nullptr;
    if (m_window && m_window->windowHandle())
        m_window->windowHandle()->setTransientParent(nullptr);
}

void CodesheetSwitch::giveKeysBack(bool active)
{
    // Closed from the keyboard (Escape), the keys go back to the panel; some
    // compositors give them to no window by themselves.
    if (active && m_owner && m_owner->isVisible()) {
        m_owner->raise();
        m_owner->activateWindow();
    }
}

void CodesheetSwitch::toggle()
{
    if (m_marked) {
        if (m_window)
            m_window->close();
    } else {
        if (!m_window) {
            // The keys' legends as the layout the user types with now prints them.
            KeyboardLayout::refresh();
            Pictures &pictures = m_pictures;
            m_window = new winCodesheet([&pictures](qreal ratio) { return pictures.picture(Pictures::Codesheet, ratio); },
                                        m_pictures.size(Pictures::Codesheet), m_placement);
            keepAboveOwner();
            QObject::connect(m_window, &winCodesheet::closing, m_window,
                             [this](bool active) { giveKeysBack(active); });
        }
        m_window->show();
        m_window->raise();
    }
    // Our own record of the mark: a checkable item has already flipped its
    // mark when its handler runs.
    m_marked = !m_marked;
    m_item->setChecked(m_marked);
}
