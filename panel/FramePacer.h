// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Paints a window at most once per frame of its screen. Under a flood of
// messages the lamps, holes and counts change in every event-loop turn, and
// the window would paint hundreds of times a second for nothing anyone can
// see. An update request that comes sooner than a frame after the last paint
// is held back and made again when the frame is due; all that changed
// meanwhile is painted together. The first paint, exposures and resizes are
// not held back.
class FramePacer : public QObject
{
    Q_OBJECT
public:
    explicit FramePacer(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 frameNanoseconds() const;
    void frameDue();

    QWidget *m_window;
    QElapsedTimer m_sinceFrame;
    QTimer m_due;
    bool m_releasing = false;
};
