// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// What a play did and found, as a value: the summary, each rule with its
// violations (how many, the first and the last with their rows in the
// traffic list) and the controller's answer times, and where the balls fell
// beside the scenario's odds. Saved as JSON or as text.
struct PlayReport
{
    enum class Outcome {
        Playing,
        // Every game asked for was played, or the time asked for is over.
        Finished,
        // Stop was chosen.
        Stopped,
        // The user worked the panel.
        StoppedByUser,
        StoppedOnViolation,
        // The program was asked to end (SIGTERM, SIGINT).
        Terminated,
        // No link, no controller, or the link went during the play.
        CouldNotPlay,
    };
    enum class Format { Json, Text };

    struct Rule
    {
        QString id;
        // What the rule checks, in a line.
        QString checks;
        bool on = true;
        qint64 count = 0;
        QDateTime first;
        QDateTime last;
        // The violations' notice rows: their serial numbers in the traffic
        // list (-1: none) and their texts.
        qint64 firstRow = -1;
        qint64 lastRow = -1;
        QString firstText;
        QString lastText;
        // The controller's answers the rule waited for, and their times.
        bool timed = false;
        qint64 answers = 0;
        double medianMs = 0;
        double p99Ms = 0;
        double longestMs = 0;
    };

    QString scenario;
    quint64 seed = 0;
    double timeScale = 1;
    std::optional<qint64> gamesAsked;
    std::optional<qint64> durationAskedMs;
    QDateTime started;
    QDateTime ended;
    qint64 elapsedMs = 0;
    Outcome outcome = Outcome::Playing;
    // Why the play ended, in a sentence.
    QString why;

    qint64 games = 0;
    qint64 ballsPlayed = 0;
    qint64 extraBalls = 0;
    qint64 playerTilts = 0;
    qint64 faultTilts = 0;
    qint64 lostBalls = 0;
    qint64 stuckBalls = 0;
    qint64 bounces = 0;
    qint64 coins = 0;
    // Games the panel gave up on, the controller having stopped answering.
    qint64 gamesGivenUp = 0;

    QList<Rule> rules;
    // Balls that settled in each hole (hole 1 first) and through the ball return.
    std::array<qint64, 25> holes{};
    qint64 out = 0;
    // The scenario's odds: each hole's weight, and the chance of the ball return.
    std::array<double, 25> weights{};
    double outOdds = 0;

    // How late the player's and the playfield's steps came against the
    // scenario's time (only telling when the speed is not 0).
    qint64 steps = 0;
    double latenessMedianMs = 0;
    double latenessP99Ms = 0;
    double latenessLongestMs = 0;

    qint64 violations() const;
    // The program's exit code for the play: 0 no violation, 1 violations,
    // 2 it could not play.
    int exitCode() const;
    static QString outcomeName(Outcome outcome);
    // "real time", "10 times faster", "as fast as the controller answers".
    static QString speedText(double timeScale);

    QJsonObject toJson() const;
    QString toText() const;
    // JSON for a name ending in ".json", text otherwise.
    static Format formatFor(const QString &path);
    // Written whole or not at all; false with the reason in *error.
    bool save(const QString &path, QString *error = nullptr) const;
    bool save(const QString &path, Format format, QString *error = nullptr) const;
};
