// SPDX-License-Identifier: MIT
#pragma once

#include "layout/PanelKeys.h"

#include <QHash>
#include <QString>

// What the user's keyboard layout prints on the panel's keys. On X11 the
// layout is the one the X server has in use now (its group included), read
// through xkbcommon; on Wayland the keymap the compositor hands the program's
// windows, with the layout in use (WaylandKeymap), or, until the compositor
// has sent one, the layout named by XKB_DEFAULT_LAYOUT or the system's
// keyboard setting (/etc/default/keyboard). Elsewhere no layout is known and
// the keys show what a US keyboard prints.
class KeyboardLayout
{
public:
    // No layout: every key shows its US legend.
    KeyboardLayout() = default;

    // The layout in use, read once and kept until refresh().
    static const KeyboardLayout &current();
    // Reads the layout in use again (the user may have switched it).
    static void refresh();
    // Starts listening for the layout the desktop hands the program, where it
    // tells it by itself (Wayland), so that it is known by the first use.
    static void follow();
    // A layout by its XKB names ("fr", "de" with variant "nodeadkeys"...);
    // none when xkbcommon does not know it.
    static KeyboardLayout fromNames(const QString &layout, const QString &variant = QString());

    // Keys are told by their place on this platform (X11 and Wayland).
    static bool positionsKnown();

    bool isKnown() const { return !m_printed.isEmpty(); }
    bool operator==(const KeyboardLayout &other) const { return m_printed == other.m_printed; }
    // The key as the layout's cap shows it: its character (a letter in
    // capitals), or the US legend for keys that print nothing (F2, arrows).
    QString legend(const PanelKeys::Key &key) const;

private:
    // The panel's printing keys by position: what they print without Shift.
    QHash<quint32, QString> m_printed;
};
