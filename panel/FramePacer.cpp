// SPDX-License-Identifier: MIT
#include "panel/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

FramePacer::FramePacer(QWidget *window) : QObject(window), m_window(window)
{
    m_due.setSingleShot(true);
    m_due.setTimerType(Qt::PreciseTimer);
    connect(&m_due, &QTimer::timeout, this, &FramePacer::frameDue);
    window->installEventFilter(this);
}

qint64 FramePacer::frameNanoseconds() const
{
    const qreal hz = m_window->screen() ? m_window->screen()->refreshRate() : 60;
    return qint64(1e9 / std::clamp<qreal>(hz, 20, 240));
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_releasing)
        return false;
    const qint64 wait = m_sinceFrame.isValid() ? frameNanoseconds() - m_sinceFrame.nsecsElapsed() : 0;
    if (wait <= 0) {
        m_sinceFrame.restart();
        return false;
    }
    if (!m_due.isActive())
        m_due.start(int((wait + 999'999) / 1'000'000));
    return true;
}

void FramePacer::frameDue()
{
    m_sinceFrame.restart();
    m_releasing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_releasing = false;
}
