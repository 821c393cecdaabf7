// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "layout/PanelKeys.h"
#include "tests/panel/PanelDriver.h"

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>

// Lets the QTest data column and QFETCH carry the half of a control that a click presses, so each
// key's row can say where the matching click lands.
Q_DECLARE_METATYPE(ControlPress::Half)

// The panel played from the keyboard: every key against a click on its control,
// held keys, and the places where the keys are not the panel's.
class tst_KeyboardPlay : public QObject
{
    Q_OBJECT
public:
    // Each value names one state that keysBelongElsewhere sets up before a key is tapped; Q_ENUM
    // lets QTest::addColumn and QFETCH take the type.
    enum Elsewhere { SerialPopup, TrafficList, OpenMenu, FrontDisabled, GameButtonHidden, WithShift };
    Q_ENUM(Elsewhere)

private slots:
    void init()
    {
        // Each test function gets a fresh driver, and cleanup deletes it, so no held key, focus or
        // listed row carries over from one function to the next.
        m_panel = new PanelDriver;
        QVERIFY(m_panel->active);
    }
    void cleanup() { delete m_panel; }
    void keySendsWhatAClickSends_data();
    void keySendsWhatAClickSends();
    void heldKeyHoldsItsButton();
    void heldKeyLetsGoWhenTheWindowLosesTheFocus();
    void keysBelongElsewhere_data();
    void keysBelongElsewhere();
    void menuShortcutStillWorks();
    void clickOnThePanelGivesTheKeysBack();
    void clickedPopupLeavesTheKeysToThePanel();
    void clickedButtonLeavesTheKeysToThePanel();

private:
    // Press and release go to the panel's QWindow rather than to a chosen widget, so the window's
    // own focus handling decides who gets the key, as it would for a user; the modifiers go with
    // both events.
    void tap(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyPress(m_panel->window.windowHandle(), Qt::Key(key), modifiers);
        QTest::keyRelease(m_panel->window.windowHandle(), Qt::Key(key), modifiers);
    }
    PanelDriver::Listed listed() const { return m_panel->listed(); }

    PanelDriver *m_panel = nullptr;
};

// One row per entry of PanelKeys::keys(), named by its legend and control, so a key added to that
// table is tested here with no change to this function.
void tst_KeyboardPlay::keySendsWhatAClickSends_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("control");
    QTest::addColumn<ControlPress::Half>("half");
    for (const PanelKeys::Key &k : PanelKeys::keys())
        QTest::addRow("%s %s", qPrintable(PanelKeys::legend(k.key)), k.control)
            << k.key << QString::fromLatin1(k.control) << k.half;
}

void tst_KeyboardPlay::keySendsWhatAClickSends()
{
    QFETCH(int, key);
    QFETCH(QString, control);
    QFETCH(ControlPress::Half, half);

    // Resetting before each act leaves in each Listed only the rows of that act, so the two can be
    // compared whole.
    m_panel->reset();
    tap(key);
    const PanelDriver::Listed byKey = listed();

    m_panel->reset();
    // control() takes a Latin-1 name, hence the conversion of the fetched string back.
    m_panel->click(m_panel->control(control.toLatin1()), half);
    const PanelDriver::Listed byClick = listed();

    // Without this check, a key and a click that both send nothing would pass the comparison
    // below.
    QVERIFY(!byClick.sent.isEmpty() || !byClick.received.isEmpty());
    QCOMPARE(byKey, byClick);
}

