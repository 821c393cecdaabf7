// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "panel/winMain.h"

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    winMain window;
    window.opening();
    window.show();
    // Without a window manager nothing else activates the window, and the
    // first probe on the local link waits for that.
    window.activateWindow();
    return app.exec();
}
