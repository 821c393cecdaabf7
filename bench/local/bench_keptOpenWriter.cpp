// SPDX-License-Identifier: MIT
// A controller program that opens "toQMX" once and writes a line every 20 ms
// through it, as a program holding a line-buffered file does, against the
// built program. Every line is a message of the echo set, in a cycle of
// eight different ones, so that the echoes in "fromQMX" show every line once
// and in order (a line lost or handed twice breaks the cycle). Each line's
// time from its write to its echo is measured.
#include "bench/local/ProgramUnderTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kLines = 500;
constexpr qint64 kPeriodNs = 20'000'000;
constexpr double kGoalMs = 100.0;
constexpr unsigned long kPollMicroseconds = 200;
constexpr qint64 kDeadlineMs = 20000;

const QByteArray kEchoSet[] = {"q", "l", "h", "i", "7", "6", "5", "4"};

int fail(const char *what)
{
    std::printf("FAIL: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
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

    const int fd = ::open(QFile::encodeName(folder.filePath(QStringLiteral("toQMX"))).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail("cannot open \"toQMX\"");
    std::vector<qint64> written;
    std::vector<qint64> echoed;
    QByteArray echoes;
    clock.restart();
    const auto collect = [&] {
        const QByteArray lines = outgoing.lines();
        for (const char c : lines) {
            if (c == '\n')
                echoed.push_back(clock.nsecsElapsed());
        }
        echoes += lines;
    };
    for (int i = 0; i < kLines; ++i) {
        const QByteArray line = kEchoSet[i % std::size(kEchoSet)] + '\n';
        written.push_back(clock.nsecsElapsed());
        if (::write(fd, line.constData(), size_t(line.size())) != line.size())
            return fail("cannot write \"toQMX\"");
        while (clock.nsecsElapsed() < (i + 1) * kPeriodNs) {
            collect();
            QThread::usleep(kPollMicroseconds);
        }
    }
    ::close(fd);
    while (echoed.size() < written.size() && clock.elapsed() < kLines * 20 + kDeadlineMs) {
        collect();
        QThread::usleep(kPollMicroseconds);
    }

    QByteArray expected;
    for (int i = 0; i < kLines; ++i)
        expected += kEchoSet[i % std::size(kEchoSet)] + '\n';
    const bool whole = echoes == expected;
    std::vector<double> latencies;
    for (size_t i = 0; i < std::min(written.size(), echoed.size()); ++i)
        latencies.push_back((echoed[i] - written[i]) / 1e6);
    std::sort(latencies.begin(), latencies.end());
    const double longest = latencies.empty() ? 0 : latencies.back();
    const bool met = whole && longest <= kGoalMs;
    std::printf("a line every 20 ms through a kept-open \"toQMX\", %d lines, built program offscreen\n", kLines);
    std::printf("  every line once and in order: %s (%zu echoes)\n", whole ? "yes" : "NO", echoed.size());
    if (!latencies.empty())
        std::printf("  write to echo: median %.1f ms, 99th %.1f ms, longest %.1f ms (goal: each within %.0f ms)  %s\n",
                    latencies[latencies.size() / 2], latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)],
                    longest, kGoalMs, met ? "meets" : "MISSES");
    return met ? 0 : 1;
}
