// SPDX-License-Identifier: MIT
#include "tools/peer/PeerReference.h"

#include "tools/peer/PeerChannel.h"
#include "tools/peer/PeerText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIODevice>
#include <QRegularExpression>
#include <QTextStream>
#include <QTime>

namespace {

// The order must follow the Fault enum: faultName and parseFault convert between a name and a
// Fault by its index here.
const QStringList kFaultNames{"double-lift", "missing-lift", "wrong-balls-byte", "silence", "no-reset"};

const QString kReference = QStringLiteral("reference");
const QString kBalls = QStringLiteral("balls");
const QString kExtraBalls = QStringLiteral("extra-balls");
const QString kBallsByte = QStringLiteral("balls-byte");
const QString kFault = QStringLiteral("fault");
const QString kSilenceMs = QStringLiteral("silence-ms");

// Sets the high bit over the digit: a count of 3 gives '3' with 0x80 added, the byte 0xB3.
QByteArray ballsByte(int count)
{
    return QByteArray(1, char(0x80 | ('0' + count)));
}

} // namespace

PeerReference::PeerReference(PeerChannel &channel, QIODevice &out, const Options &options, QObject *parent)
    : QObject(parent), m_channel(channel), m_out(out), m_options(options)
{
    m_silence.setSingleShot(true);
    connect(&m_channel, &PeerChannel::received, this, &PeerReference::receive);
    connect(&m_channel, &PeerChannel::failed, this, [this](const QString &reason) {
        emit notice(QStringLiteral("link lost: %1").arg(reason));
        emit finished(1);
    });
    connect(&m_silence, &QTimer::timeout, this, &PeerReference::releaseHeld);
}

void PeerReference::start()
{
    send(m_options.token);
}

void PeerReference::receive(const QByteArray &message)
{
    if (message == "?") {
        send(m_options.token);
    } else if (message == "0" || message == ")") {
        // "0" adds one credit and ")" ten; a game and each extra ball take one.
        m_credits += message == "0" ? 1 : 10;
    } else if (message == ".") {
        if (!m_inGame && m_credits > 0)
            startGame();
    } else if (message == "8" || message == "9") {
        send(message == "8" ? "7" : "5");
    } else if (message == "t") {
        if (m_inGame)
            endGame("tilted");
    } else if (message == "Z") {
        if (m_inGame && m_ballOut)
            settle(false);
    } else if (message.size() == 1 && message[0] >= 'A' && message[0] <= 'Y') {
        // The letters map to bits 1 to 25 of m_holes, so 'A' gives 2 and 'C' gives 8; bit 0 is
        // never set.
        const quint32 bit = quint32(1) << (message[0] - 'A' + 1);
        // A switch that bounces, or a ball that settles after the game: once.
        if (m_inGame && m_ballOut && !(m_holes & bit)) {
            m_holes |= bit;
            settle(true);
        }
    } else if (message == "\\") {
        // Leaves the game without endGame: nothing is sent or printed, and the counters keep their
        // values until the next startGame.
        m_inGame = false;
    }
    // Everything else (the other buttons, the knob, the panel's token, the
    // echoes of our own messages on the local link) asks nothing of us.
}

void PeerReference::startGame()
{
    // Takes the credit that the "." check found, numbers games from 1, and clears every per-game
    // count before the first lift.
    --m_credits;
    m_inGame = true;
    ++m_game;
    m_lifted = 0;
    m_played = 0;
    m_inHoles = 0;
    m_extras = 0;
    m_holes = 0;
    m_ballOut = false;
    lift();
}

bool PeerReference::planted(Fault fault, int ball) const
{
    for (const Planted &p : m_options.faults) {
        // NoReset matches on the game alone, which is why endGame passes ball 0; the other kinds
        // also need the ball, and duplicates count as one.
        if (p.fault == fault && p.game == m_game && (fault == Fault::NoReset || p.ball == ball))
            return true;
    }
    return false;
}

