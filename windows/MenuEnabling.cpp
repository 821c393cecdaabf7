// SPDX-License-Identifier: MIT
#include "windows/MenuEnabling.h"

#include <QAction>

MenuEnabling::MenuEnabling(const Items &items, CreatorFunction markCreator)
    : m_items(items), m_markCreator(std::move(markCreator))
{
}

void MenuEnabling::apply(const State &state)
{
    constexpr Qt::KeyboardModifiers creatorKeys = Qt::ControlModifier | Qt::AltModifier;
    if ((state.keys & creatorKeys) == creatorKeys && m_markCreator)
        m_markCreator();
    const bool peerKnown = !state.connectedTo.isEmpty();
    m_items.FileConnectlocal->setEnabled(!peerKnown);
    m_items.FileDisconnectlocal->setEnabled(state.localActive && peerKnown);
    // The serial items do not look at the peer: a port can be opened while a
    // local peer is known.
    m_items.FileConnectUSB->setEnabled(state.portIndex >= 0);
    m_items.FileDisconnectUSB->setEnabled(state.serialDeviceInitialized);
    applyCopy(state.trafficListFocused);
}

void MenuEnabling::applyCopy(bool trafficListFocused)
{
    if (m_items.EditCopy)
        m_items.EditCopy->setEnabled(trafficListFocused);
}
