// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include "app/App.h"
#include "link/SerialSystemDeviceList.h"
#include "windows/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <limits>

namespace {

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
constexpr QtOption kQtOptions[] = {
    {"platform", true},        {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},        {"qwindowtitle", true},  {"session", true},
    {"qmljsdebugger", true},   {"style", true},              {"stylesheet", true},    {"reverse", false},
    {"widgetcount", false},    {"display", true},            {"name", true},          {"visual", true},
    {"geometry", true},        {"title", true},              {"icon", true},          {"nograb", false},
    {"dograb", false},
};

QString printable(const QString &text)
{
    return text.endsWith(u'\n') ? text : text + u'\n';
}

} // namespace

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
    addQtOptions();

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
        m_outcome = Outcome::Error;
    } else {
        m_options.logFile = m_parser.value(QStringLiteral("log"));
    }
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
        return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
            .arg(m_program, m_error.trimmed());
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
    m_parser.process(QStringList{QCoreApplication::arguments().value(0, m_program), QStringLiteral("--help-all")});
    std::exit(0);
}
