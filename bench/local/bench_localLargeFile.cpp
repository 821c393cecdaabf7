// SPDX-License-Identifier: MIT
// The local link against a huge "toQMX", in the real window painting on an X
// server (run it under Xvfb: bench/run.sh does). Measured inside the program:
// - while a 100 MB file of one-character messages is taken up, the longest
//   time one tick of the transport spends on its own work (reading, cutting
//   into lines, decoding, handing over, writing the echoes), leaving out the
//   panel's handling of each message; goal: at most 10 ms;
// - the program's memory once the file is done and the traffic list cleared,
//   against before the file; goal: within 50 MB;
// - the closing of the window with part of such a file not handled yet: how
//   long it takes, and that what was not handled is left in "tmpToQMX" byte
//   for byte (with the echoes of what was, it makes the whole file).
// The traffic list is cleared every million rows, so that its rows (the
// traffic list's own concern) stay out of the memory figure.
#include "app/App.h"
#include "base/UserFolders.h"
#include "bench/traffic/TrafficBench.h"
#include "link/clsQMXlocalControl.h"
#include "traffic/TrafficModel.h"
#include "panel/winMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr qint64 kFileBytes = 100'000'000;
constexpr double kOwnGoalMs = 10.0;
constexpr double kMemoryGoalMB = 50.0;
constexpr double kClosingGoalMs = 100.0;
constexpr int kClosingMessages = 3'000'000;
constexpr double kLagP99GoalMs = 20.0;
constexpr double kLagMaxGoalMs = 100.0;

// Echoed ("l", "i") and not echoed ("x", "m") messages, two bytes each.
QByteArray messages(qint64 bytes)
{
    return QByteArray("l\ni\nx\nm\n").repeated(bytes / 8);
}

// Bytes the program holds on its heap.
double heapMB()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1e6;
#else
    return 0;
#endif
}

double residentMB()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / 1e6 : 0;
}

// Nanoseconds this thread has waited for a processor while other programs
// ran (Linux), so that a busy machine is not taken for slow work.
qint64 runQueueWait()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.size() > 1 ? fields[1].trimmed().toLongLong() : 0;
}

// Notes the wait so far as each tick of the transport begins.
class TickStart : public QObject
{
public:
    qint64 waitedBefore = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            waitedBefore = runQueueWait();
        return QObject::eventFilter(watched, event);
    }
};

QString exchange(const QString &name)
{
    return QDir(UserFolders::exchangeFolder()).filePath(name);
}

