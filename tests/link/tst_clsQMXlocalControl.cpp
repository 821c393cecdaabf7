// SPDX-License-Identifier: MIT
#include "base/NativeLineEnd.h"
#include "core/LinkRouter.h"
#include "core/PanelSession.h"
#include "core/TrafficRecorder.h"
#include "link/LinkHost.h"
#include "link/LinkProtocol.h"
#include "link/Pelvoran.h"
#include "link/LocalLineReader.h"
#include "link/clsQMXlocalControl.h"
#include "tests/prefs/FileSizeLimit.h"
#include "tests/support/SerialFakeDevice.h"
#include "traffic/TrafficModel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Tick = clsQMXlocalControl::TickResult;

namespace {

const QByteArray kLineEnd = nativeLineEnd().toUtf8();

// The panel's core around the transport: the real session answers probes,
// records the peer and echoes the echo set through the real router, whose
// traffic list is read back here.
class RecordingRouter : public LinkRouter
{
public:
    RecordingRouter(PanelSession &session, TrafficRecorder &traffic)
        : LinkRouter(session, traffic, std::make_unique<SerialFakeDevice>())
    {
    }
    void handleReceived(const QString &message) override
    {
        received << message;
        LinkRouter::handleReceived(message);
        if (afterReceiving)
            afterReceiving(message);
    }
    void handleReceivedBytes(const QString &message) override
    {
        received << message;
        LinkRouter::handleReceivedBytes(message);
    }
    // Every line handed over, in order.
    QStringList received;
    // The other program at work while a message is handled.
    std::function<void(const QString &)> afterReceiving;
};

class Panel
{
public:
    Panel()
    {
        QObject::connect(&router, &LinkRouter::status, &router,
                         [this](const LinkStatus &status) { titles << status.title(); });
    }

    Pelvoran &link() const { return const_cast<RecordingRouter &>(router).link(); }
    QString connectedTo() const { return session.connectedTo(); }
    // What the traffic list holds of each kind since it was last cleared here.
    QStringList sent() const { return since(TrafficRow::Direction::Sent, m_sentFrom); }
    const QStringList &received() const { return router.received; }
    QStringList notices() const { return since(TrafficRow::Direction::Notice, m_noticesFrom); }
    void clearSent() { m_sentFrom = total(); }
    void clearReceived() { router.received.clear(); }

    PanelSession session;
    TrafficRecorder traffic;
    RecordingRouter router{session, traffic};
    QStringList titles;

private:
    qint64 total() const { return traffic.model()->rows().rowTotal(); }
    QStringList since(TrafficRow::Direction direction, qint64 from) const
    {
        QStringList texts;
        const TrafficRows &rows = traffic.model()->rows();
        for (qint64 row = from; row < rows.rowTotal(); ++row) {
            const TrafficRow listed = rows.rowAt(row);
            if (listed.direction == direction)
                texts << listed.text;
        }
        return texts;
    }

