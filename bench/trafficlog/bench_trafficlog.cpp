// SPDX-License-Identifier: MIT
// Saving a million rows with "Save traffic as..." (goal: under a second), and
// logging a flood (goal: the flood still reaches 1.5 million messages a
// second with logging on). This one measures logging on its own: what handing
// a row to the log costs the window's thread, and how many rows a second the
// writer thread puts into the file; the flood benchmark of the traffic list
// measures the whole program with logging on.
#include "traffic/TrafficLogWriter.h"
#include "traffic/TrafficRow.h"
#include "traffic/TrafficSaveJob.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr qint64 kSavedRows = 1'000'000;
constexpr double kSaveGoalSeconds = 1.0;
constexpr qint64 kLoggedRows = 3'000'000;
constexpr double kFloodGoal = 1.5e6;
// At 1.5 million messages a second the whole program has 667 ns a message;
// handing one to the log may take a small part of it.
constexpr double kHandOverGoalNs = 150;

// Single-character messages, as in a flood, over the serial link.
class FloodRows : public TrafficRows
{
public:
    explicit FloodRows(qint64 total) : m_total(total)
    {
        for (int c = 0; c < 128; ++c)
            m_texts.push_back(QString(QChar(c)));
    }
    qint64 rowTotal() const override { return m_total; }
    TrafficRow rowAt(qint64 index) const override { return row(index); }
    TrafficRow row(qint64 index) const
    {
        const QString &text = m_texts[size_t(33 + index % 90)];
        return TrafficRow{1797181445123 + index / 1000, TrafficRow::Direction::Received, TrafficRow::Link::Serial,
                          TrafficRow::Origin::Auto, text.toLatin1(), text};
    }

private:
    qint64 m_total;
    std::vector<QString> m_texts;
};

QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').mid(0, 3).join(' '))
                                          : QStringLiteral("unknown");
}

// CPU time of this thread or of the whole process, in seconds: on a shared
// machine the wall clock also counts the time others had the processors.
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

const char *verdict(bool ok)
{
    return ok ? "PASS" : "FAIL";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    int failures = 0;
    std::printf("machine load (1, 5, 15 min): %s\n", qPrintable(load()));

    // Saving: rows taken from the list in slices, written by the writer thread.
    {
        FloodRows rows(kSavedRows);
        const QString path = dir.filePath(QStringLiteral("saved.log"));
        TrafficSaveJob job(rows, path);
        QEventLoop loop;
        bool ok = false;
        QObject::connect(&job, &TrafficSaveJob::finished, &loop, [&](bool written) {
            ok = written;
            loop.quit();
        });
        QElapsedTimer timer;
        timer.start();
        job.start();
        loop.exec();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const bool met = ok && seconds < kSaveGoalSeconds;
        failures += !met;
        std::printf("%s save traffic: %lld rows in %.3f s, %lld bytes (goal: under %.1f s)\n", verdict(met),
                    kSavedRows, seconds, QFile(path).size(), kSaveGoalSeconds);
    }

    // Logging: the window's thread hands rows over as fast as a flood lists
    // them; the writer thread formats and writes them.
    {
        FloodRows rows(kLoggedRows);
        std::vector<TrafficRow> made;
        made.reserve(size_t(kLoggedRows));
        for (qint64 i = 0; i < kLoggedRows; ++i)
            made.push_back(rows.row(i));
        const QString path = dir.filePath(QStringLiteral("traffic.log"));
        TrafficLogWriter writer(path, TrafficLogWriter::Target::Append);
        QElapsedTimer timer;
        timer.start();
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double threadStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (const TrafficRow &row : made)
            writer.append(row);
        const double handOverNs = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart) * 1e9 / kLoggedRows;
        const double handOverWallNs = double(timer.nsecsElapsed()) / kLoggedRows;
        writer.finishAndWait(std::chrono::minutes(5));
        const double wall = timer.nsecsElapsed() / 1e9;
        // The writer thread's share of the process's time.
        const double writerCpu = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart) -
                                 (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadStart);
        const double rate = kLoggedRows / writerCpu;
        const bool complete = writer.rowsWritten() == kLoggedRows && writer.error().isEmpty();
        const bool rateMet = complete && rate >= kFloodGoal;
        const bool handOverMet = handOverNs <= kHandOverGoalNs;
        failures += !rateMet + !handOverMet;
        std::printf("%s logging: the writer thread formats and writes %.2f M rows/s of its CPU time (%.2f M/s by "
                    "the wall clock), %lld rows, %lld bytes (goal: at least %.1f M/s)\n",
                    verdict(rateMet), rate / 1e6, kLoggedRows / wall / 1e6, writer.rowsWritten(), QFile(path).size(),
                    kFloodGoal / 1e6);
        std::printf("%s logging: handing a row to the writer costs the window's thread %.0f ns of CPU time (%.0f ns "
                    "by the wall clock) (goal: at most %.0f ns)\n",
                    verdict(handOverMet), handOverNs, handOverWallNs, kHandOverGoalNs);
    }
    return failures == 0 ? 0 : 1;
}