void tst_KeyboardPlay::heldKeyHoldsItsButton()
{
    m_panel->reset();
    QWindow *window = m_panel->window.windowHandle();
    // Only a press: the "v" shows the button goes down on the key's press, not on its release.
    QTest::keyPress(window, Qt::Key_J);
    QCOMPARE(listed().sent, QStringList{"v"});
    // The keyboard repeats a key held down: nothing more goes out.
    for (int i = 0; i < 3; ++i) {
        for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
            // The last argument marks the event as auto-repeat; release and press pairs are sent
            // to the focus widget as a keyboard's repeat delivers them.
            QKeyEvent repeat(type, Qt::Key_J, Qt::NoModifier, QStringLiteral("j"), true);
            QApplication::sendEvent(QApplication::focusWidget(), &repeat);
        }
    }
    QCOMPARE(listed().sent, QStringList{"v"});
    QTest::keyRelease(window, Qt::Key_J);
    QCOMPARE(listed().sent, (QStringList{"v", "^"}));

    // The mouse cannot press a button its key holds.
    m_panel->reset();
    // With Y held, the click on the button that Y presses adds nothing: only the key's press and
    // release are listed.
    QTest::keyPress(window, Qt::Key_Y);
    m_panel->click(m_panel->control("btnFeatureA"));
    QTest::keyRelease(window, Qt::Key_Y);
    QCOMPARE(listed().sent, (QStringList{"a", "^"}));
}

void tst_KeyboardPlay::heldKeyLetsGoWhenTheWindowLosesTheFocus()
{
    m_panel->reset();
    QTest::keyPress(m_panel->window.windowHandle(), Qt::Key_P);
    QCOMPARE(listed().sent, QStringList{"e"});

    // Activating another window must release the held key: "^" is listed before any key release
    // arrives.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(listed().sent, (QStringList{"e", "^"}));
    // The key comes up over the other window: nothing more.
    QTest::keyRelease(&other, Qt::Key_P);
    QCOMPARE(listed().sent, (QStringList{"e", "^"}));
}

void tst_KeyboardPlay::keysBelongElsewhere_data()
{
    QTest::addColumn<Elsewhere>("where");
    QTest::addColumn<int>("key");
    QTest::newRow("a serial popup has the focus") << SerialPopup << int(Qt::Key_1);
    QTest::newRow("the traffic list has the focus") << TrafficList << int(Qt::Key_E);
    QTest::newRow("a menu is open") << OpenMenu << int(Qt::Key_E);
    QTest::newRow("the cabinet front is disabled") << FrontDisabled << int(Qt::Key_E);
    QTest::newRow("the game button is hidden") << GameButtonHidden << int(Qt::Key_F10);
    QTest::newRow("with Shift") << WithShift << int(Qt::Key_E);
}

