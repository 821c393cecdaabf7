// SPDX-License-Identifier: MIT
#include "traffic/TrafficScrollBar.h"

#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionSlider>

TrafficScrollBar::TrafficScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {}

TrafficScrollBar::Shown TrafficScrollBar::shown() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void TrafficScrollBar::follow(int maximum, int pageStep, int value)
{
    const Shown before = shown();
    {
        // While the four setters run, sliderChange() skips QScrollBar's own handling. The rollback
        // clears the flag at the end of this block.
        const QScopedValueRollback following(m_following, true);
        setRange(0, maximum);
        setPageStep(pageStep);
        setSingleStep(1);
        setValue(value);
    }
    // The bar repaints only when the handle's rectangle or either end flag has changed.
    if (shown() != before)
        update();
}

void TrafficScrollBar::sliderChange(SliderChange change)
{
    // Outside follow(), for example while the user drags, changes take QScrollBar's normal path.
    if (!m_following)
        QScrollBar::sliderChange(change);
}
