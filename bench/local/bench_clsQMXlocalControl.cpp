// SPDX-License-Identifier: MIT
// Takes up a "toQMX" of 100,000 messages of the echo set, hands them to a
// window stand-in that answers like the panel (echoes the echo set, answers
// probes) and measures until every echo is in "fromQMX". Two ways: ticks run
// back to back (the transport's own cost) and ticks driven by the real timer
// from the moment the file appears (what the other program sees).
#include "core/PanelSession.h"
#include "link/LinkHost.h"
#include "link/LinkProtocol.h"
#include "link/Pelvoran.h"
#include "link/clsQMXlocalControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMessages = 100000;
constexpr int kRuns = 5;
constexpr double kGoal = 200000.0;

// The transport's host without a traffic list: the panel's own session
// answers, and the echo rule of the router, so that only the transport and
// the panel's response are measured.
class PanelLike : public LinkHost
{
public:
    explicit PanelLike(Pelvoran &link) : m_link(link)
    {
        QObject::connect(&m_session, &PanelSession::answer, &m_session, [this](const QString &c) { send(c); });
    }

    void send(const QString &command) override
    {
        clsQMXlocalControl *local = m_link.QMXlocalControl.get();
        if (!m_link.serialDeviceInitialized && local && local->isActive)
            local->commandsToSend.append(command);
    }

    void handleReceived(const QString &message) override
    {
        ++received;
        m_session.interpret(message);
        clsQMXlocalControl *local = m_link.QMXlocalControl.get();
        if (local && local->isActive && LinkProtocol::isEchoed(message))
            local->commandsToSend.append(message);
    }

    void localLinkState(LocalLinkState) override {}
    void notice(const QString &) override {}

    int received = 0;

private:
    Pelvoran &m_link;
    PanelSession m_session;
};

QByteArray incomingFile()
{
    static const char echoed[] = {'q', 'l', 'h', 'i', '7', '6', '5', '4'};
    QByteArray bytes;
    bytes.reserve(kMessages * 2);
    for (int i = 0; i < kMessages; ++i) {
        bytes += echoed[i % 8];
        bytes += '\n';
    }
    return bytes;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Run
{
    double seconds = 0;
    int ticks = 0;
    double longestTick = 0;
    bool complete = false;
};

// One run in a fresh folder; timerDriven chooses how ticks are made.
Run runOnce(bool timerDriven)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir(QStringLiteral("Hathergrove"));
    Pelvoran link;
    PanelLike panel(link);
    link.QMXlocalControl = std::make_unique<clsQMXlocalControl>(link, panel, dir.path());
    clsQMXlocalControl &local = *link.QMXlocalControl;
    local.update();
    local.timWatchdog(); // writes the first probe
    const QString fromQMX = QDir(link.HGVfolder).filePath(QStringLiteral("fromQMX"));
    QFile::remove(fromQMX);

    const QByteArray bytes = incomingFile();
    Run run;
    QElapsedTimer clock;
    auto done = [&] { return panel.received == kMessages && local.commandsToSend.isEmpty(); };

    if (timerDriven) {
        int ticks = 0;
        QObject::connect(&local.timSyncLocalCommands, &QTimer::timeout, [&] { ++ticks; });
        clock.start();
        writeFile(QDir(link.HGVfolder).filePath(QStringLiteral("toQMX")), bytes);
        while (!done() && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        run.seconds = clock.nsecsElapsed() / 1e9;
        run.ticks = ticks;
    } else {
        local.timSyncLocalCommands.stop();
        writeFile(QDir(link.HGVfolder).filePath(QStringLiteral("toQMX")), bytes);
        clock.start();
        do {
            QElapsedTimer tick;
            tick.start();
            local.timWatchdog();
            run.longestTick = std::max(run.longestTick, tick.nsecsElapsed() / 1e9);
            ++run.ticks;
        } while (!done() && run.ticks < 100000);
        run.seconds = clock.nsecsElapsed() / 1e9;
    }

    QFile out(fromQMX);
    run.complete = done() && out.open(QIODevice::ReadOnly) && out.readAll().count('\n') == kMessages;
    return run;
}

// Prints one way of driving the link; true when it met the goal with every echo written.
bool report(const char *name, bool timerDriven)
{
    std::vector<Run> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(runOnce(timerDriven));
    std::sort(runs.begin(), runs.end(), [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
    const bool complete = std::all_of(runs.begin(), runs.end(), [](const Run &r) { return r.complete; });
    const Run &median = runs[runs.size() / 2];
    const double rate = kMessages / median.seconds;
    std::printf("%-28s median %6.1f ms  %9.0f messages/s  %s  (best %6.1f ms, slowest %6.1f ms, %d ticks)  %s\n", name,
                median.seconds * 1e3, rate, rate >= kGoal ? "meets 200000/s" : "BELOW 200000/s",
                runs.front().seconds * 1e3, runs.back().seconds * 1e3, median.ticks,
                complete ? "all echoes written" : "INCOMPLETE");
    if (!timerDriven) {
        double longest = 0;
        for (const Run &r : runs)
            longest = std::max(longest, r.longestTick);
        std::printf("%-28s longest single tick %.1f ms\n", "", longest * 1e3);
    }
    return complete && rate >= kGoal;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("%d messages of the echo set in \"toQMX\", %d runs each, goal %.0f messages/s\n", kMessages, kRuns,
                kGoal);
    const bool backToBack = report("ticks back to back", false);
    const bool timed = report("50 ms timer, from the file", true);
    return backToBack && timed ? 0 : 1;
}
