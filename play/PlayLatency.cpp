// SPDX-License-Identifier: MIT
#include "play/PlayLatency.h"

#include <bit>
#include <cmath>

int PlayLatency::bucketOf(qint64 micros)
{
    // Below 64 us each microsecond has a bucket of its own; a negative time falls in bucket 0.
    if (micros < kExact)
        return int(std::max<qint64>(micros, 0));
    // The doubling: 64 to 127 us is the first; within it, 32 equal steps.
    const int highBit = std::bit_width(quint64(micros)) - 1; // 6 for 64..127
    const int doubling = highBit - 6;
    // Times past the last doubling all count in the last bucket.
    if (doubling >= kDoublings)
        return kBuckets - 1;
    // The five bits under the top bit pick the step: 100 us has top bit 6 and (100 >> 1) & 31 =
    // 18, so bucket 64 + 18 = 82; 1000 us gives doubling 3, step 30, bucket 190.
    const int step = int((micros >> (highBit - 5)) & (kPerDoubling - 1));
    return kExact + doubling * kPerDoubling + step;
}

double PlayLatency::middleOf(int bucket)
{
    if (bucket < kExact)
        return bucket + 0.5;
    const int doubling = (bucket - kExact) / kPerDoubling;
    const int step = (bucket - kExact) % kPerDoubling;
    // The inverse of bucketOf: bucket 82 starts at (32 + 18) * 2 = 100 us and is 2 us wide, so its
    // middle is 101 us.
    const double start = std::ldexp(double(kPerDoubling + step), doubling + 1);
    const double width = std::ldexp(1.0, doubling + 1);
    return start + width / 2;
}

void PlayLatency::add(Duration time)
{
    // Truncated to whole microseconds for the bucket, while the longest is kept to the nanosecond.
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(time).count();
    ++m_buckets[std::size_t(bucketOf(micros))];
    ++m_count;
    if (time > m_longest)
        m_longest = time;
}

PlayLatency::Duration PlayLatency::quantile(double q) const
{
    if (m_count == 0)
        return Duration{0};
    // The rank-th smallest time, counted from 1.
    const qint64 rank = std::max<qint64>(1, qint64(std::ceil(q * double(m_count))));
    qint64 seen = 0;
    for (int bucket = 0; bucket < kBuckets; ++bucket) {
        seen += m_buckets[std::size_t(bucket)];
        if (seen >= rank) {
            const auto micros = std::chrono::duration<double, std::micro>(middleOf(bucket));
            // Capped at the longest, so a bucket's middle never reports more than any time seen.
            return std::min(std::chrono::duration_cast<Duration>(micros), m_longest);
        }
    }
    // Reached only when the rank exceeds the count, as for q above 1.
    return m_longest;
}
