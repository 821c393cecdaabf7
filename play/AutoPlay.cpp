// SPDX-License-Identifier: MIT
#include "play/AutoPlay.h"

#include "core/PanelCore.h"
#include "link/LinkProtocol.h"
#include "play/PlayDuration.h"
#include "play/PlayPlayfield.h"
#include "play/PlayRandom.h"
#include "play/PlayReferee.h"
#include "play/PlaySteadyClock.h"
#include "traffic/TrafficModel.h"

#include <QDateTime>

namespace Proto = LinkProtocol;
using namespace std::chrono;
using Wait = PlayReferee::Wait;
using Outcome = PlayReport::Outcome;

namespace {

// The progress timer ticks at this period, and emitProgress sends only when something changed, so
// progressChanged goes out at most ten times a second.
constexpr milliseconds kProgressPeriod{100};
// With nothing changed, progress still goes out once this much time has passed since the last one,
// so the elapsed time shown keeps moving.
constexpr milliseconds kProgressAtLeast{1000};
// Messages that come while the player's hand is on a control; more are not
// kept (a link does not call back while it is written to).
constexpr std::size_t kMaxDeferred = 4096;

} // namespace

// What is drawn for a ball when it is lifted, in a fixed order, so that the
// draws do not depend on when the controller's answers come.
struct AutoPlay::BallPlan
{
    // Delays are in scenario milliseconds and are scaled when scheduled. The shot comes liftMs +
    // shootMs after the raise, and the ball settles rollMs + stuckMs after the shot.
    qint64 liftMs = 0;
    qint64 shootMs = 0;
    qint64 rollMs = 0;
    // Presses made while the raised ball waits, timed from the end of liftMs; drawn only from the
    // second ball of a game on.
    QList<PlayPlayer::Press> habits;
    // The roll-over times are offsets from the shot, drawn within rollMs.
    bool yellow = false;
    qint64 yellowAtMs = 0;
    bool red = false;
    qint64 redAtMs = 0;
    // A lost ball never settles: the panel gives the game up giveUpMs after the ball would have
    // settled.
    bool lost = false;
    // Zero when the ball does not stick; otherwise it is added to rollMs before the ball settles.
    qint64 stuckMs = 0;
    // Below zero means no bounce. Otherwise the first switch the ball closes (a roll-over, else
    // the hole) closes a second time this long after the first.
    qint64 bounceMs = -1;
    // When both tilts are drawn, the tilt counts as the player's.
    bool playerTilt = false;
    bool faultTilt = false;
    qint64 tiltAtMs = 0;
};

// Delegates to the other constructor with a steady clock.
AutoPlay::AutoPlay(PanelCore &core, QObject *parent) : AutoPlay(core, std::make_unique<PlaySteadyClock>(), parent)
{}

AutoPlay::AutoPlay(PanelCore &core, std::unique_ptr<PlayClock> clock, QObject *parent)
    : QObject(parent), m_core(core), m_clock(std::move(clock))
{
    m_progressTimer.setInterval(kProgressPeriod);
    // Every message from the controller's links reaches onMessage, which drops the panel's own.
    connect(&m_core.router(), &LinkRouter::messageReached, this, &AutoPlay::onMessage);
    // Any command or feed the session gives while the play is not pressing itself counts as the
    // user's hand and stops the play.
    connect(&m_core.session(), &PanelSession::command, this, &AutoPlay::onUserCommand);
    connect(&m_core.session(), &PanelSession::fed, this, &AutoPlay::onUserCommand);
    // The clock's due signal is the play's only timer for steps; arm sets when it fires next.
    connect(m_clock.get(), &PlayClock::due, this, &AutoPlay::advance);
    connect(&m_progressTimer, &QTimer::timeout, this, &AutoPlay::emitProgress);
}

AutoPlay::~AutoPlay() = default;

