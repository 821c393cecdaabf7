// SPDX-License-Identifier: MIT
#pragma once

#include "play/PlayClock.h"
#include "play/PlayLatency.h"

#include <functional>
#include <map>
#include <utility>

// The play's steps by their time: the player's presses, the ball's shot,
// roll and settle, the waits given up. Steps of the same time run in the
// order they were put in. How late each step runs against its time is kept.
class PlaySchedule
{
public:
    using Time = PlayClock::Time;
    using Step = std::function<void()>;
    static constexpr Time kNever = Time::max();

    void at(Time when, Step step);
    void clear() { m_steps.clear(); }
    bool empty() const { return m_steps.empty(); }
    std::size_t size() const { return m_steps.size(); }
    Time next() const { return m_steps.empty() ? kNever : m_steps.begin()->first.first; }

    // Runs every step whose time has come, those put in meanwhile for a time
    // that has come included; `clock` says what time it is after each.
    void runDue(const std::function<Time()> &clock);
    const PlayLatency &lateness() const { return m_lateness; }

private:
    std::map<std::pair<Time, quint64>, Step> m_steps;
    quint64 m_order = 0;
    PlayLatency m_lateness;
};
