// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "panel/PanelAccessible.h"
#include "layout/PanelKeys.h"
#include "layout/PanelLayout.h"
#include "panel/PanelNavigation.h"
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
    // Each test function gets a new PanelDriver, so a hole left down or a front left disabled by
    // one test never reaches the next; the driver's active flag must be set before any query.
    void init()
    {
        m_panel = new PanelDriver;
        QVERIFY(m_panel->active);
    }
    // Deletes the driver that init made.
    void cleanup() { delete m_panel; }
    void commandControlsAreNamedButtons();
    void pressSendsWhatAClickSends_data();
    void pressSendsWhatAClickSends();
    void disabledFrontKeepsItsActionsThatDoNothing();
    void popupsNamedByTheirLabels();
    void windowNamedWithTheStatusAsDescription();
    void tabWalksThePanelSectionBySection();
    void lampsCountAndHolesTellTheirState();
    void panelReadSectionBySection();

private:
    // Looks up a control by object name through the driver and asks Qt for its accessible
    // interface. Every test here passes names from the layout table or the panel's widgets.
    QAccessibleInterface *accessible(const char *name) const
    {
        return QAccessible::queryAccessibleInterface(m_panel->control(name));
    }

    PanelDriver *m_panel = nullptr;
};

// Every control of the layout table that sends a command is checked in turn, so adding a command
// control to the table without a name, actions, key bindings or tooltip fails here, with the
// control's name printed.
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
        // The set holds every name seen so far, so two controls sharing a spoken name fail on the
        // second one.
        QVERIFY2(!name.isEmpty() && !names.contains(name), qPrintable(name));
        names.insert(name);
        QAccessibleActionInterface *actions = iface->actionInterface();
        const QStringList own = c.input == Input::Knob
                                    ? QStringList{PanelAccessible::turnLeftAction(), PanelAccessible::turnRightAction()}
                                    : QStringList{QAccessibleActionInterface::pressAction()};
        // Only the leading actions are fixed: a knob's turn left and turn right, any other
        // control's press. The interface may list more after them.
        QVERIFY2(actions && actions->actionNames().mid(0, own.size()) == own, c.name);
        // A screen reader tells the key of each action.
        for (const QString &action : own)
            QCOMPARE(actions->keyBindingsForAction(action).size(), 1);
        // Only a hole stays down when pressed, so only a hole reports itself checkable.
        QCOMPARE(iface->state().checkable, c.input == Input::Hole);
        // Its own tooltip, not the one of the rectangle it lies on.
        QVERIFY2(!m_panel->control(c.name)->toolTip().isEmpty(), c.name);
        // Together with the check above, this requires a tooltip text of the control's own, not an
        // empty one and not a copy of the rectangle's.
        QVERIFY2(m_panel->control(c.name)->toolTip() != m_panel->control(c.name)->parentWidget()->toolTip(), c.name);
    }
    // Two samples of the names: a hole's name carries its state, a player button's its colour.
    QCOMPARE(accessible("btnHole(8)")->text(QAccessible::Name), QStringLiteral("Hole 8, up"));
    QCOMPARE(accessible("ovBtnBlue")->text(QAccessible::Name), QStringLiteral("Blue player button"));
}

// One row per command control other than the knob, acted on as a whole, plus one row for each turn
// of the knob, which stands for a click on its left or right half.
void tst_PanelAccessible::pressSendsWhatAClickSends_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("half");
    for (const PanelLayout::Control &c : PanelLayout::controls()) {
        if (PanelLayout::sendsCommand(c) && c.input != Input::Knob)
            QTest::newRow(c.name) << QString::fromLatin1(c.name) << QAccessibleActionInterface::pressAction()
                                  << int(ControlPress::Half::Whole);
    }
    QTest::newRow("knob turned left") << "ovTurningKnop" << PanelAccessible::turnLeftAction()
                                      << int(ControlPress::Half::Left);
    QTest::newRow("knob turned right") << "ovTurningKnop" << PanelAccessible::turnRightAction()
                                       << int(ControlPress::Half::Right);
}

// Works the same control twice from a reset driver, once through its accessible action and once by
// a click on the matching half, and compares what the driver lists after each.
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

    // Two empty listings would compare equal for a control that does nothing, so the click must
    // list something sent or received.
    QVERIFY(!byClick.sent.isEmpty() || !byClick.received.isEmpty());
    QCOMPARE(byAction, byClick);
}