bool AutoPlay::start(const PlayScenario &scenario, const Options &options)
{
    // A second start while one play runs changes nothing.
    if (m_playing)
        return false;
    m_scenario = scenario;
    // An option that holds a value wins over the scenario's, even a zero; an empty option falls
    // through to the scenario.
    m_games = options.games ? options.games : scenario.games;
    m_durationMs = options.durationMs ? options.durationMs : scenario.durationMs;
    // Without a number of games or a duration, one game.
    if (!m_games && !m_durationMs)
        m_games = 1;
    m_timeScale = options.timeScale.value_or(scenario.timeScale);
    // The seed is taken from the options, else the scenario, else a fresh one. It goes into the
    // report so that the play can be repeated.
    const quint64 seed = options.seed ? *options.seed : scenario.seed ? *scenario.seed : PlayRandom::freshSeed();
    // Each kind of draw has its own generator, built from the same seed on its own stream, so the
    // draws of one kind do not take values from another's.
    m_holes = std::make_unique<PlayRandom>(seed, PlayRandom::Stream::Holes);
    m_timing = std::make_unique<PlayRandom>(seed, PlayRandom::Stream::Timing);
    m_player = std::make_unique<PlayRandom>(seed, PlayRandom::Stream::Player);
    m_faults = std::make_unique<PlayRandom>(seed, PlayRandom::Stream::Faults);
    // The referee reports each broken rule through onViolation and may ask for a probe through
    // sendProbe.
    m_referee = std::make_unique<PlayReferee>(
        scenario, [this](int rule, const QString &text) { onViolation(rule, text); }, [this] { sendProbe(); });
    m_playfield = std::make_unique<PlayPlayfield>(scenario.playfield);
    m_hands = std::make_unique<PlayPlayer>(scenario);
    m_schedule.clear();

    m_report = PlayReport{};
    m_report.scenario = scenario.name;
    m_report.seed = seed;
    m_report.timeScale = m_timeScale;
    m_report.gamesAsked = m_games;
    m_report.durationAskedMs = m_durationMs;
    m_report.started = QDateTime::currentDateTimeUtc();
    m_report.weights = scenario.playfield.holeWeights;
    m_report.outOdds = scenario.playfield.outOdds;
    // The report's rules are appended in the referee's rule order, because onViolation indexes
    // them by the referee's rule number.
    for (int rule = 0; rule < m_referee->ruleCount(); ++rule) {
        PlayReport::Rule r;
        r.id = m_referee->ruleId(rule);
        r.checks = m_referee->ruleChecks(rule);
        r.on = m_referee->ruleOn(rule);
        m_report.rules.append(r);
    }

    m_playing = true;
    m_stage = Stage::Opening;
    m_game = 0;
    m_lifts = 0;
    m_tilted = false;
    m_held = 0;
    // No wait is running yet, so neither deadline counts in arm.
    m_giveUpAt = PlaySchedule::kNever;
    m_lateAt = PlaySchedule::kNever;
    m_deferred.clear();
    m_start = now();
    m_lastProgress = m_start;
    m_progressTimer.start();
    emit started(seed);
    // The rest from the event loop: the caller hears of every end through finished().
    m_schedule.at(m_start, [this] { opening(); });
    // Queues an advance, which runs the opening step due at m_start.
    kick();
    return true;
}

PlayProgress AutoPlay::progress() const
{
    PlayProgress p;
    p.playing = m_playing;
    p.game = m_game;
    p.ball = m_lifts;
    p.ballsPlayed = m_report.ballsPlayed;
    p.violations = m_report.violations();
    // While playing, the time is measured live; after the play it is the time stored in the last
    // report.
    p.elapsed = m_playing ? duration_cast<milliseconds>(now() - m_start) : milliseconds(m_report.elapsedMs);
    return p;
}

PlayReport AutoPlay::report() const
{
    // A copy is filled, so the referee's counts are added without changing the stored report.
    PlayReport report = m_report;
    if (m_referee)
        m_referee->fill(report);
    if (m_playing)
        report.elapsedMs = duration_cast<milliseconds>(now() - m_start).count();
    const PlayLatency &lateness = m_schedule.lateness();
    // Converts a Time duration to fractional milliseconds for the report.
    const auto asMs = [](Time t) { return duration<double, std::milli>(t).count(); };
    report.steps = lateness.count();
    report.latenessMedianMs = asMs(lateness.quantile(0.5));
    report.latenessP99Ms = asMs(lateness.quantile(0.99));
    report.latenessLongestMs = asMs(lateness.longest());
    return report;
}

void AutoPlay::stop(Outcome outcome, const QString &why)
{
    // An empty reason gets a default text; finish does nothing when no play runs.
    finish(outcome, why.isEmpty() ? QStringLiteral("the play was stopped") : why);
}

void AutoPlay::userTouchedPanel()
{
    if (m_playing)
        finish(Outcome::StoppedByUser, QStringLiteral("the panel was worked by hand, so the play stopped"));
}

void AutoPlay::onUserCommand()
{
    // m_acting is set while the play presses through the session itself, so its own commands are
    // not taken for the user's.
    if (m_playing && !m_acting)
        userTouchedPanel();
}

void AutoPlay::onMessage(const QString &message, TrafficRow::Link link)
{
    // The panel's own buttons feed it messages too: those are the user's.
    if (!m_playing || link == TrafficRow::Link::Panel)
        return;
    // A message that comes while the play is pressing is kept, and act replays it once the press
    // is over. Past kMaxDeferred, further messages are not kept.
    if (m_acting) {
        if (m_deferred.size() < kMaxDeferred)
            m_deferred.emplace_back(message, link);
        return;
    }
    // kick then runs the steps that this message made due.
    handleMessage(message);
    // The steps it makes due run once the messages that came with it are in.
    kick();
}