    qint64 m_sentFrom = 0;
    qint64 m_noticesFrom = 0;
};

// A FIFO that an old reader or writer would wait on forever: after a few
// seconds this opens its other end (under whichever of the names it has
// now), so that a test fails instead of hanging.
class FifoRelease
{
public:
    explicit FifoRelease(const QStringList &paths)
        : m_thread([this, paths] {
              for (int i = 0; i < 300 && !m_done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              if (m_done)
                  return;
              int fd = -1;
              for (const QString &path : paths) {
                  if (fd < 0)
                      fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
              }
              std::this_thread::sleep_for(std::chrono::milliseconds(500));
              char sink[4096];
              while (fd >= 0 && ::read(fd, sink, sizeof sink) > 0) {
              }
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~FifoRelease()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// While it exists, this thread may not take leases on files of other users,
// as any user but root: root meets another user's file as the user meets a
// file that root wrote.
class WithoutLeaseCapability
{
public:
    WithoutLeaseCapability()
    {
        m_set = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[CAP_LEASE / 32].effective &= ~(1u << (CAP_LEASE % 32));
        m_set = m_set && ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutLeaseCapability()
    {
        if (m_set)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutLeaseCapability(const WithoutLeaseCapability &) = delete;
    WithoutLeaseCapability &operator=(const WithoutLeaseCapability &) = delete;
    bool isSet() const { return m_set; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_set = false;
};

} // namespace

class tst_clsQMXlocalControl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void constructionSetsFolderAndDropsOldOutgoingFile();
    void firstActivationProbesAndTimerWritesIt();
    void laterActivationsProbeOnlyWithEmptyQueue();
    void tickExchangesWithThePeer_data();
    void tickExchangesWithThePeer();
    void closeAndOpenLocalConnection();
    void serialPortInUseStopsTheTransport();
    void oneIncomingFileATick();
    void leftOverReadingFileIsTakenUpFirst();
    void failingFileStepEndsTheTickAndKeepsTheQueue_data();
    void failingFileStepEndsTheTickAndKeepsTheQueue();
    void incomingLinesAreSplitAndDecoded_data();
    void incomingLinesAreSplitAndDecoded();
    void outgoingLinesAreUtf8WithPlatformLineEnd_data();
    void outgoingLinesAreUtf8WithPlatformLineEnd();
    void closingNoticeWritesTheQueueOnce_data();
    void closingNoticeWritesTheQueueOnce();
    void closingNoticeWithoutFolderStillStops();
    void largeFileIsHandedOverInSlicesInOrder();
    void incomingFileIsReadASliceAtATime();
    void closingLeavesWhatIsNotHandledInPlace_data();
    void closingLeavesWhatIsNotHandledInPlace();
    void objectsThatAreNoFilesAreLeftAlone_data();
    void objectsThatAreNoFilesAreLeftAlone();
    void overlongLineIsSkippedWithANotice();
    void tickStopsOnceThePanelHasUsedItsTime();
    void writersThatWriteALineInPieces_data();
    void writersThatWriteALineInPieces();
    void unfinishedLineIsAMessageOnceQuiet();
    void fileIsTakenUpWithoutWaitingForTheTick();
    void writersThatCannotBeSeenLoseNothing_data();
    void writersThatCannotBeSeenLoseNothing();
    void onePanelPerFolderWhateverPathLeadsThere_data();
    void onePanelPerFolderWhateverPathLeadsThere();
    void folderMadeAgainWhileAFileIsRead();
    void fullDiskGoesOnFromWhereWritingStopped_data();
    void fullDiskGoesOnFromWhereWritingStopped();
    void killedProgramHandsOverOnlyWhatWasLeft();
    void recordThatDoesNotFitItsFileIsNoRecord_data();
    void recordThatDoesNotFitItsFileIsNoRecord();
    void untrustedFolderIsNotUsed_data();
    void untrustedFolderIsNotUsed();
    void folderMadeSafeAgainBringsTheLinkBackWhole_data();
    void folderMadeSafeAgainBringsTheLinkBackWhole();

private:
    // The transport with its shared folder in a fresh temporary folder.
    void makeTransport(bool withFolder = true);
    // One exchange, a full tick after the last one: a file that has not
    // grown since counts as quiet.
    Tick tick()
    {
        m_offset += clsQMXlocalControl::kTick.count();
        return m_local->timWatchdog();
    }
    // The transport active with its first probe already written.
    void activateAndFlushProbe();
    QString path(const QString &name) const { return QDir(m_window->link().HGVfolder).filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readFile(const QString &name) const;
    static QByteArray lines(const QStringList &messages);

    std::unique_ptr<QTemporaryDir> m_dir;
        std::unique_ptr<Panel> m_window;
    clsQMXlocalControl *m_local = nullptr;
    // The transport's clock runs with the real one, plus the ticks' jumps.
    QElapsedTimer m_started;
    qint64 m_offset = 0;
};

void tst_clsQMXlocalControl::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = std::make_unique<Panel>();
}

void tst_clsQMXlocalControl::cleanup()
{
    m_local = nullptr;
    m_window.reset();
    m_dir.reset();
}

void tst_clsQMXlocalControl::makeTransport(bool withFolder)
{
    if (withFolder)
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Hathergrove")));
    m_window->link().QMXlocalControl = std::make_unique<clsQMXlocalControl>(m_window->link(), m_window->router, m_dir->path());
    m_local = m_window->link().QMXlocalControl.get();
    m_started.start();
    m_local->setClock([this] { return m_started.elapsed() + m_offset; });
}

void tst_clsQMXlocalControl::activateAndFlushProbe()
{
    makeTransport();
    m_local->update();
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?"}));
    m_window->clearSent();
    m_window->titles.clear();
}

void tst_clsQMXlocalControl::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray tst_clsQMXlocalControl::readFile(const QString &name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

QByteArray tst_clsQMXlocalControl::lines(const QStringList &messages)
{
    QByteArray bytes;
    for (const QString &m : messages)
        bytes += m.toUtf8() + kLineEnd;
    return bytes;
}

void tst_clsQMXlocalControl::constructionSetsFolderAndDropsOldOutgoingFile()
{
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Hathergrove")));
    const QString old = QDir(m_dir->path()).filePath(QStringLiteral("Hathergrove/fromQMX"));
    {
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("H\n");
    }
    makeTransport(false);
    QCOMPARE(m_window->link().HGVfolder, QDir(m_dir->path()).filePath(QStringLiteral("Hathergrove")));
    QVERIFY(!QFile::exists(old));
    QVERIFY(!m_local->isActive);
    QVERIFY(!m_local->timSyncLocalCommands.isActive());
    QVERIFY(m_window->sent().isEmpty());
}

void tst_clsQMXlocalControl::firstActivationProbesAndTimerWritesIt()
{
    makeTransport();
    m_local->update();
    QVERIFY(m_local->isActive);
    QCOMPARE(m_window->titles, QStringList{"Ready for local communication"});
    QCOMPARE(m_window->sent(), QStringList{"?"});
    QCOMPARE(m_local->commandsToSend, QStringList{"?"});

    // The real timer drives the exchange.
    QVERIFY(m_local->timSyncLocalCommands.isActive());
    QCOMPARE(m_local->timSyncLocalCommands.intervalAsDuration(), 50ms);
    QTRY_COMPARE(readFile(QStringLiteral("fromQMX")), lines({"?"}));
    QVERIFY(m_local->commandsToSend.isEmpty());

    // Activating an active transport changes nothing.
    m_local->update();
    QCOMPARE(m_window->sent(), QStringList{"?"});
    QCOMPARE(m_window->titles.size(), 1);
}

void tst_clsQMXlocalControl::laterActivationsProbeOnlyWithEmptyQueue()
{
    activateAndFlushProbe();

    // Something still queued when the window comes back: no second probe.
    m_local->closeByUser();
    QCOMPARE(m_local->commandsToSend, QStringList{"\\"});
    m_local->update();
    QVERIFY(m_local->isActive);
    QCOMPARE(m_window->sent(), QStringList{"\\"});
    QCOMPARE(m_window->titles, QStringList{"Ready for local communication"});

    // Nothing queued: the activation probes again.
    QCOMPARE(tick(), Tick::Completed);
    m_local->closeByUser();
    QCOMPARE(tick(), Tick::Completed);
    m_window->clearSent();
    m_local->update();
    QCOMPARE(m_window->sent(), QStringList{"?"});
    QCOMPARE(m_local->commandsToSend, QStringList{"?"});
}

void tst_clsQMXlocalControl::tickExchangesWithThePeer_data()
{
    QTest::addColumn<QByteArray>("incoming");
    QTest::addColumn<QStringList>("handed");
    QTest::addColumn<QStringList>("written");

    // What the window answers while a file is handed over (the stand-in
    // answers as the window does) is written in the same tick, in order.
    QTest::newRow("an answer written in the same tick")
        << QByteArray("{Sellamoor}\n?\n") << QStringList{"{Sellamoor}", "?"} << QStringList{"{Dovrenkast}"};
    QTest::newRow("two answers written in the same tick, in order")
        << QByteArray("?\n{Sellamoor}\n") << QStringList{"?", "{Sellamoor}"} << QStringList{"{Dovrenkast}", "?"};
    QTest::newRow("echo in the same tick") << QByteArray("q\n") << QStringList{"q"} << QStringList{"q"};
    QTest::newRow("echoes keep their order and case")
        << QByteArray("Q\nx\nl\n") << QStringList{"Q", "x", "l"} << QStringList{"Q", "l"};
    QTest::newRow("empty file") << QByteArray() << QStringList{} << QStringList{};
}

void tst_clsQMXlocalControl::tickExchangesWithThePeer()
{
    QFETCH(QByteArray, incoming);
    QFETCH(QStringList, handed);
    QFETCH(QStringList, written);

    activateAndFlushProbe();
    writeFile(QStringLiteral("toQMX"), incoming);
    QCOMPARE(tick(), Tick::Completed);

    QCOMPARE(m_window->received(), handed);
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines(QStringList{"?"} + written));
    QVERIFY(m_local->commandsToSend.isEmpty());
    QVERIFY(m_local->commandsReceived.isEmpty());
    QVERIFY(!QFile::exists(path(QStringLiteral("toQMX"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX"))));
    QCOMPARE(m_window->titles, QStringList{"Active local connection"});

    // A tick with no incoming file leaves the title alone.
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->titles.size(), 1);
}

void tst_clsQMXlocalControl::closeAndOpenLocalConnection()
{
    activateAndFlushProbe();

    m_local->closeByUser();
    QVERIFY(!m_local->isActive);
    QVERIFY(m_local->timSyncLocalCommands.isActive());
    QCOMPARE(m_window->sent(), QStringList{"\\"});
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "\\"}));

    // Still taken up and handed to the panel, but no longer echoed.
    writeFile(QStringLiteral("toQMX"), "q\n");
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList{"q"});
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "\\"}));

    // "Open local connection" while closed makes it active again, as an
    // activation does, with its probe; while active it probes once more.
    m_window->titles.clear();
    m_local->connectLocal();
    QVERIFY(m_local->isActive);
    QCOMPARE(m_window->sent(), QStringList({"\\", "?"}));
    QCOMPARE(m_local->commandsToSend, QStringList{"?"});
    QCOMPARE(m_window->titles, QStringList{"Ready for local communication"});
    m_local->connectLocal();
    QCOMPARE(m_local->commandsToSend, QStringList({"?", "?"}));

    // Not while a serial port is in use: the probe goes to the panel's send,
    // which finds no open port to take it.
    m_local->closeByUser();
    m_window->link().serialDeviceInitialized = true;
    m_local->connectLocal();
    QVERIFY(!m_local->isActive);
    QCOMPARE(m_window->notices().last(), QStringLiteral("\"?\" not sent: the serial port is not open"));
}

void tst_clsQMXlocalControl::serialPortInUseStopsTheTransport()
{
    activateAndFlushProbe();
    m_window->link().serialDeviceInitialized = true;
    m_local->update();
    QVERIFY(!m_local->isActive);
    QVERIFY(!m_local->timSyncLocalCommands.isActive());
    QVERIFY(m_window->sent().isEmpty());

    // Back to no serial port: active again, probing since nothing is queued.
    m_window->link().serialDeviceInitialized = false;
    m_local->update();
    QVERIFY(m_local->isActive);
    QVERIFY(m_local->timSyncLocalCommands.isActive());
    QCOMPARE(m_window->sent(), QStringList{"?"});
}

void tst_clsQMXlocalControl::oneIncomingFileATick()
{
    activateAndFlushProbe();
    // A prompt peer writes its next file as soon as the last one was taken up.
    m_window->router.afterReceiving = [this](const QString &message) {
        if (message == QLatin1String("q"))
            writeFile(QStringLiteral("toQMX"), "l\n");
    };
    writeFile(QStringLiteral("toQMX"), "q\n");
    QCOMPARE(tick(), Tick::Completed);
    // The echo is written while the next file still waits for the next tick.
    QCOMPARE(m_window->received(), QStringList{"q"});
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q"}));
    QVERIFY(QFile::exists(path(QStringLiteral("toQMX"))));

    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"q", "l"}));
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q", "l"}));
}