void tst_KeyboardPlay::keysBelongElsewhere()
{
    QFETCH(Elsewhere, where);
    QFETCH(int, key);

    // Both are looked up for every row, because the menu is closed at the end of each row and the
    // popup's text is checked for SerialPopup.
    auto *baud = qobject_cast<QComboBox *>(m_panel->control("pumBaud"));
    QMenu *menu = m_panel->window.findChild<QMenu *>(QStringLiteral("FileMenu"));
    switch (where) {
    case SerialPopup:
        baud->setFocus(Qt::TabFocusReason);
        break;
    case TrafficList:
        m_panel->control("lbComm")->setFocus(Qt::TabFocusReason);
        break;
    case OpenMenu:
        menu->popup(m_panel->window.mapToGlobal(QPoint(10, 10)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        break;
    case FrontDisabled:
        m_panel->control("rectPF")->setEnabled(false);
        break;
    case GameButtonHidden:
        m_panel->control("btnBump")->hide();
        break;
    case WithShift:
        break;
    }
    // Reset after the setup, so that rows caused by the focus change, the menu or the disabling
    // are not counted against the key.
    m_panel->reset();
    tap(key, where == WithShift ? Qt::ShiftModifier : Qt::NoModifier);
    // A default Listed has no sent and no received rows.
    QCOMPARE(listed(), PanelDriver::Listed());
    // The popup kept its own keys: typing picks a row.
    if (where == SerialPopup)
        QVERIFY2(baud->currentText().startsWith(QLatin1Char('1')), qPrintable(baud->currentText()));
    // Called on every row, so a menu opened by OpenMenu does not stay open into the next row.
    menu->close();
}

void tst_KeyboardPlay::menuShortcutStillWorks()
{
    QAction *overlay = m_panel->window.findChild<QAction *>(QStringLiteral("HelpShowcodeoverlay"));
    QVERIFY(!overlay->isChecked());
    // F1 reaches the menu's action even though the panel plays keys; the checked state is the only
    // thing tested.
    tap(Qt::Key_F1);
    QVERIFY(overlay->isChecked());
}

void tst_KeyboardPlay::clickOnThePanelGivesTheKeysBack()
{
    // The traffic list holds the keys first, as keysBelongElsewhere shows; the click on the
    // backglass must take them back for the panel.
    m_panel->control("lbComm")->setFocus(Qt::TabFocusReason);
    // An empty place of the backglass.
    QTest::mouseClick(m_panel->window.windowHandle(), Qt::LeftButton, {},
                      m_panel->control("Rectangle1")->mapTo(&m_panel->window, QPoint(150, 20)));
    m_panel->reset();
    tap(Qt::Key_E);
    QCOMPARE(listed().sent, QStringList{"H"});
}

void tst_KeyboardPlay::clickedPopupLeavesTheKeysToThePanel()
{
    auto *baud = qobject_cast<QComboBox *>(m_panel->control("pumBaud"));
    QCOMPARE(baud->currentText(), QStringLiteral("9600"));
    QTest::mouseClick(baud, Qt::LeftButton);
    QTRY_VERIFY(baud->view()->isVisible());
    // While it is open the popup has its keys.
    m_panel->reset();
    // Keys are sent to the open list itself: Down moves from 9600 to the next row and Return picks
    // it, with nothing listed.
    QTest::keyClick(baud->view(), Qt::Key_Down);
    QTest::keyClick(baud->view(), Qt::Key_Return);
    QTRY_VERIFY(!baud->view()->isVisible());
    QCOMPARE(baud->currentText(), QStringLiteral("14400"));
    QCOMPARE(listed(), PanelDriver::Listed());
    m_panel->reset();
    // Closed, it has not taken the focus: the hole keys play the panel, not the popup's type-ahead.
    QVERIFY(!baud->hasFocus());
    // The offscreen platform leaves the closed popup's window active; a desktop gives it back.
    m_panel->window.activateWindow();
    // Waiting for activation makes the taps below reach the panel's window rather than the closed
    // popup's.
    QVERIFY(QTest::qWaitForWindowActive(&m_panel->window));
    tap(Qt::Key_1);
    tap(Qt::Key_2);
    // Only sent rows, "A" then "B", and the unchanged 14400 below shows the popup saw none of the
    // digits.
    QCOMPARE(listed(), (PanelDriver::Listed{{"A", "B"}, {}}));
    QCOMPARE(baud->currentText(), QStringLiteral("14400"));
}

void tst_KeyboardPlay::clickedButtonLeavesTheKeysToThePanel()
{
    m_panel->control("lbComm")->setFocus(Qt::TabFocusReason);
    // A click on a test button works it and takes no focus.
    m_panel->reset();
    m_panel->click(m_panel->control("btnLiftBall"));
    QVERIFY(!m_panel->control("btnLiftBall")->hasFocus());
    // Tab still reaches it, and Space then works it as a click does.
    m_panel->control("btnLiftBall")->setFocus(Qt::TabFocusReason);
    QVERIFY(m_panel->control("btnLiftBall")->hasFocus());
    m_panel->reset();
    tap(Qt::Key_E);
    QCOMPARE(listed().sent, QStringList{"H"});
    // A held rail button focused by Tab is held by Space.
    m_panel->control("btnFeatureB")->setFocus(Qt::TabFocusReason);
    m_panel->reset();
    // Space goes to the focused widget, not the window, as Tab-focus play would deliver it; its
    // press and release each send one row.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(listed().sent, QStringList{"b"});
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(listed().sent, (QStringList{"b", "^"}));
}

int main(int argc, char *argv[])
{
    // prepareProcess runs before App is built, and the program's own App, not a plain QTest
    // application, is the application object the panel runs under.
    App::prepareProcess();
    App app(argc, argv);
    tst_KeyboardPlay test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_KeyboardPlay.moc"
