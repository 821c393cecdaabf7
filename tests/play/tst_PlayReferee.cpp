// SPDX-License-Identifier: MIT
#include "play/PlayReferee.h"
#include "play/PlayReport.h"

#include <QTest>

using namespace std::chrono;
using Wait = PlayReferee::Wait;

namespace {

// Builds the scenario every referee test shares. Lift, silence and game-end are each judged 300 ms
// after their start, and the balls byte has a 200 ms window, so the rows' times sit just before or
// after these marks. Two expectations are added: "yellow", of kind After with 500 ms in the Game
// phase, and "no-lift-tilted", of kind Never in the Tilted phase.
PlayScenario scenario()
{
    PlayScenario s;
    s.rules.lift.withinMs = 300;
    s.rules.silence.withinMs = 300;
    s.rules.gameEnd.withinMs = 300;
    s.rules.ballsByte.windowMs = 200;
    // The texts "8" and "7" are what the rows send and receive to meet or miss "yellow". "l" is
    // what the rows send to trip "no-lift-tilted". The fields go in the order the struct declares
    // them.
    s.expectations = {{QStringLiteral("yellow"), PlayScenario::Expectation::Kind::After, QStringLiteral("8"),
                       QStringLiteral("7"), 500, PlayScenario::Phase::Game},
                      {QStringLiteral("no-lift-tilted"), PlayScenario::Expectation::Kind::Never, QString(),
                       QStringLiteral("l"), 0, PlayScenario::Phase::Tilted}};
    return s;
}

} // namespace

// The rules on their own, fed the events of a play with their times: which
// violation each course of events gives, and that each wait gives at most one.
class tst_PlayReferee : public QObject
{
    Q_OBJECT
private slots:
    void judges_data();
    void judges();
    void keepsAnswerTimes();
};

// Each row is a course of timed events fed to one referee, and the exact list of what it must say
// back, in order.
void tst_PlayReferee::judges_data()
{
    // Sets rules.silence.on for the row. With it off, an unanswered lift wait gives no "probe?" at
    // 300 ms; the lateness is only reported when the answer or a later tick comes.
    QTest::addColumn<bool>("silenceRule");
    // "TIME EVENT [ARGUMENT]": wait lift|choice|end|probe, answer, extra,
    // abandon, tick, msg MESSAGE [tilted], byte HEX (a balls byte), sent
    // COMMAND, settle COUNT.
    QTest::addColumn<QStringList>("events");
    // The violations' rules and the probes asked for, in order.
    QTest::addColumn<QStringList>("said");

    // The answer at 100 ms is inside 300 ms, so nothing is said even by the much later tick.
    QTest::newRow("a lift in time") << true << QStringList{"0 wait lift", "100 answer", "5000 tick"} << QStringList{};
    // The tick at 300 asks for a probe even though a byte came at 50. The message at 310 keeps
    // silence from being reported. The answer at 400 is still past 300, so "lift" follows.
    QTest::newRow("a controller that talks but does not lift")
        << true << QStringList{"0 wait lift", "50 byte B1", "300 tick", "310 msg {Ctl}", "400 answer", "900 tick"}
        << QStringList{"probe?", "lift"};
    // The tick at 300 asks for a probe, and silence is then judged 300 ms later: the tick at 599
    // says nothing and the one at 600 gives "silence". The message and answer at 1000 add nothing
    // more, so one wait gives one violation.
    QTest::newRow("a silent controller") << true << QStringList{"0 wait lift", "300 tick",   "599 tick",
                                                                "600 tick",    "1000 msg l", "1000 answer"}
                                         << QStringList{"probe?", "silence"};
    QTest::newRow("a late lift with the silence rule off")
        << false << QStringList{"0 wait lift", "300 tick", "500 answer"} << QStringList{"lift"};
    // With no tick in between, lateness is judged when the answer itself comes: 350 is past 300.
    QTest::newRow("a late lift before any tick")
        << true << QStringList{"0 wait lift", "350 answer"} << QStringList{"lift"};
    // Giving up during a lift wait counts as a lift violation, and the later tick adds nothing.
    QTest::newRow("a game given up") << true << QStringList{"0 wait lift", "200 abandon", "5000 tick"}
                                     << QStringList{"lift"};
    // For an end wait, the message "h" seen before the answer is what keeps "game-end" away; the
    // next row drops it and gets the violation.
    QTest::newRow("the end: open, then reset")
        << true << QStringList{"0 wait end", "10 msg h", "20 answer"} << QStringList{};
    QTest::newRow("the end: reset without opening")
        << true << QStringList{"0 wait end", "20 answer"} << QStringList{"game-end"};
    // An extra ball answers a choice wait as well as a reset does.
    QTest::newRow("the end: an extra ball instead")
        << true << QStringList{"0 wait choice", "20 extra", "5000 tick"} << QStringList{};
    // With silence off, the tick at 300 gives "game-end" straight away, with no probe first.
    QTest::newRow("the end: neither") << false << QStringList{"0 wait choice", "300 tick"} << QStringList{"game-end"};
    // A probe wait that runs out is reported as "probe" and never asks for another probe.
    QTest::newRow("the probe unanswered: no probe of the probe")
        << true << QStringList{"0 wait probe", "3000 tick"} << QStringList{"probe"};
    // Each balls-byte row settles a count and sends the byte as a hex character code. A matching
    // byte inside the 200 ms window keeps the rule quiet.
    QTest::newRow("the balls byte shows the count")
        << true << QStringList{"0 settle 3", "50 byte B3", "300 tick"} << QStringList{};
    // The window runs from the settle at 0. The tick at 199 is still inside it; the one at 200
    // closes it with the wrong count.
    QTest::newRow("the balls byte shows another count")
        << true << QStringList{"0 settle 3", "50 byte B4", "199 tick", "200 tick"} << QStringList{"balls-byte"};
    // The byte for 2 came before the count settled at 2, so no new byte is awaited.
    QTest::newRow("a count that stays needs no byte")
        << true << QStringList{"0 byte B2", "10 settle 2", "500 tick"} << QStringList{};
    // Two settles close together, each followed by its own byte, satisfy the rule without a
    // violation.
    QTest::newRow("the next ball before the byte")
        << true << QStringList{"0 settle 1", "1 settle 2", "2 byte B1", "3 byte B2", "500 tick"} << QStringList{};
    // The message "q" closes the window at 10 ms, long before 200, and the violation comes then.
    QTest::newRow("the reset ends the window")
        << true << QStringList{"0 settle 3", "10 msg q"} << QStringList{"balls-byte"};
    QTest::newRow("a lamp after its roll-over")
        << true << QStringList{"0 sent 8", "100 msg 7", "2000 tick"} << QStringList{};
    // Each send of "8" starts its own 500 ms deadline: one ends at 500 and one at 510, hence two
    // "yellow". The tick at 499 is too early for either.
    QTest::newRow("a lamp that does not come")
        << true << QStringList{"0 sent 8", "10 sent 8", "499 tick", "500 tick", "510 tick"}
        << QStringList{"yellow", "yellow"};
    // The first "l" is sent with the tilted flag set, the second without, and only one violation
    // is expected.
    QTest::newRow("a lift while tilted") << true << QStringList{"0 msg l tilted", "5 msg l"}
                                         << QStringList{"no-lift-tilted"};
}

