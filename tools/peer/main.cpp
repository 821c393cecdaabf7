// SPDX-License-Identifier: MIT
// marquelle-peer: plays the controller's end of the link from the command line.
#include "base/UserFolders.h"
#include "tools/peer/PeerFolderChannel.h"
#include "tools/peer/PeerLineReader.h"
#include "tools/peer/PeerPanelFolderChannel.h"
#include "tools/peer/PeerReference.h"
#include "tools/peer/PeerReplay.h"
#include "tools/peer/PeerSerialChannel.h"
#include "tools/peer/PeerSession.h"
#include "tools/peer/PeerStep.h"
#include "tools/peer/PeerText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// --help shows this as the application description. It covers the three modes main chooses
// between: steps, reference and replay.
const char *const kDescription = R"(Plays the controller at the other end of the panel's link.

By default it uses the local link: the shared folder "Hathergrove" in the
per-user application-data folder (created when missing). It writes the panel's
"toQMX" and consumes its "fromQMX". With --serial it uses a serial line.

Every message the panel sends is printed on a line of its own behind the time
of day. The token given with --token is sent at the start and as the answer to
each "?" probe.

Steps come from the arguments, then from --script, then from standard input
(with --interactive, or from a terminal when there are neither arguments nor a
script), one step per argument or line:
  sleep 200     pause for 200 ms
  wait-for X    pause until the panel sends X (exit code 2 after --wait-limit)
  exit          end once the panel has taken up what was sent (also at the
                end of standard input; exit code 2 after --wait-limit)
  # text        a comment; blank lines are skipped
  anything else a message to send
After the last step the tool keeps printing until it is interrupted.

Reference (--reference) plays a simple, correct controller for the panel's
auto-play (marquelle --auto-play): it answers the probe with its token,
starts a game on the lift-ball button "." while it has a credit (a coin gives
one, the ten-credit button ten), lifts a ball after each settled ball while
balls remain (and an extra ball for a credit, up to --extra-balls), sends the
balls byte after each ball, lights the roll-over lamps on their hits, and
opens the ballboard and resets after the last ball or a tilt. --fault plants
a fault for the panel's rules to find; it prints a line for each game and
each fault planted.

Escapes in messages and in what is printed:
  \xHH  the byte with that hexadecimal value (\xB3 is the balls count 3)
  \\    a backslash (the disconnect notice)
  \n \r \t  line feed, carriage return, tab

Example: marquelle-peer --token '{PalmSprings}' q 7 5 'wait-for 5'

Replay (--replay FILE [FILE...]) plays one side of a session that the panel
saved or logged (marquelle --log FILE; the format is described in
docs/traffic-log.md) instead of steps, keeping the recorded gaps between
messages divided by --speed (0: as fast as the link takes them). A log that
went on in new files is played from all the files given, oldest first
(game.log.2, game.log.1, game.log) in whatever order they are named, so that
  --replay game.log*
plays them in order; standard error says when that is not the order given, and
names a file whose times run backwards from the file before it. A malformed
line is named on standard error and skipped.
  --side controller  (the default) sends what the panel received from its
                     controller, so that the session plays to the panel
                     without the controller. What the panel sends is printed,
                     until it has been quiet for half a second at the end.
  --side panel       plays the panel to a controller: sends what the user did
                     on the panel, answers the controller's probes as the
                     panel does, and compares the controller's messages with
                     the ones in the log, in order, ignoring timing. The first
                     differences are printed with the rows around them;
                     messages the controller sends beyond the log's (within
                     half a second) are differences too.
On the local link the panel side takes the panel's end of the shared folder:
it reads "toQMX" and writes "fromQMX".
Exit codes of a replay: 0 the session was played (side panel: the controller
sent what the log holds), 1 the controller's messages differ, 2 a log cannot
be read or holds no row at all, the link failed, or the panel did not take up
the messages (the file it left is taken back).)";

