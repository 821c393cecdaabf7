// SPDX-License-Identifier: MIT
#include "play/PlaySchedule.h"

void PlaySchedule::at(Time when, Step step)
{
    // A rising counter breaks ties, so steps of one time keep insertion order and never overwrite
    // each other.
    m_steps.emplace(std::make_pair(when, m_order++), std::move(step));
}

void PlaySchedule::runDue(const std::function<Time()> &clock)
{
    Time now = clock();
    while (!m_steps.empty() && m_steps.begin()->first.first <= now) {
        auto first = m_steps.begin();
        const Time when = first->first.first;
        Step step = std::move(first->second);
        m_steps.erase(first);
        m_lateness.add(now - when);
        step();
        // Read again after each step, so steps it added for a time already come also run here.
        now = clock();
    }
}
