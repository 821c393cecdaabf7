// SPDX-License-Identifier: MIT
#include "ManualPlayClock.h"
#include "PlayRig.h"
#include "play/AutoPlay.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <numeric>

using namespace std::chrono;
using Outcome = PlayReport::Outcome;
// Registers both types with the meta-type system, which the scenario column of the data tables and
// the reports read back from QSignalSpy arguments need.
Q_DECLARE_METATYPE(PlayReport)
Q_DECLARE_METATYPE(PlayScenario)

namespace {

// A play at full speed with short limits, so that a fault is found within a
// second or two of real time.
PlayScenario quickScenario(qint64 games)
{
    PlayScenario s;
    s.name = QStringLiteral("test");
    s.games = games;
    s.timeScale = 0;
    // A fixed seed makes the player's choices repeat from run to run.
    s.seed = 4242;
    s.giveUpMs = 1500;
    s.rules.probe.withinMs = 2000;
    s.rules.lift.withinMs = 300;
    s.rules.silence.withinMs = 300;
    s.rules.gameEnd.withinMs = 300;
    s.rules.ballsByte.windowMs = 200;
    s.expectations = {{QStringLiteral("yellow-lamp"), PlayScenario::Expectation::Kind::After, QStringLiteral("8"),
                       QStringLiteral("7"), 300, PlayScenario::Phase::Game}};
    return s;
}

// A player who tilts, feeds coins during a game, buys extra balls, and a
// playfield whose balls get lost, stuck and bounce.
PlayScenario roughScenario(qint64 games)
{
    PlayScenario s = quickScenario(games);
    s.game.extraBalls = 2;
    s.player.beforeGame = {{1, 3}, 0.2, 0.5, 0.5, 0.3, 0.2};
    s.player.betweenBalls = {{0, 1}, 0.1, 0.3, 0.3, 0.2, 0.1};
    s.player.tilt = 0.03;
    s.faults = {0.02, 0.05, {100, 300}, 0.1, {2, 20}, 0.02};
    // A shorter give-up time than the quick play's 1500 ms.
    s.giveUpMs = 400;
    // Adds a second expectation, of kind Never, with a zero window, checked in the Tilted phase.
    s.expectations.append({QStringLiteral("no-lift-tilted"), PlayScenario::Expectation::Kind::Never, QString(),
                           QStringLiteral("l"), 0, PlayScenario::Phase::Tilted});
    return s;
}

PlayReport play(PlayRig &rig, const PlayScenario &scenario, milliseconds limit = seconds(60))
{
    AutoPlay autoPlay(*rig.core);
    // The spy exists before the play starts, so a finish emitted at any point afterwards is
    // recorded.
    QSignalSpy finished(&autoPlay, &AutoPlay::finished);
    // Started before the play, so the controller is already running when the play sends its first
    // commands.
    rig.reference->start();
    // A refused start returns a default-constructed report instead of waiting.
    if (!autoPlay.start(scenario))
        return {};
    // Waits until finished or until the limit passes; the report is read either way.
    finished.wait(int(limit.count()));
    return autoPlay.report();
}

// Lets the rig's messages cross, while the play's clock stands still.
void crossings()
{
    // Each hop in the rig waits for the next turn of the event loop (RigChannel's batch, RigPort's
    // queued delivery), so an exchange takes several turns; twenty passes leave room for a chain
    // of them.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

QString violationsOf(const PlayReport &report)
{
    QStringList found;
    for (const PlayReport::Rule &rule : report.rules) {
        if (rule.count > 0)
            found << QStringLiteral("%1:%2").arg(rule.id).arg(rule.count);
    }
    return found.join(u' ');
}

const PlayReport::Rule *ruleOf(const PlayReport &report, const QString &id)
{
    for (const PlayReport::Rule &rule : report.rules) {
        if (rule.id == id)
            return &rule;
    }
    return nullptr;
}

} // namespace

// Runs whole plays against the reference controller in the rig and checks the report: clean plays,
// planted faults, repeatable seeds, stops by the user, plays that cannot start, and timing under a
// hand-moved clock.
class tst_AutoPlay : public QObject
{
    Q_OBJECT
private slots:
    void playsACorrectControllerWithoutViolation_data();
    void playsACorrectControllerWithoutViolation();
    void eachFaultIsCaughtByItsOwnRule_data();
    void eachFaultIsCaughtByItsOwnRule();
    void theSameSeedGivesTheSameCommands();
    void stopsWhenTheUserWorksThePanel();
    void cannotPlay_data();
    void cannotPlay();
    void keepsTheScenarioTimeAtItsSpeed();
    void findsAMissingLiftAtItsTimeWithoutWaiting();
};

void tst_AutoPlay::playsACorrectControllerWithoutViolation_data()
{
    QTest::addColumn<PlayScenario>("scenario");
    QTest::addColumn<int>("extraBalls"); // the controller's

    QTest::newRow("careful") << quickScenario(20) << 0;
    // The rough scenario sets two extra balls, so the controller is given the same number.
    QTest::newRow("rough: tilts, coins, extra balls, lost, stuck and bouncing balls") << roughScenario(40) << 2;
    PlayScenario inHoles = quickScenario(10);
    inHoles.playfield.outOdds = 0.3;
    inHoles.rules.ballsByte.counts = PlayScenario::BallsCount::InHoles;
    QTest::newRow("the balls byte counts the balls in holes") << inHoles << 0;
}

void tst_AutoPlay::playsACorrectControllerWithoutViolation()
{
    QFETCH(PlayScenario, scenario);
    QFETCH(int, extraBalls);
    PeerReference::Options options;
    options.extraBalls = extraBalls;
    // The controller counts the balls byte the same way the scenario's rule expects it.
    options.countInHoles = scenario.rules.ballsByte.counts == PlayScenario::BallsCount::InHoles;
    PlayRig rig(options);
    const PlayReport report = play(rig, scenario);

    QCOMPARE(report.outcome, Outcome::Finished);
    QCOMPARE(violationsOf(report), QString());
    QCOMPARE(report.exitCode(), 0);
    QCOMPARE(report.games, *scenario.games);
    // Every ball lifted settled somewhere (a lost one never does), and the
    // holes and the return count each once.
    const qint64 settled = std::accumulate(report.holes.cbegin(), report.holes.cend(), report.out);
    // For instance, 30 balls in holes plus 10 out must equal 40 played.
    QCOMPARE(settled, report.ballsPlayed);
    // Every game plays at least one ball.
    QVERIFY(report.ballsPlayed >= report.games);
    // The controller's answers were waited for and timed.
    QVERIFY(ruleOf(report, QStringLiteral("lift"))->answers > 0);
    QVERIFY(ruleOf(report, QStringLiteral("game-end"))->answers > 0);
    // Only the rough row has a tilt chance, so only it is checked for tilts, extra balls and
    // playfield faults.
    if (scenario.player.tilt > 0) {
        QVERIFY2(report.playerTilts + report.faultTilts > 0, "the rough play had no tilt");
        QVERIFY2(report.extraBalls > 0, "the rough play had no extra ball");
        QVERIFY2(report.lostBalls > 0 && report.stuckBalls > 0 && report.bounces > 0,
                 qPrintable(QStringLiteral("lost %1, stuck %2, bounces %3")
                                .arg(report.lostBalls)
                                .arg(report.stuckBalls)
                                .arg(report.bounces)));
    }
}

void tst_AutoPlay::eachFaultIsCaughtByItsOwnRule_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("rule");

