// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <chrono>

// The time a play runs on: a monotonic now and one wake-up at a time. The
// program's clock is the steady clock and a precise timer on the event
// loop; tests give a clock they move by hand, so that a minute of play
// passes without a minute of waiting.
class PlayClock : public QObject
{
    Q_OBJECT
public:
    using Time = std::chrono::nanoseconds;

    using QObject::QObject;

    virtual Time now() const = 0;
    // due() comes once, at `at` or as soon after it as the event loop allows;
    // a later call replaces the earlier one.
    virtual void wakeAt(Time at) = 0;
    virtual void cancel() = 0;

signals:
    void due();
};
