// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include "app/App.h"
#include "link/SerialSystemDeviceList.h"
#include "play/PlayDuration.h"
#include "windows/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <limits>

namespace {

// Reads the program's arguments once, in the constructor, into an outcome: run, help, full help,
// version, or an error with its text. Options are registered first, Qt's own among them but
// hidden, so the parser does not refuse them; then the arguments are parsed and checked in a fixed
// order where the first failure wins and sets m_error. The checks fill the start options and, with
// --auto-play, an AutoPlayRequest. answer() turns the outcome into the text to print, and
// showHelpAll() lets Qt print the help that needs a GUI application object.
const char *const kDescription = "Stands in for the playfield and the cabinet front of a bingo pinball machine,\n"
                                 "so that its controller can be run and tested without the machine: over a\n"
                                 "serial port, or over the local link with a program on the same computer.";

// The options the GUI application object and its platform plugin take from
// the command line themselves (Qt 6: QGuiApplication, QApplication, the xcb
// plugin). They are accepted here and left in place; `--help-all` shows Qt's
// own list, which the tests hold against this one.
struct QtOption {
    const char *name;
    bool takesValue;
};
// Each entry is registered hidden from help; an entry with takesValue gets a value name, which
// makes the parser take the next argument as its value, so "-platform offscreen" is not read as a
// stray positional argument.
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},        {"qwindowtitle", true},  {"session", true},
    {"qmljsdebugger", true},   {"style", true},              {"stylesheet", true},    {"reverse", false},
    {"widgetcount", false},    {"display", true},            {"name", true},          {"visual", true},
    {"geometry", true},        {"title", true},              {"icon", true},          {"nograb", false},
    {"dograb", false},
};

// Adds a final newline only when it is missing, so in the help the option list and the environment
// list that follows are split by exactly one blank line.
QString printable(const QString &text)
{
    return text.endsWith(u'\n') ? text : text + u'\n';
}

} // namespace

// Only the file name of the first argument names the program, so "/usr/bin/marquelle" gives
// "marquelle"; an empty list falls back to that same name.
CommandLine::CommandLine(const QStringList &arguments)
    : m_program(arguments.isEmpty() ? QStringLiteral("marquelle") : QFileInfo(arguments.first()).fileName()),
      m_description(QString::fromLatin1(kDescription))
{
    // Qt's options are written with one dash: "-platform" is one option, not six.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setApplicationDescription(m_description);
    const QCommandLineOption help = m_parser.addHelpOption();
    const QCommandLineOption version = m_parser.addVersionOption();
    m_parser.addOption({QStringLiteral("log"),
                        QStringLiteral("Write every row of the traffic list to <file> as it is listed."),
                        QStringLiteral("file")});
    m_parser.addOption({QStringLiteral("log-max-bytes"),
                        QStringLiteral("Start a new log file once the log holds <n> bytes (the old one becomes "
                                       "FILE.1, and so on); 0 for no bound. Default: the preference "
                                       "\"trafficLogMaxBytes\" (1 GiB)."),
                        QStringLiteral("n")});
    m_parser.addOption({QStringLiteral("traffic-max-rows"),
                        QStringLiteral("Keep only the newest <n> rows in the traffic list; 0 keeps them all. "
                                       "Default: the preference \"trafficMaxRows\" (50,000,000)."),
                        QStringLiteral("n")});
    addAutoPlayOptions();
    addQtOptions();
    // Scanned before parsing so that errorExitCode() gives 2 even when the parse itself fails;
    // section cuts "--auto-play=x" down to "--auto-play".
    for (const QString &argument : arguments.mid(1)) {
        const QString name = argument.section(u'=', 0, 0);
        if (name == QLatin1String("--auto-play") || name == QLatin1String("-auto-play"))
            m_autoPlayNamed = true;
    }

    // The first failing check decides: a bad parse outranks --help, and --help outranks a stray
    // argument or a bad number. The log file reaches the start options only when every check has
    // passed.
    if (!m_parser.parse(arguments)) {
        m_outcome = Outcome::Error;
        m_error = m_parser.errorText();
    } else if (m_parser.isSet(help)) {
        m_outcome = Outcome::Help;
    } else if (m_parser.isSet(QStringLiteral("help-all"))) {
        m_outcome = Outcome::HelpAll;
    } else if (m_parser.isSet(version)) {
        m_outcome = Outcome::Version;
    } else if (!m_parser.positionalArguments().isEmpty()) {
        m_outcome = Outcome::Error;
        m_error = QStringLiteral("Unexpected argument '%1': the program takes options only.")
                      .arg(m_parser.positionalArguments().constFirst());
    } else if (m_parser.isSet(QStringLiteral("log")) && m_parser.value(QStringLiteral("log")).isEmpty()) {
        m_outcome = Outcome::Error;
        m_error = QStringLiteral("--log needs the name of a file.");
    } else if (!readWholeNumber(QStringLiteral("traffic-max-rows"), QStringLiteral("rows"),
                                m_options.trafficMaxRows) ||
               !readWholeNumber(QStringLiteral("log-max-bytes"), QStringLiteral("bytes"), m_options.logMaxBytes)) {
        // readWholeNumber has already set m_error; the rows bound is read before the bytes bound,
        // so only the first bad one is reported.
        m_outcome = Outcome::Error;
    } else if (!readAutoPlay()) {
        m_outcome = Outcome::Error;
    } else {
        m_options.logFile = m_parser.value(QStringLiteral("log"));
    }
}