    QTest::newRow("double lift") << "double-lift:1:2"
                                 << "lift-while-ball-in-play";
    QTest::newRow("missing lift") << "missing-lift:1:2"
                                  << "lift";
    QTest::newRow("missing first lift") << "missing-lift:2:1"
                                        << "lift";
    QTest::newRow("wrong balls byte") << "wrong-balls-byte:1:3"
                                      << "balls-byte";
    QTest::newRow("silence") << "silence:1:2"
                             << "silence";
    QTest::newRow("no reset") << "no-reset:1"
                              << "game-end";
}

void tst_AutoPlay::eachFaultIsCaughtByItsOwnRule()
{
    QFETCH(QString, fault);
    QFETCH(QString, rule);
    PeerReference::Options options;
    // parseFault's result is dereferenced without a check, so each fault string in the table must
    // parse.
    options.faults << *PeerReference::parseFault(fault, nullptr);
    // Held past the lift's time and the probe's, and let go before the panel gives up.
    options.silence = milliseconds(1000);
    PlayRig rig(options);
    const PlayReport report = play(rig, quickScenario(3));

    // The controller's printed output must mention planted:, and is shown on failure.
    QVERIFY2(rig.controllerSaid().contains(QStringLiteral("planted:")), qPrintable(rig.controllerSaid()));
    QCOMPARE(report.outcome, Outcome::Finished);
    QCOMPARE(report.games, 3);
    // Exactly the expected rule, broken exactly once: "lift" must read "lift:1".
    QCOMPARE(violationsOf(report), rule + QStringLiteral(":1"));
    // Exit codes across these tests: 0 for a clean play, 1 for one with violations, 2 when the
    // play could not start.
    QCOMPARE(report.exitCode(), 1);
    // The violation is a notice row of the traffic list that names the rule.
    const PlayReport::Rule *broken = ruleOf(report, rule);
    // firstRow holds a row's serial, so rowAtSerial finds the notice where the rule was first
    // broken.
    const TrafficRow row = rig.core->traffic().model()->rows().rowAtSerial(broken->firstRow);
    QCOMPARE(row.direction, TrafficRow::Direction::Notice);
    QVERIFY2(row.text.contains(QStringLiteral("rule ") + rule + u':'), qPrintable(row.text));
    // The report keeps that notice's text word for word.
    QCOMPARE(row.text, broken->firstText);
}

