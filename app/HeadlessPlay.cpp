// SPDX-License-Identifier: MIT
#include "app/HeadlessPlay.h"

#include "app/NamedPortList.h"
#include "app/TerminationSignals.h"
#include "core/PanelCore.h"
#include "link/SerialQtDevice.h"
#include "link/SerialSystemDeviceList.h"
#include "link/clsSerialUSB.h"
#include "play/AutoPlay.h"
#include "play/PlayDuration.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

// Returns the index of the first text that `matches` accepts, and row 0 when none does, so the
// caller always gets a usable row.
int rowOf(const QStringList &texts, const std::function<bool(const QString &)> &matches)
{
    for (qsizetype row = 0; row < texts.size(); ++row) {
        if (matches(texts.at(row)))
            return int(row);
    }
    return 0;
}

} // namespace

// Only QCoreApplication is built, so no display is needed. A refused scenario ends the run with 2
// before any core or port exists. The play and the signal watcher live on this stack until exec()
// returns.
int HeadlessPlay::run(int &argc, char **argv, const AutoPlayRequest &request, const StartOptions &options)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Marquelle"));
    QString error;
    const std::optional<PlayScenario> scenario = PlayScenario::load(request.scenario, &error);
    if (!scenario) {
        std::fprintf(stderr, "marquelle: the scenario is refused: %s\n", qPrintable(error));
        return 2;
    }
    HeadlessPlay play(request, options);
    TerminationSignals termination;
    // Connected before begin(). A signal that comes early waits in the pipe until exec() runs the
    // event loop.
    QObject::connect(&termination, &TerminationSignals::received, &play, &HeadlessPlay::terminated);
    // begin() has already said why on standard error.
    if (!play.begin())
        return 2;
    AutoPlay::Options asked;
    asked.games = request.games;
    asked.durationMs = request.durationMs;
    asked.seed = request.seed;
    asked.timeScale = request.speed;
    play.m_play->start(*scenario, asked);
    // Returns the code that finished() hands to QCoreApplication::exit(); m_exitCode starts at 2.
    return QCoreApplication::exec();
}

// Progress lines are written only when standard error is a terminal, checked once here.
HeadlessPlay::HeadlessPlay(const AutoPlayRequest &request, const StartOptions &options)
    : m_request(request), m_terminal(::isatty(STDERR_FILENO) == 1)
{
    std::unique_ptr<SerialDeviceList> devices = std::make_unique<SerialSystemDeviceList>();
    // The named path is added on top of the system's list, so a pseudo-terminal the system never
    // lists can still be chosen.
    if (!request.serialPort.isEmpty())
        devices = std::make_unique<NamedPortList>(std::move(devices), request.serialPort);
    m_core = std::make_unique<PanelCore>(std::make_unique<SerialQtDevice>(), std::move(devices));
    // A copy with writePreferences off, so the run's choices are not written back.
    StartOptions start = options;
    start.writePreferences = false;
    // The port named and its settings win over the saved ones, also when the
    // watchdog builds the port list again (an adapter plugged in meanwhile).
    if (!request.serialPort.isEmpty()) {
        const SerialSettings &wanted = request.serialSettings;
        start.serialPort = request.serialPort;
        // The rate code is taken as the baud row as it stands. Parity and stop bits are found by
        // mapping each text back through getParity/getStopBits; if the third parity text maps to
        // the wanted parity, parityRow is 2.
        start.baudRow = wanted.rateCode;
        start.parityRow = rowOf(SerialSettings::parityTexts(),
                                [&wanted](const QString &text) { return SerialSettings::getParity(text) == wanted.parity; });
        start.stopBitsRow = rowOf(SerialSettings::stopBitsTexts(), [&wanted](const QString &text) {
            return SerialSettings::getStopBits(text) == wanted.stopBits;
        });
    }
    m_core->setStartOptions(start);
    // AutoPlay is given the core by reference, so the core must exist first and outlive it.
    m_play = std::make_unique<AutoPlay>(*m_core);
    connect(m_play.get(), &AutoPlay::started, this, &HeadlessPlay::started);
    connect(m_play.get(), &AutoPlay::progressChanged, this, &HeadlessPlay::progress);
    connect(m_play.get(), &AutoPlay::violation, this, &HeadlessPlay::violation);
    connect(m_play.get(), &AutoPlay::finished, this, &HeadlessPlay::finished);
}

HeadlessPlay::~HeadlessPlay()
{
    // The play looks at the core to the end.
    m_play.reset();
    m_core.reset();
}