void CommandLine::addAutoPlayOptions()
{
    const QString with = QStringLiteral("With --auto-play: ");
    m_parser.addOptions({
        {QStringLiteral("auto-play"),
         QStringLiteral("Play by itself, without a window, as the scenario <file> says, and judge the controller's "
                        "answers; the report goes to standard output. Exit code 0: no violation, 1: violations, "
                        "2: it could not play (no link, no answer, a refused scenario or option)."),
         QStringLiteral("file")},
        {QStringLiteral("games"), with + QStringLiteral("play <n> games (instead of the scenario's number)."),
         QStringLiteral("n")},
        {QStringLiteral("for"),
         with + QStringLiteral("play for <duration>, as 90s, 10m, 2h or 1h30m (instead of the scenario's)."),
         QStringLiteral("duration")},
        {QStringLiteral("seed"),
         with + QStringLiteral("the seed <s> of the play's random draws; the same seed, scenario and controller "
                               "play the same again (default: the scenario's, else a new one)."),
         QStringLiteral("s")},
        {QStringLiteral("speed"),
         with + QStringLiteral("<n> times faster than real time; 0 as fast as the controller answers (instead of "
                               "the scenario's timeScale)."),
         QStringLiteral("n")},
        {QStringLiteral("report"), with + QStringLiteral("also write the report to <file>, as JSON for a name "
                                                         "ending in .json, else as text."),
         QStringLiteral("file")},
        {QStringLiteral("serial"),
         with + QStringLiteral("play over the serial port <port> (a device path) instead of the local link."),
         QStringLiteral("port")},
        {QStringLiteral("baud"), with + QStringLiteral("the serial port's rate (default 9600)."), QStringLiteral("rate")},
        {QStringLiteral("parity"), with + QStringLiteral("the serial port's parity: none (default), even, odd, mark "
                                                         "or space."),
         QStringLiteral("parity")},
        {QStringLiteral("stop-bits"), with + QStringLiteral("the serial port's stop bits: 1 (default) or 2."),
         QStringLiteral("bits")},
    });
}

