// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "app/CommandLine.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <limits>

// Registering the enum lets Outcome be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(CommandLine::Outcome)

namespace {

using Outcome = CommandLine::Outcome;
// reads compares value_or(kNoBound) against this value. Negative row counts are rejected as
// errors, so -1 never matches a parsed bound and always means the option was absent.
constexpr qint64 kNoBound = -1; // the option not given

// The program name is put first, as argv[0] would be. splitCommand honours quotes, so "--log
// \"/tmp/a b.log\"" becomes two words, the second with its space kept.
QStringList words(const QString &line)
{
    return QStringList{QStringLiteral("marquelle")} + QProcess::splitCommand(line);
}

} // namespace

class tst_CommandLine : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void readsTheLogBound_data();
    void readsTheLogBound();
    void answers();
    void acceptsEveryOptionQtLists();
    void readsAutoPlay_data();
    void readsAutoPlay();
};

// logFile and maxRows are checked only on rows whose outcome is Run, and error only on rows whose
// outcome is Error; the other columns on a row are left unchecked.
void tst_CommandLine::reads_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("logFile");
    QTest::addColumn<qint64>("maxRows");
    QTest::addColumn<QString>("error"); // a part of the error message

    const QString none;
    QTest::newRow("nothing") << "" << Outcome::Run << none << kNoBound << none;
    QTest::newRow("log") << "--log /tmp/traffic.log" << Outcome::Run << "/tmp/traffic.log" << kNoBound << none;
    // Without quotes the space splits the path into two words, so "b.log" is left over as a
    // positional argument, and the program takes none.
    QTest::newRow("log, then an argument") << "--log /tmp/a b.log" << Outcome::Error << none << kNoBound
                                           << "Unexpected argument 'b.log'";
    QTest::newRow("log quoted") << "--log \"/tmp/a b.log\"" << Outcome::Run << "/tmp/a b.log" << kNoBound << none;
    QTest::newRow("log with =") << "--log=traffic.log" << Outcome::Run << "traffic.log" << kNoBound << none;
    // "--log=" supplies an empty value, which gets its own message, separate from the
    // missing-value error on the next row.
    QTest::newRow("log empty") << "--log=" << Outcome::Error << none << kNoBound << "--log needs";
    QTest::newRow("log without value") << "--log" << Outcome::Error << none << kNoBound
                                       << "Missing value after '--log'";
    // 0 is read as a value and stored, so the optional is set to 0 and is not the absent kNoBound.
    QTest::newRow("rows 0: no bound") << "--traffic-max-rows 0" << Outcome::Run << none << qint64(0) << none;
    QTest::newRow("rows") << "--traffic-max-rows=1000" << Outcome::Run << none << qint64(1000) << none;
    // 9223372036854775807 is the largest qint64 and is accepted. One more, on the next row, must
    // be reported as too large rather than wrap to a negative number.
    QTest::newRow("rows, largest") << "--traffic-max-rows 9223372036854775807" << Outcome::Run << none
                                   << std::numeric_limits<qint64>::max() << none;
    QTest::newRow("rows, too large") << "--traffic-max-rows 9223372036854775808" << Outcome::Error << none << kNoBound
                                     << "--traffic-max-rows: 9223372036854775808 is too large";
    QTest::newRow("rows, far too large") << "--traffic-max-rows 99999999999999999999" << Outcome::Error << none
                                         << kNoBound << "99999999999999999999 is too large";
    // Only bare decimal digits are accepted. A sign, exponent, leading space or fraction is each
    // rejected, and the message quotes the text as given.
    QTest::newRow("rows negative") << "--traffic-max-rows -1" << Outcome::Error << none << kNoBound << "'-1'";
    QTest::newRow("rows signed") << "--traffic-max-rows +5" << Outcome::Error << none << kNoBound << "'+5'";
    QTest::newRow("rows exponent") << "--traffic-max-rows 1e6" << Outcome::Error << none << kNoBound << "'1e6'";
    QTest::newRow("rows spaced") << "--traffic-max-rows \" 5\"" << Outcome::Error << none << kNoBound << "' 5'";
    QTest::newRow("rows fraction") << "--traffic-max-rows 2.5" << Outcome::Error << none << kNoBound << "'2.5'";
    QTest::newRow("rows empty") << "--traffic-max-rows=" << Outcome::Error << none << kNoBound << "whole number";
    QTest::newRow("rows word") << "--traffic-max-rows many" << Outcome::Error << none << kNoBound << "'many'";
    QTest::newRow("unknown option") << "--bogus" << Outcome::Error << none << kNoBound << "Unknown option 'bogus'";
    QTest::newRow("unknown short option") << "-x" << Outcome::Error << none << kNoBound << "Unknown option 'x'";
    QTest::newRow("argument") << "traffic.log" << Outcome::Error << none << kNoBound << "'traffic.log'";
    QTest::newRow("help") << "--help" << Outcome::Help << none << kNoBound << none;
    // Help wins over the other valid options on the line, so the "--log x" after "-h" is not
    // reported.
    QTest::newRow("help short") << "-h --log x" << Outcome::Help << none << kNoBound << none;
    QTest::newRow("help all") << "--help-all" << Outcome::HelpAll << none << kNoBound << none;
    QTest::newRow("version") << "--version" << Outcome::Version << none << kNoBound << none;
    QTest::newRow("version short") << "-v" << Outcome::Version << none << kNoBound << none;
    // A mistake anywhere on the line outranks a request for help.
    QTest::newRow("mistake wins over help") << "--help --bogus" << Outcome::Error << none << kNoBound << "bogus";
    // Qt's own options stay where they are, and their values are not taken
    // for arguments or for the values of ours.
    QTest::newRow("Qt options") << "-platform offscreen -style fusion -reverse --traffic-max-rows 5 -qwindowtitle "
                                   "\"A title\" -stylesheet=a.qss --log x.log -widgetcount"
                                << Outcome::Run << "x.log" << qint64(5) << none;
    // Qt's options also work with two dashes and in the "=value" form.
    QTest::newRow("Qt options, two dashes") << "--platform offscreen --style=fusion --plugin evdevmouse"
                                            << Outcome::Run << none << kNoBound << none;
    QTest::newRow("X11 options") << "-display :1 -name panel -geometry 500x700+0+0 -nograb -visual 0x21"
                                 << Outcome::Run << none << kNoBound << none;
    // A Qt option that needs a value still fails when the value is missing, with the same message
    // the program's own options give.
    QTest::newRow("Qt option without value") << "-platform" << Outcome::Error << none << kNoBound
                                             << "Missing value after '-platform'";
}

