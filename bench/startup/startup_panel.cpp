// SPDX-License-Identifier: MIT
// The program's own start-up (the same steps as its main()), stopped at the
// main window's first paint.
#include "../startup/FirstPaint.h"
#include "app/App.h"
#include "app/FontWarmUp.h"
#include "panel/winMain.h"

int main(int argc, char *argv[])
{
    App::prepareProcess();
    FontWarmUp fonts;
    App app(argc, argv);
    fonts.applicationReady();
    const auto window = App::openMainWindow();
    fonts.wait();
    FirstPaint firstPaint;
    window->installEventFilter(&firstPaint);
    return app.exec();
}
