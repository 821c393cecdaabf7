// SPDX-License-Identifier: MIT
#pragma once

#include "panel/ControlPress.h"
#include "panel/winMain.h"

#include <QAbstractButton>
#include <QTest>

// A shown main window whose controls all take input, and the commands its
// controls give and the messages they feed to the panel: the yardstick for the
// other ways of working a control. No link needs to be open.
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
        PanelSession &session = window.core().session();
        QObject::connect(&session, &PanelSession::command, &session, [this](const QString &c) { m_sent << c; });
        QObject::connect(&session, &PanelSession::fed, &session, [this](const QString &m) { m_received << m; });
    }

    QWidget *control(const char *name) const { return window.findChild<QWidget *>(QString::fromLatin1(name)); }

    // All holes up and an empty list, so that runs can be compared.
    void reset()
    {
        for (int i = 1; i <= 25; ++i) {
            qobject_cast<QAbstractButton *>(control(QStringLiteral("btnHole(%1)").arg(i).toLatin1()))->setChecked(false);
            window.core().session().holePressed(i, false);
        }
        m_sent.clear();
        m_received.clear();
    }

    Listed listed() const { return {m_sent, m_received}; }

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

private:
    QStringList m_sent;
    QStringList m_received;
};

inline char *toString(const PanelDriver::Listed &listed)
{
    return QTest::toString(QStringLiteral("sent [%1], received [%2]")
                               .arg(listed.sent.join(QLatin1Char(' ')), listed.received.join(QLatin1Char(' '))));
}
