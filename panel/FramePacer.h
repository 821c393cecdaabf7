// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// Paints a window at most once per frame of its screen. Under a flood of
// messages the lamps, holes and counts change in every event-loop turn, and
// the window would paint hundreds of times a second for nothing anyone can
// see. An update request that comes sooner than a frame after the last paint
// is held back and made again when the frame is due; all that changed
// meanwhile is painted together. The first paint, exposures and resizes are
// not held back.
//
// A window that has changed in every frame for half a second (a controller
// streaming: the list scrolls, lamps and holes follow the messages) paints
// every other frame until it rests for a frame: nobody reads lamps or a list
// that change continually any better at the screen's full rate, and the
// stream then costs half the painting. The first change after a rest is
// painted at once, as before.
class FramePacer : public QObject
{
    Q_OBJECT
public:
    // Nanoseconds from any fixed start; tests give a clock of their own.
    using Clock = std::function<qint64()>;

    explicit FramePacer(QWidget *window, Clock clock = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 frameNanoseconds() const;
    qint64 paintInterval() const;
    void frameDue();

    QWidget *m_window;
    QElapsedTimer m_started;
    Clock m_now;
    // When the last frame was painted, or -1 before the first.
    qint64 m_frameAt = -1;
    QTimer m_due;
    bool m_releasing = false;
    // Paints in a row that waited for their frame.
    int m_heldInARow = 0;
};