// The cabinet front holds hole 8 and the roll-over buttons, so disabling it disables them; btnBump
// lies outside it and is hidden instead. Each then reports disabled or invisible, still offers
// press, and pressing lists nothing.
void tst_PanelAccessible::disabledFrontKeepsItsActionsThatDoNothing()
{
    // A screen reader that read the actions once keeps them: the state says
    // whether they work now.
    m_panel->control("rectPF")->setEnabled(false);
    m_panel->control("btnBump")->hide();
    for (const char *name : {"btnHole(8)", "btnYellowRO", "btnRedRO", "btnBump"}) {
        QAccessibleInterface *control = accessible(name);
        QVERIFY2(control->state().disabled || control->state().invisible, name);
        QVERIFY2(control->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()), name);
        m_panel->reset();
        control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_panel->listed(), PanelDriver::Listed());
    }
}

// Each serial popup has exactly one label relation, and the label's name is the text shown beside
// the popup.
void tst_PanelAccessible::popupsNamedByTheirLabels()
{
    const std::pair<const char *, const char *> popups[] = {
        {"pumPoort", "Serial port"}, {"pumBaud", "Baudrate"}, {"pumParity", "Parity"}, {"pumStopbits", "Stopbits"}};
    for (const auto &[popup, label] : popups) {
        const auto relations = accessible(popup)->relations(QAccessible::Label);
        QVERIFY2(relations.size() == 1, popup);
        // Each relation is a pair of an interface and its relation kind; the first member is the
        // label's interface.
        QCOMPARE(relations.first().first->text(QAccessible::Name), QString::fromLatin1(label));
    }
}

// The window's accessible name is fixed, while its description follows the window title.
void tst_PanelAccessible::windowNamedWithTheStatusAsDescription()
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&m_panel->window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Marquelle"));
    QCOMPARE(window->text(QAccessible::Description), m_panel->window.windowTitle());

    // That the change is told needs a live accessibility bus: the screen-reader
    // scenario of the acceptance tests listens for it.
    m_panel->window.handleReceived(QStringLiteral("{Controller}"));
    // Handing the window a peer's token changes the title, and the description follows it; the
    // name stays.
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Marquelle"));
    QCOMPARE(window->text(QAccessible::Description), QStringLiteral("Connected to {Controller} locally"));
}

