// SPDX-License-Identifier: MIT
// Time from a line written into "toQMX" by another process to its echo in
// "fromQMX", against the built program. This process plays the other program:
// it starts the program, waits for its first probe, then writes one message of
// the echo set at a time, at a random moment within the tick, and polls
// "fromQMX" until the echo is there.
#include "bench/local/ProgramUnderTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kSamples = 300;
constexpr int kWarmUp = 5;
// The folder's notifications bring a new "toQMX" at once; the 50 ms tick
// is only the fallback.
constexpr double kGoalMedianMs = 5.0;
constexpr double kGoal90thMs = 15.0;
constexpr auto kTick = 50ms;
constexpr unsigned long kPollMicroseconds = 200;
constexpr qint64 kDeadlineMs = 20000;

const QByteArray kEchoSet[] = {"q", "l", "h", "i", "7", "6", "5", "4"};

// Written under another name and renamed, so that the program never reads
// half a file. Returns false when the previous "toQMX" is still there.
bool writeIncoming(const QDir &folder, const QByteArray &bytes)
{
    const QString part = folder.filePath(QStringLiteral("peer.part"));
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return QFile::rename(part, folder.filePath(QStringLiteral("toQMX")));
}

double percentile(const std::vector<double> &sorted, double p)
{
    const auto index = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[index];
}

int fail(const char *what)
{
    std::printf("FAIL: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!QFile::exists(ProgramUnderTest::path())) {
        std::printf("FAIL: no program at %s (set MARQUELLE_PROGRAM)\n", qPrintable(ProgramUnderTest::path()));
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid())
        return fail("no temporary folder");
    ProgramUnderTest marquelle(home.path());
    if (!marquelle.start())
        return fail("the program did not start");

    const QDir folder = marquelle.sharedFolder();
    Outgoing outgoing(folder.filePath(QStringLiteral("fromQMX")));
    QElapsedTimer clock;
    clock.start();
    if (outgoing.nextLines(clock, kDeadlineMs, kPollMicroseconds) != "?\n")
        return fail("no first probe in \"fromQMX\"");

    std::vector<double> samples;
    int result = 0;
    for (int i = 0; i < kWarmUp + kSamples; ++i) {
        // A random phase within the tick, as another program's writes have.
        QThread::usleep(QRandomGenerator::global()->bounded(quint32(std::chrono::microseconds(kTick).count())));
        const QByteArray message = kEchoSet[i % std::size(kEchoSet)];
        if (!writeIncoming(folder, message + '\n')) {
            result = fail("could not write \"toQMX\"");
            break;
        }
        QElapsedTimer latency;
        latency.start();
        const QByteArray echo = outgoing.nextLines(latency, kDeadlineMs, kPollMicroseconds);
        const double ms = latency.nsecsElapsed() / 1e6;
        if (echo != message + '\n') {
            std::printf("FAIL: wrote \"%s\", \"fromQMX\" received \"%s\"\n", message.constData(),
                        echo.toPercentEncoding().constData());
            result = 2;
            break;
        }
        if (i >= kWarmUp)
            samples.push_back(ms);
    }
    if (result != 0)
        return result;

    std::sort(samples.begin(), samples.end());
    const double median = percentile(samples, 0.5);
    const double ninetieth = percentile(samples, 0.9);
    const bool met = median <= kGoalMedianMs && ninetieth <= kGoal90thMs;
    std::printf("echo latency through the shared folder, %zu messages, built program offscreen, 50 ms tick\n",
                samples.size());
    std::printf("  median %6.1f ms  (goal: at most %.0f ms)\n", median, kGoalMedianMs);
    std::printf("  90th   %6.1f ms  (goal: at most %.0f ms)  %s\n", ninetieth, kGoal90thMs,
                met ? "meets" : "MISSES");
    std::printf("  max    %6.1f ms\n  min    %6.1f ms\n", samples.back(), samples.front());
    return met ? 0 : 1;
}
