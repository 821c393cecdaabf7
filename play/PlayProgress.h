// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <chrono>

// Where a play stands, for a status line: the game and ball, the balls
// played, the violations and the time since it started.
struct PlayProgress
{
    bool playing = false;
    // The game being played or last played, from 1; 0 before the first.
    qint64 game = 0;
    // The ball of that game raised last, from 1; 0 before the game's first.
    int ball = 0;
    qint64 ballsPlayed = 0;
    qint64 violations = 0;
    std::chrono::milliseconds elapsed{0};
};