PlayReferee::Phase AutoPlay::phaseNow() const
{
    PlayReferee::Phase phase;
    // The referee is told a game runs only in the Game stage, not between games or while probing.
    phase.game = m_stage == Stage::Game;
    phase.ballWaiting = m_playfield->ball() == PlayPlayfield::Ball::Raised;
    phase.ballRolling = m_playfield->ball() == PlayPlayfield::Ball::Rolling;
    phase.tilted = m_tilted;
    return phase;
}

void AutoPlay::handleMessage(const QString &message)
{
    // The referee sees each message first, with the phase as it was before the play reacts to it.
    // Its verdict may end the play, hence the check that follows.
    m_referee->messageReceived(message, now(), phaseNow());
    if (!m_playing)
        return;
    if (Proto::isIdentityToken(message))
        onToken();
    else if (Proto::sameText(message, Proto::kLiftBall))
        onLift();
    else if (Proto::sameText(message, Proto::kReset))
        onReset();
    else if (Proto::sameText(message, Proto::kDisconnect))
        finish(Outcome::CouldNotPlay, QStringLiteral("the controller closed the connection"));
}

void AutoPlay::kick()
{
    // Many messages in one event-loop turn lead to a single queued advance.
    if (m_kickPending)
        return;
    m_kickPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before advance runs, so that a step in it can queue another
            // kick.
            m_kickPending = false;
            advance();
        },
        Qt::QueuedConnection);
}

void AutoPlay::advance()
{
    if (!m_playing)
        return;
    // Due steps run first, then the wait deadlines, then the referee's own timers. Any of them may
    // finish the play, so each later stage checks m_playing again.
    m_schedule.runDue([this] { return now(); });
    if (m_playing)
        waitDeadlines();
    if (m_playing)
        m_referee->tick(now());
    if (!m_playing)
        return;
    arm();
    // The commands of these steps go out now, not at the local link's next turn.
    if (m_sent) {
        m_sent = false;
        m_core.router().flushLocal();
    }
}

void AutoPlay::arm()
{
    // Wakes at the earliest of the next step, the referee's deadline, and the wait's give-up and
    // late times. For example, with a step due in 50 ms and a give-up in 30 s, the clock is set
    // for 50 ms; with all four at kNever it is cancelled.
    const Time next = std::min({m_schedule.next(), m_referee->nextDeadline(), m_giveUpAt, m_lateAt});
    if (next == PlaySchedule::kNever)
        m_clock->cancel();
    else
        m_clock->wakeAt(next);
}

AutoPlay::Time AutoPlay::scaled(qint64 ms) const
{
    // At speed 0 or below, every delay is zero, so steps run as soon as the answers they wait for
    // have come.
    if (m_timeScale <= 0)
        return Time(0);
    // Divides by the speed: 1000 ms at speed 2 takes the real time that 500 ms takes at speed 1.
    return Time(qint64(double(ms) * 1e6 / m_timeScale));
}

QString AutoPlay::ballName() const
{
    // m_lifts is the number of balls raised so far in this game, so it names the current ball.
    return QStringLiteral("ball %1 of game %2").arg(m_lifts).arg(m_game);
}

void AutoPlay::opening()
{
    QString why;
    // Without a link that takes commands, there is nothing to play on, and the play ends at once.
    if (!m_core.router().takesCommands(&why)) {
        finish(Outcome::CouldNotPlay, QStringLiteral("no link takes the panel's commands: %1").arg(why));
        return;
    }
    m_stage = Stage::Probing;
    // A controller known already is played at once.
    if (m_core.session().peerKnown()) {
        // onToken needs the Probing stage, which is set just above.
        onToken();
        return;
    }
    // The link probes by itself as it comes up: its probe's answer is
    // awaited rather than a second probe sent, so that the play's log holds
    // the handshake a replay of it makes.
    const qint64 sinceProbe = m_core.router().msSinceProbe();
    // Only a non-negative result is taken as a recent probe. A probe younger than probe.withinMs
    // is waited on with the wait dated back to its sending. For example, a probe sent 300 ms ago
    // with withinMs 2000 gives up 1700 ms from now.
    if (sinceProbe >= 0 && sinceProbe < m_scenario->rules.probe.withinMs) {
        waitFor(Wait::Probe, QStringLiteral("after the panel's probe"), now() - real(sinceProbe));
        return;
    }
    sendProbe();
    waitFor(Wait::Probe, QStringLiteral("after the panel's probe"));
}

void AutoPlay::onToken()
{
    // Tokens outside the probing stage are ignored, so a later token does not restart the play.
    if (m_stage != Stage::Probing)
        return;
    // Closes the probe wait, so its give-up deadline no longer ends the play.
    m_referee->answered(now());
    // A playfield's token leaves the cabinet front off: there is nothing to play with.
    if (!m_core.session().state().cabinetFrontEnabled) {
        finish(Outcome::CouldNotPlay, QStringLiteral("the other end named itself %1, a playfield, not a controller")
                                          .arg(LinkStatus::shown(m_core.session().connectedTo())));
        return;
    }
    beginBetweenGames();
}

