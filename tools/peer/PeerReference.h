// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class PeerChannel;
class QCommandLineParser;
class QIODevice;

// A simple, correct controller to test the panel's auto-play against: it
// answers the probe with its token, counts credits from the coins, starts a
// game on the lift-ball button while it has a credit, lifts a ball after each
// settled ball while balls remain (and an extra ball for a credit, up to a
// number), sends the balls byte after each ball, lights the roll-over lamps
// on their hits, and opens the ballboard and resets after the last ball or a
// tilt. A hole that already holds a ball counts once (a bouncing switch).
//
// Faults can be planted at a game and ball, each caught by one of the
// panel's rules: a double lift, a missing lift, a wrong balls byte, silence
// (its messages held back for a while from that ball's lift on), and no
// reset at the game's end.
class PeerReference : public QObject
{
    Q_OBJECT
public:
    enum class Fault { DoubleLift, MissingLift, WrongBallsByte, Silence, NoReset };
    struct Planted
    {
        Fault fault = Fault::MissingLift;
        int game = 1;
        // The ball lifted (double and missing lift, silence) or settled
        // (the balls byte); the game's end ignores it.
        int ball = 2;
    };
    struct Options
    {
        QByteArray token = "{Reference}";
        int balls = 5;
        int extraBalls = 0;
        // The balls byte counts the balls in holes, else the balls played.
        bool countInHoles = false;
        QList<Planted> faults;
        std::chrono::milliseconds silence{8000};
    };
    // Messages held back during a silence, at most.
    static constexpr qsizetype kMaxHeld = 4096;

    PeerReference(PeerChannel &channel, QIODevice &out, const Options &options, QObject *parent = nullptr);

    // Announces the token.
    void start();

    // "double-lift", "missing-lift", "wrong-balls-byte", "silence",
    // "no-reset", each optionally followed by ":GAME" and ":BALL".
    static std::optional<Planted> parseFault(const QString &text, QString *error);
    static QString faultName(Fault fault);

    // The command line of the mode: its options, and the run (its exit code).
    static void addOptions(QCommandLineParser &parser);
    static bool isAsked(const QCommandLineParser &parser);
    static std::optional<Options> readOptions(const QCommandLineParser &parser, QString *error);
    // Plays the controller on the channel until the link fails or the
    // program is ended; 1 for a mistake in the options or a failed link.
    static int run(const QCommandLineParser &parser, PeerChannel &channel, QIODevice &out);

signals:
    void finished(int exitCode);
    void notice(const QString &text);

private:
    void receive(const QByteArray &message);
    void startGame();
    void lift();
    void settle(bool inHole);
    void endGame(const char *why);
    void send(const QByteArray &message);
    void releaseHeld();
    bool planted(Fault fault, int ball) const;
    void print(const QString &line);

    PeerChannel &m_channel;
    QIODevice &m_out;
    Options m_options;
    qint64 m_credits = 0;
    bool m_inGame = false;
    int m_game = 0;
    int m_lifted = 0;
    int m_played = 0;
    int m_inHoles = 0;
    int m_extras = 0;
    bool m_ballOut = false;
    quint32 m_holes = 0;
    // A silence: messages held back until the timer ends it.
    bool m_silent = false;
    QByteArrayList m_held;
    QTimer m_silence;
};
