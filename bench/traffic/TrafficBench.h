// SPDX-License-Identifier: MIT
#pragma once
// What the traffic benchmarks share: the line's peer writing a steady stream
// or a flood, the event loop's lag, the process's CPU time and memory.

#include "tests/support/PtyPeer.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace TrafficBench {


using Clock = std::chrono::steady_clock;

// Single characters a controller sends (lamps, holes, balls bytes and others
// the panel only lists); no probe, frame or disconnect. TRAFFIC_BENCH_PATTERN
// gives others (say "xyz", which the panel only lists).
inline const QByteArray kPattern = qEnvironmentVariableIsSet("TRAFFIC_BENCH_PATTERN")
                                       ? qgetenv("TRAFFIC_BENCH_PATTERN")
                                       : QByteArray("qh[]7654li8Zz\xB3\x81\xFF\x85xyjk");
// A saturated 115,200-baud line: 8 data bits, a start and a stop bit.
constexpr int kLineBytesPerSecond = 11'520;

inline double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

inline const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())))];
}

inline double median(std::vector<double> values)
{
    return percentile(std::move(values), 50);
}

// Bytes written to the peer's end that the other end has not read yet.
inline int unreadBytes(int fd)
{
    int queued = 0;
    return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

// Writes `rate` bytes a second of the pattern for `seconds`, in a write every
// millisecond, as a USB adapter hands them on.
inline int feed(const QString &path, int rate, double seconds)
{
    const int fd = PtyPeer::openFd(path);
    if (fd < 0)
        return 2;
    const auto start = Clock::now();
    qint64 sent = 0;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        const double elapsed = ms(Clock::now() - start) / 1000.0;
        if (elapsed >= seconds)
            break;
        const qint64 due = qint64(elapsed * rate);
        QByteArray chunk;
        for (; sent < due; ++sent)
            chunk.append(kPattern.at(int(sent % kPattern.size())));
        if (!chunk.isEmpty() && !PtyPeer::writeFd(fd, chunk.constData(), size_t(chunk.size())))
            return 1;
        next.tv_nsec += 1'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    ::close(fd);
    return 0;
}

// A megabyte of single characters as fast as the line takes them.
inline QByteArray flood(int bytes)
{
    QByteArray out;
    out.reserve(bytes);
    for (int i = 0; i < bytes; ++i)
        out.append(kPattern.at(i % kPattern.size()));
    return out;
}

// CPU time of the calling thread, in milliseconds.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The event loop's lag: how late each tick of a repeating 5 ms timer comes.
// On a busy machine part of it is the time the thread waited for a core; the
// part the thread itself was working is kept apart (own).
class LagProbe
{
public:
    LagProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kPeriodMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            const double cpu = threadCpuMs();
            const double late = std::max(0.0, ms(now - m_last) - kPeriodMs);
            m_late.push_back(late);
            m_own.push_back(std::min(late, cpu - m_lastCpu));
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start()
    {
        m_late.clear();
        m_own.clear();
        m_last = Clock::now();
        m_lastCpu = threadCpuMs();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double median() const { return percentile(m_late, 50); }
    double p99() const { return percentile(m_late, 99); }
    double max() const { return m_late.empty() ? 0 : *std::max_element(m_late.begin(), m_late.end()); }
    double ownP99() const { return percentile(m_own, 99); }
    double ownMax() const { return m_own.empty() ? 0 : *std::max_element(m_own.begin(), m_own.end()); }

private:
    static constexpr int kPeriodMs = 5;
    QTimer m_timer;
    Clock::time_point m_last;
    double m_lastCpu = 0;
    std::vector<double> m_late;
    std::vector<double> m_own;
};

// This process's CPU time, all threads, in seconds.
inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A field of /proc/<pid>/status in bytes ("VmRSS", "VmHWM").
inline qint64 statusBytes(const char *field, const QString &pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Runs the event loop for a while.
inline void runFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() or the time-out; false on the time-out.
inline bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(timeout.count()))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// How many alternating rounds, and how long each stream is measured:
// --rounds N, --seconds S. The caller adds its own options to the parser first.
struct Rounds
{
    int rounds = 5;
    double seconds = 8;
};

inline Rounds readRounds(QCommandLineParser &parser, const QStringList &arguments, Rounds defaults)
{
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("Alternating rounds."), QStringLiteral("N"),
                      QString::number(defaults.rounds)});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("Seconds each stream is measured."),
                      QStringLiteral("S"), QString::number(defaults.seconds)});
    if (!parser.parse(arguments))
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
    return {std::max(1, parser.value(QStringLiteral("rounds")).toInt()),
            std::max(1.0, parser.value(QStringLiteral("seconds")).toDouble())};
}

} // namespace TrafficBench
