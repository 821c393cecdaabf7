// SPDX-License-Identifier: MIT
#include "play/PlayReferee.h"

#include "core/LinkStatus.h"
#include "link/LinkProtocol.h"
#include "play/PlayReport.h"

namespace Proto = LinkProtocol;
using namespace std::chrono;

namespace {

// Built-in rules, in PlayScenario::ruleIds()' order.
const char *const kChecks[] = {
    "the probe is answered with a token within its time",
    "a lift comes within its time after a ball settled while balls remain (and after a game's start)",
    "no lift while a ball is in play (waiting to be shot, or rolling)",
    "no more lifts in a game than its balls and extra balls",
    "after a ball settled, the balls byte shows the count within its window",
    "a controller past an answer's time answers a probe within the silence time",
    "the ballboard opens and the game is reset within its time after the last ball or a tilt",
};

// Whole milliseconds, truncated, for the violation texts.
qint64 millis(PlayReferee::Time t)
{
    return duration_cast<milliseconds>(t).count();
}

} // namespace

bool PlayReferee::Phase::matches(PlayScenario::Phase phase) const
{
    using P = PlayScenario::Phase;
    // Maps a scenario phase onto the flags the caller passes in; BallInPlay covers a waiting or a
    // rolling ball, and BetweenBalls needs a game with neither.
    switch (phase) {
    case P::BallWaiting:
        return ballWaiting;
    case P::BallRolling:
        return ballRolling;
    case P::BallInPlay:
        return ballWaiting || ballRolling;
    case P::BetweenBalls:
        return game && !ballWaiting && !ballRolling;
    case P::BetweenGames:
        return !game;
    case P::Tilted:
        return tilted;
    case P::Game:
        return game;
    }
    // Reached only for a value outside the enum.
    return false;
}

PlayReferee::PlayReferee(const PlayScenario &scenario, Violation violation, ProbeRequest probe)
    : m_rules(scenario.rules), m_violation(std::move(violation)), m_probe(std::move(probe))
{
    // Each expectation starts with no sends waiting for an answer.
    for (const PlayScenario::Expectation &spec : scenario.expectations)
        m_expectations.push_back({spec, {}});
    // One latency histogram per rule, built-in or expectation, indexed by the rule's number.
    m_times.resize(std::size_t(ruleCount()));
}

QString PlayReferee::ruleId(int rule) const
{
    // Rules below FirstExpectation are built-in and index ruleIds(); the rest index the
    // expectations offset by FirstExpectation, so expectation 0 is rule FirstExpectation.
    return rule < FirstExpectation ? PlayScenario::ruleIds().value(rule)
                                   : m_expectations[std::size_t(rule - FirstExpectation)].spec.id;
}

QString PlayReferee::ruleChecks(int rule) const
{
    // kChecks is read by rule number, so it must keep ruleIds()' order.
    if (rule < FirstExpectation)
        return QString::fromLatin1(kChecks[rule]);
    const PlayScenario::Expectation &e = m_expectations[std::size_t(rule - FirstExpectation)].spec;
    if (e.kind == PlayScenario::Expectation::Kind::Never)
        return QStringLiteral("never %1 while %2").arg(e.expect, PlayScenario::phaseName(e.phase));
    return QStringLiteral("after %1, %2 within %3 ms").arg(e.after, e.expect).arg(e.withinMs);
}

bool PlayReferee::ruleOn(int rule) const
{
    switch (rule) {
    case Probe:
        return m_rules.probe.on;
    case Lift:
        return m_rules.lift.on;
    case LiftWhileBallInPlay:
        return m_rules.liftWhileBallInPlay;
    case LiftsPerGame:
        return m_rules.liftsPerGame;
    case BallsByte:
        return m_rules.ballsByte.on;
    case Silence:
        return m_rules.silence.on;
    case GameEnd:
        return m_rules.gameEnd.on;
    // Scenario expectations have no switch of their own and are always on.
    default:
        return true;
    }
}

void PlayReferee::violate(int rule, const QString &text)
{
    // A rule that is off is still tracked and timed; only its violations are dropped here.
    if (ruleOn(rule))
        m_violation(rule, text);
}

int PlayReferee::ruleOfWait(Wait wait) const
{
    switch (wait) {
    case Wait::Probe:
        return Probe;
    case Wait::Lift:
        return Lift;
    case Wait::Choice:
    case Wait::End:
    case Wait::None:
        break;
    }
    // Choice and End are both judged by the game-end rule, as is None.
    return GameEnd;
}

qint64 PlayReferee::limitOfWait(Wait wait) const
{
    switch (wait) {
    case Wait::Probe:
        return m_rules.probe.withinMs;
    case Wait::Lift:
        return m_rules.lift.withinMs;
    case Wait::Choice:
    case Wait::End:
    case Wait::None:
        break;
    }
    return m_rules.gameEnd.withinMs;
}