void AutoPlay::beginBetweenGames()
{
    m_stage = Stage::BetweenGames;
    const qint64 elapsedMs = duration_cast<milliseconds>(now() - m_start).count();
    // Games are counted when they end. With games set to 3, the third endGame brings the count to
    // 3, and the play ends here before a fourth game starts.
    if (m_games && m_report.games >= *m_games) {
        finish(Outcome::Finished, QStringLiteral("%1 games played").arg(m_report.games));
        return;
    }
    // The duration is only checked between games, so a game that is running is always played to
    // its end first.
    if (m_durationMs && elapsedMs >= *m_durationMs) {
        finish(Outcome::Finished,
               QStringLiteral("the time asked for is over (%1)").arg(PlayDuration::clock(*m_durationMs)));
        return;
    }
    const PlayScenario &s = *m_scenario;
    const qint64 gapMs = m_timing->between(s.timing.betweenGamesMs.min, s.timing.betweenGamesMs.max);
    const Time from = now();
    schedulePresses(m_hands->habits(s.player.beforeGame, gapMs, *m_player, *m_timing), from);
    // The bump makes any earlier startGame step that is still pending see a stale generation and
    // do nothing.
    const int generation = ++m_generation;
    m_schedule.at(from + scaled(gapMs), [this, generation] { startGame(generation); });
}

void AutoPlay::startGame(int generation)
{
    // The controller began a game of its own meanwhile.
    if (generation != m_generation || m_stage != Stage::BetweenGames)
        return;
    // A rolling ball of the game before still settles. settle calls startGame again once the
    // playfield is clear.
    if (m_playfield->inPlay()) {
        m_startWhenClear = true;
        return;
    }
    m_startWhenClear = false;
    m_stage = Stage::Game;
    ++m_game;
    m_lifts = 0;
    m_tilted = false;
    m_gameGivenUp = false;
    m_playfield->newGame();
    m_progressDirty = true;
    const Time from = now();
    for (const QString &command : std::as_const(m_scenario->game.start))
        schedulePresses(m_hands->press(command, 0, *m_timing), from);
    // The wait begins once the start's presses are made, in this same turn.
    m_schedule.at(from, [this, game = m_game] {
        // The wait starts only if no lift came first and no other wait is running; otherwise
        // onLift or the running wait carries the game on.
        if (m_stage == Stage::Game && m_game == game && m_lifts == 0 && m_referee->waiting() == Wait::None)
            waitFor(Wait::Lift, QStringLiteral("after the start of game %1").arg(m_game));
    });
}

void AutoPlay::onLift()
{
    // A lift before a controller is known is not judged or played.
    if (m_stage == Stage::Opening || m_stage == Stage::Probing)
        return;
    // The lift is judged a violation, and no second ball is raised.
    if (m_playfield->inPlay()) {
        const char *where = m_playfield->ball() == PlayPlayfield::Ball::Raised ? "waited to be shot" : "was in play";
        m_referee->violate(PlayReferee::LiftWhileBallInPlay,
                           QStringLiteral("a lift while %1 %2").arg(ballName(), QLatin1String(where)));
        return;
    }
    if (m_stage == Stage::BetweenGames) {
        // The controller started a game by itself (on a coin, say): the
        // player's start is not needed any more.
        ++m_generation;
        m_startWhenClear = false;
        m_stage = Stage::Game;
        ++m_game;
        m_lifts = 0;
        m_tilted = false;
        m_gameGivenUp = false;
        m_playfield->newGame();
    }
    // After a tilt, further lifts are neither played nor judged here.
    if (m_tilted)
        return;
    const PlayScenario::Game &game = m_scenario->game;
    // With 3 balls and 1 extra, m_lifts is 4 at the fifth lift, so it is reported as lift 5 and
    // not played.
    if (m_lifts >= game.balls + game.extraBalls) {
        m_referee->violate(PlayReferee::LiftsPerGame,
                           QStringLiteral("lift %1 in game %2, which has %3 balls and %4 extra")
                               .arg(m_lifts + 1)
                               .arg(m_game)
                               .arg(game.balls)
                               .arg(game.extraBalls));
        return;
    }
    // A lift while the referee waits for the extra-ball choice takes the extra ball. A lift during
    // a lift wait answers that wait.
    if (m_referee->waiting() == Wait::Choice) {
        m_referee->extraBall(now());
        ++m_report.extraBalls;
    } else if (m_referee->waiting() == Wait::Lift) {
        m_referee->answered(now());
    }
    raiseBall();
}

