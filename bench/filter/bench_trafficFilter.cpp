// SPDX-License-Identifier: MIT
// A filter switched on over 50,000,000 rows, in the traffic list's real window
// painting on an X server (bench/run.sh runs it under Xvfb) while a saturated
// 115,200-baud stream goes on. Measured: the time from the choice to the
// filtered rows shown (goal: at most 2 s), the event loop's lag meanwhile
// (goal: 99th percentile under 20 ms), and, switched on again with the stream
// paused, the growth of the process's resident memory per shown row (goal: at
// most 4 bytes).
//
//   bench_trafficFilter [--rows N] [--rounds N]
#include "bench/traffic/TrafficBench.h"
#include "bench/traffic/TrafficListWindow.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTest>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace TrafficBench;

namespace {

constexpr double kGoalSeconds = 2.0;
constexpr double kLagGoalMs = 20.0;
constexpr double kBytesGoal = 4.0;
// What the index commits ahead of its entries, and its bookkeeping.
constexpr double kAheadBytes = 64 * 1024;

void fill(TrafficModel &model, qint64 rows)
{
    static const char kFiller[] = "qh[]7654li8Zz";
    for (qint64 i = 0; i < rows; ++i) {
        const char c = kFiller[i % (sizeof kFiller - 1)];
        model.add(i % 3 == 0 ? TrafficRow::Direction::Sent : TrafficRow::Direction::Received,
                  i % 5 == 0 ? TrafficRow::Link::Local : TrafficRow::Link::Serial, TrafficRow::Origin::Auto,
                  QString(QChar(c)), TrafficStore::Bytes::Latin1);
        if (i % 1'000'000 == 0)
            QCoreApplication::processEvents();
    }
    model.publish();
}

struct Choice
{
    const char *what;
    TrafficFilter filter;
    const char *term;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rows"), QStringLiteral("Rows in the list."), QStringLiteral("N"),
                      QStringLiteral("50000000")});
    const Rounds rounds = readRounds(parser, app.arguments(), {3, 8});
    const qint64 total = parser.value(QStringLiteral("rows")).toLongLong();

    TrafficListWindow list;
    if (!list.show())
        return 2;
    TrafficModel &model = list.model;
    TrafficView *view = list.view;
    std::printf("platform %s; filling %lld rows...\n", qPrintable(QGuiApplication::platformName()), total);
    std::fflush(stdout);
    fill(model, total);

    QTimer stream;
    stream.setTimerType(Qt::PreciseTimer);
    stream.setInterval(1);
    const auto streamStart = Clock::now();
    qint64 streamed = 0;
    QObject::connect(&stream, &QTimer::timeout, [&] {
        const qint64 due = qint64(ms(Clock::now() - streamStart) * kLineBytesPerSecond / 1000);
        for (; streamed < due; ++streamed)
            model.add(TrafficRow::Direction::Received, TrafficRow::Link::Serial, TrafficRow::Origin::Auto,
                      QStringLiteral("q"), TrafficStore::Bytes::Latin1);
    });
    stream.start();
    runFor(std::chrono::milliseconds(1000));

    using D = TrafficRow::Direction;
    using L = TrafficRow::Link;
    const Choice choices[] = {
        {"received only", {D::Received, {}, false}, ""},
        {"sent only", {D::Sent, {}, false}, ""},
        {"received on the local link", {D::Received, L::Local, false}, ""},
        {"rows that hold \"z\"", {{}, {}, true}, "z"},
    };
    bool met = true;
    double worst = 0;
    double worstLag = 0;
    double worstBytes = 0;
    double worstResident = 0;
    const auto showAll = [&] {
        model.setFilter({});
        runUntil([&] { return !model.shownFilter().isOn() && !model.isFiltering(); }, std::chrono::seconds(60));
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        runFor(std::chrono::milliseconds(300));
    };
    const auto choose = [&](const Choice &choice) {
        model.setTerm(TrafficTerm::parse(QString::fromLatin1(choice.term), false));
        model.setFilter(choice.filter);
        return runUntil([&] { return model.shownFilter() == choice.filter && !model.isFiltering(); },
                        std::chrono::seconds(60));
    };
    for (int round = 0; round < rounds.rounds; ++round) {
        for (const Choice &choice : choices) {
            // Switched on while the stream goes on: the time and the lag.
            showAll();
            LagProbe lag;
            lag.start();
            const auto start = Clock::now();
            const bool shown = choose(choice);
            const double seconds = ms(Clock::now() - start) / 1000;
            runFor(std::chrono::milliseconds(300));
            lag.stop();
            // Again with the stream paused: what the filter holds, as the system counts it.
            stream.stop();
            showAll();
            const qint64 residentBefore = statusBytes("VmRSS");
            choose(choice);
            runFor(std::chrono::milliseconds(300));
            const qint64 rows = model.rowCount();
            const double resident = double(statusBytes("VmRSS") - residentBefore);
            const double residentPerRow = resident / double(std::max<qint64>(1, rows));
            const double beyond = resident - kBytesGoal * double(rows);
            const double perRow = double(model.filterBytes()) / double(std::max<qint64>(1, rows));
            stream.start();
            std::printf("  %-28s %9lld rows shown in %.3f s; lag 99th percentile %.1f ms, longest %.1f ms; "
                        "resident memory +%.3f bytes a shown row, %+.0f KB beyond 4 a row (index blocks allocated "
                        "%.3f)\n",
                        choice.what, qlonglong(rows), seconds, lag.p99(), lag.max(), residentPerRow, beyond / 1024,
                        perRow);
            std::fflush(stdout);
            met = met && shown && seconds <= kGoalSeconds && lag.p99() < kLagGoalMs && beyond <= kAheadBytes;
            worst = std::max(worst, seconds);
            worstLag = std::max(worstLag, lag.p99());
            worstBytes = std::max(worstBytes, perRow);
            worstResident = std::max(worstResident, residentPerRow);
        }
    }
    stream.stop();
    std::printf("filter switched on over %lld rows while streaming: slowest %.3f s (goal <= %.1f s); lag 99th "
                "percentile at most %.1f ms (goal < %.0f ms); resident memory at most +%.3f bytes a shown row "
                "(goal <= %.0f, and what is committed ahead within 64 KB; index blocks allocated at most %.3f): "
                "%s\n",
                qlonglong(total), worst, kGoalSeconds, worstLag, kLagGoalMs, worstResident, kBytesGoal, worstBytes,
                verdict(met));
    return met ? 0 : 1;
}