void tst_clsQMXlocalControl::leftOverReadingFileIsTakenUpFirst()
{
    activateAndFlushProbe();
    writeFile(QStringLiteral("tmpToQMX"), "a\nq\n");
    writeFile(QStringLiteral("toQMX"), "b\n");
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"a", "q", "b"}));
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("toQMX"))));
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q"}));

    // The link goes on as usual afterwards, nothing handed twice.
    writeFile(QStringLiteral("toQMX"), "c\n");
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"a", "q", "b", "c"}));
}

void tst_clsQMXlocalControl::failingFileStepEndsTheTickAndKeepsTheQueue_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("queuedWhileBlocked");
    QTest::addColumn<QStringList>("handedWhileBlocked");
    // A folder where a file should be makes the step fail even for root.
    QTest::newRow("shared folder missing") << QString() << int(Tick::OutgoingFailed) << QStringList{"?"}
                                           << QStringList{};
    QTest::newRow("fromQMX cannot be opened")
        << "fromQMX" << int(Tick::OutgoingFailed) << QStringList{"?", "q"} << QStringList{"q"};
    QTest::newRow("tmpToQMX is no file: the incoming direction waits, the outgoing one goes on")
        << "tmpToQMX" << int(Tick::IncomingFailed) << QStringList{} << QStringList{};
}

void tst_clsQMXlocalControl::failingFileStepEndsTheTickAndKeepsTheQueue()
{
    QFETCH(QString, blocker);
    QFETCH(int, result);
    QFETCH(QStringList, queuedWhileBlocked);
    QFETCH(QStringList, handedWhileBlocked);

    const bool withFolder = !blocker.isEmpty();
    makeTransport(withFolder);
    if (withFolder) {
        QVERIFY(QDir(m_window->link().HGVfolder).mkdir(blocker));
        writeFile(QStringLiteral("toQMX"), "q\n");
    }
    m_local->update();
    QCOMPARE(m_local->commandsToSend, QStringList{"?"});

    for (int round = 0; round < 3; ++round)
        QCOMPARE(int(tick()), result);
    QCOMPARE(m_local->commandsToSend, queuedWhileBlocked);
    QCOMPARE(m_window->received(), handedWhileBlocked);
    QCOMPARE(m_local->timSyncLocalCommands.intervalAsDuration(), 50ms);
    if (!withFolder)
        QVERIFY(!QDir(m_window->link().HGVfolder).exists());

    // Once the obstacle is gone the queue is written once and the
    // incoming file handed over once.
    if (withFolder)
        QVERIFY(QDir(m_window->link().HGVfolder).rmdir(blocker));
    else
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Hathergrove")));
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(tick(), Tick::Completed);
    const QStringList expected = withFolder ? QStringList{"?", "q"} : QStringList{"?"};
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines(expected));
    QCOMPARE(m_window->received(), withFolder ? QStringList{"q"} : QStringList{});
    QVERIFY(m_local->commandsToSend.isEmpty());
}

void tst_clsQMXlocalControl::incomingLinesAreSplitAndDecoded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("CR") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    QTest::newRow("mixed line ends") << QByteArray("a\r\nb\rc\nd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("last line without line end") << QByteArray("{HiFi}") << QStringList{"{HiFi}"};
    QTest::newRow("empty line inside") << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"};
    QTest::newRow("CR then CR LF is one empty line") << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
    QTest::newRow("byte-order mark dropped at the very start only")
        << QByteArray("\xEF\xBB\xBFq\n\xEF\xBB\xBFh\n") << QStringList{"q", QString(QChar(0xFEFF)) + u'h'};
    QTest::newRow("lone line end is one empty message") << QByteArray("\n") << QStringList{""};
    QTest::newRow("two CR LF") << QByteArray("\r\n\r\n") << QStringList{"", ""};
    QTest::newRow("raw balls byte") << QByteArray("\xB3\n") << QStringList{QString(QChar(0xB3))};
    QTest::newRow("UTF-8 micro sign") << QByteArray("\xC2\xB5\n") << QStringList{QString(QChar(0xB5))};
    QTest::newRow("UTF-8 and raw byte, line by line")
        << QByteArray("\xC2\xB5\n\xB5\r\n") << QStringList{QString(QChar(0xB5)), QString(QChar(0xB5))};
    QTest::newRow("euro sign") << QByteArray("\xE2\x82\xAC") << QStringList{QString(QChar(0x20AC))};
    QTest::newRow("cut UTF-8 sequence is bytes")
        << QByteArray("a\xC3\n") << QStringList{QStringLiteral("a") + QChar(0xC3)};
    QTest::newRow("file's byte order mark dropped") << QByteArray("\xEF\xBB\xBFq\n") << QStringList{"q"};

    // Lines that the reading cuts through.
    const qsizetype slice = clsQMXlocalControl::kReadSlice;
    QTest::newRow("CR and LF in two slices are one line end")
        << QByteArray(slice - 1, 'a') + "\r\nb" << QStringList{QString(slice - 1, u'a'), "b"};
    const QString eAcute(QChar(0xE9));
    QTest::newRow("long UTF-8 line across slices")
        << QByteArray("\xC3\xA9").repeated(slice) + "\nq" << QStringList{eAcute.repeated(slice), "q"};
    QTest::newRow("long line with one raw byte is bytes")
        << QByteArray("\xC3\xA9").repeated(slice) + "\xB3\n"
        << QStringList{QString::fromLatin1(QByteArray("\xC3\xA9").repeated(slice) + "\xB3")};
    QTest::newRow("long line ending inside a UTF-8 sequence is bytes")
        << QByteArray(slice + 10, 'x') + "\xC3"
        << QStringList{QString::fromLatin1(QByteArray(slice + 10, 'x') + "\xC3")};
}

void tst_clsQMXlocalControl::incomingLinesAreSplitAndDecoded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, messages);

    activateAndFlushProbe();
    writeFile(QStringLiteral("toQMX"), bytes);
    for (int round = 0; round < 10 && m_window->received().size() < messages.size(); ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), messages);

    // Read a byte at a time, the lines and their bytes come out the same.
    LocalLineReader reader;
    QStringList texts;
    QByteArray again;
    qint64 end = 0;
    const auto take = [&] {
        while (!reader.isEmpty()) {
            const LocalLineReader::Line line = reader.takeLine();
            texts << line.text;
            if (line.utf8)
                QCOMPARE(line.text.toUtf8(), line.bytes.toByteArray());
            else
                QCOMPARE(line.text, QString::fromLatin1(line.bytes));
            again += bytes.mid(end, line.end - end);
            QVERIFY(bytes.mid(end, line.end - end).contains(line.bytes.toByteArray()));
            end = line.end;
        }
    };
    for (char byte : bytes) {
        *reader.reserve(1) = byte;
        reader.commit(1);
        take();
    }
    reader.finish();
    take();
    QCOMPARE(texts, messages);
    QCOMPARE(again, bytes);
}

void tst_clsQMXlocalControl::outgoingLinesAreUtf8WithPlatformLineEnd_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("commands") << QStringList{"H", "{Dovrenkast}"} << QByteArray("H" + kLineEnd + "{Dovrenkast}" + kLineEnd);
    QTest::newRow("empty message") << QStringList{""} << kLineEnd;
    QTest::newRow("character above 127")
        << QStringList{QString(QChar(0xB3))} << QByteArray("\xC2\xB3" + kLineEnd);
}