void AutoPlay::raiseBall()
{
    // m_lifts is counted before planning, because planBall draws the between-ball presses only
    // when it is above 1.
    ++m_lifts;
    m_playfield->raise();
    m_progressDirty = true;
    const BallPlan plan = planBall();
    const Time from = now();
    // The player's presses while the raised ball waits to be shot.
    schedulePresses(plan.habits, from + scaled(plan.liftMs));
    // The step carries its own copy of the plan and the game's number, so a reset or new game in
    // the meantime can be recognised in shoot.
    m_schedule.at(from + scaled(plan.liftMs + plan.shootMs), [this, plan, game = m_game] { shoot(plan, game); });
}

AutoPlay::BallPlan AutoPlay::planBall()
{
    const PlayScenario &s = *m_scenario;
    PlayRandom &timing = *m_timing;
    BallPlan plan;
    // Draws are made in this fixed order. yellowAtMs, redAtMs and tiltAtMs are drawn whatever the
    // chances gave, while stuckMs and bounceMs are drawn only when their fault is drawn.
    plan.liftMs = timing.between(s.timing.liftMs.min, s.timing.liftMs.max);
    plan.shootMs = timing.between(s.timing.shootMs.min, s.timing.shootMs.max);
    plan.rollMs = timing.between(s.timing.rollMs.min, s.timing.rollMs.max);
    if (m_lifts > 1)
        plan.habits = m_hands->habits(s.player.betweenBalls, plan.shootMs, *m_player, timing);
    // Chances come from the holes, faults and player generators, and all times come from the
    // timing generator.
    plan.yellow = m_holes->chance(s.playfield.yellowRollOverOdds);
    plan.red = m_holes->chance(s.playfield.redRollOverOdds);
    plan.yellowAtMs = timing.between(0, plan.rollMs);
    plan.redAtMs = timing.between(0, plan.rollMs);
    plan.lost = m_faults->chance(s.faults.ballLost);
    if (m_faults->chance(s.faults.ballStuck))
        plan.stuckMs = timing.between(s.faults.stuckMs.min, s.faults.stuckMs.max);
    if (m_faults->chance(s.faults.bounce))
        plan.bounceMs = timing.between(s.faults.bounceMs.min, s.faults.bounceMs.max);
    plan.faultTilt = m_faults->chance(s.faults.tilt);
    plan.playerTilt = m_player->chance(s.player.tilt);
    plan.tiltAtMs = timing.between(0, plan.rollMs);
    return plan;
}

void AutoPlay::shoot(const BallPlan &plan, qint64 game)
{
    // The game was reset meanwhile, and its raised ball with it.
    if (game != m_game || m_playfield->ball() != PlayPlayfield::Ball::Raised)
        return;
    // The shot goes through the cabinet front; a false return means the play has ended.
    if (!cabinet(QStringLiteral("z")))
        return;
    m_playfield->shoot();
    const Time from = now();
    // A roll-over fires only while the ball still rolls. When a bounce is due and the first press
    // went through, the same command goes again after bounceMs.
    const auto rollOver = [this](const QString &command, qint64 bounceMs) {
        if (m_playfield->ball() != PlayPlayfield::Ball::Rolling)
            return;
        if (!cabinet(command) || bounceMs < 0)
            return;
        ++m_report.bounces;
        m_schedule.at(now() + scaled(bounceMs), [this, command] { cabinet(command); });
    };
    // A bouncing ball switch closes twice: the first roll-over, else the hole.
    const qint64 rollOverBounce = plan.yellow || plan.red ? plan.bounceMs : -1;
    if (plan.yellow)
        m_schedule.at(from + scaled(plan.yellowAtMs),
                      [rollOver, rollOverBounce] { rollOver(QStringLiteral("8"), rollOverBounce); });
    if (plan.red)
        m_schedule.at(from + scaled(plan.redAtMs), [rollOver, rollOverBounce, yellow = plan.yellow] {
            rollOver(QStringLiteral("9"), yellow ? -1 : rollOverBounce);
        });
    if (plan.playerTilt || plan.faultTilt)
        m_schedule.at(from + scaled(plan.tiltAtMs), [this, by = plan.playerTilt ? Tilt::Player : Tilt::Fault, game] {
            if (game == m_game && m_stage == Stage::Game && !m_tilted)
                tilt(by);
        });
    if (plan.lost) {
        ++m_report.lostBalls;
        // The ball turns Lost at the time it would have settled, unless a reset has cleared it
        // already.
        m_schedule.at(from + scaled(plan.rollMs), [this] {
            if (m_playfield->ball() == PlayPlayfield::Ball::Rolling)
                m_playfield->lose();
        });
        // The give-up delay after a lost ball is real time, not scaled by speed, like the wait
        // deadlines.
        m_schedule.at(from + scaled(plan.rollMs) + real(m_scenario->giveUpMs), [this, game] { lostBallGiveUp(game); });
        return;
    }
    if (plan.stuckMs > 0)
        ++m_report.stuckBalls;
    // A stuck ball settles stuckMs later than its rollMs alone would give.
    m_schedule.at(from + scaled(plan.rollMs + plan.stuckMs), [this, plan, game] { settle(plan, game); });
}

