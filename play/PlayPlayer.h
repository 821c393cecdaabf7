// SPDX-License-Identifier: MIT
#pragma once

#include "play/PlayScenario.h"

#include <QList>
#include <QString>

class PlayRandom;

// What the player does at a moment of the game, by the scenario's habits:
// coins, a feature button, a player button, the knob, the golden button,
// each press at a time within the moment and, for the buttons that are
// held, its release after a while. The draws are made in a fixed order, so
// that the same seed gives the same presses.
class PlayPlayer
{
public:
    struct Press
    {
        enum class Kind { Control, Release, KnobLeft, KnobRight };
        Kind kind = Kind::Control;
        // The control's command ("0", "a", "v", "g", ...); empty for the knob
        // and a release.
        QString command;
        // Scenario milliseconds from the moment's start.
        qint64 atMs = 0;
    };

    explicit PlayPlayer(const PlayScenario &scenario);

    // The presses of one moment, in the order they come, within spanMs.
    QList<Press> habits(const PlayScenario::Habits &habits, qint64 spanMs, PlayRandom &player,
                        PlayRandom &timing) const;
    // One command of the player's controls at atMs: a press, and its
    // release when the control is held (feature and player buttons).
    QList<Press> press(const QString &command, qint64 atMs, PlayRandom &timing) const;

    // Whether a control's press is followed by "^" when it is let go.
    static bool held(const QString &command);

private:
    PlayScenario::Range m_pressMs;
};
