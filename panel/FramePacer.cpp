// SPDX-License-Identifier: MIT
#include "panel/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

FramePacer::FramePacer(QWidget *window, Clock clock) : QObject(window), m_window(window), m_now(std::move(clock))
{
    // Without a clock given, time counts in nanoseconds from construction.
    if (!m_now) {
        m_started.start();
        m_now = [this] { return m_started.nsecsElapsed(); };
    }
    m_due.setSingleShot(true);
    m_due.setTimerType(Qt::PreciseTimer);
    connect(&m_due, &QTimer::timeout, this, &FramePacer::frameDue);
    window->installEventFilter(this);
}

qint64 FramePacer::frameNanoseconds() const
{
    const qreal hz = m_window->screen() ? m_window->screen()->refreshRate() : 60;
    // The refresh rate is clamped to 20–240 Hz, or taken as 60 without a screen: 60 Hz gives
    // 16,666,666 ns a frame.
    return qint64(1e9 / std::clamp<qreal>(hz, 20, 240));
}

namespace {

// Half a second of frames at 60 a second.
constexpr int kBusyFrames = 30;

} // namespace

qint64 FramePacer::paintInterval() const
{
    return frameNanoseconds() * (m_heldInARow >= kBusyFrames ? 2 : 1);
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    // The request that frameDue() sends itself passes through, as does every other event.
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_releasing)
        return false;
    const qint64 now = m_now();
    const qint64 since = m_frameAt < 0 ? -1 : now - m_frameAt;
    // A frame with nothing to paint ends a busy spell.
    if (since < 0 || since > paintInterval() + frameNanoseconds())
        m_heldInARow = 0;
    // A first request paints at once, and so does one that comes an interval or more after the
    // last paint; a sooner one waits out the rest of the interval.
    const qint64 wait = since < 0 ? 0 : paintInterval() - since;
    if (wait <= 0) {
        m_frameAt = now;
        return false;
    }
    if (!m_due.isActive())
        m_due.start(int((wait + 999'999) / 1'000'000));
    return true;
}

void FramePacer::frameDue()
{
    // The count is capped at kBusyFrames, where the interval doubles to two frames.
    m_heldInARow = std::min(m_heldInARow + 1, kBusyFrames);
    m_frameAt = m_now();
    m_releasing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_releasing = false;
}