// One stream on standard error, shared by every message. Each message ends with Qt::endl, which
// flushes it at once.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Adds the steps of the given lines; false after reporting a malformed one.
bool addSteps(PeerSession &session, const QStringList &lines, const QString &where)
{
    // Lines are counted from 1 in the report, e.g. "argument 2: ...". Steps before a bad line are
    // already queued, but the caller then returns before start(), so they never run.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString error;
        const std::optional<PeerStep> step = PeerStep::parse(lines[i], &error);
        if (!step) {
            err() << where << ' ' << (i + 1) << ": " << error << Qt::endl;
            return false;
        }
        // Comment and blank lines count for the numbering, but addStep drops them.
        session.addStep(*step);
    }
    return true;
}

// Unbuffered: a script or a test reading the output sees each line at once.
void openOutput(QFile &out)
{
    // QFile wraps the process's existing standard output descriptor rather than opening a path.
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
}

// The command line's options.
struct PeerOptions
{
    const QCommandLineOption token{{QStringLiteral("t"), QStringLiteral("token")},
                                   QStringLiteral("Identity token to announce, e.g. {PalmSprings}."),
                                   QStringLiteral("token")};
    const QCommandLineOption serial{{QStringLiteral("s"), QStringLiteral("serial")},
                                    QStringLiteral("Use this serial device (8N1) instead of the local link."),
                                    QStringLiteral("device")};
    // The default is text; main parses it together with the wait limit, and a non-positive rate is
    // refused.
    const QCommandLineOption baud{{QStringLiteral("b"), QStringLiteral("baud")},
                                  QStringLiteral("Rate of the serial line (default 9600)."), QStringLiteral("rate"),
                                  QStringLiteral("9600")};
    const QCommandLineOption script{QStringLiteral("script"),
                                    QStringLiteral("Run the steps in this file, one per line."),
                                    QStringLiteral("file")};
    const QCommandLineOption interactive{{QStringLiteral("i"), QStringLiteral("interactive")},
                                         QStringLiteral("Read further steps from standard input.")};
    const QCommandLineOption hex{QStringLiteral("hex"), QStringLiteral("Print received messages as hexadecimal.")};
    const QCommandLineOption waitLimit{
        QStringLiteral("wait-limit"),
        QStringLiteral("Longest wait of a wait-for or an exit step in ms (default %1).")
            .arg(PeerSession::kDefaultWaitLimit.count()),
        QStringLiteral("ms"), QString::number(PeerSession::kDefaultWaitLimit.count())};
    // This takes a single file. runReplay appends the positional arguments to it as further files
    // of the log.
    const QCommandLineOption replay{
        QStringLiteral("replay"),
        QStringLiteral("Play one side of a saved or logged session instead of steps; the arguments that follow are "
                       "more files of the same log, played oldest first."),
        QStringLiteral("file")};
    // runReplay reads this as a double, so "0.5" halves the pace and 0 is allowed.
    const QCommandLineOption speed{
        QStringLiteral("speed"),
        QStringLiteral("With --replay: the recorded gaps divided by N (default 1; 0: as fast as possible)."),
        QStringLiteral("N"), QStringLiteral("1")};
    const QCommandLineOption side{QStringLiteral("side"),
                                  QStringLiteral("With --replay: the side to play, controller (default) or panel."),
                                  QStringLiteral("side"), QStringLiteral("controller")};

    void addTo(QCommandLineParser &parser) const
    {
        // PeerReference adds its own options separately in main.
        parser.addOptions({token, serial, baud, script, interactive, hex, waitLimit, replay, speed, side});
    }
};