void tst_clsQMXlocalControl::outgoingLinesAreUtf8WithPlatformLineEnd()
{
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, bytes);

    makeTransport();
    m_local->commandsToSend = messages;
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(readFile(QStringLiteral("fromQMX")), bytes);

    // Appended, never replaced.
    m_local->commandsToSend = messages;
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(readFile(QStringLiteral("fromQMX")), bytes + bytes);
}

void tst_clsQMXlocalControl::closingNoticeWritesTheQueueOnce_data()
{
    QTest::addColumn<QStringList>("queue");
    QTest::addColumn<QStringList>("written");

    QTest::newRow("queue ends with the notice") << QStringList{"H", "\\"} << QStringList{"H", "\\"};
    QTest::newRow("notice alone") << QStringList{"\\"} << QStringList{"\\"};
    QTest::newRow("nothing queued (serial port or closed)") << QStringList{} << QStringList{"\\"};
    QTest::newRow("queue without the notice") << QStringList{"H"} << QStringList{"H", "\\"};
}

void tst_clsQMXlocalControl::closingNoticeWritesTheQueueOnce()
{
    QFETCH(QStringList, queue);
    QFETCH(QStringList, written);

    activateAndFlushProbe();
    m_local->commandsToSend = queue;
    QVERIFY(m_local->writeClosingNotice());
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines(QStringList{"?"} + written));
    QVERIFY(m_local->commandsToSend.isEmpty());
    QVERIFY(!m_local->timSyncLocalCommands.isActive());
    QVERIFY(!m_local->isActive);
}

void tst_clsQMXlocalControl::closingNoticeWithoutFolderStillStops()
{
    makeTransport(false);
    m_local->update();
    QVERIFY(!m_local->writeClosingNotice());
    QVERIFY(!m_local->timSyncLocalCommands.isActive());
    QVERIFY(!m_local->isActive);
    QVERIFY(!QDir(m_window->link().HGVfolder).exists());
}

void tst_clsQMXlocalControl::largeFileIsHandedOverInSlicesInOrder()
{
    activateAndFlushProbe();
    // The smallest slice: one message per tick.
    m_local->setSliceBudget(0ms);
    writeFile(QStringLiteral("toQMX"), "q\nx\nl\n");

    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList{"q"});
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q"}));
    // The rest follows as soon as the window is idle, not 50 ms later.
    QCOMPARE(m_local->timSyncLocalCommands.intervalAsDuration(), 0ms);

    // A new file arriving meanwhile queues behind the rest.
    writeFile(QStringLiteral("toQMX"), "h\n");
    for (int round = 0; round < 3; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"q", "x", "l", "h"}));
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q", "l", "h"}));
    QVERIFY(m_local->commandsReceived.isEmpty());
    QCOMPARE(m_local->timSyncLocalCommands.intervalAsDuration(), 50ms);

    // Driven by the real timer, a longer backlog drains in order.
    QStringList many;
    QByteArray bytes;
    for (int i = 0; i < 200; ++i) {
        many << QString::number(i);
        bytes += QByteArray::number(i) + '\n';
    }
    writeFile(QStringLiteral("toQMX"), bytes);
    m_window->clearReceived();
    QTRY_COMPARE(m_window->received().size(), many.size());
    QCOMPARE(m_window->received(), many);
}

void tst_clsQMXlocalControl::incomingFileIsReadASliceAtATime()
{
    // A million messages (2 MB) used to be read and cut in one tick.
    activateAndFlushProbe();
    constexpr int kMessages = 1000000;
    QByteArray bytes;
    for (int i = 0; i < kMessages; ++i)
        bytes += QByteArray::number(i % 10) + '\n';
    writeFile(QStringLiteral("toQMX"), bytes);

    QCOMPARE(tick(), Tick::Completed);
    QVERIFY(m_window->received().size() < kMessages);
    // Kept open, not read whole: at most one slice of it waits in memory.
    QVERIFY(QFile::exists(path(QStringLiteral("tmpToQMX"))));
    QVERIFY(m_local->commandsReceived.size() <= clsQMXlocalControl::kReadSlice);
    int ticks = 1;
    while (m_window->received().size() < kMessages && ticks < 100000) {
        QCOMPARE(tick(), Tick::Completed);
        QVERIFY(m_local->commandsReceived.size() <= clsQMXlocalControl::kReadSlice);
        ++ticks;
    }
    QVERIFY(ticks > 1);
    QCOMPARE(m_window->received().size(), kMessages);
    for (int i = 0; i < kMessages; ++i) {
        if (m_window->received().at(i) != QString::number(i % 10))
            QFAIL(qPrintable(QStringLiteral("message %1 is %2").arg(i).arg(m_window->received().at(i))));
    }
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX"))));
    QCOMPARE(m_local->timSyncLocalCommands.intervalAsDuration(), 50ms);
}

void tst_clsQMXlocalControl::closingLeavesWhatIsNotHandledInPlace_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("handedBefore");
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QStringList>("nextStart");

    const QByteArray mixed("a\r\n\xB3\rb\n{Sellamoor}\r\nq\n\xEF\xBB\xBF" "c");
    QTest::newRow("the rest, byte for byte")
        << mixed << 2 << QByteArray("b\n{Sellamoor}\r\nq\n\xEF\xBB\xBF" "c")
        << QStringList{"b", "{Sellamoor}", "q", QString(QChar(0xFEFF)) + u'c'};
    QTest::newRow("everything handed: no file") << QByteArray("q\nh\n") << 2 << QByteArray() << QStringList{};

    // Read and waiting, and not read yet: both stay.
    QByteArray big;
    QStringList lines;
    for (int i = 0; i < 100000; ++i) {
        big += QByteArray::number(i) + (i % 3 ? "\n" : "\r\n");
        lines << QString::number(i);
    }
    const qsizetype cut = big.indexOf("\n", big.indexOf("\n") + 1) + 1;
    QTest::newRow("larger than a slice") << big << 2 << big.mid(cut) << lines.mid(2);
}

void tst_clsQMXlocalControl::closingLeavesWhatIsNotHandledInPlace()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, handedBefore);
    QFETCH(QByteArray, left);
    QFETCH(QStringList, nextStart);

    activateAndFlushProbe();
    m_local->setSliceBudget(0ms);
    writeFile(QStringLiteral("toQMX"), bytes);
    while (m_window->received().size() < handedBefore)
        QCOMPARE(tick(), Tick::Completed);
    // A file the other program wrote meanwhile is not touched.
    writeFile(QStringLiteral("toQMX"), "l\n");

    QVERIFY(m_local->writeClosingNotice());
    QCOMPARE(readFile(QStringLiteral("tmpToQMX")), left.isEmpty() ? QByteArray("<missing>") : left);
    QCOMPARE(readFile(QStringLiteral("toQMX")), QByteArray("l\n"));

    // The next start takes them up first, then the newer file.
    m_window->clearReceived();
    makeTransport();
    m_local->update();
    const QStringList expected = nextStart + QStringList{"l"};
    for (int round = 0; round < 10000 && m_window->received().size() < expected.size(); ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), expected);
}

void tst_clsQMXlocalControl::objectsThatAreNoFilesAreLeftAlone_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<char>("kind");
    for (const char *name : {"toQMX", "tmpToQMX", "fromQMX"}) {
        for (const auto &[kind, what] : {std::pair{'p', "FIFO"}, {'d', "folder"}, {'l', "symbolic link"}})
            QTest::newRow(qPrintable(QStringLiteral("%1 is a %2").arg(name, what))) << QString::fromLatin1(name) << kind;
    }
}

