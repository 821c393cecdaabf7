// SPDX-License-Identifier: MIT
// The traffic list in the whole program: the main window, painting on a real
// X display, its serial port on a socat pair, the peer writing from another
// process (the steady stream) or thread (the flood). Measured inside the
// program: CPU, the event loop's lag (a repeating 5 ms timer's lateness),
// messages per second, memory per row.
//
//   bench_traffic [--rounds N] [--seconds S] [--only memory|stream|flood|huge] [--log]
//
// With --log the window logs every row to a file, as `marquelle --log FILE`
// does, and the flood's goal is the one for logging.
#include "app/App.h"
#include "bench/traffic/TrafficBench.h"
#include "tests/support/SerialPtyPair.h"
#include "panel/winMain.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

using namespace TrafficBench;

namespace {

constexpr qint64 kMillion = 1'000'000;
constexpr double kLagP99GoalMs = 20;
constexpr double kLagMaxGoalMs = 100;
constexpr double kHistoryCpuGoal = 1.25;
constexpr double kFloodGoal = 2'000'000;
constexpr double kLoggedFloodGoal = 1'500'000;
constexpr double kBytesPerRowGoal = 12;

struct Options : Rounds
{
    QString only;
    bool logging = false;
    bool wanted(const char *part) const { return only.isEmpty() || only == QLatin1String(part); }
};

// Counts the list's paints, so that a figure can wait for the next one.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The lag of one run: the 99th percentile and the longest, and the part of
// each that the GUI thread spent working (the rest it waited for a core).
struct Lag
{
    double p99 = 0, max = 0, ownP99 = 0, ownMax = 0;
    static Lag of(const LagProbe &probe) { return {probe.p99(), probe.max(), probe.ownP99(), probe.ownMax()}; }
    QString text() const
    {
        return QStringLiteral("lag p99 %1 ms, max %2 ms (working: %3, %4)")
            .arg(p99, 0, 'f', 1)
            .arg(max, 0, 'f', 1)
            .arg(ownP99, 0, 'f', 1)
            .arg(ownMax, 0, 'f', 1);
    }
};

// Lag over several rounds: the median round's figures judged, the worst shown.
struct LagRounds
{
    std::vector<double> p99, max, ownP99, ownMax;
    void add(const Lag &lag)
    {
        p99.push_back(lag.p99);
        max.push_back(lag.max);
        ownP99.push_back(lag.ownP99);
        ownMax.push_back(lag.ownMax);
    }
    int report(const char *what) const
    {
        const double medianP99 = median(p99), medianMax = median(max);
        std::printf("  %s lag, median of the rounds: p99 %.1f ms (goal < %.0f: %s), max %.1f ms (goal < %.0f: %s);"
                    " worst round p99 %.1f, max %.1f ms; of which working: p99 %.1f, max %.1f ms\n",
                    what, medianP99, kLagP99GoalMs, verdict(medianP99 < kLagP99GoalMs), medianMax, kLagMaxGoalMs,
                    verdict(medianMax < kLagMaxGoalMs), *std::max_element(p99.begin(), p99.end()),
                    *std::max_element(max.begin(), max.end()), median(ownP99), median(ownMax));
        return (medianP99 >= kLagP99GoalMs) + (medianMax >= kLagMaxGoalMs);
    }
};

class Bench
{
public:
    explicit Bench(const Options &options) : m_options(options) {}
    int run();

private:
    bool openWindow();
    void fill(qint64 rows);
    bool waitPainted();
    struct Stream
    {
        double cpuPercent;
        Lag lag;
    };
    Stream stream();
    struct Flood
    {
        double rate;
        Lag lag;
    };
    Flood flood();
    void streams(int &failures);
    void floods(int &failures);
    void hugeMessage(int &failures);
    void memory(int &failures);

