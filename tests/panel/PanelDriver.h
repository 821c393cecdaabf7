// SPDX-License-Identifier: MIT
#pragma once

#include "panel/ControlPress.h"
#include "panel/TrafficModel.h"
#include "panel/winMain.h"
#include "tests/panel/TrafficRows.h"

#include <QAbstractButton>
#include <QTest>

// A shown main window whose controls all take input, and what its clicks
// list: the yardstick for the other ways of working a control.
class PanelDriver
{
public:
    struct Listed {
        QStringList sent;
        QStringList received;
        bool operator==(const Listed &other) const { return sent == other.sent && received == other.received; }
    };

    PanelDriver()
    {
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
        // A controller's token enables the cabinet front; the game buttons show
        // while a game asks for them.
        control("rectPF")->setEnabled(true);
        for (const char *hidden : {"btnBump", "btnBallboardOpenOdd", "btnBallboardOpenEven"})
            control(hidden)->show();
    }

    QWidget *control(const char *name) const { return window.findChild<QWidget *>(QString::fromLatin1(name)); }

    // All holes up and an empty list, so that runs can be compared.
    void reset()
    {
        for (int i = 1; i <= 25; ++i)
            qobject_cast<QAbstractButton *>(control(QStringLiteral("btnHole(%1)").arg(i).toLatin1()))->setChecked(false);
        window.trafficModel()->clear();
    }

    Listed listed() const
    {
        const TrafficModel &model = *window.trafficModel();
        return {listedMessages(model, TrafficModel::SentColumn), listedMessages(model, TrafficModel::ReceivedColumn)};
    }

    // The mouse's press and release on a control, on the knob's given half.
    void click(QWidget *w, ControlPress::Half half = ControlPress::Half::Whole)
    {
        const int x = half == ControlPress::Half::Left    ? w->width() / 4
                      : half == ControlPress::Half::Right ? w->width() * 3 / 4
                                                          : w->width() / 2;
        const QPoint at = w->mapTo(&window, QPoint(x, w->height() / 2));
        QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, at);
    }

    winMain window;
    bool active = false;
};

inline char *toString(const PanelDriver::Listed &listed)
{
    return QTest::toString(QStringLiteral("sent [%1], received [%2]")
                               .arg(listed.sent.join(QLatin1Char(' ')), listed.received.join(QLatin1Char(' '))));
}
