// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

// The keymap a Wayland compositor hands this program's windows, and which of
// its layouts is in use: what the panel's keys print follows the user's layout
// as the compositor has it (Qt 6.4 keeps the keymap it gets to itself). Read
// on Qt's own connection to the compositor, through a keyboard and an event
// queue of the program's own: the compositor tells every keyboard object of a
// program the keymap, and the layout in use to the program it gives the keys.
// The queue is worked off whenever the window's thread is about to wait, and
// never waits for the compositor.
class WaylandKeymap
{
public:
    struct Sent {
        QByteArray keymap;  // xkb's text form; empty until the compositor has sent one
        unsigned group = 0; // the layout in use, an index into the keymap's layouts
        unsigned serial = 0; // changes whenever either changes
    };

    // Starts listening, once per program; does nothing off Wayland.
    static void follow();
    // What the compositor has sent so far.
    static Sent sent();

    // A keymap larger than this is not read (real ones are about 60 KiB).
    static constexpr qsizetype kMostBytes = 1024 * 1024;
};