void AutoPlay::settle(const BallPlan &plan, qint64 game)
{
    // A ball cleared by a reset or lost meanwhile does not settle.
    if (m_playfield->ball() != PlayPlayfield::Ball::Rolling)
        return;
    // Above zero is a 1-based hole number, which also indexes the report's holes by hole - 1; zero
    // or below is out.
    const int hole = m_playfield->settle(*m_holes, m_core.session().state().holesDown);
    const bool bounces = plan.bounceMs >= 0 && !plan.yellow && !plan.red && hole > 0;
    if (hole > 0) {
        ++m_report.holes[std::size_t(hole - 1)];
        // A false return means the play ended while pressing, so nothing further is counted.
        if (!this->hole(hole))
            return;
        if (bounces) {
            ++m_report.bounces;
            m_schedule.at(now() + scaled(plan.bounceMs), [this, hole] { this->hole(hole); });
        }
    } else {
        ++m_report.out;
        if (!cabinet(QStringLiteral("Z")))
            return;
    }
    ++m_report.ballsPlayed;
    m_progressDirty = true;
    // A ball of a game that has ended meanwhile still counts as played, but it is not judged, and
    // no next step is decided for it.
    if (game == m_game && m_stage == Stage::Game) {
        // The expected balls byte is one digit character. For example, a count of 3 gives '3'.
        const int count = m_scenario->rules.ballsByte.counts == PlayScenario::BallsCount::Played
                              ? m_playfield->played()
                              : m_playfield->inHoles();
        if (!m_tilted)
            m_referee->ballSettled(QChar(u'0' + count), now(), QStringLiteral("after %1 settled").arg(ballName()));
        decideNext();
    }
    // A game start that waited for this ball to settle runs now.
    if (m_startWhenClear)
        startGame(m_generation);
}

void AutoPlay::decideNext()
{
    const PlayScenario::Game &game = m_scenario->game;
    const QString settled = QStringLiteral("after %1 settled").arg(ballName());
    // With 3 balls and 1 extra, a lift wait follows balls 1 and 2, the choice wait follows ball 3,
    // and the end wait follows ball 4.
    if (m_tilted) {
        waitFor(Wait::End, QStringLiteral("after the tilt in game %1").arg(m_game));
    } else if (m_lifts < game.balls) {
        waitFor(Wait::Lift, settled);
    } else if (m_lifts < game.balls + game.extraBalls) {
        waitFor(Wait::Choice, settled);
    } else {
        waitFor(Wait::End, QStringLiteral("after the last ball of game %1").arg(m_game));
    }
}

void AutoPlay::waitFor(Wait wait, const QString &what, std::optional<Time> since)
{
    const Time from = since.value_or(now());
    // Starting a wait replaces the referee's previous one. The deadlines here are set afresh from
    // the same time.
    m_referee->startWait(wait, from, what);
    // One wait at a time: its deadlines are kept here, not as steps, so that
    // a fast play does not pile up steps for waits long answered.
    // The probe's wait is the play's opening: no answer in its time, no play.
    const qint64 giveUpMs = wait == Wait::Probe ? m_scenario->rules.probe.withinMs : m_scenario->giveUpMs;
    m_giveUpAt = from + real(giveUpMs);
    m_lateAt = PlaySchedule::kNever;
    // Drawn now, so that the draws do not depend on how late the lift comes.
    if (wait == Wait::Lift && m_player->chance(m_scenario->player.liftButtonWhenLate))
        m_lateAt = from + real(m_scenario->player.lateAfterMs);
}

void AutoPlay::waitDeadlines()
{
    const Time at = now();
    // The late deadline is cleared before pressing, so the lift button is pressed once per wait,
    // and only if the lift is still awaited.
    if (at >= m_lateAt) {
        m_lateAt = PlaySchedule::kNever;
        if (m_referee->waiting() == Wait::Lift)
            control(QStringLiteral("."));
    }
    // The press above may have ended the play, so the give-up deadline is checked only if it still
    // runs.
    if (m_playing && at >= m_giveUpAt) {
        m_giveUpAt = PlaySchedule::kNever;
        giveUp();
    }
}

