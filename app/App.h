// SPDX-License-Identifier: MIT
#pragma once

#include "core/StartOptions.h"
#include "base/Version.h"

#include <QApplication>
#include <functional>
#include <memory>

class winMain;

// The application object: version data, the style and icon of the program's
// windows, and the one place that catches what escapes an event handler.
class App : public QApplication
{
    Q_OBJECT
public:
    // The version data, kept with the build's one version.
    using Version = ::Version;

    // Runs before the application object exists.
    static void prepareProcess();

    App(int &argc, char **argv);

    // An error that escapes an event handler ends that handler only: it is
    // discarded and the program keeps running.
    bool notify(QObject *receiver, QEvent *event) override;

    // Creates the main window, hands it the command line's options, runs its
    // opening, shows it and makes it active.
    static std::unique_ptr<winMain> openMainWindow(const StartOptions &options = {});

    // The whole program: reads the command line (answering --help, --version
    // and mistakes without opening anything), prepares the process, creates the
    // application object, opens the main window and runs the event loop.
    // `opened` sees the window once it is shown, before the loop starts.
    static int run(int &argc, char **argv, const std::function<void(winMain &)> &opened = {});
};
