// SPDX-License-Identifier: MIT
#include "core/PanelCore.h"
#include "core/PanelSession.h"
#include "link/clsQMXlocalControl.h"
#include "tests/panel/TrafficRows.h"
#include "tests/support/SerialFakeDevice.h"
#include "tests/support/SerialFakeDeviceList.h"
#include "traffic/TrafficModel.h"

#include <QSignalSpy>
#include <QTest>

using Lamp = PanelState::Lamp;
// Lets Lamp be a QTest data column and a QFETCH type.
Q_DECLARE_METATYPE(PanelState::Lamp)

namespace {

// Builds one '1' or '0' per hole, hole 1 first, so holes 1 and 3 down and the rest up begin
// "101000…".
QString holesDown(const PanelState &state)
{
    QString s;
    for (int i = 1; i <= 25; ++i)
        s += state.holeDown(i) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Takes each recorded call's first argument as text; the signals spied on here carry one string.
QStringList texts(const QSignalSpy &spy)
{
    QStringList all;
    for (const QList<QVariant> &call : spy)
        all << call.at(0).toString();
    return all;
}

} // namespace

// The panel's response to the messages that reach it, and the commands its
// controls give, without a window.
class tst_PanelSession : public QObject
{
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void peers_data();
    void peers();
    void controlsGiveTheirCommands();
    void everyMessageIsListedFirst();
    void echoesGoToAnActiveLocalLink();
};

void tst_PanelSession::sequences_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("holes"); // 1 = still down, for holes 1 to 25 that all started down
    QTest::addColumn<Lamp>("yellow");
    QTest::addColumn<Lamp>("red");
    QTest::addColumn<QChar>("balls");
    QTest::addColumn<bool>("neglect");

    const QString all = QString(25, QLatin1Char('1'));
    const QString none = QString(25, QLatin1Char('0'));
    const QString odd = QStringLiteral("1010101010101010101010101");
    const QString even = QStringLiteral("0101010101010101010101010");
    // AsDrawn is the state of a lamp no message has touched.
    const Lamp drawn = Lamp::AsDrawn, lit = Lamp::Lit, dark = Lamp::Dark;

    QTest::newRow("keep odd") << QStringList{"["} << odd << drawn << drawn << QChar('0') << true;
    // After "[" the first "h" only clears the mark; the second releases every hole.
    QTest::newRow("keep odd then h is ignored") << QStringList{"[", "h"} << odd << drawn << drawn << QChar('0') << false;
    QTest::newRow("keep odd then two h release all") << QStringList{"[", "h", "h"} << none << drawn << drawn
                                                     << QChar('0') << false;
    QTest::newRow("keep even") << QStringList{"]"} << even << drawn << drawn << QChar('0') << true;
    QTest::newRow("h alone releases all") << QStringList{"h"} << none << drawn << drawn << QChar('0') << false;
    // "q" releases every hole and darkens both lamps but leaves the mark set, as the next row
    // shows; the "h" after it is what clears the mark.
    QTest::newRow("reset keeps the partial mark") << QStringList{"]", "q", "h"} << none << dark << dark << QChar('0')
                                                  << false;
    QTest::newRow("reset leaves the mark set") << QStringList{"[", "q"} << none << dark << dark << QChar('0') << true;
    QTest::newRow("upper-case H and Q") << QStringList{"H"} << none << drawn << drawn << QChar('0') << false;
    // "Q" resets like "q", which also darkens the yellow lamp that "7" lit.
    QTest::newRow("reset by Q") << QStringList{"7", "Q"} << none << dark << dark << QChar('0') << false;
    QTest::newRow("yellow on") << QStringList{"7"} << all << lit << drawn << QChar('0') << false;
    QTest::newRow("yellow off") << QStringList{"7", "6"} << all << dark << drawn << QChar('0') << false;
    QTest::newRow("red on") << QStringList{"5"} << all << drawn << lit << QChar('0') << false;
    QTest::newRow("red off") << QStringList{"5", "4"} << all << drawn << dark << QChar('0') << false;
    // Given as the single character U+00B5, the byte reads as five balls, stored as '5'; 0x80 in a
    // later row sets nothing.
    QTest::newRow("balls byte B5") << QStringList{QString(QChar(0xB5))} << all << drawn << drawn << QChar('5') << false;
    // The reset also puts the balls back to '0'.
    QTest::newRow("balls byte B3 then reset") << QStringList{QString(QChar(0xB3)), "q"} << none << dark << dark
                                              << QChar('0') << false;
    QTest::newRow("byte 80 is nothing") << QStringList{QString(QChar(0x80))} << all << drawn << drawn << QChar('0')
                                        << false;
    // The empty message and an unknown two-letter one change nothing either.
    QTest::newRow("l, i and m change nothing") << QStringList{"l", "i", "m", "", "zz"} << all << drawn << drawn
                                               << QChar('0') << false;
}

