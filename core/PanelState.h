// SPDX-License-Identifier: MIT
#pragma once

#include <QChar>
#include <QtGlobal>

// What the panel shows of the machine: a value the window mirrors, compared
// whole so that a message that changes nothing costs the window nothing.
struct PanelState
{
    // A roll-over lamp: as the layout draws it at start (neither lit nor
    // dark), then lit or dark as the messages say.
    enum class Lamp : quint8 { AsDrawn, Lit, Dark };

    // Hole n (1 to 25) is down while bit n is set.
    quint32 holesDown = 0;
    Lamp yellowLamp = Lamp::AsDrawn;
    Lamp redLamp = Lamp::AsDrawn;
    // The balls in the playfield, one character.
    QChar balls = u'0';
    // A partial ballboard opening was just made: the next "h" is ignored.
    bool neglectOpenBB = false;
    // The game buttons some controllers' games use.
    bool bumpShown = false;
    bool partialOpeningsShown = false;
    // The cabinet front takes input once a controller has named itself.
    bool cabinetFrontEnabled = false;

    bool holeDown(int index) const { return holesDown & (quint32(1) << index); }
    void setHole(int index, bool down)
    {
        holesDown = down ? holesDown | (quint32(1) << index) : holesDown & ~(quint32(1) << index);
    }

    bool operator==(const PanelState &other) const
    {
        return holesDown == other.holesDown && yellowLamp == other.yellowLamp && redLamp == other.redLamp &&
               balls == other.balls && neglectOpenBB == other.neglectOpenBB && bumpShown == other.bumpShown &&
               partialOpeningsShown == other.partialOpeningsShown && cabinetFrontEnabled == other.cabinetFrontEnabled;
    }
    bool operator!=(const PanelState &other) const { return !(*this == other); }
};
