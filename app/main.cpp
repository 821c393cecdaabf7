// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "panel/winMain.h"

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    const auto window = App::openMainWindow();
    return app.exec();
}
