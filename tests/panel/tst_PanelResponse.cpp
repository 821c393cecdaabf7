// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "panel/OvalButton.h"
#include "panel/winMain.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

// The window shows the panel's state as the core has it: holes, lamps, balls
// count, cabinet front and game buttons. What the state is for each message
// is the session's test.
class tst_PanelResponse : public QObject
{
    Q_OBJECT
private slots:
    void windowShowsTheState_data();
    void windowShowsTheState();
    void titleFollowsTheStatusOncePerFrame();
};

void tst_PanelResponse::windowShowsTheState_data()
{
    // Each row gives the tokens handed to the window, then what it must show: the 25 holes as '1'
    // for a checked button and '0' for an unchecked one, both lamps' fill colours in
    // QColor::name() form, the balls label's text, whether the cabinet front is enabled, and
    // whether the bump and ballboard buttons are shown.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("holes");
    QTest::addColumn<QString>("yellow");
    QTest::addColumn<QString>("red");
    QTest::addColumn<QString>("balls");
    QTest::addColumn<bool>("cabinet");
    QTest::addColumn<bool>("bump");
    QTest::addColumn<bool>("halves");
    // With no tokens the holes stay as the test's presses left them, so all 25 read '1'.
    QTest::newRow("as drawn at start") << QStringList{} << QString(25, u'1') << "#c9c980" << "#a02727" << "0" << false
                                       << false << false;
    QTest::newRow("a game, lamps lit, three balls, keep odd")
        << QStringList{"{PalmSprings}", "7", "5", QString(QChar(0xB3)), "["}
        << QStringLiteral("1010101010101010101010101") << "#ffe400" << "#ff0000" << "3" << true << false << true;
    QTest::newRow("reset, then the controller leaves")
        << QStringList{"{HiFi}", "q", "\\"} << QString(25, u'0') << "#808000" << "#800000" << "0" << false << false
        << false;
    // A single token: lamps and holes match the start row, while the cabinet front and the bump
    // button change.
    QTest::newRow("bump game") << QStringList{"{HiFi}"} << QString(25, u'1') << "#c9c980" << "#a02727" << "0" << true
                               << true << false;
}

void tst_PanelResponse::windowShowsTheState()
{
    QFETCH(QStringList, messages);
    QFETCH(QString, holes);
    QFETCH(QString, yellow);
    QFETCH(QString, red);
    QFETCH(QString, balls);
    QFETCH(bool, cabinet);
    QFETCH(bool, bump);
    QFETCH(bool, halves);

    winMain window;
    // Looks up a child widget by its object name, so each check below depends on the names the
    // window gives its controls.
    const auto control = [&window](const QString &name) { return window.findChild<QWidget *>(name); };
    // Every hole down, as the user's clicks leave them.
    for (int i = 1; i <= 25; ++i)
        window.core().session().holePressed(i, true);
    for (const QString &m : messages)
        window.handleReceived(m);

    QString down;
    for (int i = 1; i <= 25; ++i)
        down += qobject_cast<QAbstractButton *>(control(QStringLiteral("btnHole(%1)").arg(i)))->isChecked() ? u'1' : u'0';
    QCOMPARE(down, holes);
    QCOMPARE(qobject_cast<OvalButton *>(control("ovYellowROlight"))->fillColor().name(), yellow);
    QCOMPARE(qobject_cast<OvalButton *>(control("ovRedROlight"))->fillColor().name(), red);
    QCOMPARE(qobject_cast<QLabel *>(control("stBalnr"))->text(), balls);
    QCOMPARE(control("rectPF")->isEnabled(), cabinet);
    // isHidden, not isVisible: the window is never shown, so isVisible would be false for every
    // child whatever the state.
    QCOMPARE(!control("btnBump")->isHidden(), bump);
    QCOMPARE(!control("btnBallboardOpenOdd")->isHidden(), halves);
    QCOMPARE(!control("btnBallboardOpenEven")->isHidden(), halves);
}

// A flood of tokens changes the title at most once a frame, the newest winning.
void tst_PanelResponse::titleFollowsTheStatusOncePerFrame()
{
    winMain window;
    int changes = 0;
    // Counts each title change, including those the event loop makes later.
    connect(&window, &QWidget::windowTitleChanged, this, [&changes] { ++changes; });
    for (int i = 0; i < 1000; ++i)
        window.handleReceived(QStringLiteral("{Controller %1}").arg(i));
    // Straight after the synchronous flood, the title has changed at most once, so the window does
    // not rewrite it for each token.
    QVERIFY2(changes <= 1, qPrintable(QString::number(changes)));
    QTRY_COMPARE(window.windowTitle(), QStringLiteral("Connected to {Controller 999} locally"));
    // After the event loop has run until the title names the last controller, one further change
    // is the most allowed.
    QVERIFY2(changes <= 2, qPrintable(QString::number(changes)));
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_PanelResponse test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PanelResponse.moc"