void tst_AutoPlay::theSameSeedGivesTheSameCommands()
{
    // Each call builds its own rig and play, so nothing from one run carries into the next.
    const auto commandsOf = [](quint64 seed) {
        PeerReference::Options options;
        options.extraBalls = 2;
        PlayRig rig(options);
        PlayScenario scenario = roughScenario(15);
        // Nothing that waits on real time: only the seed and the answers decide.
        scenario.faults.ballLost = 0;
        scenario.seed = seed;
        const PlayReport report = play(rig, scenario);
        return std::make_pair(rig.commands(), report.seed);
    };
    const auto [first, firstSeed] = commandsOf(7);
    const auto [again, againSeed] = commandsOf(7);
    const auto [other, otherSeed] = commandsOf(8);
    QCOMPARE(firstSeed, quint64(7));
    // More than ten commands a game over 15 games, so the equality below compares long sequences.
    QVERIFY2(first.size() > 15 * 10, qPrintable(QString::number(first.size())));
    QCOMPARE(again, first);
    // A neighbouring seed must change at least one command.
    QVERIFY(other != first);
}

void tst_AutoPlay::stopsWhenTheUserWorksThePanel()
{
    PlayRig rig;
    AutoPlay autoPlay(*rig.core);
    QSignalSpy finished(&autoPlay, &AutoPlay::finished);
    rig.reference->start();
    PlayScenario scenario = quickScenario(100);
    // Real time: the user is quicker than the play.
    scenario.timeScale = 1;
    QVERIFY(autoPlay.start(scenario));
    // Waits in real time until the first game is under way before the user steps in.
    QTRY_VERIFY(autoPlay.progress().game >= 1);
    const qsizetype before = rig.commands().size();

    rig.core->session().controlPressed(QStringLiteral("0"));
    // The press finishes the play within the call: the spy holds the signal without any wait.
    QCOMPARE(finished.size(), 1);
    const PlayReport report = finished.at(0).at(0).value<PlayReport>();
    QCOMPARE(report.outcome, Outcome::StoppedByUser);
    QVERIFY2(report.why.contains(QStringLiteral("by hand")), qPrintable(report.why));
    QVERIFY(!autoPlay.isPlaying());
    // The user's coin went out; the player gives nothing more.
    QTest::qWait(300);
    // A 300 ms wait in real time gives the player room to send, yet only the press is added.
    QCOMPARE(rig.commands().size(), before + 1);
    // A stop asked for by the window is said the same way.
    QVERIFY(autoPlay.start(scenario));
    // Called directly, as the window would; it finishes the play at once, just as the press did.
    autoPlay.userTouchedPanel();
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.at(1).at(0).value<PlayReport>().outcome, Outcome::StoppedByUser);
}

void tst_AutoPlay::cannotPlay_data()
{
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QString>("violations");

    QTest::newRow("no link") << false << "no link takes the panel's commands"
                             << "";
    QTest::newRow("no answer to the probe") << true << "no token within 200 ms"
                                            << "probe:1";
}

void tst_AutoPlay::cannotPlay()
{
    QFETCH(bool, portOpen);
    QFETCH(QString, why);
    QFETCH(QString, violations);
    // A port with nothing at its far end, or none at all.
    auto devices = std::make_unique<SerialFakeDeviceList>();
    devices->plugIn(QStringLiteral("ttyQuiet"));
    QTemporaryDir folder;
    // A bare fake device with no rig behind it: nothing ever answers the panel.
    PanelCore core(std::make_unique<SerialFakeDevice>(), std::move(devices));
    core.open(folder.path());
    core.ports().timWatchdog().stop();
    // Only with portOpen does the watchdog run and the first port get selected; otherwise the
    // panel has no link at all.
    if (portOpen) {
        core.ports().timWatchdog_Action();
        core.ports().pumPoort_SelectionChanged(0);
    }
    AutoPlay autoPlay(core);
    QSignalSpy finished(&autoPlay, &AutoPlay::finished);
    PlayScenario scenario = quickScenario(1);
    scenario.rules.probe.withinMs = 200;
    QVERIFY(autoPlay.start(scenario));
    QVERIFY(finished.wait(5000));
    const PlayReport report = finished.at(0).at(0).value<PlayReport>();
    QCOMPARE(report.outcome, Outcome::CouldNotPlay);
    QVERIFY2(report.why.contains(why), qPrintable(report.why));
    QCOMPARE(violationsOf(report), violations);
    QCOMPARE(report.exitCode(), 2);
}

