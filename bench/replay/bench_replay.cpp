// SPDX-License-Identifier: MIT
// marquelle-peer --replay at --speed 0 to the whole program over the local
// link, the program's real window painting on an X server (bench/run.sh runs
// it under Xvfb with openbox): a log of 1,000,000 messages from a controller
// is played to the panel, which takes them up, handles and lists them.
// Measured from the replay's start to the last message listed by the panel
// (goal: at least 500,000 messages a second), and, for what the replay costs
// on its own, to the replay's end less its closing wait for the panel's last
// answers. The event loop's lag is reported.
//
//   bench_replay [--rows N] [--rounds N]
#include "app/App.h"
#include "base/UserFolders.h"
#include "bench/traffic/TrafficBench.h"
#include "link/clsQMXlocalControl.h"
#include "panel/winMain.h"
#include "traffic/TrafficLogFormat.h"
#include "traffic/TrafficLogWriter.h"
#include "traffic/TrafficModel.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace TrafficBench;

namespace {

constexpr double kGoal = 500'000;
// The replay's closing wait for the panel's answers (PeerReplay::kQuiet).
constexpr double kQuietSeconds = 0.5;

// A controller's messages the panel only lists: no probe, token, echo or frame.
bool writeLog(const QString &path, qint64 rows)
{
    static const char kMessages[] = "xjkyZ";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray out = TrafficLogWriter::kHeader;
    TrafficLogFormat format;
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    for (qint64 i = 0; i < rows; ++i) {
        const char c = kMessages[i % (sizeof kMessages - 1)];
        format.appendLine(out, start + i / 10, TrafficRow::Direction::Received, TrafficRow::Link::Local,
                          TrafficRow::Origin::Auto, QByteArrayView(&c, 1), QString(QChar(c)));
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    return file.write(out) == out.size();
}

} // namespace

int main(int argc, char **argv)
{
    App::prepareProcess();
    App app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("rows"), QStringLiteral("Messages in the log."), QStringLiteral("N"),
                      QStringLiteral("1000000")});
    const Rounds rounds = readRounds(parser, app.arguments(), {3, 8});
    const qint64 rows = parser.value(QStringLiteral("rows")).toLongLong();
    QDir().mkpath(UserFolders::exchangeFolder());
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("controller.log"));
    if (!writeLog(log, rows)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(log));
        return 2;
    }
    std::printf("platform %s; a log of %lld messages, %.1f MB\n", qPrintable(QGuiApplication::platformName()),
                qlonglong(rows), double(QFileInfo(log).size()) / 1e6);

    auto window = App::openMainWindow();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        std::fprintf(stderr, "the window was not shown\n");
        return 2;
    }
    window->core().router().link().QMXlocalControl->update();
    TrafficModel &traffic = *window->trafficModel();
    runFor(std::chrono::milliseconds(500));

    std::vector<double> listedRates;
    std::vector<double> replayRates;
    bool met = true;
    for (int round = 0; round < rounds.rounds; ++round) {
        traffic.clear();
        QCoreApplication::processEvents();
        const qint64 before = traffic.rows().endSerial();
        QProcess peer;
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        LagProbe lag;
        lag.start();
        const auto start = Clock::now();
        peer.start(QStringLiteral(MARQUELLE_PEER),
                   {QStringLiteral("--replay"), log, QStringLiteral("--speed"), QStringLiteral("0"),
                    QStringLiteral("--wait-limit"), QStringLiteral("60000")});
        Clock::time_point listedAt{};
        Clock::time_point endedAt{};
        runUntil(
            [&] {
                if (listedAt == Clock::time_point{} && traffic.rows().endSerial() - before >= rows)
                    listedAt = Clock::now();
                if (endedAt == Clock::time_point{} && peer.state() == QProcess::NotRunning)
                    endedAt = Clock::now();
                return listedAt != Clock::time_point{} && endedAt != Clock::time_point{};
            },
            std::chrono::seconds(120));
        lag.stop();
        const bool played = listedAt != Clock::time_point{} && peer.exitStatus() == QProcess::NormalExit &&
                            peer.exitCode() == 0;
        const double listed = ms(listedAt - start) / 1000;
        const double replayed = ms(endedAt - start) / 1000 - kQuietSeconds;
        listedRates.push_back(double(rows) / listed);
        replayRates.push_back(double(rows) / replayed);
        met = met && played;
        std::printf("  round %d: %s; all listed by the panel after %.3f s (%.0f messages/s); the replay done after "
                    "%.3f s and its closing wait (%.0f messages/s); lag 99th percentile %.1f ms, longest %.1f ms\n",
                    round + 1, played ? "played" : "NOT PLAYED", listed, listedRates.back(), replayed,
                    replayRates.back(), lag.p99(), lag.max());
        std::fflush(stdout);
    }
    const double rate = median(listedRates);
    met = met && rate >= kGoal;
    std::printf("replay of %lld messages at --speed 0 over the local link, to the panel listing them: median "
                "%.0f messages/s (goal >= %.0f); the replay alone: median %.0f messages/s: %s\n",
                qlonglong(rows), rate, kGoal, median(replayRates), verdict(met));
    return met ? 0 : 1;
}