// Without --auto-play, each of its options is a mistake, reported in the list's order: "--seed 5"
// alone gives "--seed goes with --auto-play.". With it, each given option is checked, and the
// request is stored in m_autoPlay only when all of them pass.
bool CommandLine::readAutoPlay()
{
    static const QStringList withAutoPlay{"games", "for", "seed", "speed", "report", "serial", "baud", "parity",
                                          "stop-bits"};
    if (!m_parser.isSet(QStringLiteral("auto-play"))) {
        for (const QString &name : withAutoPlay) {
            if (m_parser.isSet(name)) {
                m_error = QStringLiteral("--%1 goes with --auto-play.").arg(name);
                return false;
            }
        }
        return true;
    }
    AutoPlayRequest request;
    request.scenario = m_parser.value(QStringLiteral("auto-play"));
    request.report = m_parser.value(QStringLiteral("report"));
    std::optional<qint64> games;
    if (!readWholeNumber(QStringLiteral("games"), QStringLiteral("games"), games))
        return false;
    // readWholeNumber admits 0, so games need a second bound: "--games 0" is refused.
    if (games && *games < 1) {
        m_error = QStringLiteral("--games needs 1 or more.");
        return false;
    }
    request.games = games;
    if (m_parser.isSet(QStringLiteral("for"))) {
        QString problem;
        request.durationMs = PlayDuration::parseMs(m_parser.value(QStringLiteral("for")), &problem);
        if (!request.durationMs) {
            m_error = QStringLiteral("--for: %1.").arg(problem);
            return false;
        }
    }
    if (m_parser.isSet(QStringLiteral("seed"))) {
        // The pattern refuses signs and spaces, and toULongLong refuses a 20-digit value above the
        // largest: 18446744073709551616 matches the pattern but fails the conversion.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,20}$"));
        bool ok = false;
        const QString text = m_parser.value(QStringLiteral("seed"));
        request.seed = text.toULongLong(&ok);
        if (!digits.match(text).hasMatch() || !ok) {
            m_error = QStringLiteral("--seed needs a whole number from 0 to 18446744073709551615, not '%1'.").arg(text);
            return false;
        }
    }
    if (m_parser.isSet(QStringLiteral("speed"))) {
        bool ok = false;
        const double speed = m_parser.value(QStringLiteral("speed")).toDouble(&ok);
        // Written negated so that a NaN, which fails both comparisons, is refused as well.
        if (!ok || !(speed >= 0 && speed <= 1000)) {
            m_error = QStringLiteral("--speed needs a number from 0 to 1000.");
            return false;
        }
        request.speed = speed;
    }
    // "--auto-play=" gives an empty scenario; the report is only required to be non-empty when
    // --report was given.
    if (request.scenario.isEmpty() || (m_parser.isSet(QStringLiteral("report")) && request.report.isEmpty())) {
        m_error = QStringLiteral("--auto-play and --report need the name of a file.");
        return false;
    }
    if (!readSerial(request))
        return false;
    m_autoPlay = request;
    return true;
}

bool CommandLine::readSerial(AutoPlayRequest &request)
{
    // An unset option's value is empty, so no --serial means the local link, and then its three
    // companion options are mistakes.
    request.serialPort = m_parser.value(QStringLiteral("serial"));
    if (request.serialPort.isEmpty()) {
        for (const char *name : {"baud", "parity", "stop-bits"}) {
            if (m_parser.isSet(QString::fromLatin1(name))) {
                m_error = QStringLiteral("--%1 goes with --serial.").arg(QLatin1String(name));
                return false;
            }
        }
        return true;
    }
    if (m_parser.isSet(QStringLiteral("baud"))) {
        // The rate's row in rateTexts() becomes the rate code, so a rate must be written exactly
        // as that list writes it.
        const qsizetype row = SerialSettings::rateTexts().indexOf(m_parser.value(QStringLiteral("baud")));
        if (row < 0) {
            m_error = QStringLiteral("--baud is one of %1.").arg(SerialSettings::rateTexts().join(u' '));
            return false;
        }
        request.serialSettings.rateCode = int(row);
    }
    const QString parity = m_parser.value(QStringLiteral("parity")).toLower();
    if (!parity.isEmpty()) {
        const QStringList names{"none", "even", "odd", "mark", "space"};
        if (!names.contains(parity)) {
            m_error = QStringLiteral("--parity is none, even, odd, mark or space.");
            return false;
        }
        // Case is ignored on input, and the first letter is then raised for getParity: "EVEN"
        // becomes "even", then "Even".
        request.serialSettings.parity = SerialSettings::getParity(parity.left(1).toUpper() + parity.mid(1));
    }
    const QString stopBits = m_parser.value(QStringLiteral("stop-bits"));
    if (!stopBits.isEmpty()) {
        // 1.5 stop bits cannot be set on Linux; Qt would quietly send one.
        if (stopBits != QLatin1String("1") && stopBits != QLatin1String("2")) {
            m_error = QStringLiteral("--stop-bits is 1 or 2.");
            return false;
        }
        request.serialSettings.stopBits = SerialSettings::getStopBits(stopBits);
    }
    return true;
}

