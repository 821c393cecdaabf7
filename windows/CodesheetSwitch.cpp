// SPDX-License-Identifier: MIT
#include "windows/CodesheetSwitch.h"

#include "windows/Pictures.h"

#include <QAction>

CodesheetSwitch::CodesheetSwitch(QAction *item, Pictures &pictures, winCodesheet::Placement placement)
    : m_item(item), m_pictures(pictures), m_placement(std::move(placement))
{
}

void CodesheetSwitch::toggle()
{
    if (m_marked) {
        if (m_window)
            m_window->close();
    } else {
        if (!m_window)
            m_window = new winCodesheet(m_pictures.picture(Pictures::Codesheet), m_placement);
        m_window->show();
        m_window->raise();
    }
    // Our own record of the mark: a checkable item has already flipped its
    // mark when its handler runs.
    m_marked = !m_marked;
    m_item->setChecked(m_marked);
}
