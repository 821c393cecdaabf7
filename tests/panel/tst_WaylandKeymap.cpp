// SPDX-License-Identifier: MIT
#include "layout/KeyboardLayout.h"
#include "layout/PanelKeys.h"
#include "layout/WaylandKeymap.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

// On Wayland the keys' legends follow the keymap the compositor hands the
// program: weston here runs with a French keyboard (its X display's), and the
// program is told neither by XKB_DEFAULT_LAYOUT nor by the system's setting.
class tst_WaylandKeymap : public QObject
{
    Q_OBJECT
private slots:
    void legendsFollowTheCompositorsKeymap_data();
    void legendsFollowTheCompositorsKeymap();
};

void tst_WaylandKeymap::legendsFollowTheCompositorsKeymap_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("legend");
    QTest::newRow("hole 1, the digit needs Shift") << "btnHole(1)" << "&";
    QTest::newRow("hole 6") << "btnHole(6)" << "A";
    QTest::newRow("the yellow roll-over") << "btnYellowRO" << "_";
    QTest::newRow("the knob keeps its arrow") << "ovTurningKnop" << "\u2190";
}

void tst_WaylandKeymap::legendsFollowTheCompositorsKeymap()
{
    QFETCH(QString, control);
    QFETCH(QString, legend);
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("wayland"), qPrintable(QGuiApplication::platformName()));
    QVERIFY(qEnvironmentVariableIsEmpty("XKB_DEFAULT_LAYOUT"));
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    KeyboardLayout::follow();
    QTRY_VERIFY(!WaylandKeymap::sent().keymap.isEmpty());
    QVERIFY(KeyboardLayout::current() == KeyboardLayout::fromNames(QStringLiteral("fr")));
    const PanelKeys::Key key = PanelKeys::keysOf(control.toLatin1().constData()).front();
    QCOMPARE(KeyboardLayout::current().legend(key), legend);
}

QTEST_MAIN(tst_WaylandKeymap)
#include "tst_WaylandKeymap.moc"
