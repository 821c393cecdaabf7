// SPDX-License-Identifier: MIT
#include "windows/MenuEnabling.h"

#include <QAction>
#include <QTest>

class tst_MenuEnabling : public QObject
{
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void creatorOnlyWithControlAndAlt_data();
    void creatorOnlyWithControlAndAlt();
    void copyFollowsTheTrafficListFocus();
};

void tst_MenuEnabling::rules_data()
{
    // The columns follow the order of State's fields. The fifth field, the keys, is left empty in
    // rules().
    QTest::addColumn<QString>("connectedTo");
    QTest::addColumn<bool>("localActive");
    QTest::addColumn<int>("portIndex");
    QTest::addColumn<bool>("serialOpen");
    // Expected: open local, close local, open serial, close serial.
    QTest::addColumn<QList<bool>>("enabled");

    const QString peer = QStringLiteral("{Backglass HiFi}");
    // Taken together, the rows expect four rules. Open local is enabled only with no peer. Close
    // local needs both a peer and local active. Open serial needs portIndex of 0 or more. Close
    // serial follows serialOpen alone, so it is enabled even with no port selected.
    QTest::newRow("nothing at all") << QString() << false << -1 << false << QList<bool>{true, false, false, false};
    QTest::newRow("local active, no peer yet") << QString() << true << -1 << false
                                               << QList<bool>{true, false, false, false};
    QTest::newRow("local peer known") << peer << true << -1 << false << QList<bool>{false, true, false, false};
    QTest::newRow("peer known, local not active") << peer << false << -1 << false
                                                  << QList<bool>{false, false, false, false};
    QTest::newRow("first port selected") << QString() << false << 0 << false << QList<bool>{true, false, true, false};
    QTest::newRow("serial open with a peer") << peer << false << 2 << true << QList<bool>{false, false, true, true};
    QTest::newRow("serial flag without a selection") << QString() << false << -1 << true
                                                     << QList<bool>{true, false, false, true};
    QTest::newRow("local peer and a port selected") << peer << true << 1 << false
                                                    << QList<bool>{false, true, true, false};
}

void tst_MenuEnabling::rules()
{
    QFETCH(QString, connectedTo);
    QFETCH(bool, localActive);
    QFETCH(int, portIndex);
    QFETCH(bool, serialOpen);
    QFETCH(QList<bool>, enabled);

    QAction connectLocal, disconnectLocal, connectUSB, disconnectUSB;
    // Start from the opposite of what is expected, so every rule must act.
    const QList<QAction *> actions{&connectLocal, &disconnectLocal, &connectUSB, &disconnectUSB};
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setEnabled(!enabled[i]);

    // The four actions are handed over in a fixed order, the same order as the enabled list. The
    // empty second argument means no creator callback.
    MenuEnabling rules({&connectLocal, &disconnectLocal, &connectUSB, &disconnectUSB}, {});
    rules.apply({connectedTo, localActive, portIndex, serialOpen, {}});

    for (int i = 0; i < actions.size(); ++i)
        QCOMPARE(actions[i]->isEnabled(), enabled[i]);
}

void tst_MenuEnabling::creatorOnlyWithControlAndAlt_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<bool>("marks");
    QTest::newRow("none") << Qt::KeyboardModifiers() << false;
    QTest::newRow("Control only") << Qt::KeyboardModifiers(Qt::ControlModifier) << false;
    QTest::newRow("Alt only") << Qt::KeyboardModifiers(Qt::AltModifier) << false;
    QTest::newRow("Control and Alt") << (Qt::ControlModifier | Qt::AltModifier) << true;
    QTest::newRow("Control, Alt and Shift") << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier) << true;
}

void tst_MenuEnabling::creatorOnlyWithControlAndAlt()
{
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(bool, marks);
    QAction a, b, c, d;
    int marked = 0;
    // The callback counts how often the creator mark is given. Rows with both Control and Alt
    // expect exactly one call, and extra Shift does not prevent it.
    MenuEnabling rules({&a, &b, &c, &d}, [&marked] { ++marked; });
    MenuEnabling::State state;
    state.keys = keys;
    rules.apply(state);
    QCOMPARE(marked, marks ? 1 : 0);
    // The mark changes nothing visible.
    QVERIFY(a.isEnabled());
    QVERIFY(!b.isEnabled());
}

void tst_MenuEnabling::copyFollowsTheTrafficListFocus()
{
    QAction a, b, c, d, copy;
    copy.setEnabled(false);
    // The fifth action is the copy item, and apply() enables it whenever the traffic list has
    // focus.
    MenuEnabling rules({&a, &b, &c, &d, &copy}, {});
    MenuEnabling::State state;
    state.trafficListFocused = true;
    rules.apply(state);
    QVERIFY(copy.isEnabled());
    // Between menu uses, each change of the focus.
    rules.applyCopy(false);
    QVERIFY(!copy.isEnabled());
    rules.applyCopy(true);
    QVERIFY(copy.isEnabled());
    state.trafficListFocused = false;
    rules.apply(state);
    QVERIFY(!copy.isEnabled());
}

QTEST_MAIN(tst_MenuEnabling)
#include "tst_MenuEnabling.moc"