    Options m_options;
    QTemporaryDir m_logFolder;
    SerialPtyPair m_pair;
    std::unique_ptr<winMain> m_window;
    TrafficModel *m_model = nullptr;
    PaintCounter m_painted;
};

bool Bench::openWindow()
{
    if (!m_pair.start()) {
        std::fprintf(stderr, "No pseudo-terminal pair: %s\n", qPrintable(m_pair.errorString()));
        return false;
    }
    qputenv("MARQUELLE_SERIAL_PORTS", QFile::encodeName(m_pair.pathA()));
    m_window = std::make_unique<winMain>();
    if (m_options.logging) {
        StartOptions start;
        start.logFile = m_logFolder.filePath(QStringLiteral("traffic.log"));
        m_window->setStartOptions(start);
    }
    m_window->opening();
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    m_model = m_window->trafficModel();
    m_window->trafficView()->viewport()->installEventFilter(&m_painted);
    // 115200 baud, no parity (a pseudo-terminal refuses even parity), then the port.
    SerialPortController &ports = m_window->core().ports();
    ports.setSettingsRows(int(SerialSettings::rateTexts().indexOf(QStringLiteral("115200"))),
                          int(SerialSettings::parityTexts().indexOf(QStringLiteral("None"))), ports.stopBitsRow());
    ports.timWatchdog_Action();
    ports.pumPoort_SelectionChanged(int(ports.rows().indexOf(m_pair.pathA())));
    if (!m_window->core().router().link().serialDeviceInitialized) {
        std::fprintf(stderr, "The window did not open %s\n", qPrintable(m_pair.pathA()));
        return false;
    }
    std::printf("window on %s, screen refresh %.0f Hz\n", qPrintable(QGuiApplication::platformName()),
                m_window->screen()->refreshRate());
    return true;
}

// Rows already held, as a long session leaves them.
void Bench::fill(qint64 rows)
{
    static const std::array<QString, 4> texts = {QStringLiteral("q"), QStringLiteral("7"), QStringLiteral("x"),
                                                 QString(QChar(0xB3))};
    for (qint64 i = m_model->rows().heldRows(); i < rows; ++i)
        m_model->add(TrafficRow::Direction::Received, TrafficRow::Link::Serial, TrafficRow::Origin::Auto,
                     texts[size_t(i % 4)], TrafficStore::Bytes::Latin1);
    waitPainted();
}

bool Bench::waitPainted()
{
    const int before = m_painted.paints;
    return runUntil([&] { return m_painted.paints > before; }, std::chrono::seconds(10));
}

Bench::Stream Bench::stream()
{
    QProcess feeder;
    feeder.setProcessChannelMode(QProcess::ForwardedChannels);
    const double warmUp = 1;
    feeder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--feed"), m_pair.pathB(), QString::number(kLineBytesPerSecond),
                  QString::number(warmUp + m_options.seconds + 0.5)});
    feeder.waitForStarted();
    runFor(std::chrono::milliseconds(qint64(warmUp * 1000)));
    LagProbe lag;
    lag.start();
    const double cpuStart = cpuSeconds();
    const auto wallStart = Clock::now();
    runFor(std::chrono::milliseconds(qint64(m_options.seconds * 1000)));
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = ms(Clock::now() - wallStart) / 1000;
    lag.stop();
    runUntil([&] { return feeder.state() == QProcess::NotRunning; }, std::chrono::seconds(5));
    return {100 * cpu / wall, Lag::of(lag)};
}

Bench::Flood Bench::flood()
{
    const QByteArray bytes = TrafficBench::flood(int(kMillion));
    const int peer = PtyPeer::openFd(m_pair.pathB());
    const qint64 target = m_model->rows().endSerial() + kMillion;
    LagProbe lag;
    lag.start();
    const auto start = Clock::now();
    std::thread writer([&] { PtyPeer::writeFd(peer, bytes.constData(), size_t(bytes.size())); });
    const bool listed = runUntil([&] { return m_model->rows().endSerial() >= target; }, std::chrono::seconds(60));
    // Shown: the list paints its newest rows.
    m_model->publish();
    waitPainted();
    const double seconds = ms(Clock::now() - start) / 1000;
    lag.stop();
    writer.join();
    ::close(peer);
    return {listed ? kMillion / seconds : 0, Lag::of(lag)};
}

// A 10 MB message handed to the panel as the local link hands a line, then
// kept in sight while rows come and the user switches ASCII/hex.
void Bench::hugeMessage(int &failures)
{
    m_model->clear();
    QString huge(10 * int(kMillion), u'x');
    LagProbe lag;
    lag.start();
    m_window->handleReceived(huge);
    waitPainted();
    // As many rows as the list shows below it (its text, and so its rows,
    // follow the desktop's font size), at most 10.
    int rows = 0;
    for (int i = 0; i < 10; ++i) {
        if (m_model->rowCount() < m_window->trafficView()->rowsInSight()) {
            m_window->handleReceived(QStringLiteral("x"));
            ++rows;
        }
        m_model->setHexMode(i % 2 == 0);
        runFor(std::chrono::milliseconds(300));
    }
    lag.stop();
    const bool inSight = m_window->trafficView()->topRow() == 0;
    const bool met = lag.p99() < kLagP99GoalMs && inSight;
    std::printf("10 MB message in sight (arrival, %d rows and 10 ASCII/hex switches over 3 s): %s;"
                " still in sight: %s (goal p99 < %.0f ms: %s)\n",
                rows, qPrintable(Lag::of(lag).text()), inSight ? "yes" : "no", kLagP99GoalMs, verdict(met));
    failures += !met;
    m_model->clear();
}

