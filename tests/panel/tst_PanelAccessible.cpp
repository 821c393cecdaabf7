// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "panel/PanelAccessible.h"
#include "panel/PanelKeys.h"
#include "panel/PanelLayout.h"
#include "tests/panel/PanelDriver.h"

#include <QAccessible>
#include <QSet>

using PanelLayout::Input;

// The panel as a screen reader finds it, through Qt's accessibility
// interfaces: every control of the layout table that sends a command, the
// lamps and the balls count.
class tst_PanelAccessible : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_panel = new PanelDriver;
        QVERIFY(m_panel->active);
    }
    void cleanup() { delete m_panel; }
    void commandControlsAreNamedButtons();
    void pressSendsWhatAClickSends_data();
    void pressSendsWhatAClickSends();
    void disabledFrontOffersNoPress();
    void lampsCountAndHolesTellTheirState();

private:
    QAccessibleInterface *accessible(const char *name) const
    {
        return QAccessible::queryAccessibleInterface(m_panel->control(name));
    }

    PanelDriver *m_panel = nullptr;
};

void tst_PanelAccessible::commandControlsAreNamedButtons()
{
    QSet<QString> names;
    for (const PanelLayout::Control &c : PanelLayout::controls()) {
        if (!PanelLayout::sendsCommand(c))
            continue;
        QAccessibleInterface *iface = accessible(c.name);
        QVERIFY2(iface, c.name);
        const QString name = iface->text(QAccessible::Name);
        QVERIFY2(iface->role() == QAccessible::Button, c.name);
        QVERIFY2(!name.isEmpty() && !names.contains(name), qPrintable(name));
        names.insert(name);
        QAccessibleActionInterface *actions = iface->actionInterface();
        QVERIFY2(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()), c.name);
        // A screen reader tells the key.
        QCOMPARE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()).size(), 1);
        QCOMPARE(iface->state().checkable, c.input == Input::Hole);
    }
    QCOMPARE(accessible("btnHole(8)")->text(QAccessible::Name), QStringLiteral("Hole 8"));
    QCOMPARE(accessible("ovBtnBlue")->text(QAccessible::Name), QStringLiteral("Blue player button"));
    QCOMPARE(accessible("ovTurningKnop")->actionInterface()->actionNames().mid(0, 2),
             (QStringList{QAccessibleActionInterface::pressAction(), PanelAccessible::turnRightAction()}));
}

void tst_PanelAccessible::pressSendsWhatAClickSends_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("half");
    for (const PanelLayout::Control &c : PanelLayout::controls()) {
        if (PanelLayout::sendsCommand(c))
            QTest::newRow(c.name) << QString::fromLatin1(c.name) << QAccessibleActionInterface::pressAction()
                                  << int(c.input == Input::Knob ? ControlPress::Half::Left : ControlPress::Half::Whole);
    }
    QTest::newRow("knob turned right") << "ovTurningKnop" << PanelAccessible::turnRightAction()
                                       << int(ControlPress::Half::Right);
}

void tst_PanelAccessible::pressSendsWhatAClickSends()
{
    QFETCH(QString, control);
    QFETCH(QString, action);
    QFETCH(int, half);

    m_panel->reset();
    accessible(control.toLatin1())->actionInterface()->doAction(action);
    const PanelDriver::Listed byAction = m_panel->listed();

    m_panel->reset();
    m_panel->click(m_panel->control(control.toLatin1()), ControlPress::Half(half));
    const PanelDriver::Listed byClick = m_panel->listed();

    QVERIFY(!byClick.sent.isEmpty() || !byClick.received.isEmpty());
    QCOMPARE(byAction, byClick);
}

void tst_PanelAccessible::disabledFrontOffersNoPress()
{
    m_panel->control("rectPF")->setEnabled(false);
    QAccessibleInterface *hole = accessible("btnHole(8)");
    QVERIFY(hole->state().disabled);
    QVERIFY(!hole->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    m_panel->reset();
    hole->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_panel->listed(), PanelDriver::Listed());
}

void tst_PanelAccessible::lampsCountAndHolesTellTheirState()
{
    // That screen readers are told of the changes needs a live accessibility
    // bus: the screen-reader scenario of the acceptance tests listens for them.
    QAccessibleInterface *yellow = accessible("ovYellowROlight");
    QCOMPARE(yellow->role(), QAccessible::StaticText);
    m_panel->window.handleReceived(QStringLiteral("7"));
    QCOMPARE(yellow->text(QAccessible::Name), QStringLiteral("Yellow roll-over lamp, lit"));
    m_panel->window.handleReceived(QStringLiteral("6"));
    QCOMPARE(yellow->text(QAccessible::Name), QStringLiteral("Yellow roll-over lamp, dark"));
    m_panel->window.handleReceived(QStringLiteral("5"));
    QCOMPARE(accessible("ovRedROlight")->text(QAccessible::Name), QStringLiteral("Red roll-over lamp, lit"));

    m_panel->window.handleReceived(QString(QChar(0xB3)));
    QCOMPARE(accessible("stBalnr")->text(QAccessible::Name), QStringLiteral("Balls in Playfield: 3"));

    QAccessibleInterface *hole = accessible("btnHole(8)");
    hole->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(hole->state().checked);
    m_panel->window.handleReceived(QStringLiteral("q"));
    QVERIFY(!hole->state().checked);
    QCOMPARE(accessible("stBalnr")->text(QAccessible::Name), QStringLiteral("Balls in Playfield: 0"));
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_PanelAccessible test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PanelAccessible.moc"
