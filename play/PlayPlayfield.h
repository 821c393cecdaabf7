// SPDX-License-Identifier: MIT
#pragma once

#include "play/PlayScenario.h"

#include <QtGlobal>

#include <array>
#include <span>

class PlayRandom;

// The balls on the playfield: one raised by a lift, shot through the gate,
// rolling, and settled in a free hole by the scenario's weights or through
// the ball return. Which holes hold a ball is the panel's state (the
// ballboard's messages free them); the playfield reads it and keeps no copy.
class PlayPlayfield
{
public:
    enum class Ball { None, Raised, Rolling, Lost };
    // Weights are kept as whole numbers of millionths, so that a hole is
    // chosen by integer arithmetic alone, the same on every machine.
    static constexpr double kWeightUnit = 1e6;

    explicit PlayPlayfield(const PlayScenario::Playfield &playfield);

    Ball ball() const { return m_ball; }
    // Raised, rolling or lost: the controller knows of no settle yet.
    bool inPlay() const { return m_ball != Ball::None; }
    void raise() { m_ball = Ball::Raised; }
    void shoot() { m_ball = Ball::Rolling; }
    void lose() { m_ball = Ball::Lost; }
    void clear() { m_ball = Ball::None; }

    // Where the rolling ball settles: a hole (1 to 25) or 0 for the ball
    // return. holesDown is the panel's: bit n set while hole n holds a ball.
    int settle(PlayRandom &random, quint32 holesDown);
    void newGame();
    int played() const { return m_played; }
    int inHoles() const { return m_inHoles; }

    // The ball return with the chance outOdds, else a hole that holds no
    // ball, each with the share of its weight among them; the ball return
    // when no free hole has a weight.
    static int choose(PlayRandom &random, std::span<const quint64, PlayScenario::kHoles> weights, double outOdds,
                      quint32 holesDown);
    static std::array<quint64, PlayScenario::kHoles> wholeWeights(const PlayScenario::Playfield &playfield);

private:
    std::array<quint64, PlayScenario::kHoles> m_weights;
    double m_outOdds;
    Ball m_ball = Ball::None;
    int m_played = 0;
    int m_inHoles = 0;
};