// Plays one row's events into a fresh referee and compares all it said with the row's list.
void tst_PlayReferee::judges()
{
    QFETCH(bool, silenceRule);
    QFETCH(QStringList, events);
    QFETCH(QStringList, said);
    PlayScenario s = scenario();
    s.rules.silence.on = silenceRule;
    QStringList heard;
    // The violation callback needs the referee's ruleId, but the referee is built with that
    // callback. So the pointer is set just after construction, and nothing may be reported before
    // then.
    const PlayReferee *self = nullptr;
    // The first callback gets the rule's index and a text and records the rule's id. The second
    // records "probe?" whenever the referee asks for a probe.
    PlayReferee referee(
        s, [&](int rule, const QString &) { heard << self->ruleId(rule); }, [&] { heard << "probe?"; });
    self = &referee;
    const QMap<QString, Wait> waits{
        {"lift", Wait::Lift}, {"choice", Wait::Choice}, {"end", Wait::End}, {"probe", Wait::Probe}};
    for (const QString &event : events) {
        // word.value returns an empty string for a missing part, so an event without an argument
        // passes "".
        const QStringList word = event.split(u' ');
        const milliseconds at(word[0].toLongLong());
        const QString what = word.value(1);
        const QString argument = word.value(2);
        // Every message is sent with the first flag true. The fourth flag is set only by a
        // trailing "tilted"; a "byte" event is one character built from its hex argument.
        if (what == QLatin1String("wait"))
            referee.startWait(waits.value(argument), at, QStringLiteral("now"));
        else if (what == QLatin1String("answer"))
            referee.answered(at);
        else if (what == QLatin1String("extra"))
            referee.extraBall(at);
        else if (what == QLatin1String("abandon"))
            referee.abandon(at);
        else if (what == QLatin1String("tick"))
            referee.tick(at);
        else if (what == QLatin1String("sent"))
            referee.commandSent(argument, at);
        else if (what == QLatin1String("settle"))
            referee.ballSettled(argument[0], at, QStringLiteral("now"));
        else if (what == QLatin1String("byte"))
            referee.messageReceived(QString(QChar(argument.toUShort(nullptr, 16))), at, {true, false, false, false});
        else if (what == QLatin1String("msg"))
            referee.messageReceived(argument, at, {true, false, false, word.value(3) == QLatin1String("tilted")});
        else
            QFAIL(qPrintable(event));
    }
    // Order and count both matter, so a repeated or missing violation fails the row.
    QCOMPARE(heard, said);
}

// A hundred lift waits, each answered in time: the first 50 after 10 ms and the rest after 100 ms.
// The expected median is near 10 rather than the 55 midway between the two halves. The 99th
// percentile is near 100, and the longest is exactly 100.
void tst_PlayReferee::keepsAnswerTimes()
{
    PlayReferee referee(
        scenario(), [](int, const QString &) {}, [] {});
    for (int i = 0; i < 100; ++i) {
        const milliseconds start(i * 1000);
        referee.startWait(Wait::Lift, start, QString());
        referee.answered(start + milliseconds(i < 50 ? 10 : 100));
    }
    // The rules are appended in index order, so report.rules[PlayReferee::Lift] below finds the
    // lift rule that fill wrote into.
    PlayReport report;
    for (int rule = 0; rule < referee.ruleCount(); ++rule)
        report.rules.append({referee.ruleId(rule), referee.ruleChecks(rule), referee.ruleOn(rule)});
    referee.fill(report);
    const PlayReport::Rule &lift = report.rules[PlayReferee::Lift];
    QVERIFY(lift.timed);
    QCOMPARE(lift.answers, 100);
    QVERIFY2(std::abs(lift.medianMs - 10) < 0.3, qPrintable(QString::number(lift.medianMs)));
    QVERIFY2(std::abs(lift.p99Ms - 100) < 3, qPrintable(QString::number(lift.p99Ms)));
    QCOMPARE(lift.longestMs, 100.0);
    // Silence was never waited on here, so it has no answer times.
    QVERIFY(!report.rules[PlayReferee::Silence].timed);
}

QTEST_GUILESS_MAIN(tst_PlayReferee)
#include "tst_PlayReferee.moc"
