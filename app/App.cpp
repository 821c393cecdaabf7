// SPDX-License-Identifier: MIT
#include "app/App.h"

#include "app/CommandLine.h"
#include "app/FontWarmUp.h"
#include "app/PanelStyle.h"
#include "app/TerminationSignals.h"
#include "panel/winMain.h"

#include <QPalette>

#include <cstdio>

namespace {

// Answers --help, --help-all and --version, or reports a mistake; the
// program's exit code. Only --help-all needs a GUI application object, and
// it takes one on the offscreen platform, which needs no display.
int answerCommandLine(CommandLine &commandLine, char *program)
{
    if (commandLine.outcome() == CommandLine::Outcome::HelpAll) {
        char platformOption[] = "-platform";
        char offscreen[] = "offscreen";
        char *helpArgv[] = {program, platformOption, offscreen, nullptr};
        int helpArgc = 3;
        QApplication app(helpArgc, helpArgv);
        commandLine.showHelpAll();
    }
    // Qt names the program in the usage line as it was started.
    int coreArgc = 1;
    char *coreArgv[] = {program, nullptr};
    QCoreApplication core(coreArgc, coreArgv);
    const QByteArray text = commandLine.answer().toLocal8Bit();
    const bool failed = commandLine.outcome() == CommandLine::Outcome::Error;
    std::fputs(text.constData(), failed ? stderr : stdout);
    return failed ? 1 : 0;
}

} // namespace

void App::prepareProcess()
{
#ifdef Q_OS_WIN
    // Keeps the window frame light as well.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:darkmode=0");
#endif
    QApplication::setDesktopSettingsAware(false);
}

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Marquelle"));
    setApplicationVersion(QString::fromLatin1(Version::shortText));
    // Lets the desktop match the windows with the installed desktop entry.
    setDesktopFileName(QStringLiteral(MARQUELLE_DESKTOP_ID));
    setQuitOnLastWindowClosed(true);
    setStyle(new PanelStyle);
    setPalette(lightPalette());
}

bool App::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        return true;
    }
}

QPalette App::lightPalette()
{
    QPalette p;
    const QColor window(0xEF, 0xEF, 0xEF);
    const QColor disabledText(0xBE, 0xBE, 0xBE);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF7, 0xF7));
    p.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, Qt::black);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xCA, 0xCA, 0xCA));
    p.setColor(QPalette::Mid, QColor(0xB8, 0xB8, 0xB8));
    p.setColor(QPalette::Dark, QColor(0x9F, 0x9F, 0x9F));
    p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x00, 0x00, 0xFF));
    p.setColor(QPalette::LinkVisited, QColor(0xFF, 0x00, 0xFF));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    return p;
}

std::unique_ptr<winMain> App::openMainWindow(const StartOptions &options)
{
    auto window = std::make_unique<winMain>();
    window->setStartOptions(options);
    window->opening();
    window->show();
    // Without a window manager nothing else activates the window, and the
    // first probe on the local link waits for that.
    window->activateWindow();
    return window;
}

int App::run(int &argc, char **argv, const std::function<void(winMain &)> &opened)
{
    CommandLine commandLine(CommandLine::arguments(argc, argv));
    if (commandLine.outcome() != CommandLine::Outcome::Run)
        return answerCommandLine(commandLine, argv[0]);
    prepareProcess();
    FontWarmUp fonts;
    App app(argc, argv);
    fonts.applicationReady();
    // A signal before the window exists waits in the notifier until the loop runs.
    TerminationSignals termination;
    const auto window = openMainWindow(commandLine.options());
    QObject::connect(&termination, &TerminationSignals::received, window.get(), [&window] {
        // The ordered closing, then the end, also when the code sheet is still open.
        window->close();
        QCoreApplication::quit();
    });
    fonts.wait();
    if (opened)
        opened(*window);
    return app.exec();
}