QString PlayReferee::answerOfWait(Wait wait) const
{
    switch (wait) {
    case Wait::Probe:
        return QStringLiteral("no token");
    case Wait::Lift:
        return QStringLiteral("no lift");
    case Wait::Choice:
        return QStringLiteral("neither a lift for an extra ball nor the game's reset");
    case Wait::End:
    case Wait::None:
        break;
    }
    return QStringLiteral("no reset of the game");
}

void PlayReferee::startWait(Wait wait, Time now, const QString &what)
{
    // Resetting the whole state first clears opened, probing and verdict left from any earlier
    // wait.
    m_wait = WaitState{};
    m_wait.kind = wait;
    m_wait.since = now;
    // A lift wait with withinMs 2000 begun at 10 s has its deadline at 12 s.
    m_wait.deadline = now + milliseconds(limitOfWait(wait));
    m_wait.what = what;
}

void PlayReferee::answered(Time now)
{
    if (m_wait.kind == Wait::None)
        return;
    const Wait kind = m_wait.kind;
    const int rule = ruleOfWait(kind);
    // The time is recorded even when the answer is late or already judged, so the report's times
    // include slow answers.
    addTime(rule, now - m_wait.since);
    // verdict keeps a wait from being reported twice: once tick() or a probe has judged it, a late
    // answer adds only its time.
    if (!m_wait.verdict && now > m_wait.deadline) {
        m_wait.verdict = true;
        violate(rule, QStringLiteral("the answer came %1 ms %2, later than %3 ms")
                          .arg(millis(now - m_wait.since))
                          .arg(m_wait.what)
                          .arg(limitOfWait(kind)));
    }
    const bool gameEnd = kind == Wait::End || kind == Wait::Choice;
    // An End or Choice wait answered by the reset must have seen an open message on the way,
    // unless the wait was already judged, late ones included.
    if (!m_wait.verdict && gameEnd && m_rules.gameEnd.open && !m_wait.opened)
        violate(GameEnd, QStringLiteral("the game was reset without opening the ballboard %1").arg(m_wait.what));
    m_wait = WaitState{};
}

void PlayReferee::extraBall(Time now)
{
    // Only a Choice wait can end in a lift; a late one is reported under the game-end rule but
    // adds no time to it.
    if (m_wait.kind != Wait::Choice)
        return;
    if (!m_wait.verdict && now > m_wait.deadline)
        violate(GameEnd, QStringLiteral("the lift for an extra ball came %1 ms %2, later than %3 ms")
                             .arg(millis(now - m_wait.since))
                             .arg(m_wait.what)
                             .arg(limitOfWait(Wait::Choice)));
    m_wait = WaitState{};
}

void PlayReferee::abandon(Time now)
{
    // A wait still unjudged is reported with the time it has run so far; either way it is dropped.
    if (m_wait.kind != Wait::None && !m_wait.verdict) {
        m_wait.verdict = true;
        violate(ruleOfWait(m_wait.kind), QStringLiteral("%1 within %2 ms %3")
                                             .arg(answerOfWait(m_wait.kind))
                                             .arg(millis(now - m_wait.since))
                                             .arg(m_wait.what));
    }
    m_wait = WaitState{};
}

void PlayReferee::commandSent(const QString &command, Time now)
{
    for (std::size_t i = 0; i < m_expectations.size(); ++i) {
        Expectation &e = m_expectations[i];
        // Only After expectations queue sends; Never ones are judged on received messages alone.
        if (e.spec.kind != PlayScenario::Expectation::Kind::After || !matchesSent(e.spec.after, command))
            continue;
        // At the bound the oldest is judged now, before its time is over: a
        // controller that answers none of them is found all the same.
        if (e.pending.size() >= kMaxPending) {
            const Time since = e.pending.front();
            e.pending.pop_front();
            violate(FirstExpectation + int(i), QStringLiteral("no %1 within %2 ms after %3, while %4 more waited")
                                                   .arg(e.spec.expect)
                                                   .arg(millis(now - since))
                                                   .arg(e.spec.after)
                                                   .arg(kMaxPending));
        }
        // Every matching send waits on its own, and one later matching message answers them all.
        e.pending.push_back(now);
    }
}