void tst_CommandLine::reads()
{
    QFETCH(QString, line);
    QFETCH(Outcome, outcome);
    QFETCH(QString, logFile);
    QFETCH(qint64, maxRows);
    QFETCH(QString, error);

    const CommandLine commandLine(words(line));
    QCOMPARE(commandLine.outcome(), outcome);
    if (outcome == Outcome::Run) {
        QCOMPARE(commandLine.options().logFile, logFile);
        // The absent optional is mapped to kNoBound, so a row can expect "not given" and an
        // explicit 0 separately.
        QCOMPARE(commandLine.options().trafficMaxRows.value_or(kNoBound), maxRows);
    }
    if (outcome == Outcome::Error) {
        const QString answer = commandLine.answer();
        QVERIFY2(answer.contains(error), qPrintable(answer));
        // Every error answer must name the program first and point to --help, whatever its own
        // text is.
        QVERIFY(answer.startsWith(QStringLiteral("marquelle: ")));
        QVERIFY(answer.contains(QStringLiteral("Try 'marquelle --help'")));
    }
}

// In rows with an error the bytes column is not compared; the readsTheLogBound method returns
// before reaching it.
void tst_CommandLine::readsTheLogBound_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("bytes"); // -1: not given
    QTest::addColumn<QString>("error");
    QTest::newRow("not given") << "--log x.log" << qint64(-1) << QString();
    QTest::newRow("a megabyte") << "--log-max-bytes 1048576" << qint64(1048576) << QString();
    QTest::newRow("0: no bound") << "--log-max-bytes=0" << qint64(0) << QString();
    // Here "-1" is the value typed on the line, and it must be rejected. The -1 in the bytes
    // column only marks that nothing is read.
    QTest::newRow("negative") << "--log-max-bytes -1" << qint64(-1) << "--log-max-bytes needs a whole number of bytes";
    // Unit suffixes are not understood; the error quotes the text, as in "not '1G'".
    QTest::newRow("suffix") << "--log-max-bytes 1G" << qint64(-1) << "not '1G'";
    QTest::newRow("too large") << "--log-max-bytes 99999999999999999999" << qint64(-1)
                               << "--log-max-bytes: 99999999999999999999 is too large";
}

void tst_CommandLine::readsTheLogBound()
{
    QFETCH(QString, line);
    QFETCH(qint64, bytes);
    QFETCH(QString, error);
    const CommandLine commandLine(words(line));
    if (!error.isEmpty()) {
        QCOMPARE(commandLine.outcome(), Outcome::Error);
        QVERIFY2(commandLine.answer().contains(error), qPrintable(commandLine.answer()));
        return;
    }
    QCOMPARE(commandLine.outcome(), Outcome::Run);
    // As in reads, an absent bound compares as -1, so "not given" and "0: no bound" stay distinct.
    QCOMPARE(commandLine.options().logMaxBytes.value_or(-1), bytes);
}

