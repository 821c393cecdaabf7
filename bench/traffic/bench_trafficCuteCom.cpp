// SPDX-License-Identifier: MIT
// The program side by side with CuteCom, the Qt serial terminal a user would
// otherwise pick: each started fresh on its own socat pair and X display
// (shared), the same bytes written to both, in alternating rounds. Measured
// from outside, the same way for both: CPU time from /proc, the time until the
// line is drained, memory growth.
//
// With --filter the program's list shows received rows only (its context menu,
// Show > Received only, chosen with the mouse and keys as a user would), so
// that every row goes through the filter as it comes.
//
//   bench_trafficCuteCom [--rounds N] [--seconds S] [--filter] [--program PATH-OF-ANOTHER-BUILD]
#include "bench/traffic/TrafficBench.h"
#include "tests/support/SerialPtyPair.h"
#include "prefs/PrefDictionary.h"
#include "prefs/XMLDictionary.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using namespace TrafficBench;

namespace {

constexpr int kFloodBytes = 1'000'000;
// A program still busy with the flood after this long is given up on.
constexpr double kGiveUpMs = 60'000;

struct Options : Rounds
{
    QString program;
    bool filter = false;
};

struct Result
{
    double cpuPercent = 0;
    double drained = 0;  // seconds until the whole megabyte was read off the line
    double settled = 0;  // seconds until the program's CPU time stopped growing
    double mbPerMb = 0;  // memory growth per megabyte received
};

// CPU seconds of a process, from /proc/<pid>/stat.
double processCpu(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the 14th and 15th fields; 3 come before the split.
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// True when the process has the device open.
bool hasOpen(qint64 pid, const QString &device)
{
    const QString target = QFileInfo(device).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target)
            return true;
    }
    return false;
}

void sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

class Side
{
public:
    virtual ~Side() = default;
    virtual const char *name() const = 0;
    // Starts the program on the line; false when it did not open the port.
    virtual bool start(const QString &device, const QTemporaryDir &home) = 0;
    qint64 pid() const { return m_process.processId(); }
    void stop()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

protected:
    bool startProcess(const QString &program, const QStringList &arguments, const QTemporaryDir &home,
                      const QProcessEnvironment &extra)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString root = home.path();
        for (const char *folder : {"/.config", "/.local/share", "/.cache", "/runtime"})
            QDir().mkpath(root + QLatin1String(folder));
        QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                     QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("HOME"), root);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        environment.insert(extra);
        m_process.setProcessEnvironment(environment);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        return m_process.waitForStarted(10000);
    }
    bool waitOpened(const QString &device, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            if (hasOpen(pid(), device))
                return true;
            sleepMs(50);
        }
        return false;
    }
    QProcess m_process;
};

// The X window of a process, or empty.
QString windowOf(qint64 pid)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(pid)});
    search.waitForFinished(5000);
    return QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
}

class MarquelleSide : public Side
{
public:
    MarquelleSide(const QString &program, bool filter) : m_program(program), m_filter(filter) {}
    const char *name() const override { return "Marquelle"; }
    bool start(const QString &device, const QTemporaryDir &home) override
    {
        // The saved port, 115200 baud and no parity: its first watchdog tick opens it.
        PrefDictionaryPtr prefs = PrefDictionary::create();
        prefs->insert(QStringLiteral("pumPoort"), qint64(0));
        prefs->insert(QStringLiteral("serialConnectionName"), device);
        prefs->insert(QStringLiteral("pumBaud"), qint64(14));
        prefs->insert(QStringLiteral("pumParity"), qint64(2));
        prefs->insert(QStringLiteral("pumStopbits"), qint64(0));
        const QString file = home.path() + QStringLiteral("/.config/marquelle.pref");
        QDir().mkpath(home.path() + QStringLiteral("/.config"));
        if (!XMLDictionary::SaveXML(prefs, QFileInfo(file), false))
            return false;
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("MARQUELLE_SERIAL_PORTS"), device);
        return startProcess(m_program, {}, home, extra) && waitOpened(device, 15000) && (!m_filter || filter());
    }

