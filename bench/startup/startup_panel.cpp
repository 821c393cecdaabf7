// SPDX-License-Identifier: MIT
// The program's own start-up, stopped at the main window's first paint.
#include "FirstPaint.h"
#include "app/App.h"
#include "panel/winMain.h"

int main(int argc, char *argv[])
{
    FirstPaint firstPaint;
    return App::run(argc, argv, [&firstPaint](winMain &window) { window.installEventFilter(&firstPaint); });
}