void tst_clsQMXlocalControl::objectsThatAreNoFilesAreLeftAlone()
{
    QFETCH(QString, name);
    QFETCH(char, kind);
    std::signal(SIGPIPE, SIG_IGN);

    makeTransport();
    m_local->update();
    const QString object = path(name);
    const QString target = m_dir->filePath(QStringLiteral("elsewhere"));
    writeFile(QStringLiteral("../elsewhere"), "keep me\n");
    switch (kind) {
    case 'p':
        QCOMPARE(::mkfifo(QFile::encodeName(object).constData(), 0600), 0);
        break;
    case 'd':
        QVERIFY(QDir().mkdir(object));
        break;
    default:
        QVERIFY(QFile::link(target, object));
    }
    struct stat before {};
    QCOMPARE(::lstat(QFile::encodeName(object).constData(), &before), 0);
    if (name != QStringLiteral("toQMX"))
        writeFile(QStringLiteral("toQMX"), "q\n");
    const bool incomingHeld = name != QStringLiteral("fromQMX");

    {
        const FifoRelease release({object, path(QStringLiteral("tmpToQMX"))});
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer took;
            took.start();
            const Tick result = tick();
            QVERIFY2(took.elapsed() < 1000, "the tick waited on the object");
            QCOMPARE(result, incomingHeld ? Tick::IncomingFailed : Tick::OutgoingFailed);
        }
    }
    QCOMPARE(m_window->notices().size(), 1);
    QVERIFY2(m_window->notices().first().contains(name), qPrintable(m_window->notices().first()));
    // Neither opened, moved nor removed, nor what a link points at.
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(object).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE((after.st_mode & S_IFMT), (before.st_mode & S_IFMT));
    QCOMPARE(readFile(QStringLiteral("../elsewhere")), QByteArray("keep me\n"));
    if (incomingHeld) {
        QVERIFY(m_window->received().isEmpty());
        QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?"}));
    } else {
        QCOMPARE(m_window->received(), QStringList{"q"});
        QCOMPARE(m_local->commandsToSend, (QStringList{"?", "q"}));
    }

    // Once it is gone, both directions go on by themselves.
    if (kind == 'd')
        QVERIFY(QDir().rmdir(object));
    else
        QVERIFY(QFile::remove(object));
    if (name == QStringLiteral("toQMX"))
        writeFile(QStringLiteral("toQMX"), "q\n");
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList{"q"});
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q"}));
    QCOMPARE(m_window->notices().size(), 1);
}

void tst_clsQMXlocalControl::overlongLineIsSkippedWithANotice()
{
    activateAndFlushProbe();
    const qsizetype overlong = LocalLineReader::kMaxLine + 1000;
    writeFile(QStringLiteral("toQMX"), "q\n" + QByteArray(overlong, 'x') + "\r\nh\n");
    for (int round = 0; round < 1000 && !m_window->received().contains(QStringLiteral("h")); ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), (QStringList{"q", "h"}));
    QCOMPARE(m_window->notices().size(), 1);
    QVERIFY2(m_window->notices().first().contains(QString::number(overlong)), qPrintable(m_window->notices().first()));

    // The lines after one long enough to be dropped while it comes still
    // know where they end in the file: what is left at closing is kept from there.
    const qsizetype dropped = LocalLineReader::kMaxLine + 300'000;
    const QByteArray file = "q\n" + QByteArray(dropped, 'x') + "\r\nh\n";
    LocalLineReader reader;
    QList<LocalLineReader::Line> taken;
    for (qsizetype at = 0; at < file.size(); at += 64 * 1024) {
        const qsizetype slice = qMin<qsizetype>(64 * 1024, file.size() - at);
        memcpy(reader.reserve(slice), file.constData() + at, size_t(slice));
        reader.commit(slice);
        while (!reader.isEmpty())
            taken << reader.takeLine();
    }
    reader.finish();
    while (!reader.isEmpty())
        taken << reader.takeLine();
    QCOMPARE(taken.size(), 3);
    QCOMPARE(taken.at(0).end, 2);
    QCOMPARE(taken.at(1).overlong, dropped);
    QCOMPARE(taken.at(1).end, file.size() - 2);
    QCOMPARE(taken.at(2).text, QStringLiteral("h"));
    QCOMPARE(taken.at(2).end, file.size());
}

// The tick's clock is the test's: each message costs the panel one
// millisecond, so that a tick hands over exactly what fits its slice.
void tst_clsQMXlocalControl::tickStopsOnceThePanelHasUsedItsTime()
{
    activateAndFlushProbe();
    qint64 nanoseconds = 0;
    m_local->setTickClock([&nanoseconds] { return nanoseconds; });
    m_window->router.afterReceiving = [&nanoseconds](const QString &) { nanoseconds += 1'000'000; };
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines << QString::number(i);
    writeFile(QStringLiteral("toQMX"), this->lines(lines));

    const qsizetype perTick = clsQMXlocalControl::kSliceBudget / std::chrono::milliseconds(1);
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received().size(), perTick);
    // The rest comes at the pace of the event loop, a slice a tick.
    QCOMPARE(m_local->timSyncLocalCommands.intervalAsDuration(), 0ms);
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received().size(), 2 * perTick);
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), lines);
    QCOMPARE(m_local->lastTickWork().total, std::chrono::nanoseconds(4'000'000));
    QCOMPARE(m_local->lastTickWork().own, std::chrono::nanoseconds(0));
}

namespace {

// The other program, writing "toQMX" on a thread of its own in one of the
// ways programs really write.
enum class Writing {
    WholeFiles,        // each line written whole, file closed
    HalvesKeptOpen,    // each line in two writes 30-200 ms apart, file kept open
    HalvesReopened,    // each half appended by opening the file again, 10 ms apart
    FewBytesReopened,  // 1-4 bytes at a time, opening the file again each time
    LineEvery20ms,     // one open file, a line every 20 ms (a line-buffered program)
    KeptOpenSlow,      // one open file, a line every 300 ms: quiet for several ticks
};

void writeLines(const QString &toQMX, Writing mode, const QList<QByteArray> &lines)
{
    const QByteArray file = QFile::encodeName(toQMX);
    const auto openFile = [&] { return ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644); };
    const auto put = [](int fd, const QByteArray &bytes) { QCOMPARE(::write(fd, bytes.constData(), bytes.size()), bytes.size()); };
    const auto append = [&](const QByteArray &bytes) {
        const int fd = openFile();
        put(fd, bytes);
        ::close(fd);
    };
    const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    QRandomGenerator random(20);
    int kept = -1;
    if (mode == Writing::HalvesKeptOpen || mode == Writing::LineEvery20ms || mode == Writing::KeptOpenSlow)
        kept = openFile();
    for (const QByteArray &line : lines) {
        const QByteArray whole = line + '\n';
        const qsizetype half = whole.size() / 2;
        switch (mode) {
        case Writing::WholeFiles:
            append(whole);
            pause(5);
            break;
        case Writing::HalvesKeptOpen:
            put(kept, whole.first(half));
            pause(random.bounded(30, 200));
            put(kept, whole.sliced(half));
            break;
        case Writing::HalvesReopened:
            append(whole.first(half));
            pause(10);
            append(whole.sliced(half));
            pause(10);
            break;
        case Writing::FewBytesReopened:
            for (qsizetype at = 0; at < whole.size();) {
                const qsizetype size = std::min<qsizetype>(random.bounded(1, 5), whole.size() - at);
                append(whole.sliced(at, size));
                at += size;
                pause(random.bounded(0, 3));
            }
            break;
        case Writing::LineEvery20ms:
            put(kept, whole);
            pause(20);
            break;
        case Writing::KeptOpenSlow:
            put(kept, whole);
            pause(300);
            break;
        }
    }
    if (kept >= 0)
        ::close(kept);
}

} // namespace

void tst_clsQMXlocalControl::writersThatWriteALineInPieces_data()
{
    QTest::addColumn<Writing>("mode");
    QTest::addColumn<int>("count");
    QTest::newRow("whole lines, a file each") << Writing::WholeFiles << 40;
    QTest::newRow("halves through a kept-open file, 30-200 ms apart") << Writing::HalvesKeptOpen << 12;
    QTest::newRow("halves, the file opened again for each") << Writing::HalvesReopened << 20;
    QTest::newRow("1-4 bytes at a time, the file opened again each time") << Writing::FewBytesReopened << 30;
    QTest::newRow("a line every 20 ms through a kept-open file") << Writing::LineEvery20ms << 60;
    QTest::newRow("a kept-open file quiet for several ticks between lines") << Writing::KeptOpenSlow << 5;
}