private:
    // The traffic list's context menu, Show > Received only, by the mouse and
    // the menu's keys; true once the filter's line shows under the rows.
    bool filter()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const QString window = windowOf(pid());
            if (window.isEmpty()) {
                sleepMs(500);
                continue;
            }
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
            sleepMs(300);
            // Inside the list (at 108,542 on the panel, under the menu bar).
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("250"),
                               QStringLiteral("640"), QStringLiteral("click"), QStringLiteral("3")});
            sleepMs(500);
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("w")});
            sleepMs(300);
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("r")});
            sleepMs(1000);
            if (filterLineShown(window))
                return true;
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
        }
        std::fprintf(stderr, "the filter could not be switched on in the program's list\n");
        return false;
    }
    // The filter's line, light grey, at the list's bottom, right of its words.
    static bool filterLineShown(const QString &window)
    {
        QProcess shot;
        shot.start(QStringLiteral("import"), {QStringLiteral("-window"), window, QStringLiteral("png:-")});
        shot.waitForFinished(10000);
        const QImage image = QImage::fromData(shot.readAllStandardOutput(), "PNG");
        int run = 0;
        for (int y = 560; y < image.height(); ++y) {
            run = image.pixel(330, y) == QColor(0xF7, 0xF7, 0xF7).rgb() ? run + 1 : 0;
            if (run >= 8)
                return true;
        }
        return false;
    }

    QString m_program;
    bool m_filter;
};

class CuteComSide : public Side
{
public:
    const char *name() const override { return "CuteCom"; }
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("cutecom")); }
    bool start(const QString &device, const QTemporaryDir &home) override
    {
        QDir().mkpath(home.path() + QStringLiteral("/.config/CuteCom"));
        QFile conf(home.path() + QStringLiteral("/.config/CuteCom/CuteCom5.conf"));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write(QStringLiteral("[sessions]\n1\\BaudRate=115200\n1\\DataBits=8\n1\\Device=%1\n1\\FlowControl=0\n"
                                  "1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n1\\name=Default\n"
                                  "1\\showCtrlCharacters=false\n1\\showTimestamp=false\nsize=1\n")
                       .arg(device)
                       .toUtf8());
        conf.close();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PTY_SHIM));
        if (!startProcess(program(), {}, home, extra))
            return false;
        // Its "Open" button, by its shortcut, in the window given the focus.
        for (int attempt = 0; attempt < 20 && !hasOpen(pid(), device); ++attempt) {
            QProcess search;
            search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--pid"), QString::number(pid())});
            search.waitForFinished(5000);
            const QString window = QString::fromLatin1(search.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
            if (!window.isEmpty()) {
                QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), window});
                sleepMs(200);
                QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+o")});
            }
            waitOpened(device, 500);
        }
        return hasOpen(pid(), device);
    }
};