// The help must list the program's options with their value placeholders, the quoted preference
// name "trafficMaxRows", and an Environment section naming both variables, each set out by its own
// spacing.
void tst_CommandLine::answers()
{
    const QString help = CommandLine(words(QStringLiteral("--help"))).answer();
    for (const char *part : {"--log <file>", "--traffic-max-rows <n>", "--version", "\"trafficMaxRows\"",
                             "\nEnvironment:\n  MARQUELLE_SERIAL_PORTS  ", "\n  MARQUELLE_RESOURCES  "})
        QVERIFY2(help.contains(QLatin1String(part)), part);
    // Qt's options are taken, not offered: --help-all lists them.
    QVERIFY(!help.contains(QLatin1String("platform")));
    QVERIFY(!help.contains(QLatin1String("style")));

    // The version answer is exactly the program name, the short version text and a newline, with
    // nothing more.
    QCOMPARE(CommandLine(words(QStringLiteral("--version"))).answer(),
             QStringLiteral("marquelle ") + QLatin1String(App::Version::shortText) + u'\n');
}

// Qt lists its options in --help-all from the application object it has; the
// program must take every one of them, or a Qt option would end the program
// as a mistake.
void tst_CommandLine::acceptsEveryOptionQtLists()
{
    // The built program is run with DISPLAY and QT_QPA_PLATFORM removed, so the listing has to
    // come out with no display named in the environment.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MARQUELLE_PROGRAM), {QStringLiteral("--help-all")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(program.readAllStandardOutput());
    // The variable's name appears only in the program's full help text, which shows that a listing
    // came out and not an error.
    QVERIFY2(text.contains(QLatin1String("MARQUELLE_RESOURCES")), qPrintable(text));

    // The pattern takes lines indented by two spaces, an optional short form, and the long name in
    // group 1, with an optional "<value>" in group 2. "  -h, --help" captures "help" with no
    // value, and "  --platform <platformName>" captures both.
    static const QRegularExpression optionLine(QStringLiteral("^  (?:-\\w, )?--([\\w-]+)( <[^>]+>)?"),
                                               QRegularExpression::MultilineOption);
    // The program's own options are --help's; some of them go only with
    // another (--games with --auto-play), and their tests are above.
    const QString own = CommandLine(words(QStringLiteral("--help"))).answer();
    QStringList qtOptions;
    for (const QRegularExpressionMatch &match : optionLine.globalMatch(text)) {
        const QString name = match.captured(1);
        // A name followed by a space or a newline in the --help text is one of the program's own
        // options, tested elsewhere; only Qt's options are tried here.
        if (own.contains(QStringLiteral("--") + name + u' ') || own.contains(QStringLiteral("--") + name + u'\n'))
            continue;
        // Each Qt option is tried alone with one dash, the form of the X11 and Qt rows above.
        QStringList line{QStringLiteral("-") + name};
        if (!match.captured(2).isEmpty())
            line.append(QStringLiteral("1")); // a value that each of them takes
        const CommandLine commandLine(QStringList{QStringLiteral("marquelle")} + line);
        // Any outcome but Error passes; the option only has to be accepted, not have an effect.
        QVERIFY2(commandLine.outcome() != Outcome::Error, qPrintable(name + u' ' + commandLine.answer()));
        qtOptions.append(name);
    }
    // The listing was read: Qt's platform option is among the options found.
    QVERIFY2(qtOptions.contains(QStringLiteral("platform")), qPrintable(qtOptions.join(u' ')));
}

