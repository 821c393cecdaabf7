// SPDX-License-Identifier: MIT
#include "play/PlaySteadyClock.h"

PlaySteadyClock::PlaySteadyClock(QObject *parent) : PlayClock(parent)
{
    m_elapsed.start();
    m_timer.setSingleShot(true);
    // A coarse timer may come up to 5 % of its interval late: a player that
    // is to keep time within milliseconds over minutes needs the precise one.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PlayClock::due);
}

PlayClock::Time PlaySteadyClock::now() const
{
    return Time(m_elapsed.nsecsElapsed());
}

void PlaySteadyClock::wakeAt(Time at)
{
    const Time wait = at - now();
    // Qt's timers count whole milliseconds; a wait rounded down comes a
    // little early, so it is rounded up and the due step runs when its time
    // has come.
    const auto ms = wait <= Time(0) ? std::chrono::milliseconds(0) : std::chrono::ceil<std::chrono::milliseconds>(wait);
    m_timer.start(ms);
}

void PlaySteadyClock::cancel()
{
    m_timer.stop();
}
