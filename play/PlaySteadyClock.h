// SPDX-License-Identifier: MIT
#pragma once

#include "play/PlayClock.h"

#include <QElapsedTimer>
#include <QTimer>

// The steady clock and a precise single-shot timer: a wake-up is late only
// by what the event loop is busy with.
class PlaySteadyClock : public PlayClock
{
    Q_OBJECT
public:
    explicit PlaySteadyClock(QObject *parent = nullptr);

    Time now() const override;
    void wakeAt(Time at) override;
    void cancel() override;

private:
    QElapsedTimer m_elapsed;
    QTimer m_timer;
};
