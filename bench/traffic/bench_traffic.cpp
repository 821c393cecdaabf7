// SPDX-License-Identifier: MIT
// Measures the traffic list as the main window builds it: the same model, view
// and scroll path, at 1,000,000 rows.
#include "app/App.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int kRows = 1'000'000;

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

bool newestRowVisible(TrafficView &view)
{
    const int last = view.model()->rowCount() - 1;
    const QModelIndex bottom = view.indexAt(QPoint(1, view.viewport()->height() - 2));
    return bottom.row() == last || (view.verticalScrollBar()->value() == view.verticalScrollBar()->maximum() &&
                                    view.rowAt(view.viewport()->height() - 2) == last);
}

const char *verdict(bool ok)
{
    return ok ? "PASS" : "FAIL";
}

} // namespace

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    int failures = 0;

    // Memory: resident growth from 0 to a million one-character rows.
    {
        malloc_trim(0);
        const long before = residentBytes();
        auto *model = new TrafficModel;
        const QString commands = QStringLiteral("vw^ABCqh?");
        for (int i = 0; i < kRows; ++i)
            model->addSent(QString(commands.at(i % commands.size())));
        const long after = residentBytes();
        const double perRow = double(after - before) / kRows;
        std::printf("memory: %.1f bytes per row beyond the text (goal <= 100)  %s\n", perRow, verdict(perRow <= 100));
        failures += perRow > 100;
        delete model;
    }

    TrafficModel model;
    QWidget window;
    window.resize(500, 756);
    TrafficView view(&window);
    view.setGeometry(108, 542, 355, 203);
    view.setModel(&model);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 2;

    for (int i = 0; i < kRows; ++i)
        model.addReceived(QStringLiteral("q"));
    QCoreApplication::processEvents();

    // Appending at a million rows; each row asks the view to show it.
    // Rows arrive in bursts, as the links deliver them; each burst ends in one
    // event-loop turn that scrolls and paints.
    {
        constexpr int kAppended = 500'000;
        constexpr int kBurst = 1000;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kAppended; ++i) {
            model.addSent(QStringLiteral("v"));
            if ((i + 1) % kBurst == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double rate = kAppended / seconds;
        const bool visible = newestRowVisible(view);
        std::printf("append at 1M rows with scroll: %.0f rows/s (goal >= 250000), newest row visible: %s  %s\n", rate,
                    visible ? "yes" : "no", verdict(rate >= 250000 && visible));
        failures += !(rate >= 250000 && visible);
    }

    // The same, with every row in an event-loop turn of its own.
    {
        constexpr int kAppended = 2000;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kAppended; ++i) {
            model.addSent(QStringLiteral("^"));
            QCoreApplication::processEvents();
        }
        const double rate = kAppended / (timer.nsecsElapsed() / 1e9);
        std::printf("append at 1M rows, one event-loop turn per row: %.0f rows/s (for comparison)\n", rate);
    }

    // Switching ASCII/hex at 1.5 million rows, repaint included.
    for (bool hex : {true, false, true, false}) {
        QElapsedTimer timer;
        timer.start();
        model.setHexMode(hex);
        view.viewport()->repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        const QString first = model.data(model.index(0, 0)).toString();
        const QString last = model.data(model.index(model.rowCount() - 1, 1)).toString();
        const bool right = hex ? (first == QLatin1String("71 ") && last == QLatin1String("5E "))
                               : (first == QLatin1String("q") && last == QLatin1String("^"));
        std::printf("switch to %s at %d rows: %.2f ms (goal <= 100), display right: %s  %s\n", hex ? "hex" : "ASCII",
                    model.rowCount(), ms, right ? "yes" : "no", verdict(ms <= 100 && right));
        failures += !(ms <= 100 && right);
    }
    return failures == 0 ? 0 : 1;
}