void PeerReference::lift()
{
    const int ball = m_lifted + 1;
    // Skipped while a silence is running; checked before the missing lift, so both can hit the
    // same ball.
    if (planted(Fault::Silence, ball) && !m_silent) {
        print(QStringLiteral("planted: silence for %1 ms from the lift of ball %2 of game %3")
                  .arg(m_options.silence.count())
                  .arg(ball)
                  .arg(m_game));
        m_silent = true;
        m_silence.start(m_options.silence);
    }
    if (planted(Fault::MissingLift, ball)) {
        print(QStringLiteral("planted: no lift for ball %1 of game %2").arg(ball).arg(m_game));
        // m_ballOut stays false, so "Z" and the hole letters are ignored and the game stays on
        // until a tilt or a "\\".
        return;
    }
    m_lifted = ball;
    m_ballOut = true;
    send("l");
    if (planted(Fault::DoubleLift, ball)) {
        print(QStringLiteral("planted: a second lift for ball %1 of game %2").arg(ball).arg(m_game));
        // The second "l" changes no state: the reference still counts one ball out.
        send("l");
    }
}

void PeerReference::settle(bool inHole)
{
    m_ballOut = false;
    ++m_played;
    if (inHole)
        ++m_inHoles;
    // With in-holes, a ball settled by "Z" raises m_played but not the count: after two holes and
    // one "Z" the byte carries 2, against 3 for played.
    int count = m_options.countInHoles ? m_inHoles : m_played;
    // Keyed on the ball just settled; only the byte sent is one too high, the counters stay right.
    if (planted(Fault::WrongBallsByte, m_played)) {
        print(QStringLiteral("planted: a wrong balls byte after ball %1 of game %2").arg(m_played).arg(m_game));
        ++count;
    }
    send(ballsByte(count));
    if (m_played < m_options.balls) {
        lift();
    } else if (m_extras < m_options.extraBalls && m_credits > 0) {
        --m_credits;
        ++m_extras;
        lift();
    } else {
        endGame("over");
    }
}

void PeerReference::endGame(const char *why)
{
    m_inGame = false;
    m_ballOut = false;
    // "h" goes before "q"; with no-reset planted for this game only "h" is sent.
    send("h");
    if (planted(Fault::NoReset, 0))
        print(QStringLiteral("planted: no reset at the end of game %1").arg(m_game));
    else
        send("q");
    print(QStringLiteral("game %1 %2: %3 balls, %4 in holes, %5 extra, %6 credits left")
              .arg(m_game)
              .arg(QLatin1String(why))
              .arg(m_played)
              .arg(m_inHoles)
              .arg(m_extras)
              .arg(m_credits));
}

void PeerReference::send(const QByteArray &message)
{
    if (!m_silent) {
        m_channel.send(message);
        return;
    }
    // During a silence messages queue in order up to kMaxHeld; any beyond that are dropped, not
    // sent later.
    if (m_held.size() < kMaxHeld)
        m_held.append(message);
}

void PeerReference::releaseHeld()
{
    // Cleared first and the list swapped out, so the held messages go straight to the channel in
    // order and m_held starts empty.
    m_silent = false;
    const QByteArrayList held = std::exchange(m_held, {});
    for (const QByteArray &message : held)
        m_channel.send(message);
}

void PeerReference::print(const QString &line)
{
    m_out.write((QTime::currentTime().toString(u"HH:mm:ss.zzz") + u' ' + line + u'\n').toUtf8());
}

QString PeerReference::faultName(Fault fault)
{
    return kFaultNames.value(int(fault));
}

std::optional<PeerReference::Planted> PeerReference::parseFault(const QString &text, QString *error)
{
    // GAME takes up to six digits and BALL up to three; a single number is the game, so
    // "silence:2:3" means game 2, ball 3, and "no-reset" keeps game 1, ball 2.
    static const QRegularExpression form(QStringLiteral("^([a-z-]+)(?::([0-9]{1,6}))?(?::([0-9]{1,3}))?$"));
    const QRegularExpressionMatch m = form.match(text);
    const qsizetype kind = m.hasMatch() ? kFaultNames.indexOf(m.captured(1)) : -1;
    Planted planted;
    if (kind >= 0) {
        planted.fault = Fault(kind);
        if (m.hasCaptured(2))
            planted.game = m.captured(2).toInt();
        if (m.hasCaptured(3))
            planted.ball = m.captured(3).toInt();
    }
    // Also refuses zero, which the pattern lets through, and any name not in kFaultNames.
    if (kind < 0 || planted.game < 1 || planted.ball < 1) {
        if (error)
            *error = QStringLiteral("--fault %1: say KIND[:GAME[:BALL]], KIND one of %2, GAME and BALL from 1")
                         .arg(text, kFaultNames.join(u", "));
        return std::nullopt;
    }
    return planted;
}