// Every line once, whole and in order, however the other program writes it,
// with the real timer and the folder's notifications driving the link.
void tst_clsQMXlocalControl::writersThatWriteALineInPieces()
{
    QFETCH(Writing, mode);
    QFETCH(int, count);

    activateAndFlushProbe();
    QList<QByteArray> lines;
    QStringList expected;
    for (int i = 0; i < count; ++i) {
        lines << QByteArray("H%1-abcdef").replace("%1", QByteArray::number(1000 + i));
        expected << QString::fromLatin1(lines.last());
    }
    std::thread writer(writeLines, path(QStringLiteral("toQMX")), mode, lines);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->received().size() >= count, 30000);
    writer.join();
    // Nothing more comes, and every file is gone once its writer is done.
    QTRY_VERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX"))) && !QFile::exists(path(QStringLiteral("toQMX"))));
    QCOMPARE(m_window->received(), expected);
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX.offset"))));
}

// A last line without its end is a message of its own once its file has
// stopped growing for a full tick, and not before.
void tst_clsQMXlocalControl::unfinishedLineIsAMessageOnceQuiet()
{
    activateAndFlushProbe();
    writeFile(QStringLiteral("toQMX"), "q\nH");
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QVERIFY(m_window->received().isEmpty());
    QVERIFY(QFile::exists(path(QStringLiteral("toQMX"))));

    // The rest of the line comes within the tick: one line.
    {
        QFile file(path(QStringLiteral("toQMX")));
        QVERIFY(file.open(QIODevice::Append));
        file.write("ello\nh");
    }
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QVERIFY(m_window->received().isEmpty());
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"q", "Hello", "h"}));
    QVERIFY(!QFile::exists(path(QStringLiteral("toQMX"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX"))));
}

void tst_clsQMXlocalControl::fileIsTakenUpWithoutWaitingForTheTick()
{
    activateAndFlushProbe();
    // No tick comes for an hour: the folder's notification brings the file.
    m_local->timSyncLocalCommands.setInterval(std::chrono::hours(1));
    writeFile(QStringLiteral("toQMX"), "q\n");
    QTRY_COMPARE(m_window->received(), QStringList{"q"});
    QTRY_COMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q"}));
}

void tst_clsQMXlocalControl::writersThatCannotBeSeenLoseNothing_data()
{
    // The lease the system refuses, and how the notice names the reason;
    // error 0: refused for real, on a file of another user.
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("why");
    QTest::newRow("another user's file") << EACCES << "another user (";
    QTest::newRow("leases switched off, or a file system without them") << EINVAL << "cannot tell";
    QTest::newRow("another user's file, for real (root without its lease right)") << 0 << "another user (nobody)";
}

// A controller run as another user (sudo, for its hardware) writes through a
// file it keeps open: the system does not say whether it still holds the
// file, so it is followed for as long as it takes and never removed under
// its writer; files put in place by a rename are done with once read.
void tst_clsQMXlocalControl::writersThatCannotBeSeenLoseNothing()
{
    QFETCH(int, refusal);
    QFETCH(QString, why);
    std::unique_ptr<WithoutLeaseCapability> withoutLeases;
    const passwd *nobody = ::getpwnam("nobody");
    if (refusal == 0) {
        if (::geteuid() != 0 || !nobody)
            QSKIP("A file of another user needs root to make, and the user nobody");
        withoutLeases = std::make_unique<WithoutLeaseCapability>();
        QVERIFY(withoutLeases->isSet());
    }
    // Files of the other program: another user's, for real.
    const auto owned = [&](int fd) { return refusal != 0 || ::fchown(fd, nobody->pw_uid, nobody->pw_gid) == 0; };
    const auto writeWhole = [&](const QString &name, const QByteArray &bytes) {
        const int fd = ::open(QFile::encodeName(path(name)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool done = fd >= 0 && owned(fd) && ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
        if (fd >= 0)
            ::close(fd);
        return done;
    };
    const auto start = [&] {
        makeTransport();
        m_local->setLeaseRefusal(refusal);
        m_local->update();
    };
    const auto unseenNotices = [this] {
        return m_window->notices().filter(QStringLiteral("cannot be seen"));
    };

    start();
    const int kept = ::open(QFile::encodeName(path(QStringLiteral("toQMX"))).constData(),
                            O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    QVERIFY(kept >= 0);
    const auto closeKept = qScopeGuard([kept] { ::close(kept); });
    QVERIFY(owned(kept));
    QCOMPARE(::write(kept, "a\n", 2), ssize_t(2));
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList{"a"});
    // Quiet for several ticks, then a line more: still read.
    for (int round = 0; round < 4; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(::write(kept, "b\n", 2), ssize_t(2));
    for (int round = 0; round < 2; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"a", "b"}));
    QCOMPARE(unseenNotices().size(), 1);
    QVERIFY2(unseenNotices().first().contains(why) && unseenNotices().first().contains(QStringLiteral("rename")),
             qPrintable(unseenNotices().first()));

    // The panel closes meanwhile: the file stays for the next start, which
    // hands over only what came after.
    QVERIFY(m_local->writeClosingNotice());
    QVERIFY(QFile::exists(path(QStringLiteral("tmpToQMX"))));
    QCOMPARE(::write(kept, "c\n", 2), ssize_t(2));
    m_window->link().QMXlocalControl.reset();
    start();
    for (int round = 0; round < 3; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"a", "b", "c"}));

    // Its writer closes it: that cannot be seen either, and a newer file
    // written in place waits behind it until it is deleted by hand.
    ::close(kept);
    QVERIFY(writeWhole(QStringLiteral("toQMX"), "d\n"));
    for (int round = 0; round < 3; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"a", "b", "c"}));
    QVERIFY(QFile::remove(path(QStringLiteral("tmpToQMX"))));
    for (int round = 0; round < 3; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"a", "b", "c", "d"}));

    // Whole lines written, then renamed into place: read, and gone, each.
    QVERIFY(QFile::remove(path(QStringLiteral("tmpToQMX"))));
    for (const QByteArray &line : {QByteArray("e\n"), QByteArray("f\n")}) {
        QVERIFY(writeWhole(QStringLiteral("toQMX.part"), line));
        QCOMPARE(::rename(QFile::encodeName(path(QStringLiteral("toQMX.part"))).constData(),
                          QFile::encodeName(path(QStringLiteral("toQMX"))).constData()),
                 0);
        for (int round = 0; round < 2; ++round)
            QCOMPARE(tick(), Tick::Completed);
        QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("toQMX"))));
    }
    QCOMPARE(m_window->received(), QStringList({"a", "b", "c", "d", "e", "f"}));

    // Renamed into place, then appended to through a file kept open ("if
    // toQMX is still there, append to it"): followed as any other.
    QVERIFY(writeWhole(QStringLiteral("toQMX.part"), "g\n"));
    QCOMPARE(::rename(QFile::encodeName(path(QStringLiteral("toQMX.part"))).constData(),
                      QFile::encodeName(path(QStringLiteral("toQMX"))).constData()),
             0);
    const int appending = ::open(QFile::encodeName(path(QStringLiteral("toQMX"))).constData(),
                                 O_WRONLY | O_APPEND | O_CLOEXEC);
    QVERIFY(appending >= 0);
    const auto closeAppending = qScopeGuard([appending] { ::close(appending); });
    QCOMPARE(::write(appending, "h\n", 2), ssize_t(2));
    for (int round = 0; round < 3; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(::write(appending, "i\n", 2), ssize_t(2));
    for (int round = 0; round < 2; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
    QVERIFY(QFile::exists(path(QStringLiteral("tmpToQMX"))));
    QCOMPARE(unseenNotices().size(), 2);
}

void tst_clsQMXlocalControl::onePanelPerFolderWhateverPathLeadsThere_data()
{
    // How the second panel reaches the first one's folder, and the runtime
    // folder it has (su, sudo -u and a shell without a login session each
    // give another one, or none).
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("runtime");
    QTest::newRow("the same path and runtime folder") << "same" << "same";
    QTest::newRow("the same path, another runtime folder") << "same" << "other";
    QTest::newRow("a link to the application-data folder") << "alias" << "same";
    QTest::newRow("a link in the shared folder's place, no runtime folder") << "link" << "unset";
}

void tst_clsQMXlocalControl::onePanelPerFolderWhateverPathLeadsThere()
{
    QFETCH(QString, way);
    QFETCH(QString, runtime);
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    const auto restoreRuntime = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runtimeBefore); });

    makeTransport();
    QVERIFY(m_local->ownsFolder());
    m_local->update();
    QCOMPARE(tick(), Tick::Completed);
    writeFile(QStringLiteral("toQMX"), "q\n");

    QString applicationData = m_dir->path();
    if (way == QLatin1String("alias")) {
        applicationData = m_dir->filePath(QStringLiteral("alias"));
        QVERIFY(QFile::link(m_dir->path(), applicationData));
    } else if (way == QLatin1String("link")) {
        applicationData = m_dir->filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(applicationData));
        QVERIFY(QFile::link(m_window->link().HGVfolder, QDir(applicationData).filePath(QStringLiteral("Hathergrove"))));
    }
    if (runtime == QLatin1String("other")) {
        const QString folder = m_dir->filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    } else if (runtime == QLatin1String("unset")) {
        qunsetenv("XDG_RUNTIME_DIR");
    }

    Panel other;
    other.link().QMXlocalControl = std::make_unique<clsQMXlocalControl>(other.link(), other.router, applicationData);
    clsQMXlocalControl *second = other.link().QMXlocalControl.get();
    QVERIFY(!second->ownsFolder());
    // Neither the first panel's outgoing file nor the incoming one is touched.
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?"}));
    second->update();
    QVERIFY(!second->isActive);
    QCOMPARE(other.titles, QStringList{"Another panel of this user has the local link"});
    QVERIFY(other.sent().isEmpty());
    QCOMPARE(second->timWatchdog(), Tick::Completed);
    QVERIFY(other.received().isEmpty());
    QCOMPARE(readFile(QStringLiteral("toQMX")), QByteArray("q\n"));
    QVERIFY(!second->writeClosingNotice());
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?"}));
    QVERIFY(!second->unavailableReason().isEmpty());

    // The first panel closes: the second takes the link at its next activation.
    QCOMPARE(tick(), Tick::Completed);
    QVERIFY(m_local->writeClosingNotice());
    QCOMPARE(m_window->received(), QStringList{"q"});
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q", "\\"}));
    second->update();
    QVERIFY(second->isActive);
    QVERIFY(second->ownsFolder());
    QCOMPARE(other.sent(), QStringList{"?"});
    QVERIFY(second->writeClosingNotice());
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q", "\\", "?", "\\"}));
}

