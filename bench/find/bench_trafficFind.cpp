// SPDX-License-Identifier: MIT
// Find among 50,000,000 rows, in the traffic list's real window painting on
// an X server (bench/run.sh runs it under Xvfb) while a saturated 115,200-baud
// stream goes on: the one row that holds the term lies near the end and the
// search starts at the first row, so that it reads nearly every row. Measured:
// the time from the typed term to the row found, selected and in sight (goal:
// at most 2 s), and the event loop's lag meanwhile (goal: 99th percentile
// under 20 ms).
//
//   bench_trafficFind [--rows N] [--rounds N]
#include "bench/traffic/TrafficBench.h"
#include "bench/traffic/TrafficListWindow.h"
#include "traffic/TrafficFindBar.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QTest>

using namespace TrafficBench;

namespace {

constexpr double kGoalSeconds = 2.0;
constexpr double kLagGoalMs = 20.0;

// The list's rows: single characters of both directions over the serial
// link, none of them a "Z".
void fill(TrafficModel &model, qint64 rows)
{
    static const char kFiller[] = "qh[]7654li8";
    for (qint64 i = 0; i < rows; ++i) {
        const char c = kFiller[i % (sizeof kFiller - 1)];
        model.add(i % 3 == 0 ? TrafficRow::Direction::Sent : TrafficRow::Direction::Received,
                  TrafficRow::Link::Serial, TrafficRow::Origin::Auto, QString(QChar(c)), TrafficStore::Bytes::Latin1);
        if (i % 1'000'000 == 0)
            QCoreApplication::processEvents();
    }
    model.publish();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rows"), QStringLiteral("Rows in the list."), QStringLiteral("N"),
                      QStringLiteral("50000000")});
    const Rounds rounds = readRounds(parser, app.arguments(), {5, 8});
    const qint64 total = parser.value(QStringLiteral("rows")).toLongLong();

    TrafficListWindow list;
    if (!list.show())
        return 2;
    TrafficModel &model = list.model;
    TrafficView *view = list.view;
    std::printf("platform %s; filling %lld rows...\n", qPrintable(QGuiApplication::platformName()), total);
    std::fflush(stdout);
    const auto filling = Clock::now();
    fill(model, total - 100'000);
    model.addReceived(QStringLiteral("Z"));
    fill(model, 100'000 - 1);
    std::printf("filled in %.1f s; %lld rows held\n", ms(Clock::now() - filling) / 1000,
                qlonglong(model.rows().rowTotal()));

    // The stream: 11,520 rows a second, a few each millisecond.
    QTimer stream;
    stream.setTimerType(Qt::PreciseTimer);
    stream.setInterval(1);
    auto streamStart = Clock::now();
    qint64 streamed = 0;
    QObject::connect(&stream, &QTimer::timeout, [&] {
        const qint64 due = qint64(ms(Clock::now() - streamStart) * kLineBytesPerSecond / 1000);
        for (; streamed < due; ++streamed)
            model.addReceived(QStringLiteral("q"));
    });
    stream.start();
    runFor(std::chrono::milliseconds(1000));

    view->showFindBar();
    TrafficFindBar *bar = view->findBar();
    std::vector<double> seconds;
    std::vector<double> lagP99;
    std::vector<double> lagMax;
    bool allFound = true;
    for (int round = 0; round < rounds.rounds; ++round) {
        bar->termEdit()->clear();
        // From the first row: the one that holds the term is near the end.
        view->selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                     QItemSelectionModel::Rows);
        const int expected = model.rowOfSerial(total - 100'000);
        LagProbe lag;
        lag.start();
        const auto start = Clock::now();
        bar->termEdit()->setText(QStringLiteral("Z"));
        const bool found = runUntil(
            [&] {
                const QModelIndexList rows = view->selectionModel()->selectedRows();
                return !rows.isEmpty() && rows.first().row() == expected &&
                       view->visualRect(rows.first()).intersects(view->viewport()->rect());
            },
            std::chrono::seconds(60));
        seconds.push_back(ms(Clock::now() - start) / 1000);
        runFor(std::chrono::milliseconds(200));
        lag.stop();
        lagP99.push_back(lag.p99());
        lagMax.push_back(lag.max());
        allFound = allFound && found;
        std::printf("  round %d: %s in %.3f s; lag 99th percentile %.1f ms, longest %.1f ms (own %.1f ms)\n",
                    round + 1, found ? "found" : "NOT FOUND", seconds.back(), lag.p99(), lag.max(), lag.ownMax());
        std::fflush(stdout);
    }
    stream.stop();
    const double worst = *std::max_element(seconds.begin(), seconds.end());
    const double p99 = *std::max_element(lagP99.begin(), lagP99.end());
    const bool met = allFound && worst <= kGoalSeconds && p99 < kLagGoalMs;
    std::printf("find among %lld rows while streaming: median %.3f s, slowest %.3f s (goal <= %.1f s); lag 99th "
                "percentile at most %.1f ms (goal < %.0f ms), longest %.1f ms: %s\n",
                qlonglong(total), median(seconds), worst, kGoalSeconds, p99, kLagGoalMs,
                *std::max_element(lagMax.begin(), lagMax.end()), verdict(met));
    return met ? 0 : 1;
}