void PeerReference::addOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        {kReference, QStringLiteral("Play a simple, correct controller for the panel's auto-play (see above).")},
        {kBalls, QStringLiteral("With --reference: balls in a game (default 5)."), QStringLiteral("n"),
         QStringLiteral("5")},
        {kExtraBalls, QStringLiteral("With --reference: extra balls a game may have, one a credit (default 0)."),
         QStringLiteral("n"), QStringLiteral("0")},
        {kBallsByte,
         QStringLiteral("With --reference: what the balls byte counts, played or in-holes (default played)."),
         QStringLiteral("count"), QStringLiteral("played")},
        {kFault,
         QStringLiteral("With --reference: plant a fault, KIND[:GAME[:BALL]] (default game 1, ball 2); KIND is %1. "
                        "May be given more than once.")
             .arg(kFaultNames.join(u", ")),
         QStringLiteral("fault")},
        {kSilenceMs, QStringLiteral("With --reference: how long the silence fault holds messages back (default 8000)."),
         QStringLiteral("ms"), QStringLiteral("8000")},
    });
}

bool PeerReference::isAsked(const QCommandLineParser &parser)
{
    return parser.isSet(kReference);
}

std::optional<PeerReference::Options> PeerReference::readOptions(const QCommandLineParser &parser, QString *error)
{
    Options options;
    bool ballsOk = false;
    bool extraOk = false;
    bool silenceOk = false;
    // The defaults from addOptions give every value; text that is not a number leaves its flag
    // false and is refused below.
    options.balls = parser.value(kBalls).toInt(&ballsOk);
    options.extraBalls = parser.value(kExtraBalls).toInt(&extraOk);
    options.silence = std::chrono::milliseconds(parser.value(kSilenceMs).toInt(&silenceOk));
    const QString counts = parser.value(kBallsByte);
    const auto refuse = [error](const QString &why) -> std::optional<Options> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!ballsOk || options.balls < 1 || options.balls > 25 || !extraOk || options.extraBalls < 0 ||
        options.extraBalls > 25)
        return refuse(QStringLiteral("--balls needs 1 to 25 and --extra-balls 0 to 25"));
    if (!silenceOk || options.silence.count() < 0)
        return refuse(QStringLiteral("--silence-ms needs a number of milliseconds"));
    if (counts != QLatin1String("played") && counts != QLatin1String("in-holes"))
        return refuse(QStringLiteral("--balls-byte is played or in-holes"));
    options.countInHoles = counts == QLatin1String("in-holes");
    for (const QString &text : parser.values(kFault)) {
        QString problem;
        const std::optional<Planted> planted = parseFault(text, &problem);
        if (!planted)
            return refuse(problem);
        options.faults << *planted;
    }
    return options;
}

int PeerReference::run(const QCommandLineParser &parser, PeerChannel &channel, QIODevice &out)
{
    QTextStream err(stderr);
    QString error;
    std::optional<Options> options = readOptions(parser, &error);
    // The token is decoded only here; one that fails clears the options, so its error is reported
    // below like any other.
    if (options && parser.isSet(QStringLiteral("token"))) {
        const std::optional<QByteArray> token = PeerText::decode(parser.value(QStringLiteral("token")), &error);
        if (token)
            options->token = *token;
        else
            options.reset();
    }
    // The channel is opened only once the options are good; either failure prints the error and
    // returns 1 without starting the loop.
    if (!options || !channel.open(&error)) {
        err << error << Qt::endl;
        return 1;
    }
    PeerReference reference(channel, out, *options);
    // Queued, so an exit asked for before exec() starts, as by a link failing during start(),
    // still reaches the running loop.
    QObject::connect(&reference, &PeerReference::finished, qApp, &QCoreApplication::exit, Qt::QueuedConnection);
    QObject::connect(&reference, &PeerReference::notice, qApp,
                     [&err](const QString &text) { err << text << Qt::endl; });
    reference.start();
    return QCoreApplication::exec();
}