int runReplay(QCoreApplication &app, const QCommandLineParser &parser, const PeerOptions &options, qint32 rate,
              std::chrono::milliseconds waitLimit)
{
    // A replay takes its messages from the log, so step-mode options are refused rather than
    // ignored. --hex, --serial, --baud and --wait-limit still apply.
    if (parser.isSet(QStringLiteral("script")) || parser.isSet(QStringLiteral("token")) ||
        parser.isSet(QStringLiteral("interactive"))) {
        err() << "--replay takes no --script, --token or --interactive" << Qt::endl;
        return PeerReplay::Failed;
    }
    // The arguments after --replay FILE are more files of the same log.
    const QStringList files = parser.values(options.replay) + parser.positionalArguments();
    bool speedOk = false;
    const double speed = parser.value(options.speed).toDouble(&speedOk);
    if (!speedOk || !std::isfinite(speed) || speed < 0) {
        err() << "--speed needs a number, 0 or more" << Qt::endl;
        return PeerReplay::Failed;
    }
    const QString sideName = parser.value(options.side);
    if (sideName != QLatin1String("controller") && sideName != QLatin1String("panel")) {
        err() << "--side is controller or panel" << Qt::endl;
        return PeerReplay::Failed;
    }
    const bool panelSide = sideName == QLatin1String("panel");
    const bool serialLink = parser.isSet(options.serial);

    // A serial line serves either side. On the local link the panel side needs the panel's end of
    // the shared folder, and the controller side the other end.
    std::unique_ptr<PeerChannel> channel;
    if (serialLink)
        channel = std::make_unique<PeerSerialChannel>(parser.value(options.serial), rate);
    else if (panelSide)
        channel = std::make_unique<PeerPanelFolderChannel>(UserFolders::exchangeFolder());
    else
        channel = std::make_unique<PeerFolderChannel>(UserFolders::exchangeFolder());

    QFile out;
    openOutput(out);
    // The player keeps references to the channel and to out, both of which live until this
    // function returns.
    PeerReplay player(*channel, out);
    player.setSide(panelSide ? PeerReplay::Side::Panel : PeerReplay::Side::Controller);
    player.setSpeed(speed);
    player.setSerial(serialLink);
    player.setHex(parser.isSet(options.hex));
    player.setWaitLimit(waitLimit);
    // exit takes finished's int, so PeerReplay's ExitCode becomes the process status. Queueing
    // lets a finish during start() reach the loop that app.exec runs.
    QObject::connect(&player, &PeerReplay::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    // Notices go to standard error, keeping standard output for the messages alone.
    QObject::connect(&player, &PeerReplay::notice, &app, [](const QString &text) { err() << text << Qt::endl; });

    QString error;
    // load runs first, so an unreadable log fails before the link is opened; error holds the first
    // reason met.
    if (!player.load(files, &error) || !channel->open(&error)) {
        err() << error << Qt::endl;
        return PeerReplay::Failed;
    }
    player.start();
    return app.exec();
}

// Reads steps from standard input as they are typed.
std::unique_ptr<PeerLineReader> readTyped(PeerSession &session)
{
    // The caller owns the reader. In runSteps it is declared after the session, so it is destroyed
    // first and these lambdas never reach a destroyed session.
    auto typed = std::make_unique<PeerLineReader>(fileno(stdin));
    QObject::connect(typed.get(), &PeerLineReader::line, &session, [&session](const QString &line) {
        QString problem;
        // A malformed typed line is reported and reading goes on, unlike addSteps, which stops at
        // the first bad line.
        if (const std::optional<PeerStep> step = PeerStep::parse(line, &problem))
            session.addStep(*step);
        else
            err() << problem << Qt::endl;
    });
    // End of input adds an exit step, which still waits for what was sent to be taken up.
    QObject::connect(typed.get(), &PeerLineReader::ended, &session,
                     [&session] { session.addStep({PeerStep::Kind::Exit}); });
    return typed;
}

// Plays the steps of the arguments, of --script and of what is typed.
int runSteps(QCoreApplication &app, const QCommandLineParser &parser, const PeerOptions &options, qint32 rate,
             std::chrono::milliseconds waitLimit)
{
    std::unique_ptr<PeerChannel> channel;
    // Step mode always plays the controller, so the local link uses the controller's end of the
    // folder.
    if (parser.isSet(options.serial))
        channel = std::make_unique<PeerSerialChannel>(parser.value(options.serial), rate);
    else
        channel = std::make_unique<PeerFolderChannel>(UserFolders::exchangeFolder());

    QFile out;
    openOutput(out);
    PeerSession session(*channel, out);
    session.setHex(parser.isSet(options.hex));
    session.setWaitLimit(waitLimit);
    if (parser.isSet(options.token)) {
        QString error;
        // The token uses the message escape syntax, so "{PalmSprings}" stands for its own bytes
        // and \xHH works too.
        const std::optional<QByteArray> bytes = PeerText::decode(parser.value(options.token), &error);
        if (!bytes) {
            err() << "--token: " << error << Qt::endl;
            return 1;
        }
        session.setToken(*bytes);
    }
    // Queued: the session may end before the event loop has started.
    QObject::connect(&session, &PeerSession::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    QObject::connect(&session, &PeerSession::notice, &app, [](const QString &text) { err() << text << Qt::endl; });

    const QStringList arguments = parser.positionalArguments();
    // Steps run in the order they are added: first the arguments, then the script, then typed
    // lines.
    if (!addSteps(session, arguments, QStringLiteral("argument")))
        return 1;
    if (parser.isSet(options.script)) {
        QFile file(parser.value(options.script));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            err() << "cannot read " << file.fileName() << ": " << file.errorString() << Qt::endl;
            return 1;
        }
        // Text mode turns line endings into '\n' as the file is read. A final newline leaves an
        // empty last line, which parses as Skip.
        if (!addSteps(session, QString::fromUtf8(file.readAll()).split(u'\n'), file.fileName()))
            return 1;
    }

    QString error;
    // The link is opened only after every step has parsed, so a bad step ends the tool without
    // touching it.
    if (!channel->open(&error)) {
        err() << error << Qt::endl;
        return 1;
    }
    // Without steps of its own, started from a terminal, it reads what is
    // typed; started in the background it only listens.
    std::unique_ptr<PeerLineReader> typed;
    // An explicit --interactive always reads standard input. Otherwise it is read only with no
    // arguments, no script, and a terminal on descriptor 0.
    if (parser.isSet(options.interactive) || (arguments.isEmpty() && !parser.isSet(options.script) && isatty(0)))
        typed = readTyped(session);

    // The token and the queued steps go out now; typed lines arrive later through the event loop.
    session.start();
    return app.exec();
}

// Plays the reference controller for the panel's auto-play.
int runReference(const QCommandLineParser &parser, const PeerOptions &options, qint32 rate)
{
    std::unique_ptr<PeerChannel> channel;
    if (parser.isSet(options.serial)) {
        channel = std::make_unique<PeerSerialChannel>(parser.value(options.serial), rate);
    } else {
        // It answers at once, so it reads at once: the panel plays as fast as it answers.
        auto folder = std::make_unique<PeerFolderChannel>(UserFolders::exchangeFolder());
        folder->setPrompt(true);
        channel = std::move(folder);
    }
    QFile out;
    openOutput(out);
    // PeerReference reads its own options from the parser, and what it returns becomes the process
    // status.
    return PeerReference::run(parser, *channel, out);
}

} // namespace