void tst_PanelSession::sequences()
{
    QFETCH(QStringList, messages);
    QFETCH(QString, holes);
    QFETCH(Lamp, yellow);
    QFETCH(Lamp, red);
    QFETCH(QChar, balls);
    QFETCH(bool, neglect);

    PanelSession session;
    // All 25 holes start down, so each release shows in holesDown.
    for (int i = 1; i <= 25; ++i)
        session.holePressed(i, true);
    // The spy is connected before any message, so every answer would be counted.
    QSignalSpy answers(&session, &PanelSession::answer);
    for (const QString &m : messages)
        session.interpret(m);

    const PanelState &state = session.state();
    QCOMPARE(holesDown(state), holes);
    QCOMPARE(state.yellowLamp, yellow);
    QCOMPARE(state.redLamp, red);
    QCOMPARE(state.balls, balls);
    QCOMPARE(state.neglectOpenBB, neglect);
    // None of these answers anything.
    QCOMPARE(answers.size(), 0);
}

void tst_PanelSession::peers_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("connectedTo");
    QTest::addColumn<bool>("cabinet");
    QTest::addColumn<bool>("bump");
    QTest::addColumn<bool>("halves");
    QTest::addColumn<QStringList>("answers");

    // A playfield peer does not enable the cabinet front.
    QTest::newRow("playfield") << QStringList{"{Sellamoor}"} << "Connected to {Sellamoor} locally" << "{Sellamoor}"
                               << false << false << false << QStringList();
    // A known halves game enables the front and the partial openings.
    QTest::newRow("controller of a halves game") << QStringList{"{PalmSprings 2}"}
                                                 << "Connected to {PalmSprings 2} locally" << "{PalmSprings 2}"
                                                 << true << false << true << QStringList();
    QTest::newRow("game names ignore case") << QStringList{"{icefrolics}"} << "Connected to {icefrolics} locally"
                                            << "{icefrolics}" << true << false << true << QStringList();
    QTest::newRow("bump wins over halves") << QStringList{"{HiFi SurfClub}"} << "Connected to {HiFi SurfClub} locally"
                                           << "{HiFi SurfClub}" << true << true << false << QStringList();
    // Empty braces are still a peer: the front is enabled, but neither the bump nor the halves.
    QTest::newRow("empty braces") << QStringList{"{}"} << "Connected to {} locally" << "{}" << true << false << false
                                  << QStringList();
    // The braces have to start the message; otherwise no status is sent and no peer is kept.
    QTest::newRow("frame not at the start") << QStringList{"x{HiFi}"} << "" << "" << false << false << false
                                            << QStringList();
    // The later playfield peer replaces the name, but the front stays enabled.
    QTest::newRow("playfield after a controller keeps the front")
        << QStringList{"{HiFi}", "{Sellamoor}"} << "Connected to {Sellamoor} locally" << "{Sellamoor}" << true << false
        << false << QStringList();
    QTest::newRow("disconnect forgets") << QStringList{"{HiFi}", "\\"} << "Connection with {HiFi} closed" << ""
                                        << false << false << false << QStringList();
    // With no peer the title still names one, so the name is empty between the two spaces.
    QTest::newRow("disconnect without a peer") << QStringList{"\\"} << "Connection with  closed" << "" << false
                                               << false << false << QStringList();
    // With no peer known the probe is answered by the token and a probe of our own; once a peer is
    // known, only by the token.
    QTest::newRow("probe without a peer") << QStringList{"?"} << "" << "" << false << false << false
                                          << QStringList{"{Dovrenkast}", "?"};
    QTest::newRow("probe after a peer") << QStringList{"{sellamoor}", "?"} << "Connected to {sellamoor} locally"
                                        << "{sellamoor}" << false << false << false << QStringList{"{Dovrenkast}"};
    // A token from outside is shown escaped and cut, and kept whole.
    const QString token = QStringLiteral("{a\tb\nc\x1b[0m") + QString(100, u'x') + u'}';
    // Tab and line feed become \t and \n and ESC becomes \x1B, making 15 characters before the
    // x's; 49 x's bring the shown name to 64, then the ellipsis, while connectedTo keeps the token
    // whole.
    QTest::newRow("a long token with control characters")
        << QStringList{token} << "Connected to {a\\tb\\nc\\x1B[0m" + QString(49, u'x') + QChar(0x2026) + " locally"
        << token << true << false << false << QStringList();
}

