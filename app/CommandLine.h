// SPDX-License-Identifier: MIT
#pragma once

#include "app/AutoPlayRequest.h"
#include "core/StartOptions.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// The program's command line, read before the application object exists: so
// --help and --version answer without a display, and a mistyped option ends
// the program with a message before anything opens. Qt's own options
// (-platform, -style, ...) are accepted and left where they are, for the
// application object to take.
class CommandLine
{
public:
    enum class Outcome { Run, Help, HelpAll, Version, Error };

    explicit CommandLine(const QStringList &arguments);
    CommandLine(const CommandLine &) = delete;
    CommandLine &operator=(const CommandLine &) = delete;

    static QStringList arguments(int argc, char **argv);

    Outcome outcome() const { return m_outcome; }
    // What the options ask of this run (Run).
    const StartOptions &options() const { return m_options; }
    // --auto-play and its options: the panel plays without a window (Run).
    const std::optional<AutoPlayRequest> &autoPlay() const { return m_autoPlay; }
    // A mistake ends the program with 1, or with 2 when the command line
    // asked for auto-play, whose 1 means "violations found".
    int errorExitCode() const { return m_autoPlayNamed ? 2 : 1; }
    // For standard output (Help, Version) or standard error (Error).
    QString answer() const;

    // The help with Qt's own options as well (HelpAll); needs the GUI
    // application object, whose options Qt lists. Writes it to standard output
    // and ends the process.
    [[noreturn]] void showHelpAll();

    // The variables the program reads, as the help lists them.
    static QString environmentText();

private:
    void addQtOptions();
    // A whole number of 0 or more given with the option; false with m_error set.
    bool readWholeNumber(const QString &name, const QString &what, std::optional<qint64> &value);
    void addAutoPlayOptions();
    bool readAutoPlay();
    bool readSerial(AutoPlayRequest &request);

    QCommandLineParser m_parser;
    QString m_program;
    QString m_description;
    Outcome m_outcome = Outcome::Run;
    QString m_error;
    StartOptions m_options;
    std::optional<AutoPlayRequest> m_autoPlay;
    bool m_autoPlayNamed = false;
};