// Put in place whole, as the other program would.
bool writeIncoming(const QByteArray &bytes)
{
    QFile file(exchange(QStringLiteral("toQMX.part")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return QFile::rename(file.fileName(), exchange(clsQMXlocalControl::kToQMX));
}

QByteArray readWhole(const QString &name)
{
    QFile file(exchange(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::unique_ptr<winMain> openWindow()
{
    QFile::remove(exchange(clsQMXlocalControl::kFromQMX));
    auto window = App::openMainWindow();
    if (!QTest::qWaitForWindowExposed(window.get()))
        std::fprintf(stderr, "the window was not shown\n");
    window->core().router().link().QMXlocalControl->update();
    return window;
}

bool incomingGone()
{
    return !QFile::exists(exchange(clsQMXlocalControl::kToQMX)) &&
           !QFile::exists(exchange(clsQMXlocalControl::kTmpToQMX));
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Takes up the whole file; true when the goals are met.
bool takeUpLargeFile()
{
    auto window = openWindow();
    clsQMXlocalControl &local = *window->core().router().link().QMXlocalControl;
    TrafficModel &traffic = *window->trafficModel();
    QTest::qWait(200);
    QFile::remove(exchange(clsQMXlocalControl::kFromQMX));
    traffic.clear();
    const double heapBefore = heapMB();
    const double residentBefore = residentMB();

    qint64 expected = 0;
    {
        const QByteArray bytes = messages(kFileBytes);
        if (!writeIncoming(bytes)) {
            std::fprintf(stderr, "cannot write toQMX\n");
            return false;
        }
        expected = bytes.size() / 2;
    }

    std::vector<double> own;
    std::vector<double> total;
    std::vector<double> ownRunning;
    qint64 rows = 0;
    QObject::connect(&traffic, &QAbstractItemModel::rowsInserted, &traffic, [&](const QModelIndex &, int first, int last) {
        rows += last - first + 1;
    });
    // The event loop's lag while the file is taken up.
    TrafficBench::LagProbe lag;
    lag.start();
    TickStart tickStart;
    local.timSyncLocalCommands.installEventFilter(&tickStart);
    // Connected after the transport's own slot: runs once the tick is done.
    QObject::connect(&local.timSyncLocalCommands, &QTimer::timeout, &local, [&] {
        const clsQMXlocalControl::TickWork work = local.lastTickWork();
        const double waited = (runQueueWait() - tickStart.waitedBefore) / 1e6;
        own.push_back(work.own.count() / 1e6);
        total.push_back(work.total.count() / 1e6);
        // What is left when all of the wait fell into the transport's part.
        ownRunning.push_back(std::max(0.0, own.back() - waited));
        if (traffic.rowCount() >= 1'000'000)
            traffic.clear();
    });
    QElapsedTimer clock;
    clock.start();
    while (!incomingGone() && clock.elapsed() < 900'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seconds = clock.elapsed() / 1e3;
    lag.stop();
    QCoreApplication::processEvents();
    traffic.clear();
    QCoreApplication::processEvents();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const double heapAfter = heapMB();
    const double residentAfter = residentMB();

    // Every message once, in order: the echoes of "l" and "i", nothing else.
    const QByteArray echoes = readWhole(clsQMXlocalControl::kFromQMX);
    const bool complete = incomingGone() && rows >= expected && echoes == QByteArray("l\ni\n").repeated(expected / 4);
    const auto longestOf = [](const std::vector<double> &values) {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    const double longest = longestOf(ownRunning);
    const double grown = heapAfter - heapBefore;
    std::printf("100 MB toQMX (%lld one-character messages) taken up in %.1f s over %zu ticks: %s\n",
                qlonglong(expected), seconds, own.size(),
                complete ? "every message handled once, in order" : "INCOMPLETE OR OUT OF ORDER");
    std::printf("  transport's own work per tick: median %.2f ms, 99%% %.2f ms, longest %.2f ms\n",
                percentile(own, 0.5), percentile(own, 0.99), longestOf(own));
    std::printf("  the same less the time other programs had the processor: longest %.2f ms (goal <= %.0f ms: %s)\n",
                longest, kOwnGoalMs, longest <= kOwnGoalMs ? "met" : "NOT MET");
    std::printf("  whole tick, panel included: median %.2f ms, 99%% %.2f ms, longest %.2f ms\n", percentile(total, 0.5),
                percentile(total, 0.99), longestOf(total));
    const double lagP99 = lag.p99();
    const double lagMax = lag.max();
    const bool lagMet = lagP99 < kLagP99GoalMs && lagMax < kLagMaxGoalMs;
    std::printf("  event-loop lag (a 5 ms timer's lateness): median %.2f ms, 99%% %.2f ms, longest %.2f ms"
                " (goal: 99%% under %.0f ms, none over %.0f ms: %s)\n",
                lag.median(), lagP99, lagMax, kLagP99GoalMs, kLagMaxGoalMs, lagMet ? "met" : "NOT MET");
    std::printf("  heap in use before %.1f MB, after %.1f MB: %+.1f MB (goal <= %.0f MB: %s); resident %.1f -> %.1f MB\n",
                heapBefore, heapAfter, grown, kMemoryGoalMB, grown <= kMemoryGoalMB ? "met" : "NOT MET",
                residentBefore, residentAfter);
    window->close();
    return complete && longest <= kOwnGoalMs && grown <= kMemoryGoalMB && lagMet;
}

// Closes the window 1.5 s after a file of `bytes` came; true when nothing is
// lost and the closing met its goal (`withGoal`).
bool closeWhileTakingUp(const QByteArray &bytes, const char *what, bool withGoal)
{
    QFile::remove(exchange(clsQMXlocalControl::kTmpToQMX));
    auto window = openWindow();
    QTest::qWait(200);
    QFile::remove(exchange(clsQMXlocalControl::kFromQMX));
    if (!bytes.isEmpty() && !writeIncoming(bytes))
        return false;
    QTest::qWait(1500);
    QElapsedTimer clock;
    clock.start();
    window->close();
    const double ms = clock.nsecsElapsed() / 1e6;

    // What was handled went back as echoes ("l", "i" and the closing "\"),
    // the rest is in "tmpToQMX": together, the whole file.
    QByteArray echoes = readWhole(clsQMXlocalControl::kFromQMX);
    echoes.chop(2);
    const QByteArray left = readWhole(clsQMXlocalControl::kTmpToQMX);
    const bool whole = echoes + left == bytes;
    std::printf("  closing %s: %.1f ms%s; %lld messages handled, %lld left in tmpToQMX: %s\n", what, ms,
                withGoal ? (ms <= kClosingGoalMs ? " (goal <= 100 ms: met)" : " (goal <= 100 ms: NOT MET)") : "",
                qlonglong(echoes.count('\n')), qlonglong(left.count('\n')),
                whole ? "nothing lost, byte for byte" : "LOST OR CHANGED");
    QFile::remove(exchange(clsQMXlocalControl::kTmpToQMX));
    return whole && (!withGoal || ms <= kClosingGoalMs);
}

} // namespace

int main(int argc, char **argv)
{
    App::prepareProcess();
    App app(argc, argv);
    QDir().mkpath(UserFolders::exchangeFolder());
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));

    const bool largeFile = takeUpLargeFile();
    std::printf("closing the window 1.5 s after a file came:\n");
    bool closing = closeWhileTakingUp({}, "with nothing coming in", false);
    const QByteArray echoed = QByteArray("l\ni\n").repeated(kClosingMessages / 2);
    closing = closeWhileTakingUp(echoed, "after 3,000,000 messages", true) && closing;
    closing = closeWhileTakingUp(QByteArray("l\ni\n").repeated(kFileBytes / 4), "after 100 MB", false) && closing;
    return largeFile && closing ? 0 : 1;
}