// The read column holds space-separated "name=value" words that must all appear in what
// readsAutoPlay prints, or, for an error row, a part of the message. An exitCode of 0 marks a row
// that must run.
void tst_CommandLine::readsAutoPlay_data()
{
    QTest::addColumn<QString>("line");
    // What was read ("games=3 for=90000 seed=7 speed=0 report=r.json
    // serial=/dev/x rate=115200 parity=None stop=2"), or a part of the error.
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("exitCode"); // of a mistake

    QTest::newRow("scenario alone, local link")
        << "--auto-play s.json" << "games=- for=- seed=- speed=- report= serial= rate=9600 parity=None stop=1" << 0;
    // "1m30s" is 90 seconds, 90000 ms; the seed is the largest 64-bit unsigned value; "even" is
    // read whatever its case and prints as "Even".
    QTest::newRow("everything, serial")
        << "--auto-play s.json --games 3 --for 1m30s --seed 18446744073709551615 --speed 0 --report r.json "
           "--serial /dev/x --baud 115200 --parity even --stop-bits 2"
        << "games=3 for=90000 seed=18446744073709551615 speed=0 report=r.json serial=/dev/x rate=115200 "
           "parity=Even stop=2"
        << 0;
    // A bare number counts as seconds, so 45 becomes 45000 ms.
    QTest::newRow("duration in seconds") << "--auto-play s.json --for 45" << "for=45000" << 0;
    QTest::newRow("games 0") << "--auto-play s.json --games 0" << "--games needs 1 or more" << 2;
    QTest::newRow("games not a number") << "--auto-play s.json --games many" << "--games needs a whole number" << 2;
    QTest::newRow("duration nonsense") << "--auto-play s.json --for soon" << "is not a duration" << 2;
    // One more than the largest 64-bit unsigned seed is refused, as is a negative seed on the next
    // row.
    QTest::newRow("seed too large") << "--auto-play s.json --seed 18446744073709551616" << "--seed needs" << 2;
    QTest::newRow("seed negative") << "--auto-play s.json --seed -1" << "--seed needs" << 2;
    QTest::newRow("speed negative") << "--auto-play s.json --speed -2" << "--speed needs" << 2;
    QTest::newRow("baud unknown") << "--auto-play s.json --serial /dev/x --baud 12345" << "--baud is one of" << 2;
    QTest::newRow("parity unknown") << "--auto-play s.json --serial /dev/x --parity some" << "--parity is" << 2;
    QTest::newRow("1.5 stop bits") << "--auto-play s.json --serial /dev/x --stop-bits 1.5" << "--stop-bits is 1 or 2"
                                   << 2;
    // Serial line settings are refused unless --serial gives a port.
    QTest::newRow("baud without serial") << "--auto-play s.json --baud 9600" << "--baud goes with --serial" << 2;
    // This mistake exits with 1, where the other auto-play mistakes exit with 2.
    QTest::newRow("games without auto-play") << "--games 3" << "--games goes with --auto-play" << 1;
    QTest::newRow("auto-play without a file") << "--auto-play" << "Missing value after '--auto-play'" << 2;
    QTest::newRow("stray argument with auto-play") << "--auto-play s.json extra" << "Unexpected argument" << 2;
}

void tst_CommandLine::readsAutoPlay()
{
    QFETCH(QString, line);
    QFETCH(QString, read);
    QFETCH(int, exitCode);
    const CommandLine commandLine(words(line));
    if (exitCode != 0) {
        QCOMPARE(commandLine.outcome(), Outcome::Error);
        QVERIFY2(commandLine.answer().contains(read), qPrintable(commandLine.answer()));
        QCOMPARE(commandLine.errorExitCode(), exitCode);
        return;
    }
    QCOMPARE(commandLine.outcome(), Outcome::Run);
    QVERIFY(commandLine.autoPlay());
    const AutoPlayRequest &r = *commandLine.autoPlay();
    // An optional with a value prints its number, and an empty one prints "-", the form the rows
    // use.
    const auto shown = [](const auto &value) {
        return value ? QString::number(*value) : QStringLiteral("-");
    };
    // The parity is turned into an index of parityTexts: 2 for none, 0 for even. Any other parity
    // gives -1, for which value() returns an empty string, so "parity=" would match no row.
    const QString all = QStringLiteral("games=%1 for=%2 seed=%3 speed=%4 report=%5 serial=%6 rate=%7 parity=%8 stop=%9")
                            .arg(shown(r.games), shown(r.durationMs), shown(r.seed), shown(r.speed), r.report,
                                 r.serialPort, QString::number(r.serialSettings.baudRate()),
                                 SerialSettings::parityTexts().value(
                                     r.serialSettings.parity == QSerialPort::NoParity   ? 2
                                     : r.serialSettings.parity == QSerialPort::EvenParity ? 0
                                                                                          : -1),
                                 r.serialSettings.stopBits == QSerialPort::TwoStop ? QStringLiteral("2")
                                                                                   : QStringLiteral("1"));
    // Each word of the row must equal a whole word of the full line, so a short row such as
    // "for=45000" checks only the values it names.
    for (const QString &part : read.split(u' '))
        QVERIFY2(all.split(u' ').contains(part), qPrintable(all));
    QCOMPARE(r.scenario, QStringLiteral("s.json"));
}

// A test main that needs no GUI: CommandLine is built and read without any windows.
QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
