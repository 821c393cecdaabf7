// SPDX-License-Identifier: MIT
#include "play/PlayRandom.h"

#include <limits>

namespace {

// SplitMix64's finaliser: neighbouring seeds give unrelated streams.
quint64 mix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

constexpr double kTwoTo53 = 9007199254740992.0;

} // namespace

PlayRandom::PlayRandom(quint64 seed, Stream stream) : m_engine(subSeed(seed, stream))
{}

quint64 PlayRandom::subSeed(quint64 seed, Stream stream)
{
    return mix(mix(seed) ^ quint64(stream));
}

quint64 PlayRandom::freshSeed()
{
    std::random_device device;
    const quint64 bits = (quint64(device()) << 32) ^ quint64(device());
    // Never 0: a seed of 0 reads like "none given".
    return (mix(bits) >> 11) | 1;
}

quint64 PlayRandom::below(quint64 n)
{
    // The draws past the last whole multiple of n are drawn again, so that
    // no value is more likely than another.
    constexpr quint64 kMax = std::numeric_limits<quint64>::max();
    const quint64 limit = kMax - (kMax % n + 1) % n;
    quint64 x = next();
    while (x > limit)
        x = next();
    return x % n;
}

qint64 PlayRandom::between(qint64 lo, qint64 hi)
{
    return lo + qint64(below(quint64(hi - lo) + 1));
}

bool PlayRandom::chance(double p)
{
    if (!(p > 0))
        return false;
    if (p >= 1)
        return true;
    // p * 2^53 is exact; the draw's top 53 bits are an integer below 2^53.
    return (next() >> 11) < quint64(p * kTwoTo53);
}

int PlayRandom::weighted(std::span<const quint64> weights)
{
    quint64 total = 0;
    for (quint64 w : weights)
        total += w;
    if (total == 0)
        return -1;
    quint64 at = below(total);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (at < weights[i])
            return int(i);
        at -= weights[i];
    }
    return -1;
}