void tst_AutoPlay::keepsTheScenarioTimeAtItsSpeed()
{
    PlayRig rig;
    auto clock = std::make_unique<ManualPlayClock>();
    ManualPlayClock &time = *clock;
    AutoPlay autoPlay(*rig.core, std::move(clock));
    PlayScenario scenario = quickScenario(1);
    scenario.timeScale = 2;
    // Each pair has equal ends; the expected times below are taken straight from these values.
    scenario.timing = {{200, 200}, {400, 400}, {1000, 1000}, {0, 0}, {100, 100}};
    scenario.player.beforeGame = {{1, 1}};
    // No roll-over and no ball return, so the one ball must settle in a hole.
    scenario.playfield.yellowRollOverOdds = 0;
    scenario.playfield.redRollOverOdds = 0;
    scenario.playfield.outOdds = 0;
    rig.reference->start();
    QVERIFY(autoPlay.start(scenario));
    crossings();
    // Moves the clock to ms, lets the messages cross, then gives the commands so far as one
    // string.
    const auto at = [&](int ms) {
        time.advanceTo(milliseconds(ms));
        crossings();
        // The coin goes in at some moment before the start: left out here.
        return rig.commands().join(QString()).remove(u'0');
    };
    // Between the games 100 ms, at twice the speed 50: then the start.
    QCOMPARE(at(49), QString());
    // Times add up: start at 100 / 2 = 50, shot at 50 + 300 = 350, settle at 350 + 500 = 850; each
    // check one millisecond earlier finds nothing new.
    QCOMPARE(at(50), QStringLiteral("."));
    // The lift came at once; the ball is shot (200 + 400) / 2 ms later,
    // and settles in a hole 1000 / 2 ms after that.
    QCOMPARE(at(349), QStringLiteral("."));
    QCOMPARE(at(350), QStringLiteral(".z"));
    QCOMPARE(at(849), QStringLiteral(".z"));
    const QString settled = at(850);
    // One more command arrives exactly at the settle time.
    QCOMPARE(settled.size(), 3);
    QVERIFY2(settled.back() >= u'A' && settled.back() <= u'Y', qPrintable(settled));
}

void tst_AutoPlay::findsAMissingLiftAtItsTimeWithoutWaiting()
{
    PeerReference::Options options;
    options.faults << *PeerReference::parseFault(QStringLiteral("missing-lift:1:2"), nullptr);
    PlayRig rig(options);
    auto clock = std::make_unique<ManualPlayClock>();
    ManualPlayClock &time = *clock;
    AutoPlay autoPlay(*rig.core, std::move(clock));
    QSignalSpy violations(&autoPlay, &AutoPlay::violation);
    PlayScenario scenario = quickScenario(1);
    // A minute to lift, no silence rule and an hour before giving up, so only the lift rule can
    // fire and the play waits for it.
    scenario.rules.lift.withinMs = 60000;
    scenario.rules.silence.on = false;
    scenario.giveUpMs = 3600000;
    rig.reference->start();
    QElapsedTimer real;
    real.start();
    QVERIFY(autoPlay.start(scenario));
    crossings();
    // Ball 1 has been reached with the clock still at zero.
    QCOMPARE(autoPlay.progress().ball, 1);
    time.advanceTo(milliseconds(59999));
    crossings();
    QCOMPARE(violations.size(), 0);
    // At exactly 60000 ms the deadline fires, since the manual clock emits due once the wake time
    // is reached, not passed.
    time.advanceTo(milliseconds(60000));
    crossings();
    QCOMPARE(violations.size(), 1);
    // The signal's first argument names the rule; its second describes the moment.
    QCOMPARE(violations.at(0).at(0).toString(), QStringLiteral("lift"));
    QVERIFY2(violations.at(0).at(1).toString().contains(QStringLiteral("after ball 1 of game 1 settled")),
             qPrintable(violations.at(0).at(1).toString()));
    // A minute of the play passed in a moment.
    QVERIFY(real.elapsed() < 10000);
}

QTEST_GUILESS_MAIN(tst_AutoPlay)
#include "tst_AutoPlay.moc"
