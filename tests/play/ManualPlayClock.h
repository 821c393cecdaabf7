// SPDX-License-Identifier: MIT
#pragma once

#include "play/PlayClock.h"

// A clock the test moves: a play's minutes pass in a moment, and a step or a
// deadline comes exactly when its time is reached.
class ManualPlayClock : public PlayClock
{
public:
    Time now() const override { return m_now; }
    void wakeAt(Time at) override { m_wake = at; }
    void cancel() override { m_wake = kNone; }

    void advanceTo(Time at)
    {
        m_now = at;
        if (m_wake != kNone && m_wake <= m_now) {
            m_wake = kNone;
            emit due();
        }
    }
    void advanceBy(Time by) { advanceTo(m_now + by); }

private:
    static constexpr Time kNone = Time::max();
    Time m_now{0};
    Time m_wake = kNone;
};