void tst_PanelAccessible::tabWalksThePanelSectionBySection()
{
    // The order: section by section, and in each, row by row, left to right.
    const QStringList order = PanelNavigation::tabOrder();
    const QStringList sections[] = {
        {"btnReset", "btnYellowROon", "btnBump", "btnLiftBall", "btnYellowROoff", "btnBallboardOpenOdd",
         "btnBallboardOpen", "btnRedROon", "btnBallboardOpenEven", "btnBallboardClose", "btnRedROoff"},
        {"btnFeatureA", "btnFeatureB", "btnFeatureC", "btnFeatureD", "btnFeatureE", "btnFeatureF", "btnCoinIn",
         "btnCoinIn10", "btnGold", "btnR", "ovBtnWhite", "ovBtnBlue", "ovBtnGreen", "ovBtnRed", "ovBtnYellow",
         "ovTurningKnop", "Oval1", "pumPoort", "pumBaud", "pumParity", "pumStopbits", "btnClear", "lbComm",
         "btnAsciiHex"}};
    // The backglass section opens the order and the lower section closes it; what lies between is
    // the cabinet front.
    QCOMPARE(order.mid(0, sections[0].size()), sections[0]);
    QCOMPARE(order.mid(order.size() - sections[1].size()), sections[1]);
    // The cabinet's length is the whole order less both sections, which the comparisons above have
    // just pinned.
    const QStringList cabinet = order.mid(sections[0].size(), order.size() - sections[0].size() - sections[1].size());
    QCOMPARE(cabinet.mid(0, 11), (QStringList{"btnHole(1)", "btnHole(2)", "btnHole(3)", "btnHole(4)", "btnHole(5)",
                                              "btnHole(6)", "btnHole(7)", "btnHole(8)", "btnHole(9)", "btnHole(10)",
                                              "btnThroughGate"}));
    // The 25 holes plus five more stops: the through gate, the two roll-over buttons, the ball
    // return and PushButton1.
    QCOMPARE(cabinet.size(), 25 + 5);
    QCOMPARE(cabinet.mid(cabinet.size() - 2), (QStringList{"btnBallReturn", "PushButton1"}));

    // Tab itself goes that way over the controls that take input now, each
    // hole a stop of its own; Shift+Tab goes back the same way.
    QStringList reachable;
    // A disabled or hidden control is skipped here, as Tab skips it.
    for (const QString &name : order) {
        const QWidget *w = m_panel->control(name.toLatin1());
        if (w->isEnabled() && w->isVisibleTo(&m_panel->window))
            reachable << name;
    }
    // Focus starts on the first reachable control; each of the reachable.size() - 1 Tab presses
    // then adds the newly focused control's name.
    m_panel->control(reachable.first().toLatin1())->setFocus(Qt::TabFocusReason);
    QStringList walked{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < reachable.size(); ++i) {
        QTest::keyClick(m_panel->window.windowHandle(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, reachable);
    // Walking back from the last control, each name reached by Shift+Tab is put in front, so a
    // correct reverse walk rebuilds the same list.
    QStringList back{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < reachable.size(); ++i) {
        QTest::keyClick(m_panel->window.windowHandle(), Qt::Key_Tab, Qt::ShiftModifier);
        back.prepend(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(back, reachable);
}

void tst_PanelAccessible::lampsCountAndHolesTellTheirState()
{
    // That screen readers are told of the changes needs a live accessibility
    // bus: the screen-reader scenario of the acceptance tests listens for them.
    QAccessibleInterface *yellow = accessible("ovYellowROlight");
    // A lamp is static text whose name carries its state.
    QCOMPARE(yellow->role(), QAccessible::StaticText);
    // The characters the roll-over test buttons send: 7 lights the yellow lamp, 6 darkens it, 5
    // lights the red one.
    m_panel->window.handleReceived(QStringLiteral("7"));
    QCOMPARE(yellow->text(QAccessible::Name), QStringLiteral("Yellow roll-over lamp, lit"));
    m_panel->window.handleReceived(QStringLiteral("6"));
    QCOMPARE(yellow->text(QAccessible::Name), QStringLiteral("Yellow roll-over lamp, dark"));
    m_panel->window.handleReceived(QStringLiteral("5"));
    QCOMPARE(accessible("ovRedROlight")->text(QAccessible::Name), QStringLiteral("Red roll-over lamp, lit"));

    // A single received character sets the count stBalnr shows.
    m_panel->window.handleReceived(QString(QChar(0xB3)));
    QCOMPARE(accessible("stBalnr")->text(QAccessible::Name), QStringLiteral("Balls in Playfield: 3"));

    // A hole says in its name whether it is down (a checkable button's
    // "checkable" does not reach every screen reader).
    QAccessibleInterface *hole = accessible("btnHole(8)");
    QCOMPARE(hole->text(QAccessible::Name), QStringLiteral("Hole 8, up"));
    // Pressing puts the hole down; "q", the character btnReset sends, raises it again and brings
    // the ball count to 0.
    hole->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(hole->state().checked);
    QCOMPARE(hole->text(QAccessible::Name), QStringLiteral("Hole 8, down"));
    m_panel->window.handleReceived(QStringLiteral("q"));
    QVERIFY(!hole->state().checked);
    QCOMPARE(hole->text(QAccessible::Name), QStringLiteral("Hole 8, up"));
    QCOMPARE(accessible("stBalnr")->text(QAccessible::Name), QStringLiteral("Balls in Playfield: 0"));
}

namespace {

// The tree below an interface, one line per node: its depth, then its
// control's name or, for a group no control carries, its own name in
// brackets. Each child's parent and index are checked on the way.
void outline(QAccessibleInterface *node, int depth, QStringList &lines)
{
    // Depth first, children in index order: a group's children are listed right below its own
    // line, indented one step further.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        QVERIFY(child);
        const QString name = child->object() ? child->object()->objectName()
                                             : QLatin1Char('[') + child->text(QAccessible::Name) + QLatin1Char(']');
        // The parent and index checks require that walking up or across the tree lands where
        // walking down came from.
        QVERIFY2(child->parent() == node,
                 qPrintable(name + QStringLiteral(" under ") +
                            (node->object() ? node->object()->objectName() : node->text(QAccessible::Name))));
        QVERIFY2(node->indexOfChild(child) == i, qPrintable(name));
        // Two spaces per level of depth, so the expected lines below indent a group's members by
        // two spaces.
        lines << QString(depth * 2, u' ') + name;
        // Into the panel's groups only: the controls' own parts (a popup's
        // list, the traffic list's rows) are theirs.
        if (child->role() == QAccessible::Grouping)
            outline(child, depth + 1, lines);
    }
}

} // namespace

void tst_PanelAccessible::panelReadSectionBySection()
{
    // The panel widget is the parent of the Rectangle1 group; the walk starts there at depth 0.
    QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(m_panel->control("Rectangle1")->parentWidget());
    QStringList lines;
    outline(panel, 0, lines);
    // Names btnHole(1) to btnHole(25), cut below into the cabinet's five rows of five.
    const QStringList holes = [] {
        QStringList names;
        for (int i = 1; i <= 25; ++i)
            names << QStringLiteral("btnHole(%1)").arg(i);
        return names;
    }();
    const auto indented = [](const QStringList &names) {
        QStringList lines;
        for (const QString &name : names)
            lines << QStringLiteral("  ") + name;
        return lines;
    };
    // Backglass group, then the cabinet front with its rows of holes among its labels, lamps and
    // buttons, then the lower group, then the player-button row, a group no widget carries, then
    // the widgets that belong to no group.
    const QStringList expected =
        QStringList{"Rectangle1"} +
        indented({"StaticText3", "btnReset", "btnYellowROon", "btnBump", "btnLiftBall", "btnYellowROoff",
                  "btnBallboardOpenOdd", "btnBallboardOpen", "btnRedROon", "btnBallboardOpenEven",
                  "btnBallboardClose", "btnRedROoff"}) +
        QStringList{"rectPF"} +
        indented(QStringList{"StaticText4"} + holes.mid(0, 5) + QStringList{"StaticText5", "stBalnr"} +
                 holes.mid(5, 5) + QStringList{"btnThroughGate"} + holes.mid(10, 5) +
                 QStringList{"ovYellowROlight", "ovRedROlight"} + holes.mid(15, 5) +
                 QStringList{"btnYellowRO", "btnRedRO"} + holes.mid(20, 5) +
                 QStringList{"btnBallReturn", "PushButton1"}) +
        QStringList{"Rectangle2"} +
        indented({"btnFeatureA", "btnFeatureB", "btnFeatureC", "btnFeatureD", "btnFeatureE", "btnFeatureF",
                  "btnCoinIn", "btnCoinIn10", "btnGold", "btnR"}) +
        QStringList{"[Player buttons]"} +
        indented({"ovBtnWhite", "ovBtnBlue", "ovBtnGreen", "ovBtnRed", "ovBtnYellow", "ovTurningKnop", "Oval1"}) +
        QStringList{"pumPoort", "pumBaud", "pumParity", "pumStopbits", "stConnected1", "stConnected11",
                    "stConnected111", "stConnected1111", "btnClear", "lbComm", "btnAsciiHex", "stVersioninfo",
                    "cnvCodepict"};
    QCOMPARE(lines, expected);

    // The groups are groups, named as the panel shows them.
    QCOMPARE(accessible("Rectangle1")->role(), QAccessible::Grouping);
    QCOMPARE(accessible("Rectangle1")->text(QAccessible::Name), QStringLiteral("Backglass"));
    QCOMPARE(accessible("rectPF")->text(QAccessible::Name), QStringLiteral("Cabinet Front"));
    // The blue button's parent is the player-button row, whose rectangle covers the whole row from
    // the white button to Oval1.
    QAccessibleInterface *row = accessible("ovBtnBlue")->parent();
    QCOMPARE(row->role(), QAccessible::Grouping);
    QVERIFY(row->rect().contains(accessible("ovBtnWhite")->rect()));
    QVERIFY(row->rect().contains(accessible("Oval1")->rect()));
    // What a pointer on the panel points at.
    const QPoint blue = accessible("ovBtnBlue")->rect().center();
    // childAt goes one level down: the panel gives the row, the row gives the button, and
    // Rectangle1 gives btnReset directly.
    QCOMPARE(panel->childAt(blue.x(), blue.y()), row);
    QCOMPARE(row->childAt(blue.x(), blue.y()), accessible("ovBtnBlue"));
    const QPoint reset = accessible("btnReset")->rect().center();
    QCOMPARE(accessible("Rectangle1")->childAt(reset.x(), reset.y()), accessible("btnReset"));
}

// prepareProcess runs before the application object is built; qExec then runs every slot, each
// framed by init and cleanup.
int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_PanelAccessible test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PanelAccessible.moc"
