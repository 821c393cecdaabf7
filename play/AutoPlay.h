// SPDX-License-Identifier: MIT
#pragma once

#include "play/PlayClock.h"
#include "play/PlayPlayer.h"
#include "play/PlayProgress.h"
#include "play/PlayReferee.h"
#include "play/PlayReport.h"
#include "play/PlayScenario.h"
#include "play/PlaySchedule.h"
#include "traffic/TrafficRow.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <memory>
#include <optional>

class PanelCore;
class PlayPlayfield;
class PlayRandom;

// The panel plays by itself: a player and a playfield that work the panel
// through the same entry points as a click or a key (so every command is
// listed, logged and sent as a person's, on whichever link is open), and a
// referee that judges the controller's answers by the scenario's rules.
// Each violation is a notice row in the traffic list (and so in the log),
// naming its rule, and is counted in the report.
//
// A play runs on the event loop and never waits on it: its steps are timed
// by a clock (tests give one they move by hand). At speed 0 each step comes
// as soon as the answer it waits for came.
//
// Reproducible: the same seed, scenario and controller answers give the
// same commands, on any machine.
class AutoPlay : public QObject
{
    Q_OBJECT
public:
    using Time = PlayClock::Time;

    // What the window or the command line asks beyond the scenario; each
    // given value wins over the scenario's.
    struct Options
    {
        std::optional<qint64> games;
        std::optional<qint64> durationMs;
        std::optional<quint64> seed;
        std::optional<double> timeScale;
    };

    // Plays on this panel, by the steady clock.
    explicit AutoPlay(PanelCore &core, QObject *parent = nullptr);
    // By the clock given (tests).
    AutoPlay(PanelCore &core, std::unique_ptr<PlayClock> clock, QObject *parent = nullptr);
    ~AutoPlay() override;

    // Starts a play; false when one runs already. Everything else (no link,
    // no controller) ends the play with the outcome CouldNotPlay, from the
    // event loop, through finished().
    bool start(const PlayScenario &scenario, const Options &options = {});
    // Ends the play now: Stop (the default), or another outcome with its reason.
    void stop(PlayReport::Outcome outcome = PlayReport::Outcome::Stopped, const QString &why = QString());
    // The user worked the panel (a click or a key): the play stops first,
    // and the report says why. A control that gives a command stops the
    // play by itself; the window calls this for the others (a hole put up,
    // a test button).
    void userTouchedPanel();

    bool isPlaying() const { return m_playing; }
    PlayProgress progress() const;
    // The report of the play running, or of the last one.
    PlayReport report() const;
    quint64 seed() const { return m_report.seed; }

signals:
    void started(quint64 seed);
    // The game, the ball or the violations changed (at most ten times a
    // second), and once a second while playing.
    void progressChanged(const PlayProgress &progress);
    void violation(const QString &ruleId, const QString &text);
    void finished(const PlayReport &report);

private:
    struct BallPlan;

    void onMessage(const QString &message, TrafficRow::Link link);
    void handleMessage(const QString &message);
    PlayReferee::Phase phaseNow() const;
    void onUserCommand();
    void advance();
    void kick();
    void arm();

    void opening();
    void onToken();
    void beginBetweenGames();
    void startGame(int generation);
    void onLift();
    void raiseBall();
    BallPlan planBall();
    void shoot(const BallPlan &plan, qint64 game);
    void settle(const BallPlan &plan, qint64 game);
    void decideNext();
    void onReset();
    void endGame();
    void waitFor(PlayReferee::Wait wait, const QString &what, std::optional<Time> since = std::nullopt);
    void waitDeadlines();
    void giveUp();
    void lostBallGiveUp(qint64 game);
    enum class Tilt { Player, Fault, GiveUp };
    void tilt(Tilt by);

    // The player's hands: each goes through the session's entry points.
    bool control(const QString &command);
    bool cabinet(const QString &command);
    bool hole(int index);
    void perform(const PlayPlayer::Press &press);
    void schedulePresses(const QList<PlayPlayer::Press> &presses, Time from);
    bool canAct(bool cabinetFront);
    template <typename F> void act(F &&work);

    void onViolation(int rule, const QString &text);
    void sendProbe();
    void finish(PlayReport::Outcome outcome, const QString &why);
    void emitProgress();

    Time now() const { return m_clock->now(); }
    // Scenario milliseconds as real time at the play's speed.
    Time scaled(qint64 ms) const;
    static Time real(qint64 ms) { return std::chrono::milliseconds(ms); }
    QString ballName() const;

    PanelCore &m_core;
    std::unique_ptr<PlayClock> m_clock;
    PlaySchedule m_schedule;
    QTimer m_progressTimer;

    std::optional<PlayScenario> m_scenario;
    std::optional<qint64> m_games;
    std::optional<qint64> m_durationMs;
    double m_timeScale = 1;
    std::unique_ptr<PlayRandom> m_holes;
    std::unique_ptr<PlayRandom> m_timing;
    std::unique_ptr<PlayRandom> m_player;
    std::unique_ptr<PlayRandom> m_faults;
    std::unique_ptr<PlayReferee> m_referee;
    std::unique_ptr<PlayPlayfield> m_playfield;
    std::unique_ptr<PlayPlayer> m_hands;
    PlayReport m_report;

    bool m_playing = false;
    Time m_start{0};
    enum class Stage { Opening, Probing, BetweenGames, Game } m_stage = Stage::Opening;
    qint64 m_game = 0;
    int m_lifts = 0;
    bool m_tilted = false;
    bool m_gameGivenUp = false;
    // A game's start waits until the last ball of the game before has settled.
    bool m_startWhenClear = false;
    // Bumped when a game starts or ends: steps of the moment before see it and do nothing.
    int m_generation = 0;
    // The wait's own deadlines: it is given up, or the player presses the
    // lift-ball button while a lift is late.
    Time m_giveUpAt = PlaySchedule::kNever;
    Time m_lateAt = PlaySchedule::kNever;
    // Buttons the player holds down: let go when the play ends.
    int m_held = 0;
    bool m_acting = false;
    bool m_sent = false;
    bool m_kickPending = false;
    bool m_progressDirty = false;
    Time m_lastProgress{0};
    // Messages that came while the player's hand was on a control.
    std::deque<std::pair<QString, TrafficRow::Link>> m_deferred;
};
