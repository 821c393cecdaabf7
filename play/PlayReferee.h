// SPDX-License-Identifier: MIT
#pragma once

#include "play/PlayLatency.h"
#include "play/PlayScenario.h"

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

struct PlayReport;

// The rules a play checks the controller's answers by. It is told what the
// panel sent, what the controller sent, which answer the play waits for and
// when balls settled; it says when the next deadline is, and reports each
// violation with its rule and a sentence. It holds no state of the panel:
// the play tells it what it needs.
//
// A wait for an answer (the probe's token, a lift, the game's end) that
// passes its time is the fault of its rule, unless the controller answers
// not even a probe: with the silence rule on, a wait past its time first
// probes the controller, and a controller that gives no token within the
// silence rule's time is silent, which is that rule's fault alone. Each wait
// has at most one verdict.
class PlayReferee
{
public:
    using Time = std::chrono::nanoseconds;
    static constexpr Time kNever = Time::max();
    // Checks waiting for their answer at one time, at most; beyond it the
    // oldest is judged at once.
    static constexpr std::size_t kMaxPending = 1024;

    // The built-in rules in PlayScenario::ruleIds()' order; expectations follow.
    enum Rule : int { Probe, Lift, LiftWhileBallInPlay, LiftsPerGame, BallsByte, Silence, GameEnd, FirstExpectation };
    enum class Wait { None, Probe, Lift, Choice, End };

    // What the play is doing as a message comes, for "never ... while ...".
    struct Phase
    {
        bool game = false;
        bool ballWaiting = false;
        bool ballRolling = false;
        bool tilted = false;
        bool matches(PlayScenario::Phase phase) const;
    };

    using Violation = std::function<void(int rule, const QString &text)>;
    using ProbeRequest = std::function<void()>;

    PlayReferee(const PlayScenario &scenario, Violation violation, ProbeRequest probe);

    int ruleCount() const { return FirstExpectation + int(m_expectations.size()); }
    QString ruleId(int rule) const;
    QString ruleChecks(int rule) const;
    bool ruleOn(int rule) const;

    // A wait for the controller begins; `what` names it in a violation
    // ("after ball 3 of game 2 settled").
    void startWait(Wait wait, Time now, const QString &what);
    Wait waiting() const { return m_wait.kind; }
    Time waitingSince() const { return m_wait.since; }
    // The awaited answer came: its time is kept, a late one is a violation.
    void answered(Time now);
    // While the game's end or an extra ball was awaited, a lift came.
    void extraBall(Time now);
    // The play goes on without the answer (it gave up); a verdict not yet
    // given is given now.
    void abandon(Time now);

    void commandSent(const QString &command, Time now);
    // Before the play acts on the message.
    void messageReceived(const QString &message, Time now, const Phase &phase);
    // A ball settled during a game: the balls byte is to show `expected`
    // within the rule's window.
    void ballSettled(QChar expected, Time now, const QString &what);
    // A violation found by the play itself (a lift it cannot take).
    void violate(int rule, const QString &text);

    // The earliest time something is due, kNever when nothing is.
    Time nextDeadline() const;
    void tick(Time now);

    // Answer times into the report's rules (which the play has filled with
    // the violations).
    void fill(PlayReport &report) const;

private:
    struct WaitState
    {
        Wait kind = Wait::None;
        Time since{0};
        Time deadline = kNever;
        QString what;
        bool verdict = false;
        bool probing = false;
        Time probeDeadline = kNever;
        bool opened = false;
    };
    struct BallsCheck
    {
        QChar expected;
        Time since{0};
        Time deadline{0};
        QString what;
        bool passed = false;
    };
    struct Expectation
    {
        PlayScenario::Expectation spec;
        std::deque<Time> pending;
    };

    int ruleOfWait(Wait wait) const;
    qint64 limitOfWait(Wait wait) const;
    QString answerOfWait(Wait wait) const;
    void waitTimeUp(Time now);
    void ruleVerdict();
    void checkBalls(Time now, bool all);
    void expectationsDue(Time now);
    static bool matchesSent(const QString &pattern, const QString &command);
    static bool matchesReceived(const QString &pattern, const QString &message);
    void addTime(int rule, Time time);

    const PlayScenario::Rules m_rules;
    Violation m_violation;
    ProbeRequest m_probe;
    WaitState m_wait;
    std::deque<BallsCheck> m_balls;
    // The count the controller's balls bytes show now.
    QChar m_shown = u'0';
    std::vector<Expectation> m_expectations;
    std::vector<PlayLatency> m_times;
};