void tst_PanelSession::peers()
{
    QFETCH(QStringList, messages);
    QFETCH(QString, title);
    QFETCH(QString, connectedTo);
    QFETCH(bool, cabinet);
    QFETCH(bool, bump);
    QFETCH(bool, halves);
    QFETCH(QStringList, answers);

    PanelSession session;
    QSignalSpy answered(&session, &PanelSession::answer);
    QString lastTitle;
    // The last title is kept, and stays empty if no status is sent.
    connect(&session, &PanelSession::status, this, [&lastTitle](const LinkStatus &s) { lastTitle = s.title(); });
    for (const QString &m : messages)
        session.interpret(m);
    QCOMPARE(lastTitle, title);
    QCOMPARE(session.connectedTo(), connectedTo);
    QCOMPARE(session.state().cabinetFrontEnabled, cabinet);
    QCOMPARE(session.state().bumpShown, bump);
    QCOMPARE(session.state().partialOpeningsShown, halves);
    QCOMPARE(texts(answered), answers);
}

void tst_PanelSession::controlsGiveTheirCommands()
{
    PanelSession session;
    QSignalSpy commands(&session, &PanelSession::command);
    QSignalSpy fed(&session, &PanelSession::fed);

    session.holePressed(8, true);
    // Hole 8 gives "H" (hole 1 is "A"), and hole 25 gives "Y"; releasing a hole sends nothing,
    // which is why there are five commands from six calls.
    session.holePressed(8, false);
    session.holePressed(25, true);
    // At 19.9 of 40 the knob gives "<", and at 20, half its range, ">".
    session.knobPressed(19.9, 40);
    session.knobPressed(20, 40);
    session.controlPressed(QStringLiteral("v"));
    // No playfield peer: test commands are fed to the panel, partial
    // openings and the bump always are.
    session.testButtonPressed(QStringLiteral("q"));
    session.partialOpeningPressed(QStringLiteral("["));
    // The bump feeds two messages to the panel, "h" then "m".
    session.bumpPressed();
    QCOMPARE(texts(commands), (QStringList{"H", "Y", "<", ">", "v"}));
    QCOMPARE(texts(fed), (QStringList{"q", "[", "h", "m"}));

    // A playfield peer gets the test commands.
    session.interpret(QStringLiteral("{Sellamoor}"));
    commands.clear();
    fed.clear();
    session.testButtonPressed(QStringLiteral("q"));
    session.partialOpeningPressed(QStringLiteral("]"));
    QCOMPARE(texts(commands), (QStringList{"q", "h"}));
    QCOMPARE(texts(fed), QStringList{"]"});
}

void tst_PanelSession::everyMessageIsListedFirst()
{
    PanelCore core(std::make_unique<SerialFakeDevice>(), std::make_unique<SerialFakeDeviceList>());
    core.open();
    core.windowShown();
    // Startup rows are taken into the list first, so from is the row total before the probe.
    QCoreApplication::processEvents();
    const TrafficModel &m = *core.traffic().model();
    const qint64 from = m.rows().rowTotal();
    // The probe's answers come after the probe's own row.
    core.router().handleReceived(QStringLiteral("?"));
    QCOMPARE(listedMessages(m, TrafficModel::ReceivedColumn, from), QStringList{"?"});
    QCOMPARE(listedMessages(m, TrafficModel::SentColumn, from), (QStringList{"{Dovrenkast}", "?"}));
    QCOMPARE(m.rows().rowAt(from).direction, TrafficRow::Direction::Received);
    // The rows become the list's rows together, at the end of the event-loop turn.
    const int before = m.rowCount();
    QCoreApplication::processEvents();
    QCOMPARE(m.rowCount(), before + 3);
}

void tst_PanelSession::echoesGoToAnActiveLocalLink()
{
    PanelCore core(std::make_unique<SerialFakeDevice>(), std::make_unique<SerialFakeDeviceList>());
    core.open();
    clsQMXlocalControl *local = core.router().link().QMXlocalControl.get();
    QVERIFY(local);

    // Not active yet: nothing is echoed.
    core.router().handleReceived(QStringLiteral("q"));
    QCOMPARE(local->commandsToSend, QStringList());

    core.windowShown();
    QVERIFY(local->isActive);
    local->commandsToSend.clear();
    // "m", "[", "{HiFi}" and "x" are not echoed, and "?" is replaced by its answer; no peer is
    // known yet when "?" arrives, so the answer includes our own probe.
    for (const char *m : {"q", "L", "h", "i", "7", "6", "5", "4", "m", "[", "?", "{HiFi}", "x"})
        core.router().handleReceived(QString::fromLatin1(m));
    // Echoes unchanged, and the probe's answer in its place.
    QCOMPARE(local->commandsToSend, (QStringList{"q", "L", "h", "i", "7", "6", "5", "4", "{Dovrenkast}", "?"}));
}

QTEST_GUILESS_MAIN(tst_PanelSession)
#include "tst_PanelSession.moc"