void PlayReferee::messageReceived(const QString &message, Time now, const Phase &phase)
{
    if (Proto::isBallsCount(message)) {
        m_shown = Proto::ballsCountCharacter(message);
        // One count byte passes every open check expecting that character, not only the oldest.
        for (BallsCheck &check : m_balls) {
            if (!check.passed && check.expected == m_shown) {
                check.passed = true;
                addTime(BallsByte, now - check.since);
            }
        }
        // Passed checks keep nothing to judge.
        while (!m_balls.empty() && m_balls.front().passed)
            m_balls.pop_front();
    } else if (Proto::sameText(message, Proto::kReset)) {
        // The checks end with the game: the reset shows 0 from now on.
        checkBalls(now, true);
        // Set after checkBalls, so the checks' violations show the count last seen before the
        // reset.
        m_shown = u'0';
    }
    if (m_wait.kind != Wait::None) {
        // Any of the three open messages during a wait counts as the ballboard opening, which
        // answered() checks for the game's end.
        if (Proto::sameText(message, Proto::kOpenBallboard) || Proto::sameText(message, Proto::kOpenKeepOdd) ||
            Proto::sameText(message, Proto::kOpenKeepEven))
            m_wait.opened = true;
        // The controller is alive: the verdict on the wait is its rule's.
        if (m_wait.probing && Proto::isIdentityToken(message)) {
            m_wait.probing = false;
            // A token while probing proves the controller alive, so the wait's own rule is the one
            // broken.
            ruleVerdict();
        }
    }
    for (std::size_t i = 0; i < m_expectations.size(); ++i) {
        Expectation &e = m_expectations[i];
        if (!matchesReceived(e.spec.expect, message))
            continue;
        const int rule = FirstExpectation + int(i);
        if (e.spec.kind == PlayScenario::Expectation::Kind::Never) {
            // A Never expectation is broken only when its message comes in its phase; it queues
            // nothing.
            if (phase.matches(e.spec.phase))
                violate(rule, QStringLiteral("%1 came while %2")
                                  .arg(LinkStatus::shown(message), PlayScenario::phaseName(e.spec.phase)));
            continue;
        }
        // One matching message answers every pending send, each timed from its own send.
        for (Time since : e.pending)
            addTime(rule, now - since);
        e.pending.clear();
    }
}

void PlayReferee::ballSettled(QChar expected, Time now, const QString &what)
{
    // With the balls-byte rule off no check is queued and no time recorded, unlike the other
    // rules, which are tracked while off.
    if (!m_rules.ballsByte.on)
        return;
    // A count that stays as it was (a ball through the return, counted in
    // the holes) needs no new byte.
    if (m_shown == expected) {
        // Counted at once as an answer with time 0, so the rule's count of answers includes these.
        addTime(BallsByte, Time(0));
        return;
    }
    // At the bound the oldest is judged now, its window cut short.
    if (m_balls.size() >= kMaxPending) {
        const BallsCheck oldest = m_balls.front();
        m_balls.pop_front();
        if (!oldest.passed)
            violate(BallsByte, QStringLiteral("no balls byte showing %1 %2 while %3 more balls settled")
                                   .arg(oldest.expected)
                                   .arg(oldest.what)
                                   .arg(kMaxPending));
    }
    // The window starts at the settle; a count byte showing the expected character within it
    // passes the check.
    m_balls.push_back({expected, now, now + milliseconds(m_rules.ballsByte.windowMs), what, false});
}

PlayReferee::Time PlayReferee::nextDeadline() const
{
    // kNever when nothing is waiting.
    Time next = kNever;
    if (m_wait.kind != Wait::None) {
        // While probing only the probe's deadline counts; a wait already judged has none.
        if (m_wait.probing)
            next = std::min(next, m_wait.probeDeadline);
        else if (!m_wait.verdict)
            next = std::min(next, m_wait.deadline);
    }
    if (!m_balls.empty())
        next = std::min(next, m_balls.front().deadline);
    for (const Expectation &e : m_expectations) {
        if (!e.pending.empty())
            next = std::min(next, e.pending.front() + milliseconds(e.spec.withinMs));
    }
    return next;
}

void PlayReferee::tick(Time now)
{
    if (m_wait.kind != Wait::None) {
        // No token by the probe's deadline: the controller is silent, which breaks the silence
        // rule rather than the wait's.
        if (m_wait.probing && now >= m_wait.probeDeadline) {
            m_wait.probing = false;
            m_wait.verdict = true;
            violate(Silence, QStringLiteral("the controller gave no answer %1 for %2 ms, and no token to a probe "
                                            "within %3 ms")
                                 .arg(m_wait.what)
                                 .arg(millis(m_wait.deadline - m_wait.since))
                                 .arg(m_rules.silence.withinMs));
        } else if (!m_wait.probing && !m_wait.verdict && now >= m_wait.deadline) {
            // The wait's own deadline passed with no answer.
            waitTimeUp(now);
        }
    }
    // Balls checks and expectations are judged on every tick, after the wait.
    checkBalls(now, false);
    expectationsDue(now);
}

