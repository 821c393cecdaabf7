// SPDX-License-Identifier: MIT
// The program's own start-up, stopped at the main window's first paint.
#include "../startup/FirstPaint.h"
#include "app/App.h"
#include "panel/winMain.h"

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    const auto window = App::openMainWindow();
    FirstPaint firstPaint;
    window->installEventFilter(&firstPaint);
    return app.exec();
}
