// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <random>
#include <span>

// The random source of a play. The same seed gives the same draws on every
// machine and library: std::mt19937_64's output is fixed by the C++
// standard, and the mapping to ranges, odds and weights is our own (the
// standard's distributions are not fixed and differ between libraries).
class PlayRandom
{
public:
    // The parts of a play draw from streams of their own, each seeded from
    // the play's seed, so that changing the player's habits leaves where the
    // balls fall alone.
    enum class Stream : quint64 { Holes = 1, Timing = 2, Player = 3, Faults = 4 };

    PlayRandom(quint64 seed, Stream stream);

    // The seed of a stream: the play's seed mixed with the stream's number.
    static quint64 subSeed(quint64 seed, Stream stream);
    // A new play's seed from the system's entropy; below 2^53, so that a JSON
    // number holds it exactly.
    static quint64 freshSeed();

    quint64 next() { return m_engine(); }
    // 0 to n - 1, each equally likely; n > 0.
    quint64 below(quint64 n);
    // lo to hi, both included; lo <= hi.
    qint64 between(qint64 lo, qint64 hi);
    // True with probability p (0 to 1), to a precision of 2^-53.
    bool chance(double p);
    // An index, each with probability weight / sum; -1 when every weight is 0.
    int weighted(std::span<const quint64> weights);

private:
    std::mt19937_64 m_engine;
};
