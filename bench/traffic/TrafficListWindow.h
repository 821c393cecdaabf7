// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QTest>
#include <QWidget>

#include <cstdio>

namespace TrafficBench {

// The traffic list alone in a window, at the panel's size for it, for the
// benchmarks that need it painting without the rest of the program. The
// model outlives the window and its list.
struct TrafficListWindow
{
    TrafficModel model;
    QWidget window;
    TrafficView *view = nullptr;

    TrafficListWindow()
    {
        window.resize(500, 400);
        view = new TrafficView(&window);
        view->setGeometry(20, 20, 355, 300);
        view->setModel(&model);
    }

    // Shows the window and waits until it is on the screen.
    bool show()
    {
        window.show();
        if (QTest::qWaitForWindowExposed(&window))
            return true;
        std::fprintf(stderr, "the window was not shown\n");
        return false;
    }
};

} // namespace TrafficBench