void CommandLine::addQtOptions()
{
    for (const QtOption &qt : kQtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        m_parser.addOption(option);
    }
}

// An unset option succeeds and leaves value as it was. The digit check catches signs and other
// text, and toLongLong then catches values beyond qint64, so "9223372036854775808" is refused with
// the largest, 9223372036854775807, in the message. Leading zeros pass: "007" reads as 7.
bool CommandLine::readWholeNumber(const QString &name, const QString &what, std::optional<qint64> &value)
{
    if (!m_parser.isSet(name))
        return true;
    // Digits only: no sign, no spaces, no exponent.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString text = m_parser.value(name);
    if (!digits.match(text).hasMatch()) {
        m_error = QStringLiteral("--%1 needs a whole number of %2, 0 or more, not '%3'.").arg(name, what, text);
        return false;
    }
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok) {
        m_error = QStringLiteral("--%1: %2 is too large; the largest is %3.")
                      .arg(name, text)
                      .arg(std::numeric_limits<qint64>::max());
        return false;
    }
    value = number;
    return true;
}

QStringList CommandLine::arguments(int argc, char **argv)
{
    QStringList list;
    list.reserve(argc);
    // Each argument is decoded with the local 8-bit encoding.
    for (int i = 0; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

QString CommandLine::environmentText()
{
    // Laid out like Qt's list of options: the names in one column, the
    // explanations beside them.
    const auto row = [](const char *name, const QStringList &lines) {
        const QString indent(26, u' ');
        // Two spaces, the name padded to 22 and two more spaces make 26 columns, the indent of
        // each later line, so the explanations form one column; a name longer than 22 is not cut
        // and pushes its first line to the right.
        QString text = QStringLiteral("  ") + QString::fromLatin1(name).leftJustified(22) + QStringLiteral("  ");
        return text + lines.join(u'\n' + indent) + u'\n';
    };
    return QStringLiteral("Environment:\n") +
           row(SerialSystemDeviceList::kVariable,
               {QStringLiteral("Serial devices to list besides the system's ports (a"),
                QStringLiteral("pseudo-terminal, say), separated by '%1'.").arg(QDir::listSeparator())}) +
           row(Pictures::kVariable, {QStringLiteral("The folder of the pictures and the help guide, instead"),
                                     QStringLiteral("of the one installed with the program.")});
}

QString CommandLine::answer() const
{
    switch (m_outcome) {
    case Outcome::Help:
        return printable(m_parser.helpText()) + u'\n' + environmentText();
    case Outcome::Version:
        return QStringLiteral("marquelle ") + QString::fromLatin1(App::Version::shortText) + u'\n';
    case Outcome::Error:
        // For the program "marquelle" and the error "--games needs 1 or more." this gives
        // "marquelle: --games needs 1 or more." and then the line pointing to --help; trimming
        // keeps a trailing newline in the error from doubling the line break.
        return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
            .arg(m_program, m_error.trimmed());
    // Run has nothing to print, and HelpAll prints through showHelpAll, so both give an empty
    // text.
    case Outcome::Run:
    case Outcome::HelpAll:
        break;
    }
    return QString();
}

void CommandLine::showHelpAll()
{
    // Qt prints the help itself here, with the options of the application
    // object that exists; the variables go with the description.
    m_parser.setApplicationDescription(m_description + QStringLiteral("\n\n") + environmentText().trimmed());
    // process() is handed only the program name and --help-all, so only the full help is acted on;
    // the name is the application's first argument, or m_program when it has none.
    m_parser.process(QStringList{QCoreApplication::arguments().value(0, m_program), QStringLiteral("--help-all")});
    // Ends the process with 0 should process() return, keeping the [[noreturn]] promise.
    std::exit(0);
}
