// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "app/FontWarmUp.h"
#include "panel/winMain.h"

int main(int argc, char *argv[])
{
    App::prepareProcess();
    FontWarmUp fonts;
    App app(argc, argv);
    // This runs after the application exists and before the window is built; wait() then joins the
    // font thread before exec().
    fonts.applicationReady();
    const auto window = App::openMainWindow();
    fonts.wait();
    return app.exec();
}
