// SPDX-License-Identifier: MIT
// Auto-play in real time while other programs load every core: how late the
// player's and the playfield's steps come against the scenario's time (the
// report's lateness), for a duration (goal: the 99th percentile under 20 ms
// over an hour). The whole program without a window, against marquelle-peer's
// reference controller over the local link; the load is one busy shell loop
// a core, at the same priority.
//
//   bench_playLateness [--for DURATION] [--hogs N]
#include "bench/play/PlayBench.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

using namespace PlayBench;

namespace {

constexpr double kGoalMs = 20;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("for"), QStringLiteral("How long to play (default 1h)."),
                      QStringLiteral("duration"), QStringLiteral("1h")});
    parser.addOption({QStringLiteral("hogs"), QStringLiteral("Busy programs (default: one a core)."),
                      QStringLiteral("N"), QString::number(QThread::idealThreadCount())});
    parser.process(app);
    const QString duration = parser.value(QStringLiteral("for"));
    const int hogs = parser.value(QStringLiteral("hogs")).toInt();

    Home home;
    for (int i = 0; i < hogs; ++i)
        home.start(QStringLiteral("hog%1").arg(i), QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    home.start(QStringLiteral("reference"), QStringLiteral(MARQUELLE_PEER), {QStringLiteral("--reference")});
    const QString report = home.file(QStringLiteral("report.json"));
    QElapsedTimer clock;
    clock.start();
    QProcess &play =
        home.start(QStringLiteral("play"), QStringLiteral(MARQUELLE_PROGRAM),
                   {QStringLiteral("--auto-play"), QStringLiteral(MARQUELLE_SCENARIOS "/careful.json"),
                    QStringLiteral("--games"), QStringLiteral("1000000"), QStringLiteral("--for"), duration,
                    QStringLiteral("--speed"), QStringLiteral("1"), QStringLiteral("--report"), report});
    // Up to the duration and the game under way; a day at the most.
    play.waitForFinished(24 * 3600 * 1000);
    const QJsonObject r = readReport(report);
    const QJsonObject summary = r.value(QStringLiteral("summary")).toObject();
    const QJsonObject lateness = r.value(QStringLiteral("lateness")).toObject();
    const double p99 = lateness.value(QStringLiteral("p99Ms")).toDouble();
    std::printf("%s in real time with %d busy programs (%d cores): %lld games, %lld balls, %lld violations, "
                "exit %d, %.0f s\n",
                qPrintable(duration), hogs, QThread::idealThreadCount(),
                qlonglong(summary.value(QStringLiteral("games")).toInteger()),
                qlonglong(summary.value(QStringLiteral("ballsPlayed")).toInteger()),
                qlonglong(summary.value(QStringLiteral("violations")).toInteger()), play.exitCode(),
                double(clock.elapsed()) / 1000);
    std::printf("the player's lateness over %lld steps: median %.2f ms, 99th percentile %.2f ms, longest %.2f ms; "
                "goal: 99th percentile under %.0f ms\n",
                qlonglong(lateness.value(QStringLiteral("steps")).toInteger()),
                lateness.value(QStringLiteral("medianMs")).toDouble(), p99,
                lateness.value(QStringLiteral("longestMs")).toDouble(), kGoalMs);
    return lateness.value(QStringLiteral("steps")).toInteger() > 0 && p99 < kGoalMs ? 0 : 1;
}
