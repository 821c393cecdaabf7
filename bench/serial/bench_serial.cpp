// SPDX-License-Identifier: MIT
// Measures the serial receiver over a pseudo-terminal pair: the peer runs on a
// thread of its own with blocking reads and writes, as a controller would on
// the other end of the line; the receiver runs on the event loop as in the
// program.
#include "tests/support/PtyPeer.h"
#include "link/Pelvoran.h"
#include "tests/support/SerialPtyPair.h"
#include "link/clsSerialUSB.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {


using Clock = std::chrono::steady_clock;

constexpr int kProbeRounds = 1000;
constexpr double kProbeGoalMs = 2.0;
constexpr int kMessages = 1000000;
constexpr double kRateGoal = 250000.0;
constexpr double kStallGoalMs = 50.0;

// Single characters a controller sends, balls bytes included; no frame
// openings and no probe, whose runs would count once.
const QByteArray kPattern("qh[]7654li8Zz\xB3\x81\xFF\x85");

bool readExactly(int fd, char *data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

// Runs the event loop until done() or the time-out; the longest gap between
// ticks of a 1 ms timer is the longest stall of the loop meanwhile.
double runLoopUntil(const std::function<bool()> &done, std::chrono::seconds timeout)
{
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    ticker.start();
    sinceTick.start();
    const QDeadlineTimer deadline(timeout);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return longest;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);

    SerialPtyPair pair;
    if (!pair.start()) {
        std::fprintf(stderr, "No pseudo-terminal pair: %s\n", qPrintable(pair.errorString()));
        return 2;
    }
    Pelvoran link;
    clsSerialUSB serial(link);
    if (!serial.open(pair.pathA(), SerialSettings(15, QSerialPort::NoParity, QSerialPort::OneStop))) {
        std::fprintf(stderr, "Opening %s failed: %s\n", qPrintable(pair.pathA()), qPrintable(serial.errorString()));
        return 2;
    }
    link.serialDeviceInitialized = true;
    const int peer = PtyPeer::openFd(pair.pathB());
    if (peer < 0) {
        std::fprintf(stderr, "Opening the peer's end failed\n");
        return 2;
    }

    // Stands in for the panel: answers a probe as send() would, one write per
    // command; checks everything else and keeps it, as the traffic list does.
    QStringList traffic;
    traffic.reserve(kMessages);
    int received = 0;
    int wrong = 0;
    QObject::connect(&serial, &clsSerialUSB::MessageReceived, [&](const QString &message) {
        if (message == QStringLiteral("?")) {
            serial.write(QStringLiteral("{Dovrenkast}"));
            serial.write(QStringLiteral("?"));
            return;
        }
        const char expected = kPattern.at(received % kPattern.size());
        if (message.size() != 1 || message.at(0) != QLatin1Char(expected))
            ++wrong;
        traffic.append(message);
        ++received;
    });

    // 1. Probe answered on the line.
    std::vector<double> latencies;
    std::atomic<bool> probesDone{false};
    std::atomic<bool> probesFailed{false};
    std::thread prober([&] {
        const QByteArray answer("{Dovrenkast}?");
        QByteArray got(answer.size(), '\0');
        for (int round = 0; round < kProbeRounds; ++round) {
            const auto start = Clock::now();
            if (!PtyPeer::writeFd(peer, "?", 1) || !readExactly(peer, got.data(), size_t(got.size())) || got != answer) {
                probesFailed = true;
                break;
            }
            latencies.push_back(milliseconds(Clock::now() - start));
        }
        probesDone = true;
    });
    const double probeStall = runLoopUntil([&] { return probesDone.load(); }, std::chrono::seconds(60));
    prober.join();
    if (probesFailed || latencies.empty()) {
        std::fprintf(stderr, "The probe was not answered as expected\n");
        return 1;
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = latencies.at(latencies.size() / 2);
    std::printf("probe answered on the line: median %.3f ms, 90%% %.3f ms, max %.3f ms over %zu probes"
                " (goal median <= %.1f ms: %s); longest loop stall %.1f ms\n",
                median, latencies.at(latencies.size() * 9 / 10), latencies.back(), latencies.size(), kProbeGoalMs,
                verdict(median <= kProbeGoalMs), probeStall);

    // 2. A flood of single characters, written as fast as the pty takes them.
    QByteArray flood;
    flood.reserve(kMessages);
    for (int index = 0; index < kMessages; ++index)
        flood.append(kPattern.at(index % kPattern.size()));
    std::atomic<bool> floodWritten{false};
    Clock::time_point floodStart;
    Clock::time_point floodLastWrite;
    std::thread flooder([&] {
        floodStart = Clock::now();
        PtyPeer::writeFd(peer, flood.constData(), size_t(flood.size()));
        floodLastWrite = Clock::now();
        floodWritten = true;
    });
    const double floodStall = runLoopUntil([&] { return received >= kMessages; }, std::chrono::seconds(120));
    const auto floodEnd = Clock::now();
    flooder.join();
    ::close(peer);

    const double seconds = milliseconds(floodEnd - floodStart) / 1000.0;
    const double rate = received / seconds;
    std::printf("flood of %d single characters: %d delivered, %d lost, %d wrong, in %.3f s"
                " (writer done after %.3f s)\n",
                kMessages, received, kMessages - received, wrong, seconds,
                milliseconds(floodLastWrite - floodStart) / 1000.0);
    std::printf("  rate %.0f messages/s (goal >= %.0f: %s)\n", rate, kRateGoal, verdict(rate >= kRateGoal));
    std::printf("  longest event-loop stall %.1f ms (goal <= %.0f ms: %s)\n", floodStall, kStallGoalMs,
                verdict(floodStall <= kStallGoalMs));
    const bool complete = received == kMessages && wrong == 0;
    std::printf("  all delivered in order: %s\n", verdict(complete));
    const bool goalsMet =
        median <= kProbeGoalMs && rate >= kRateGoal && floodStall <= kStallGoalMs && complete;
    return goalsMet ? 0 : 1;
}
