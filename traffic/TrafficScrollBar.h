// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QScrollBar>

// The traffic list's scroll bar. While messages stream its range and value
// change with every frame, but once the list is long the handle stays on the
// same pixels: following the list repaints it only when what it shows
// changes (the handle's place and size, and whether it stands at either end).
class TrafficScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit TrafficScrollBar(QWidget *parent = nullptr);

    // Range 0 to maximum, the page and the value, set together.
    void follow(int maximum, int pageStep, int value);

protected:
    void sliderChange(SliderChange change) override;

private:
    struct Shown
    {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Shown &other) const = default;
    };
    Shown shown() const;

    bool m_following = false;
};