void AutoPlay::giveUp()
{
    const Wait wait = m_referee->waiting();
    if (wait == Wait::None)
        return;
    // Abandoning lets the referee judge the unanswered wait, which may end the play through a
    // violation.
    m_referee->abandon(now());
    if (!m_playing)
        return;
    if (wait == Wait::Probe) {
        finish(Outcome::CouldNotPlay, QStringLiteral("the controller gave no token within %1 ms of the probe")
                                          .arg(m_scenario->rules.probe.withinMs));
        return;
    }
    // A game given up more than once is counted once.
    if (!m_gameGivenUp) {
        m_gameGivenUp = true;
        ++m_report.gamesGivenUp;
    }
    if (wait == Wait::End) {
        // No reset came: the next game begins all the same.
        endGame();
        return;
    }
    // A game that waits for a lift that does not come is ended as a player
    // would end it: with a tilt.
    tilt(Tilt::GiveUp);
    // A ball still in play settles later, and decideNext, seeing m_tilted, starts the end wait
    // then.
    if (m_playing && !m_playfield->inPlay())
        waitFor(Wait::End, QStringLiteral("after the panel gave game %1 up with a tilt").arg(m_game));
}

void AutoPlay::lostBallGiveUp(qint64 game)
{
    // The step is stale when the game changed or the ball is no longer Lost, for example after a
    // reset cleared it.
    if (game != m_game || m_stage != Stage::Game || m_playfield->ball() != PlayPlayfield::Ball::Lost)
        return;
    // Clearing the lost ball keeps it from blocking the next game's start.
    m_playfield->clear();
    if (!m_gameGivenUp) {
        m_gameGivenUp = true;
        ++m_report.gamesGivenUp;
    }
    if (!m_tilted)
        tilt(Tilt::GiveUp);
    if (m_playing)
        waitFor(Wait::End, QStringLiteral("after the panel gave game %1 up with a tilt (a ball was lost)").arg(m_game));
}

void AutoPlay::tilt(Tilt by)
{
    // The tilt is recorded only if its command went out. A give-up tilt is counted in neither tilt
    // counter.
    if (!cabinet(QStringLiteral("t")))
        return;
    m_tilted = true;
    if (by == Tilt::Player)
        ++m_report.playerTilts;
    else if (by == Tilt::Fault)
        ++m_report.faultTilts;
}

void AutoPlay::onReset()
{
    // Resets outside a game are not acted on here; the referee has already seen them in
    // handleMessage.
    if (m_stage != Stage::Game)
        return;
    const Wait wait = m_referee->waiting();
    // A reset answers an end wait or declines the extra ball. During any other wait it is judged
    // as that wait abandoned.
    if (wait == Wait::End || wait == Wait::Choice)
        m_referee->answered(now());
    else if (wait != Wait::None)
        // A reset while balls remain: the lift that was due never comes.
        m_referee->abandon(now());
    if (m_playing)
        endGame();
}

void AutoPlay::endGame()
{
    // Ending a game bumps the generation, so pending steps of the game's start see a stale value.
    ++m_report.games;
    ++m_generation;
    m_giveUpAt = PlaySchedule::kNever;
    m_lateAt = PlaySchedule::kNever;
    m_tilted = false;
    // The reset takes back a raised ball and forgets a lost one; a rolling
    // ball still settles.
    if (m_playfield->ball() != PlayPlayfield::Ball::Rolling)
        m_playfield->clear();
    m_progressDirty = true;
    beginBetweenGames();
}

template <typename F> void AutoPlay::act(F &&work)
{
    // While m_acting is set, the session's command signal is not taken for the user, and messages
    // from the link are deferred rather than handled inside the press.
    m_acting = true;
    work();
    m_acting = false;
    m_sent = true;
    // Deferred messages replay in their order of arrival. The replay stops if one of them ended
    // the play; each replayed message kicks an advance.
    while (!m_deferred.empty() && m_playing) {
        const auto [message, link] = m_deferred.front();
        m_deferred.pop_front();
        onMessage(message, link);
    }
}

bool AutoPlay::canAct(bool cabinetFront)
{
    if (!m_playing)
        return false;
    QString why;
    // A link that has closed ends the play; callers take false as the end of the step.
    if (!m_core.router().takesCommands(&why)) {
        finish(Outcome::CouldNotPlay, QStringLiteral("the link closed: %1").arg(why));
        return false;
    }
    // The cabinet front takes input only while a controller is known.
    if (cabinetFront && !m_core.session().state().cabinetFrontEnabled) {
        finish(Outcome::CouldNotPlay, QStringLiteral("the cabinet front is off: the controller is gone"));
        return false;
    }
    return true;
}

bool AutoPlay::control(const QString &command)
{
    if (!canAct(false))
        return false;
    act([&] { m_core.session().controlPressed(command); });
    m_referee->commandSent(command, now());
    // Buttons that PlayPlayer marks as held are counted, so that Release presses and finish can
    // let each one go.
    if (PlayPlayer::held(command))
        ++m_held;
    // Both coin commands are counted in the report.
    if (command == QLatin1String("0") || command == QLatin1String(")"))
        ++m_report.coins;
    return true;
}

