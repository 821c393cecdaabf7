// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

#include <array>
#include <chrono>

// Answer times kept for hours in a fixed space: a histogram whose buckets
// are exact below 64 microseconds and about 3 % wide above (32 to each
// doubling), up to some twelve days; longer times count in the last bucket.
// A quantile is the middle of its bucket, so a median or 99th percentile is
// within about 1.5 % of the true one.
class PlayLatency
{
public:
    using Duration = std::chrono::nanoseconds;

    void add(Duration time);
    qint64 count() const { return m_count; }
    // The time below which the share q (0 to 1) of the times lie; 0 when none.
    Duration quantile(double q) const;
    Duration longest() const { return m_longest; }

private:
    static constexpr int kExact = 64;
    static constexpr int kPerDoubling = 32;
    static constexpr int kDoublings = 34; // 64 us * 2^34: about 12 days
    static constexpr int kBuckets = kExact + kPerDoubling * kDoublings;

    static int bucketOf(qint64 micros);
    static double middleOf(int bucket);

    std::array<qint64, kBuckets> m_buckets{};
    qint64 m_count = 0;
    Duration m_longest{0};
};
