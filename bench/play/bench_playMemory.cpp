// SPDX-License-Identifier: MIT
// A million balls, as fast as the controller answers, with the traffic list
// bounded: the memory stays flat once the list holds its bound. The panel's
// core, its auto-play and marquelle-peer's reference controller in one
// process (no window), joined by a serial port of the tests' whose bytes
// cross at the next turn of the event loop. Prints the memory curve.
//
//   bench_playMemory [--balls N] [--rows N] [--every N]
#include "play/AutoPlay.h"
#include "tests/play/PlayRig.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <malloc.h>

#include <cstdio>

namespace {

// Resident memory in kB, from the kernel.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Heap in use, in kB: small blocks and the large ones mapped on their own.
qint64 heapKb()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(
        {QStringLiteral("balls"), QStringLiteral("Balls to play."), QStringLiteral("N"), QStringLiteral("1000000")});
    parser.addOption({QStringLiteral("rows"), QStringLiteral("The traffic list's bound."), QStringLiteral("N"),
                      QStringLiteral("100000")});
    parser.addOption({QStringLiteral("every"), QStringLiteral("Balls between two samples."), QStringLiteral("N"),
                      QStringLiteral("50000")});
    parser.process(app);
    const qint64 balls = parser.value(QStringLiteral("balls")).toLongLong();
    const qint64 rows = parser.value(QStringLiteral("rows")).toLongLong();
    const qint64 every = std::max<qint64>(1, parser.value(QStringLiteral("every")).toLongLong());

    PlayRig rig({}, false);
    rig.core->traffic().model()->setMaxRows(rows);
    AutoPlay play(*rig.core);
    PlayScenario scenario;
    scenario.name = QStringLiteral("a million balls");
    scenario.games = std::max<qint64>(1, balls / 5);
    scenario.timeScale = 0;
    scenario.seed = 1;
    scenario.expectations = {{QStringLiteral("yellow-lamp"), PlayScenario::Expectation::Kind::After,
                              QStringLiteral("8"), QStringLiteral("7"), 1000, PlayScenario::Phase::Game}};
    std::printf("%9s %12s %10s %10s %8s\n", "balls", "rows held", "RSS MB", "heap MB", "seconds");
    QElapsedTimer clock;
    clock.start();
    qint64 nextSample = 0;
    qint64 firstFullHeap = -1;
    qint64 lastHeap = 0;
    const auto sample = [&](qint64 played) {
        const qint64 heap = heapKb();
        std::printf("%9lld %12lld %10.1f %10.1f %8.1f\n", qlonglong(played),
                    qlonglong(rig.core->traffic().model()->rows().rowTotal()), double(residentKb()) / 1024,
                    double(heap) / 1024, double(clock.elapsed()) / 1000);
        std::fflush(stdout);
        if (firstFullHeap < 0 && rig.core->traffic().model()->rows().rowTotal() >= rows * 9 / 10)
            firstFullHeap = heap;
        lastHeap = heap;
    };
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        const qint64 played = play.progress().ballsPlayed;
        if (played >= nextSample) {
            sample(played);
            nextSample = (played / every + 1) * every;
        }
    });
    QObject::connect(&play, &AutoPlay::finished, &app, [&](const PlayReport &report) {
        sample(report.ballsPlayed);
        std::printf("%lld balls in %.0f s, %lld violations; heap once the list held its bound %.1f MB, at the end "
                    "%.1f MB (%+.1f MB)\n",
                    qlonglong(report.ballsPlayed), double(clock.elapsed()) / 1000, qlonglong(report.violations()),
                    double(firstFullHeap) / 1024, double(lastHeap) / 1024, double(lastHeap - firstFullHeap) / 1024);
        QCoreApplication::exit(report.violations() == 0 && report.ballsPlayed == balls ? 0 : 1);
    });
    watch.start(100);
    rig.reference->start();
    play.start(scenario);
    return QCoreApplication::exec();
}