// The other program starts afresh (its folder deleted and made again) while
// a file of the old folder is handed over: its lines still come, once, and
// the new folder is this panel's, with nothing of the old file left in it.
void tst_clsQMXlocalControl::folderMadeAgainWhileAFileIsRead()
{
    activateAndFlushProbe();
    m_local->setSliceBudget(0ms);
    writeFile(QStringLiteral("toQMX"), "a\nb\nc\n");
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList{"a"});

    QVERIFY(QDir(m_window->link().HGVfolder).removeRecursively());
    QVERIFY(QDir().mkpath(m_window->link().HGVfolder));
    writeFile(QStringLiteral("toQMX"), "x\n");
    for (int round = 0; round < 6; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"a", "b", "c", "x"}));
    QVERIFY(m_window->notices().isEmpty());
    for (const char *name : {"toQMX", "tmpToQMX", "tmpToQMX.offset"})
        QVERIFY2(!QFile::exists(path(QString::fromLatin1(name))), name);

    Panel other;
    clsQMXlocalControl second(other.link(), other.router, m_dir->path());
    QVERIFY(!second.ownsFolder());
}

void tst_clsQMXlocalControl::fullDiskGoesOnFromWhereWritingStopped_data()
{
    QTest::addColumn<int>("room");
    QTest::newRow("stopped between two lines") << 5;
    QTest::newRow("stopped inside a line") << 7;
    QTest::newRow("nothing written at all") << 0;
}

void tst_clsQMXlocalControl::fullDiskGoesOnFromWhereWritingStopped()
{
    QFETCH(int, room);
    makeTransport();
    const QByteArray queued = lines({"AAAA", "BBBB", "CCCC"});
    m_local->commandsToSend = QStringList{"AAAA", "BBBB", "CCCC"};
    {
        // No file of the process may grow beyond `room` bytes, as on a full disk.
        const FileSizeLimit limit{rlim_t(room)};
        QVERIFY(limit.isSet());
        for (int round = 0; round < 3; ++round)
            QCOMPARE(tick(), Tick::OutgoingFailed);
        QCOMPARE(readFile(QStringLiteral("fromQMX")), queued.first(room));
    }
    QCOMPARE(m_window->notices().size(), 1);
    QVERIFY2(m_window->notices().first().contains(QStringLiteral("fromQMX")) &&
                 m_window->notices().first().contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(m_window->notices().first()));

    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(readFile(QStringLiteral("fromQMX")), queued);
    QVERIFY(m_local->commandsToSend.isEmpty());
    QCOMPARE(m_window->notices().size(), 2);
    QVERIFY2(m_window->notices().last().contains(QStringLiteral("works again")), qPrintable(m_window->notices().last()));
}

// A program killed outright (no closing) leaves "tmpToQMX" and the record of
// how far it was handed over: the next start goes on from there.
void tst_clsQMXlocalControl::killedProgramHandsOverOnlyWhatWasLeft()
{
    activateAndFlushProbe();
    m_local->setSliceBudget(0ms);
    writeFile(QStringLiteral("toQMX"), "a\nb\nc\nd\n");
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"a", "b"}));
    QVERIFY(QFile::exists(path(QStringLiteral("tmpToQMX.offset"))));

    m_local->timSyncLocalCommands.stop();
    m_window->link().QMXlocalControl.reset();
    m_window->clearReceived();
    makeTransport();
    m_local->update();
    for (int round = 0; round < 10 && m_window->received().size() < 2; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), QStringList({"c", "d"}));
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX.offset"))));
}

void tst_clsQMXlocalControl::recordThatDoesNotFitItsFileIsNoRecord_data()
{
    QTest::addColumn<QByteArray>("file");
    // The offset the record gives for the file; negative: the record as written.
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QStringList>("handed");
    // Why the record counts for nothing, as the notice says; empty: it counts.
    QTest::addColumn<QString>("why");

    QTest::newRow("just after a line end: the rest") << QByteArray("a\nb\nc\n") << qint64(2) << QByteArray()
                                                      << QStringList{"b", "c"} << QString();
    QTest::newRow("past the file's end") << QByteArray("a\nb\n") << qint64(99) << QByteArray()
                                         << QStringList{"a", "b"} << "past the file's end";
    QTest::newRow("inside a line") << QByteArray("ab\ncd\n") << qint64(1) << QByteArray() << QStringList{"ab", "cd"}
                                   << "not just after a line end";
    QTest::newRow("between CR and LF") << QByteArray("a\r\nb\r\n") << qint64(2) << QByteArray()
                                       << QStringList{"a", "b"} << "not just after a line end";
    QTest::newRow("of another file") << QByteArray("x\ny\n") << qint64(-1) << QByteArray("1:2:32768 2\n")
                                     << QStringList{"x", "y"} << "another file";
    QTest::newRow("that cannot be read") << QByteArray("x\ny\n") << qint64(-1) << QByteArray("\x01\xFF\n")
                                         << QStringList{"x", "y"} << "cannot be read";
}