void Bench::memory(int &failures)
{
    m_model->clear();
    malloc_trim(0);
    const qint64 before = statusBytes("VmRSS");
    constexpr qint64 kRows = 20 * kMillion;
    fill(kRows);
    const qint64 after = statusBytes("VmRSS");
    const qint64 peak = statusBytes("VmHWM");
    const double perRow = double(after - before) / double(kRows);
    const bool met = perRow <= kBytesPerRowGoal;
    std::printf("memory: %.2f bytes per one-character row with its time, 0 to 20 M rows (goal <= %.0f: %s);"
                " peak %.1f MB above the end, %.0f MB for the rows\n",
                perRow, kBytesPerRowGoal, verdict(met), double(peak - after) / 1e6, double(after - before) / 1e6);
    failures += !met;
}

int Bench::run()
{
    if (!openWindow())
        return 2;
    int failures = 0;

    // The machine's own share of the lag: the window idle.
    LagProbe idle;
    idle.start();
    runFor(std::chrono::seconds(3));
    idle.stop();
    std::printf("the window idle (the machine's share of the lag): %s\n", qPrintable(Lag::of(idle).text()));

    // Memory first, while the process's peak is still the start-up's.
    if (m_options.wanted("memory"))
        memory(failures);
    m_model->clear();
    malloc_trim(0);
    if (m_options.wanted("stream"))
        streams(failures);
    if (m_options.wanted("flood"))
        floods(failures);
    if (m_options.wanted("huge"))
        hugeMessage(failures);
    m_window->close();
    // The closing's own rows (its disconnect notice) count too.
    const qint64 listed = m_model->rows().endSerial();
    if (m_options.logging) {
        // The closing has written the rest: every row listed is in the file.
        QFile log(m_logFolder.filePath(QStringLiteral("traffic.log")));
        qint64 lines = 0;
        if (log.open(QIODevice::ReadOnly)) {
            while (!log.atEnd())
                lines += !log.readLine().startsWith('#');
        }
        const bool whole = lines == listed;
        std::printf("logging: %lld rows in the file of the %lld listed (%s)\n", lines, listed,
                    whole ? "all" : "NOT ALL");
        failures += !whole;
    }
    return failures == 0 ? 0 : 1;
}

void Bench::streams(int &failures)
{
    // The stream at 0, 10 and 20 million rows, in alternating rounds.
    const qint64 histories[] = {0, 10 * kMillion, 20 * kMillion};
    std::vector<double> cpu[3], ratio;
    LagRounds lag;
    for (int round = 0; round < m_options.rounds; ++round) {
        m_model->clear();
        for (int h = 0; h < 3; ++h) {
            fill(histories[h]);
            const Stream s = stream();
            cpu[h].push_back(s.cpuPercent);
            lag.add(s.lag);
            std::printf("  round %d, %3lld M rows: CPU %5.1f %%, %s\n", round + 1, histories[h] / kMillion,
                        s.cpuPercent, qPrintable(s.lag.text()));
            std::fflush(stdout);
        }
        ratio.push_back(cpu[2].back() / cpu[0].back());
    }
    const double historyRatio = median(ratio);
    std::printf("stream at %d bytes/s: CPU median %.1f %% at 0 rows, %.1f %% at 10 M, %.1f %% at 20 M\n",
                kLineBytesPerSecond, median(cpu[0]), median(cpu[1]), median(cpu[2]));
    std::printf("  CPU at 20 M rows / at 0 rows: median %.2f over %d rounds (goal <= %.2f: %s)\n", historyRatio,
                m_options.rounds, kHistoryCpuGoal, verdict(historyRatio <= kHistoryCpuGoal));
    failures += historyRatio > kHistoryCpuGoal;
    failures += lag.report("stream");
}

void Bench::floods(int &failures)
{
    std::vector<double> rates;
    LagRounds lag;
    for (int round = 0; round < m_options.rounds; ++round) {
        m_model->clear();
        const Flood f = flood();
        rates.push_back(f.rate);
        lag.add(f.lag);
        std::printf("  flood round %d: %.0f messages/s, %s\n", round + 1, f.rate, qPrintable(f.lag.text()));
        std::fflush(stdout);
    }
    const double rate = median(rates);
    const double goal = m_options.logging ? kLoggedFloodGoal : kFloodGoal;
    std::printf("flood of 1 M single characters, cut, handled, listed and shown%s: median %.0f messages/s"
                " (goal >= %.0f: %s)\n",
                m_options.logging ? ", logging on" : "", rate, goal, verdict(rate >= goal));
    failures += rate < goal;
    failures += lag.report("flood");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--feed") == 0)
        return feed(QString::fromLocal8Bit(argv[2]), atoi(argv[3]), atof(argv[4]));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("only"), QStringLiteral("One part: memory, stream, flood or huge."),
                      QStringLiteral("PART")});
    parser.addOption({QStringLiteral("log"), QStringLiteral("Log every row to a file, as --log FILE does.")});
    Options options;
    static_cast<Rounds &>(options) = readRounds(parser, arguments, {5, 8});
    options.only = parser.value(QStringLiteral("only"));
    options.logging = parser.isSet(QStringLiteral("log"));
    App::prepareProcess();
    App app(argc, argv);
    Bench bench(options);
    return bench.run();
}
