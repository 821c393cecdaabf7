// SPDX-License-Identifier: MIT
#include "play/PlayPlayfield.h"

#include "play/PlayRandom.h"

#include <cmath>

PlayPlayfield::PlayPlayfield(const PlayScenario::Playfield &playfield)
    : m_weights(wholeWeights(playfield)), m_outOdds(playfield.outOdds)
{}

std::array<quint64, PlayScenario::kHoles> PlayPlayfield::wholeWeights(const PlayScenario::Playfield &playfield)
{
    std::array<quint64, PlayScenario::kHoles> weights{};
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = quint64(std::llround(playfield.holeWeights[i] * kWeightUnit));
    return weights;
}

int PlayPlayfield::choose(PlayRandom &random, std::span<const quint64, PlayScenario::kHoles> weights, double outOdds,
                          quint32 holesDown)
{
    // Drawn whether or not a hole is free, so that the draws that follow do
    // not depend on how full the board is.
    if (random.chance(outOdds))
        return 0;
    std::array<quint64, PlayScenario::kHoles> free{};
    // Hole i + 1 is bit i + 1 of holesDown, so bit 0 is never read; a hole holding a ball gets
    // weight 0.
    for (std::size_t i = 0; i < free.size(); ++i)
        free[i] = holesDown & (quint32(1) << (i + 1)) ? 0 : weights[i];
    // weighted() gives -1 when no free hole has weight, which becomes 0, the ball return; index 4
    // becomes hole 5.
    return random.weighted(free) + 1;
}

int PlayPlayfield::settle(PlayRandom &random, quint32 holesDown)
{
    const int hole = choose(random, m_weights, m_outOdds, holesDown);
    // The ball is out of play once it has settled, wherever it went.
    m_ball = Ball::None;
    ++m_played;
    if (hole > 0)
        ++m_inHoles;
    return hole;
}

void PlayPlayfield::newGame()
{
    // Only the counters restart; the ball's state is left as it is.
    m_played = 0;
    m_inHoles = 0;
}