int main(int argc, char *argv[])
{
    // The application must exist before parser.process, which reads its arguments.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marquelle-peer"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MARQUELLE_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    const PeerOptions options;
    options.addTo(parser);
    PeerReference::addOptions(parser);
    parser.addPositionalArgument(QStringLiteral("steps"), QStringLiteral("Messages to send and other steps."),
                                 QStringLiteral("[step...]"));
    // process ends the program itself for --help, --version and unknown options.
    parser.process(app);

    bool rateOk = false;
    bool limitOk = false;
    // Both values are checked in every mode, even where they go unused. The defaults "9600" and
    // "10000" pass.
    const qint32 rate = parser.value(options.baud).toInt(&rateOk);
    const int limit = parser.value(options.waitLimit).toInt(&limitOk);
    if (!rateOk || rate <= 0 || !limitOk || limit < 0) {
        err() << "--baud needs a positive number and --wait-limit a number of milliseconds" << Qt::endl;
        return 1;
    }
    // Reference takes precedence over replay, and replay over steps, so --reference with --replay
    // plays the reference.
    if (PeerReference::isAsked(parser))
        return runReference(parser, options, rate);
    if (parser.isSet(options.replay))
        return runReplay(app, parser, options, rate, std::chrono::milliseconds(limit));
    return runSteps(app, parser, options, rate, std::chrono::milliseconds(limit));
}