void PlayReferee::waitTimeUp(Time now)
{
    // The probe is its own check; any other wait first asks whether the
    // controller answers at all.
    if (m_wait.kind != Wait::Probe && m_rules.silence.on) {
        // The verdict waits for the probe: a token leads to ruleVerdict() from messageReceived(),
        // and silence to the silence rule in tick().
        m_wait.probing = true;
        m_wait.probeDeadline = now + milliseconds(m_rules.silence.withinMs);
        // The probe itself goes out through the callback given to the constructor.
        m_probe();
        return;
    }
    // A probe wait, or one with the silence rule off, is judged at once.
    ruleVerdict();
}

void PlayReferee::ruleVerdict()
{
    if (m_wait.verdict)
        return;
    m_wait.verdict = true;
    // Past its time: the limit is what was broken, whenever the verdict comes.
    const bool probed = m_wait.kind != Wait::Probe && m_rules.silence.on;
    // The text gives the limit, not the elapsed time, since a probe may have delayed the verdict.
    violate(ruleOfWait(m_wait.kind), QStringLiteral("%1 within %2 ms %3%4")
                                         .arg(answerOfWait(m_wait.kind))
                                         .arg(limitOfWait(m_wait.kind))
                                         .arg(m_wait.what)
                                         .arg(probed ? QStringLiteral(" (the controller answers probes)") : QString()));
}

void PlayReferee::checkBalls(Time now, bool all)
{
    // With all set every check is judged whatever its deadline, as on a reset.
    while (!m_balls.empty() && (all || m_balls.front().deadline <= now)) {
        const BallsCheck check = m_balls.front();
        m_balls.pop_front();
        // The time shown is capped at the deadline, and is shorter when a reset judges a check
        // early.
        if (!check.passed)
            violate(BallsByte, QStringLiteral("no balls byte showing %1 within %2 ms %3 (the last showed %4)")
                                   .arg(check.expected)
                                   .arg(millis(std::min(now, check.deadline) - check.since))
                                   .arg(check.what)
                                   .arg(m_shown));
    }
}

void PlayReferee::expectationsDue(Time now)
{
    for (std::size_t i = 0; i < m_expectations.size(); ++i) {
        Expectation &e = m_expectations[i];
        const milliseconds within(e.spec.withinMs);
        // Every send past its time is reported, oldest first; a send due exactly now counts as
        // late.
        while (!e.pending.empty() && e.pending.front() + within <= now) {
            e.pending.pop_front();
            violate(FirstExpectation + int(i), QStringLiteral("no %1 within %2 ms after %3")
                                                   .arg(e.spec.expect)
                                                   .arg(e.spec.withinMs)
                                                   .arg(e.spec.after));
        }
    }
}

bool PlayReferee::matchesSent(const QString &pattern, const QString &command)
{
    // A hole command is a single capital letter from A to Y.
    if (pattern == QLatin1String("<hole>"))
        return command.size() == 1 && command[0] >= u'A' && command[0] <= u'Y';
    if (pattern == QLatin1String("<roll-over>"))
        return command == QLatin1String("8") || command == QLatin1String("9");
    if (pattern == QLatin1String("<balls-byte>"))
        return Proto::isBallsCount(command);
    // Any other pattern must equal the command exactly, case included.
    return pattern == command;
}

bool PlayReferee::matchesReceived(const QString &pattern, const QString &message)
{
    // A lone "<" is compared as text, not taken as a placeholder.
    if (pattern.startsWith(u'<') && pattern.size() > 1)
        return matchesSent(pattern, message);
    // The panel reads the controller's messages ignoring the case of A to Z.
    return Proto::sameText(pattern, message);
}

void PlayReferee::addTime(int rule, Time time)
{
    // rule must be below ruleCount(), the size set in the constructor.
    m_times[std::size_t(rule)].add(time);
}

void PlayReferee::fill(PlayReport &report) const
{
    const auto asMs = [](Time t) { return duration<double, std::milli>(t).count(); };
    // Only rules present in both the referee and the report are filled.
    for (int rule = 0; rule < ruleCount() && rule < report.rules.size(); ++rule) {
        const PlayLatency &times = m_times[std::size_t(rule)];
        PlayReport::Rule &out = report.rules[rule];
        // Timed are the rules that measure an answer time; the others, Never expectations among
        // them, have no answers to time.
        out.timed = rule == Probe || rule == Lift || rule == BallsByte || rule == GameEnd ||
                    (rule >= FirstExpectation && m_expectations[std::size_t(rule - FirstExpectation)].spec.kind ==
                                                     PlayScenario::Expectation::Kind::After);
        out.answers = times.count();
        // A rule with no answers reports 0 for both the median and the 99th percentile.
        out.medianMs = asMs(times.quantile(0.5));
        out.p99Ms = asMs(times.quantile(0.99));
        out.longestMs = asMs(times.longest());
    }
}
