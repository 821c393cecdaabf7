// SPDX-License-Identifier: MIT
// Time from a line written into "toQMX" by another process to its echo in
// "fromQMX", against the built program. This process plays the other program:
// it starts the program on the offscreen platform (where it activates itself)
// in a throw-away home, waits for its first probe, then writes one message of
// the echo set at a time, at a random moment within the tick, and polls
// "fromQMX" until the echo is there.
//
// The program is MARQUELLE_PROGRAM when set, otherwise the one at its place in
// the build tree relative to this executable.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
constexpr double kGoalMedianMs = 35.0;
constexpr auto kTick = 50ms;
constexpr unsigned long kPollMicroseconds = 200;
constexpr qint64 kDeadlineMs = 20000;

const QByteArray kEchoSet[] = {"q", "l", "h", "i", "7", "6", "5", "4"};

QString programPath()
{
    const QString fromEnvironment = qEnvironmentVariable("MARQUELLE_PROGRAM");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(MARQUELLE_PROGRAM_FROM_BENCH));
}

// The program's own per-user folders inside home, so that the real ones are
// never touched, with the shared folder that the other program owns.
QProcessEnvironment throwAwayHome(const QString &home)
{
    QDir dir(home);
    for (const char *sub : {".local/share/Hathergrove", ".config", ".cache", "runtime"})
        dir.mkpath(QString::fromLatin1(sub));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Reads what the program appends to "fromQMX", which it never truncates
// while running.
class Outgoing
{
public:
    explicit Outgoing(const QString &path) : m_file(path) {}

    // Waits until the bytes received since the last call end with a line end.
    QByteArray nextLines(const QElapsedTimer &clock)
    {
        while (clock.elapsed() < kDeadlineMs) {
            if (!m_file.isOpen())
                m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            if (m_file.isOpen())
                m_pending += m_file.readAll();
            if (m_pending.endsWith('\n')) {
                QByteArray lines;
                lines.swap(m_pending);
                return lines;
            }
            QThread::usleep(kPollMicroseconds);
        }
        return {};
    }

private:
    QFile m_file;
    QByteArray m_pending;
};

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
    const QString program = programPath();
    if (!QFile::exists(program)) {
        std::printf("FAIL: no program at %s (set MARQUELLE_PROGRAM)\n", qPrintable(program));
        return 2;
    }
    QTemporaryDir home;
    if (!home.isValid())
        return fail("no temporary folder");

    QProcess marquelle;
    marquelle.setProgram(program);
    marquelle.setProcessEnvironment(throwAwayHome(home.path()));
    marquelle.setStandardOutputFile(QProcess::nullDevice());
    marquelle.setStandardErrorFile(QProcess::nullDevice());
    marquelle.start();
    if (!marquelle.waitForStarted())
        return fail("the program did not start");

    const QDir folder(QDir(home.path()).filePath(QStringLiteral(".local/share/Hathergrove")));
    Outgoing outgoing(folder.filePath(QStringLiteral("fromQMX")));
    QElapsedTimer clock;
    clock.start();
    if (outgoing.nextLines(clock) != "?\n") {
        marquelle.kill();
        marquelle.waitForFinished();
        return fail("no first probe in \"fromQMX\"");
    }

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
        const QByteArray echo = outgoing.nextLines(latency);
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
    marquelle.kill();
    marquelle.waitForFinished();
    if (result != 0)
        return result;

    std::sort(samples.begin(), samples.end());
    const double median = percentile(samples, 0.5);
    std::printf("echo latency through the shared folder, %zu messages, built program offscreen, 50 ms tick\n",
                samples.size());
    std::printf("  median %6.1f ms  %s (goal: median at most %.0f ms)\n", median,
                median <= kGoalMedianMs ? "meets" : "MISSES", kGoalMedianMs);
    std::printf("  90th   %6.1f ms\n  max    %6.1f ms\n  min    %6.1f ms\n", percentile(samples, 0.9),
                samples.back(), samples.front());
    return median <= kGoalMedianMs ? 0 : 1;
}