bool HeadlessPlay::begin()
{
    // The core opens first on either path; the choice of link comes after.
    m_core->open();
    if (!m_request.serialPort.isEmpty())
        return openSerial();
    // The local link chosen: no serial port, not even the one the
    // preferences keep, is opened behind it.
    m_core->ports().timWatchdog().stop();
    // As a window's first showing does: the local link starts, with its probe.
    m_core->windowShown();
    return true;
}

bool HeadlessPlay::openSerial()
{
    // The list now rather than at the watchdog's first tick, three seconds
    // on: the port named is chosen in it, with its settings.
    m_core->ports().timWatchdog_Action();
    // The rows hold port names; NamedPortList shows the named port under the path it was given, so
    // this matches the command line's text.
    if (!m_core->ports().rows().contains(m_request.serialPort)) {
        say(QStringLiteral("no serial port %1").arg(m_request.serialPort));
        return false;
    }
    if (!m_core->router().link().serialDeviceInitialized) {
        // An empty reason falls back to the serial device's own error string.
        const QString reason = m_core->router().serialUSB().openFailure().reason;
        say(QStringLiteral("the serial port %1 did not open: %2")
                .arg(m_request.serialPort, reason.isEmpty() ? m_core->router().serialUSB().errorString() : reason));
        return false;
    }
    return true;
}

// The games and the duration are mentioned only when they were asked for; with 10 games and none
// asked for a duration, `asked` is ", 10 games".
void HeadlessPlay::started(quint64 seed)
{
    const PlayReport report = m_play->report();
    QString asked;
    if (report.gamesAsked)
        asked = QStringLiteral(", %1 games").arg(*report.gamesAsked);
    if (report.durationAskedMs)
        asked += QStringLiteral(", for %1").arg(PlayDuration::clock(*report.durationAskedMs));
    say(QStringLiteral("auto-play of %1 with seed %2%3, %4, over %5")
            .arg(report.scenario)
            .arg(seed)
            .arg(asked, PlayReport::speedText(report.timeScale),
                 m_request.serialPort.isEmpty() ? QStringLiteral("the local link")
                                                : QStringLiteral("the serial port %1").arg(m_request.serialPort)));
}

void HeadlessPlay::progress(const PlayProgress &p)
{
    if (!m_terminal || !p.playing)
        return;
    // On one line, rewritten in place; at most once a second.
    const qint64 second = p.elapsed.count() / 1000;
    if (second == m_shownSecond)
        return;
    m_shownSecond = second;
    // The trailing spaces cover what is left of a longer previous line.
    const QString line = QStringLiteral("\rgame %1, ball %2: %3 balls played, %4 violations, %5   ")
                             .arg(p.game)
                             .arg(p.ball)
                             .arg(p.ballsPlayed)
                             .arg(p.violations)
                             .arg(PlayDuration::clock(p.elapsed.count()));
    std::fputs(qPrintable(line), stderr);
    std::fflush(stderr);
    // Tells say() to end this line before writing one of its own.
    m_progressShown = true;
}

void HeadlessPlay::violation(const QString &rule, const QString &text)
{
    // With kToldViolations at 100, violations 1 to 100 are told. The 101st writes this notice
    // once, because m_told is exactly 100 only then. It and all later ones are only counted.
    if (m_told == kToldViolations)
        say(QStringLiteral("more violations are only counted; the report has them"));
    if (m_told++ >= kToldViolations)
        return;
    say(QStringLiteral("violation of rule %1: %2").arg(rule, text));
}

void HeadlessPlay::finished(const PlayReport &report)
{
    // A report that cannot be saved overrides this with 2, even when there was no violation.
    m_exitCode = report.exitCode();
    // The file first: standard output may be a pipe already closed.
    QString error;
    if (!m_request.report.isEmpty() && !report.save(m_request.report, &error)) {
        say(QStringLiteral("the report was not written: %1").arg(error));
        m_exitCode = 2;
    }
    std::fputs(qPrintable(report.toText()), stdout);
    std::fflush(stdout);
    say(QStringLiteral("%1: %2").arg(PlayReport::outcomeName(report.outcome), report.why));
    // The closing as the window's: the disconnect notice, the log's last rows, the port.
    m_core->close();
    // Makes exec() in run() return m_exitCode.
    QCoreApplication::exit(m_exitCode);
}

void HeadlessPlay::terminated(int signalNumber)
{
    // Only the play is stopped here; the program exits only from finished().
    m_play->stop(PlayReport::Outcome::Terminated, QStringLiteral("ended by signal %1").arg(signalNumber));
}

void HeadlessPlay::say(const QString &line)
{
    // A progress line ends in "\r" with no newline, so a line break is written first; otherwise
    // this text would overwrite it.
    if (m_progressShown) {
        std::fputs("\n", stderr);
        m_progressShown = false;
    }
    std::fprintf(stderr, "marquelle: %s\n", qPrintable(line));
}
