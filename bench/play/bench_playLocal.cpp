// SPDX-License-Identifier: MIT
// Auto-play as fast as the controller answers, against marquelle-peer's
// reference controller over the local link: the whole program without a
// window (no display at all), two processes. The time from the program's
// start to its exit with the report, for 10,000 balls (goal: under 60 s),
// and the controller's answer times the report holds.
//
//   bench_playLocal [--balls N] [--rounds N]
#include "bench/play/PlayBench.h"

#include <QCommandLineParser>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace PlayBench;

namespace {

// The goal is checked against the median of the rounds, and ten times it (600 s) bounds each
// round's wait for the program.
constexpr double kGoalSeconds = 60;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("balls"), QStringLiteral("Balls to play (five a game)."), QStringLiteral("N"),
                      QStringLiteral("10000")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Rounds."), QStringLiteral("N"), QStringLiteral("3")});
    parser.process(app);
    // Five balls make a game, so 10,000 balls give 2,000 games; fewer than five still give one
    // game, and 10,003 round down to 2,000.
    const qint64 games = std::max<qint64>(1, parser.value(QStringLiteral("balls")).toLongLong() / 5);
    // At least one round, so the median below always has a time to read.
    const int rounds = std::max(1, parser.value(QStringLiteral("rounds")).toInt());

    std::vector<double> seconds;
    bool clean = true;
    for (int round = 0; round < rounds; ++round) {
        // A fresh home each round; its destructor kills this round's controller and player before
        // the next round starts.
        Home home;
        home.start(QStringLiteral("reference"), QStringLiteral(MARQUELLE_PEER), {QStringLiteral("--reference")});
        const QString report = home.file(QStringLiteral("report.json"));
        QElapsedTimer clock;
        // The clock starts after the reference controller is running, so only the player's run
        // from launch to exit is timed.
        clock.start();
        QProcess &play =
            home.start(QStringLiteral("play"), QStringLiteral(MARQUELLE_PROGRAM),
                       {QStringLiteral("--auto-play"), QStringLiteral(MARQUELLE_SCENARIO), QStringLiteral("--games"),
                        QString::number(games), QStringLiteral("--speed"), QStringLiteral("0"),
                        QStringLiteral("--seed"), QString::number(round + 1), QStringLiteral("--report"), report});
        // On a time-out, ended stays false, the exit prints as -1 and the round counts as not
        // clean, though its time (about 600 s) still goes into the median.
        const bool ended = play.waitForFinished(int(10 * kGoalSeconds * 1000));
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        // A missing or unreadable report reads as empty, so balls is 0 and the round fails the
        // ball count.
        const QJsonObject r = readReport(report);
        const QJsonObject summary = r.value(QStringLiteral("summary")).toObject();
        const QJsonObject lift = ruleOf(r, QStringLiteral("lift")).value(QStringLiteral("answerTimes")).toObject();
        const qint64 balls = summary.value(QStringLiteral("ballsPlayed")).toInteger();
        const qint64 violations = summary.value(QStringLiteral("violations")).toInteger();
        std::printf("round %d: %lld balls in %lld games in %.1f s (%.0f balls/s), exit %d, %lld violations; "
                    "lift answered in %.2f ms median, %.2f ms at the 99th percentile\n",
                    round + 1, qlonglong(balls), qlonglong(summary.value(QStringLiteral("games")).toInteger()), elapsed,
                    double(balls) / elapsed, ended ? play.exitCode() : -1, qlonglong(violations),
                    lift.value(QStringLiteral("medianMs")).toDouble(), lift.value(QStringLiteral("p99Ms")).toDouble());
        clean = clean && ended && play.exitCode() == 0 && violations == 0 && balls == games * 5;
        seconds.push_back(elapsed);
    }
    std::sort(seconds.begin(), seconds.end());
    // Index size/2 of the sorted times: the middle of three, the upper middle for an even count.
    const double median = seconds[seconds.size() / 2];
    std::printf("%lld balls over the local link, as fast as the controller answers: median %.1f s "
                "(%.1f to %.1f), goal under %.0f s%s\n",
                qlonglong(games * 5), median, seconds.front(), seconds.back(), kGoalSeconds,
                clean ? "" : "; A ROUND DID NOT PLAY EVERY BALL WITHOUT VIOLATION");
    return median < kGoalSeconds && clean ? 0 : 1;
}