// A left-over "tmpToQMX" whose record does not fit it is handed over whole
// (some messages perhaps twice) rather than some lost or cut.
void tst_clsQMXlocalControl::recordThatDoesNotFitItsFileIsNoRecord()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, offset);
    QFETCH(QByteArray, record);
    QFETCH(QStringList, handed);
    QFETCH(QString, why);

    activateAndFlushProbe();
    writeFile(QStringLiteral("tmpToQMX"), file);
    if (offset >= 0) {
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(path(QStringLiteral("tmpToQMX"))).constData(), &status), 0);
        record = QStringLiteral("%1:%2:%3 %4\n")
                     .arg(status.st_dev)
                     .arg(status.st_ino)
                     .arg(status.st_mode & S_IFMT)
                     .arg(offset)
                     .toLatin1();
    }
    writeFile(QStringLiteral("tmpToQMX.offset"), record);
    for (int round = 0; round < 5; ++round)
        QCOMPARE(tick(), Tick::Completed);
    QCOMPARE(m_window->received(), handed);
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX.offset"))));
    if (why.isEmpty()) {
        QVERIFY2(m_window->notices().isEmpty(), qPrintable(m_window->notices().join('\n')));
    } else {
        QCOMPARE(m_window->notices().size(), 1);
        QVERIFY2(m_window->notices().first().contains(why) &&
                     m_window->notices().first().contains(QStringLiteral("handed over again")),
                 qPrintable(m_window->notices().first()));
    }
}

void tst_clsQMXlocalControl::untrustedFolderIsNotUsed_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("writable by every user") << "mode 0777" << "every user may write into it";
    QTest::newRow("another user's") << "owner nobody" << "another user";
    QTest::newRow("a link to another user's folder") << "link to nobody's" << "another user";
    QTest::newRow("writable by a group of others") << "group users" << "the group";
}

void tst_clsQMXlocalControl::untrustedFolderIsNotUsed()
{
    QFETCH(QString, how);
    QFETCH(QString, reason);
    const bool root = ::geteuid() == 0;
    if (how != QLatin1String("mode 0777") && !root)
        QSKIP("Giving a folder to another user needs root");

    QString folder = m_dir->filePath(QStringLiteral("Hathergrove"));
    if (how.startsWith(QLatin1String("link"))) {
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, folder));
        folder = elsewhere;
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    const QByteArray native = QFile::encodeName(folder);
    const passwd *nobody = ::getpwnam("nobody");
    const group *users = ::getgrnam("users");
    if (how == QLatin1String("mode 0777")) {
        QCOMPARE(::chmod(native.constData(), 0777), 0);
    } else if (how.contains(QLatin1String("nobody"))) {
        QVERIFY(nobody);
        QCOMPARE(::chown(native.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    } else {
        QVERIFY(users);
        QCOMPARE(::chown(native.constData(), ::geteuid(), users->gr_gid), 0);
        QCOMPARE(::chmod(native.constData(), 0775), 0);
    }
    makeTransport(false);
    writeFile(QStringLiteral("toQMX"), "{Evil}\n");
    writeFile(QStringLiteral("fromQMX"), "left\n");
    m_local->update();
    QVERIFY(!m_local->isActive);
    QCOMPARE(m_window->titles, QStringList{"Local link refused: the shared folder is not safe"});
    QCOMPARE(m_window->notices().size(), 1);
    QVERIFY2(m_window->notices().first().contains(reason), qPrintable(m_window->notices().first()));
    QVERIFY(m_window->sent().isEmpty());
    for (int round = 0; round < 3; ++round)
        tick();
    QVERIFY(m_window->received().isEmpty());
    QCOMPARE(readFile(QStringLiteral("toQMX")), QByteArray("{Evil}\n"));
    QCOMPARE(readFile(QStringLiteral("fromQMX")), QByteArray("left\n"));
    QVERIFY(!m_local->writeClosingNotice());
    QCOMPARE(readFile(QStringLiteral("fromQMX")), QByteArray("left\n"));
    QCOMPARE(m_window->notices().size(), 1);

    // Made safe again: the next activation uses it.
    QCOMPARE(::chown(native.constData(), ::geteuid(), ::getegid()), 0);
    QCOMPARE(::chmod(native.constData(), 0700), 0);
    makeTransport(false);
    m_local->update();
    QVERIFY(m_local->isActive);
}

void tst_clsQMXlocalControl::folderMadeSafeAgainBringsTheLinkBackWhole_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QStringList>("written");
    const QString refused = QStringLiteral("Local link refused: the shared folder is not safe");
    // What waited in the queue when the folder was refused goes out once it
    // is safe again, then the echo of "q"; an activation probes when nothing
    // waited.
    QTest::newRow("refused while the link ran")
        << "running" << QStringList{refused, "Ready for local communication", "Active local connection"}
        << QStringList{"H", "q"};
    QTest::newRow("refused at the activation")
        << "activation" << QStringList{refused, "Ready for local communication", "Active local connection"}
        << QStringList{"?", "q"};
    // The user's choice stands: closed it stays, and nothing is echoed.
    QTest::newRow("refused after the user closed the link")
        << "closed" << QStringList{refused, "Local connection closed", "Active local connection"}
        << QStringList{"\\"};
}

void tst_clsQMXlocalControl::folderMadeSafeAgainBringsTheLinkBackWhole()
{
    QFETCH(QString, when);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, written);
    const QByteArray folder = QFile::encodeName(m_dir->filePath(QStringLiteral("Hathergrove")));
    QByteArray before;
    if (when == QLatin1String("activation")) {
        makeTransport();
        QCOMPARE(::chmod(folder.constData(), 0777), 0);
        m_local->update();
    } else {
        activateAndFlushProbe();
        before = lines({"?"});
        if (when == QLatin1String("closed"))
            m_local->closeByUser();
        else
            m_window->router.send(QStringLiteral("H"));
        QCOMPARE(::chmod(folder.constData(), 0777), 0);
        QCOMPARE(tick(), Tick::IncomingFailed);
    }
    QVERIFY(!m_local->isActive);
    QCOMPARE(m_window->titles.value(0), titles.at(0));
    m_window->clearSent();

    // Nothing goes in or out meanwhile, and a command says why.
    writeFile(QStringLiteral("toQMX"), "q\n");
    m_window->router.send(QStringLiteral("L"));
    for (int round = 0; round < 3; ++round)
        QCOMPARE(tick(), Tick::IncomingFailed);
    QVERIFY(m_window->received().isEmpty());
    QVERIFY(m_window->sent().isEmpty());
    QCOMPARE(readFile(QStringLiteral("fromQMX")), before.isEmpty() ? QByteArray("<missing>") : before);
    QVERIFY2(m_window->notices().last().contains(QStringLiteral("\"L\" not sent: the shared folder is not safe")),
             qPrintable(m_window->notices().last()));

    QCOMPARE(::chmod(folder.constData(), 0700), 0);
    QCOMPARE(tick(), Tick::Completed);
    QVERIFY2(m_window->notices().last().contains(QStringLiteral("safe again")), qPrintable(m_window->notices().last()));
    QCOMPARE(m_window->titles, titles);
    QCOMPARE(m_window->received(), QStringList{"q"});
    QCOMPARE(readFile(QStringLiteral("fromQMX")), before + lines(written));
    QCOMPARE(m_local->isActive, when != QLatin1String("closed"));
    QCOMPARE(m_local->timSyncLocalCommands.isActive(), true);
}

QTEST_GUILESS_MAIN(tst_clsQMXlocalControl)
#include "tst_clsQMXlocalControl.moc"
