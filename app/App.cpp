// SPDX-License-Identifier: MIT
#include "app/App.h"

#include "app/AppIcon.h"
#include "app/CommandLine.h"
#include "app/FontWarmUp.h"
#include "app/HeadlessPlay.h"
#include "app/PanelStyle.h"
#include "app/TerminationSignals.h"
#include "panel/winMain.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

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
    return failed ? commandLine.errorExitCode() : 0;
}

// Gives the windows the icon theme's icon once the window it watches has painted.
class ThemeIconAfterFirstPaint : public QObject
{
public:
    explicit ThemeIconAfterFirstPaint(QWidget *window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window's first request to paint; the icon is looked up when that painting is done.
        if (event->type() == QEvent::UpdateRequest) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, qApp, [] {
                QApplication::setWindowIcon(AppIcon::icon(QStringLiteral(MARQUELLE_DESKTOP_ID)));
            });
            deleteLater();
        }
        return false;
    }
};

} // namespace

void App::prepareProcess()
{
    // Nothing needs setting before the application object at present: the
    // desktop's palette and fonts reach the program's windows, and the panel
    // keeps its machine colours by itself (PanelLook).
}

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Marquelle"));
    setApplicationVersion(QString::fromLatin1(Version::shortText));
    // Lets the desktop match the windows with the installed desktop entry.
    setDesktopFileName(QStringLiteral(MARQUELLE_DESKTOP_ID));
    setQuitOnLastWindowClosed(true);
    setStyle(new PanelStyle);
    // Task bars that match no desktop entry show the windows' own icon: the
    // drawn one at once, the icon theme's once the main window has painted
    // (looking it up in the theme costs the start-up several milliseconds).
    setWindowIcon(AppIcon::builtIn());
}

bool App::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        return true;
    }
}

std::unique_ptr<winMain> App::openMainWindow(const StartOptions &options)
{
    auto window = std::make_unique<winMain>();
    window->setStartOptions(options);
    window->opening();
    new ThemeIconAfterFirstPaint(window.get());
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
    // Auto-play for a controller's CI: no window, no display.
    if (commandLine.autoPlay())
        return HeadlessPlay::run(argc, argv, *commandLine.autoPlay(), commandLine.options());
    prepareProcess();
    FontWarmUp fonts;
    App app(argc, argv);
    fonts.applicationReady();
    // A signal before the window exists waits in the notifier until a loop
    // runs. One during the opening, while a question or a message waits in a
    // loop of its own, answers it as Escape would, and the window closes as
    // soon as it is there.
    TerminationSignals termination;
    std::unique_ptr<winMain> window;
    bool terminated = false;
    QObject::connect(&termination, &TerminationSignals::received, &app, [&window, &terminated] {
        terminated = true;
        if (!window) {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
            return;
        }
        // The ordered closing, then the end, also when the code sheet is still open.
        window->close();
        QCoreApplication::quit();
    });
    window = openMainWindow(commandLine.options());
    if (terminated) {
        window->close();
        fonts.wait();
        return 0;
    }
    fonts.wait();
    if (opened)
        opened(*window);
    return app.exec();
}