Result measure(Side &side, const Options &options)
{
    Result result;
    SerialPtyPair pair;
    QTemporaryDir home;
    if (!pair.start() || !home.isValid() || !side.start(pair.pathA(), home)) {
        std::fprintf(stderr, "%s did not open %s\n", side.name(), qPrintable(pair.pathA()));
        side.stop();
        return {};
    }
    sleepMs(1000);

    // The steady stream, a second to settle, then measured.
    const double warmUp = 2;
    std::thread feeder([&] { feed(pair.pathB(), kLineBytesPerSecond, warmUp + options.seconds + 0.5); });
    sleepMs(int(warmUp * 1000));
    const double cpuStart = processCpu(side.pid());
    const auto wallStart = Clock::now();
    sleepMs(int(options.seconds * 1000));
    const double cpu = processCpu(side.pid()) - cpuStart;
    result.cpuPercent = 100 * cpu / (ms(Clock::now() - wallStart) / 1000);
    feeder.join();
    sleepMs(1000);

    // The flood: until the line is drained, and until the program is done with it.
    const qint64 rssBefore = statusBytes("VmRSS", QString::number(side.pid()));
    const QByteArray bytes = flood(kFloodBytes);
    const int peer = PtyPeer::openFd(pair.pathB());
    const auto start = Clock::now();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        PtyPeer::writeFd(peer, bytes.constData(), size_t(bytes.size()));
        written = true;
    });
    while ((!written || unreadBytes(peer) > 0) && ms(Clock::now() - start) < kGiveUpMs)
        sleepMs(1);
    result.drained = ms(Clock::now() - start) / 1000;
    double lastCpu = processCpu(side.pid());
    auto lastChange = Clock::now();
    while (ms(Clock::now() - lastChange) < 1000 && ms(Clock::now() - start) < kGiveUpMs) {
        sleepMs(10);
        const double now = processCpu(side.pid());
        if (now != lastCpu) {
            lastCpu = now;
            lastChange = Clock::now();
        }
    }
    result.settled = std::max(result.drained, ms(lastChange - start) / 1000);
    const qint64 rssAfter = statusBytes("VmRSS", QString::number(side.pid()));
    result.mbPerMb = double(rssAfter - rssBefore) / double(kFloodBytes);
    // Ending the program ends a write it never took up.
    side.stop();
    pair.stop();
    writer.join();
    ::close(peer);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("program"), QStringLiteral("Another build of the program to measure."),
                      QStringLiteral("PATH"), QStringLiteral(MARQUELLE_PROGRAM)});
    parser.addOption({QStringLiteral("filter"), QStringLiteral("The program's list shows received rows only.")});
    Options options;
    static_cast<Rounds &>(options) = readRounds(parser, application.arguments(), {5, 15});
    options.program = parser.value(QStringLiteral("program"));
    options.filter = parser.isSet(QStringLiteral("filter"));
    if (options.filter)
        std::printf("the program's list shows received rows only (a filter on)\n");
    if (CuteComSide::program().isEmpty()) {
        std::printf("side by side with CuteCom: skipped, cutecom is not installed (bench/run.sh installs it)\n");
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("side by side with CuteCom: needs an X display (run it through tests/isolated.sh --x11)\n");
        return 2;
    }

    std::vector<double> cpu[2], drained[2], settled[2], memory[2], cpuRatio, drainRatio;
    for (int round = 0; round < options.rounds; ++round) {
        MarquelleSide marquelle(options.program, options.filter);
        CuteComSide cutecom;
        Side *sides[2] = {&marquelle, &cutecom};
        Result results[2];
        // Alternating which goes first.
        for (int i = 0; i < 2; ++i) {
            const int s = (round + i) % 2;
            results[s] = measure(*sides[s], options);
            if (results[s].cpuPercent <= 0)
                return 2;
            cpu[s].push_back(results[s].cpuPercent);
            drained[s].push_back(results[s].drained);
            settled[s].push_back(results[s].settled);
            memory[s].push_back(results[s].mbPerMb);
            std::printf("  round %d, %-9s: CPU %5.1f %% at %d bytes/s; 1 MB flood drained in %.3f s, done in %.3f s;"
                        " memory +%.1f MB per MB\n",
                        round + 1, sides[s]->name(), results[s].cpuPercent, kLineBytesPerSecond, results[s].drained,
                        results[s].settled, results[s].mbPerMb);
            std::fflush(stdout);
        }
        cpuRatio.push_back(results[0].cpuPercent / results[1].cpuPercent);
        drainRatio.push_back(results[0].drained / results[1].drained);
    }
    const double ratio = median(cpuRatio);
    std::printf("CPU at %d bytes/s for %.0f s, fresh start: Marquelle %.1f %%, CuteCom %.1f %% (medians);"
                " ratio median %.2f over %d rounds (goal <= 1.00: %s)\n",
                kLineBytesPerSecond, options.seconds, median(cpu[0]), median(cpu[1]), ratio, options.rounds,
                verdict(ratio <= 1.0));
    std::printf("1 MB flood drained: Marquelle %.3f s, CuteCom %.3f s, ratio median %.2f;"
                " done with it: Marquelle %.3f s, CuteCom %.3f s\n",
                median(drained[0]), median(drained[1]), median(drainRatio), median(settled[0]), median(settled[1]));
    std::printf("memory growth per 1 MB received: Marquelle %.1f MB, CuteCom %.1f MB\n", median(memory[0]),
                median(memory[1]));
    return ratio <= 1.0 ? 0 : 1;
}
