// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// What a play is to do, read from a scenario file (JSON): how many games or
// for how long, how fast, the game's shape, the player's and the
// playfield's timing and odds, the faults to make, and what the controller
// is expected to answer. Every field has a default; a file names only what
// it changes. Times are in milliseconds: those of the player and the
// playfield are the scenario's own and pass faster at a higher speed; the
// limits of the rules and the waits for the controller are real time at any
// speed, since the controller answers in real time.
struct PlayScenario
{
    // A larger file is refused before it is read.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    static constexpr int kHoles = 25;
    static constexpr int kMaxExpectations = 32;
    // The longest message a scenario may name.
    static constexpr int kMaxMessage = 64;

    // A range of milliseconds, both ends included.
    struct Range
    {
        qint64 min = 0;
        qint64 max = 0;
    };

    // What the balls byte counts, and so what it must show after a ball.
    enum class BallsCount { Played, InHoles };

    // The phases a "never" expectation can name.
    enum class Phase { BallWaiting, BallRolling, BallInPlay, BetweenBalls, BetweenGames, Tilted, Game };

    struct Game
    {
        int balls = 5;
        int extraBalls = 0;
        // The player's commands that start a game, after the coins.
        QStringList start{QStringLiteral(".")};
    };
    struct Timing
    {
        Range liftMs{200, 400};
        Range shootMs{400, 1500};
        Range rollMs{600, 1500};
        Range pressMs{80, 250};
        Range betweenGamesMs{1000, 3000};
    };
    struct Playfield
    {
        std::array<double, kHoles> holeWeights = filled(1.0);
        double outOdds = 0.05;
        double yellowRollOverOdds = 0.15;
        double redRollOverOdds = 0.15;
    };
    // What the player does at one moment: coins (how many, and the chance
    // that one is the ten-credit button), and the chances of one press of a
    // feature button (A-F, R), a player button, the knob and the golden button.
    struct Habits
    {
        Range coins{0, 0};
        double tenCredits = 0;
        double feature = 0;
        double playerButton = 0;
        double knob = 0;
        double golden = 0;
    };
    struct Player
    {
        Habits beforeGame{{1, 1}};
        Habits betweenBalls;
        // The chance of pressing the lift-ball button when the lift is late,
        // and after how long (real time, like the controller's answers).
        double liftButtonWhenLate = 0;
        qint64 lateAfterMs = 2000;
        // The chance, per ball, of nudging the cabinet into a tilt while it rolls.
        double tilt = 0;
    };
    // What goes wrong on the playfield, each a chance per ball.
    struct Faults
    {
        double ballLost = 0;
        double ballStuck = 0;
        Range stuckMs{2000, 5000};
        double bounce = 0;
        Range bounceMs{2, 20};
        double tilt = 0;
    };
    struct Rules
    {
        struct Timed
        {
            bool on = true;
            qint64 withinMs = 0;
        };
        Timed probe{true, 3000};
        Timed lift{true, 3000};
        bool liftWhileBallInPlay = true;
        bool liftsPerGame = true;
        struct BallsByte
        {
            bool on = true;
            BallsCount counts = BallsCount::Played;
            qint64 windowMs = 1000;
        } ballsByte;
        Timed silence{true, 2000};
        struct GameEnd
        {
            bool on = true;
            qint64 withinMs = 5000;
            // The ballboard must open before the reset.
            bool open = true;
        } gameEnd;
    };
    // "After X expect Y within T" or "never Y while S". A message is written
    // as it crosses the link, or as a class: "<hole>" (A to Y),
    // "<roll-over>" (8, 9), "<balls-byte>".
    struct Expectation
    {
        enum class Kind { After, Never };
        QString id;
        Kind kind = Kind::After;
        QString after;
        QString expect;
        qint64 withinMs = 1000;
        Phase phase = Phase::Game;
    };

    // The scenario's name: its "name" field, else the file's base name.
    QString name;
    std::optional<quint64> seed;
    std::optional<qint64> games;
    std::optional<qint64> durationMs;
    // 1 real time, N times faster, 0 as fast as the controller answers.
    double timeScale = 1.0;
    bool stopOnViolation = false;
    // How long the panel waits for an answer at most before it gives up on
    // it (the game, or at the start the whole play).
    qint64 giveUpMs = 10000;
    Game game;
    Timing timing;
    Playfield playfield;
    Player player;
    Faults faults;
    Rules rules;
    QList<Expectation> expectations;

    // The scenario in the file's bytes; nothing, with the reason naming the
    // field in *error, when the text is not a scenario. `fallbackName`
    // names a scenario without a "name".
    static std::optional<PlayScenario> fromJson(const QByteArray &json, const QString &fallbackName, QString *error);
    // The same from a file, bounded before it is read.
    static std::optional<PlayScenario> load(const QString &path, QString *error);

    // The ids of the built-in rules, in the order reports list them.
    static const QStringList &ruleIds();
    static QString phaseName(Phase phase);
    static QString ballsCountName(BallsCount counts);

private:
    static constexpr std::array<double, kHoles> filled(double value)
    {
        std::array<double, kHoles> all{};
        for (double &w : all)
            w = value;
        return all;
    }
};