bool AutoPlay::cabinet(const QString &command)
{
    if (!canAct(true))
        return false;
    act([&] { m_core.session().controlPressed(command); });
    m_referee->commandSent(command, now());
    return true;
}

bool AutoPlay::hole(int index)
{
    if (!canAct(true))
        return false;
    act([&] { m_core.session().holePressed(index, true); });
    // The referee sees the hole's protocol command as though it had been sent as text.
    m_referee->commandSent(Proto::holeCommand(index), now());
    return true;
}

void AutoPlay::perform(const PlayPlayer::Press &press)
{
    using Kind = PlayPlayer::Press::Kind;
    switch (press.kind) {
    case Kind::Control:
        control(press.command);
        break;
    case Kind::Release:
        // A release comes only when a button is held, so a scheduled release after finish, or with
        // nothing held, sends nothing.
        if (m_held > 0 && canAct(false)) {
            act([&] { m_core.session().controlPressed(Proto::kRelease); });
            m_referee->commandSent(Proto::kRelease, now());
            --m_held;
        }
        break;
    case Kind::KnobLeft:
    case Kind::KnobRight:
        if (canAct(false)) {
            // The knob's left half turns it left, its right half right.
            act([&] { m_core.session().knobPressed(press.kind == Kind::KnobLeft ? 0.25 : 0.75, 1.0); });
            m_referee->commandSent(press.kind == Kind::KnobLeft ? QStringLiteral("<") : QStringLiteral(">"), now());
        }
        break;
    }
}

void AutoPlay::schedulePresses(const QList<PlayPlayer::Press> &presses, Time from)
{
    // Each press is timed from the given start by its own offset, at the play's speed.
    for (const PlayPlayer::Press &press : presses)
        m_schedule.at(from + scaled(press.atMs), [this, press] { perform(press); });
}

void AutoPlay::sendProbe()
{
    // Without a link that takes commands, no probe goes out, and the probe wait gives up in its
    // time.
    if (m_core.router().takesCommands()) {
        m_core.router().send(Proto::kProbe, TrafficRow::Origin::Auto);
        m_sent = true;
    }
}

void AutoPlay::onViolation(int rule, const QString &text)
{
    if (!m_playing)
        return;
    // The rule number indexes the report's rules in the order start built them.
    PlayReport::Rule &r = m_report.rules[rule];
    // The notice row, and so the log, names the rule.
    const QString notice = QStringLiteral("Auto-play: rule %1: %2").arg(r.id, text);
    m_core.traffic().notice(notice);
    // The notice just added is the last row, so the row's serial is one below the end serial.
    const qint64 row = m_core.traffic().model()->rows().endSerial() - 1;
    const QDateTime time = QDateTime::currentDateTimeUtc();
    // The first breach is recorded once; the last is overwritten with each breach.
    if (r.count == 0) {
        r.first = time;
        r.firstRow = row;
        r.firstText = notice;
    }
    ++r.count;
    r.last = time;
    r.lastRow = row;
    r.lastText = notice;
    m_progressDirty = true;
    emit violation(r.id, text);
    if (m_scenario->stopOnViolation)
        finish(Outcome::StoppedOnViolation,
               QStringLiteral("rule %1 was broken, and the scenario stops on a violation").arg(r.id));
}

void AutoPlay::finish(Outcome outcome, const QString &why)
{
    // A second finish, for example from a step that is already unwinding, changes nothing.
    if (!m_playing)
        return;
    m_playing = false;
    // Pending steps, the clock, the progress timer and deferred messages are all dropped before
    // anything else is sent, so no step of the play runs after this.
    m_schedule.clear();
    m_clock->cancel();
    m_progressTimer.stop();
    m_deferred.clear();
    // A button the player holds is let go, as a hand would be.
    for (; m_held > 0 && m_core.router().takesCommands(); --m_held)
        act([&] { m_core.session().controlPressed(Proto::kRelease); });
    if (m_sent)
        m_core.router().flushLocal();
    m_sent = false;
    m_report.outcome = outcome;
    m_report.why = why;
    m_report.ended = QDateTime::currentDateTimeUtc();
    m_report.elapsedMs = duration_cast<milliseconds>(now() - m_start).count();
    // m_playing is already false, so report() uses the stored elapsed time. The filled report is
    // kept, so report() after the play returns it.
    const PlayReport final = report();
    m_report = final;
    emit progressChanged(progress());
    emit finished(final);
}

void AutoPlay::emitProgress()
{
    // When something changed, else once a second for the time.
    const Time at = now();
    // For example, with no change and 400 ms since the last signal, this tick sends nothing.
    if (!m_progressDirty && at - m_lastProgress < kProgressAtLeast)
        return;
    m_progressDirty = false;
    m_lastProgress = at;
    emit progressChanged(progress());
}
