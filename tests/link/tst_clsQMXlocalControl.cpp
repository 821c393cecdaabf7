// SPDX-License-Identifier: MIT
#include "app/NativeLineEnd.h"
#include "link/LinkHost.h"
#include "link/LinkProtocol.h"
#include "link/Pelvoran.h"
#include "link/clsQMXlocalControl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using Tick = clsQMXlocalControl::TickResult;

namespace {

const QByteArray kLineEnd = nativeLineEnd().toUtf8();

// Stands in for the main window: records every call and, like the window,
// queues what it sends while the transport is active and no serial port is in
// use, answers probes, records the peer and echoes the echo set.
class FakeWindow : public LinkHost
{
public:
    explicit FakeWindow(Pelvoran &link) : m_link(link) {}

    void send(const QString &command) override
    {
        sent << command;
        clsQMXlocalControl *local = m_link.QMXlocalControl.get();
        if (!m_link.serialDeviceInitialized && local && local->isActive)
            local->commandsToSend.append(command);
    }

    void handleReceived(const QString &message) override
    {
        received << message;
        if (LinkProtocol::isIdentityToken(message)) {
            connectedTo = message;
        } else if (message == LinkProtocol::kProbe) {
            send(LinkProtocol::kOwnToken);
            if (connectedTo.isEmpty())
                send(LinkProtocol::kProbe);
        }
        clsQMXlocalControl *local = m_link.QMXlocalControl.get();
        if (local && local->isActive && LinkProtocol::isEchoed(message))
            local->commandsToSend.append(message);
    }

    void setLinkTitle(const QString &title) override { titles << title; }
    void notice(const QString &text) override { notices << text; }

    QStringList sent;
    QStringList received;
    QStringList titles;
    QStringList notices;
    QString connectedTo;

private:
    Pelvoran &m_link;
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

private:
    // The transport with its shared folder in a fresh temporary folder.
    void makeTransport(bool withFolder = true);
    // The transport active with its first probe already written.
    void activateAndFlushProbe();
    QString path(const QString &name) const { return QDir(m_link->HGVfolder).filePath(name); }
    void writeFile(const QString &name, const QByteArray &bytes) const;
    QByteArray readFile(const QString &name) const;
    static QByteArray lines(const QStringList &messages);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Pelvoran> m_link;
    std::unique_ptr<FakeWindow> m_window;
    clsQMXlocalControl *m_local = nullptr;
};

void tst_clsQMXlocalControl::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_link = std::make_unique<Pelvoran>();
    m_window = std::make_unique<FakeWindow>(*m_link);
}

void tst_clsQMXlocalControl::cleanup()
{
    m_local = nullptr;
    m_link.reset();
    m_window.reset();
    m_dir.reset();
}

void tst_clsQMXlocalControl::makeTransport(bool withFolder)
{
    if (withFolder)
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Hathergrove")));
    m_link->QMXlocalControl = std::make_unique<clsQMXlocalControl>(*m_link, *m_window, m_dir->path());
    m_local = m_link->QMXlocalControl.get();
}

void tst_clsQMXlocalControl::activateAndFlushProbe()
{
    makeTransport();
    m_local->update();
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?"}));
    m_window->sent.clear();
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
    QCOMPARE(m_link->HGVfolder, QDir(m_dir->path()).filePath(QStringLiteral("Hathergrove")));
    QVERIFY(!QFile::exists(old));
    QVERIFY(!m_local->isActive);
    QVERIFY(!m_local->timSyncLocalCommands.isActive());
    QVERIFY(m_window->sent.isEmpty());
}

void tst_clsQMXlocalControl::firstActivationProbesAndTimerWritesIt()
{
    makeTransport();
    m_local->update();
    QVERIFY(m_local->isActive);
    QCOMPARE(m_window->titles, QStringList{"Ready for local communication"});
    QCOMPARE(m_window->sent, QStringList{"?"});
    QCOMPARE(m_local->commandsToSend, QStringList{"?"});

    // The real timer drives the exchange.
    QVERIFY(m_local->timSyncLocalCommands.isActive());
    QCOMPARE(m_local->timSyncLocalCommands.intervalAsDuration(), 50ms);
    QTRY_COMPARE(readFile(QStringLiteral("fromQMX")), lines({"?"}));
    QVERIFY(m_local->commandsToSend.isEmpty());

    // Activating an active transport changes nothing.
    m_local->update();
    QCOMPARE(m_window->sent, QStringList{"?"});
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
    QCOMPARE(m_window->sent, QStringList{"\\"});
    QCOMPARE(m_window->titles, QStringList{"Ready for local communication"});

    // Nothing queued: the activation probes again.
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    m_local->closeByUser();
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    m_window->sent.clear();
    m_local->update();
    QCOMPARE(m_window->sent, QStringList{"?"});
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
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);

    QCOMPARE(m_window->received, handed);
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines(QStringList{"?"} + written));
    QVERIFY(m_local->commandsToSend.isEmpty());
    QVERIFY(m_local->commandsReceived.isEmpty());
    QVERIFY(!QFile::exists(path(QStringLiteral("toQMX"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX"))));
    QCOMPARE(m_window->titles, QStringList{"Active local connection"});

    // A tick with no incoming file leaves the title alone.
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(m_window->titles.size(), 1);
}

void tst_clsQMXlocalControl::closeAndOpenLocalConnection()
{
    activateAndFlushProbe();

    m_local->closeByUser();
    QVERIFY(!m_local->isActive);
    QVERIFY(m_local->timSyncLocalCommands.isActive());
    QCOMPARE(m_window->sent, QStringList{"\\"});
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "\\"}));

    // Still taken up and handed to the panel, but no longer echoed.
    writeFile(QStringLiteral("toQMX"), "q\n");
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(m_window->received, QStringList{"q"});
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "\\"}));

    // "Open local connection" while closed: listed by the window, not queued.
    m_local->connectLocal();
    QCOMPARE(m_window->sent, QStringList({"\\", "?"}));
    QVERIFY(m_local->commandsToSend.isEmpty());

    // The next activation makes it active again, with a probe.
    m_local->update();
    QVERIFY(m_local->isActive);
    QCOMPARE(m_local->commandsToSend, QStringList{"?"});
    m_local->connectLocal();
    QCOMPARE(m_local->commandsToSend, QStringList({"?", "?"}));
}

void tst_clsQMXlocalControl::serialPortInUseStopsTheTransport()
{
    activateAndFlushProbe();
    m_link->serialDeviceInitialized = true;
    m_local->update();
    QVERIFY(!m_local->isActive);
    QVERIFY(!m_local->timSyncLocalCommands.isActive());
    QVERIFY(m_window->sent.isEmpty());

    // Back to no serial port: active again, probing since nothing is queued.
    m_link->serialDeviceInitialized = false;
    m_local->update();
    QVERIFY(m_local->isActive);
    QVERIFY(m_local->timSyncLocalCommands.isActive());
    QCOMPARE(m_window->sent, QStringList{"?"});
}

void tst_clsQMXlocalControl::leftOverReadingFileIsTakenUpFirst()
{
    activateAndFlushProbe();
    writeFile(QStringLiteral("tmpToQMX"), "a\nq\n");
    writeFile(QStringLiteral("toQMX"), "b\n");
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(m_window->received, QStringList({"a", "q", "b"}));
    QVERIFY(!QFile::exists(path(QStringLiteral("tmpToQMX"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("toQMX"))));
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q"}));

    // The link goes on as usual afterwards, nothing handed twice.
    writeFile(QStringLiteral("toQMX"), "c\n");
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(m_window->received, QStringList({"a", "q", "b", "c"}));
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
    QTest::newRow("tmpToQMX cannot be read: nothing after it runs")
        << "tmpToQMX" << int(Tick::IncomingFailed) << QStringList{"?"} << QStringList{};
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
        QVERIFY(QDir(m_link->HGVfolder).mkdir(blocker));
        writeFile(QStringLiteral("toQMX"), "q\n");
    }
    m_local->update();
    QCOMPARE(m_local->commandsToSend, QStringList{"?"});

    for (int tick = 0; tick < 3; ++tick)
        QCOMPARE(int(m_local->timWatchdog()), result);
    QCOMPARE(m_local->commandsToSend, queuedWhileBlocked);
    QCOMPARE(m_window->received, handedWhileBlocked);
    QCOMPARE(m_local->timSyncLocalCommands.intervalAsDuration(), 50ms);
    if (!withFolder)
        QVERIFY(!QDir(m_link->HGVfolder).exists());

    // Once the obstacle is gone the queue is written once and the
    // incoming file handed over once.
    if (withFolder)
        QVERIFY(QDir(m_link->HGVfolder).rmdir(blocker));
    else
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Hathergrove")));
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    const QStringList expected = withFolder ? QStringList{"?", "q"} : QStringList{"?"};
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines(expected));
    QCOMPARE(m_window->received, withFolder ? QStringList{"q"} : QStringList{});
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
}

void tst_clsQMXlocalControl::incomingLinesAreSplitAndDecoded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, messages);

    activateAndFlushProbe();
    writeFile(QStringLiteral("toQMX"), bytes);
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(m_window->received, messages);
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
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(readFile(QStringLiteral("fromQMX")), bytes);

    // Appended, never replaced.
    m_local->commandsToSend = messages;
    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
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
    QVERIFY(!QDir(m_link->HGVfolder).exists());
}

void tst_clsQMXlocalControl::largeFileIsHandedOverInSlicesInOrder()
{
    activateAndFlushProbe();
    // The smallest slice: one message per tick.
    m_local->setSliceBudget(0ms);
    writeFile(QStringLiteral("toQMX"), "q\nx\nl\n");

    QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(m_window->received, QStringList{"q"});
    QCOMPARE(readFile(QStringLiteral("fromQMX")), lines({"?", "q"}));
    // The rest follows as soon as the window is idle, not 50 ms later.
    QCOMPARE(m_local->timSyncLocalCommands.intervalAsDuration(), 0ms);

    // A new file arriving meanwhile queues behind the rest.
    writeFile(QStringLiteral("toQMX"), "h\n");
    for (int tick = 0; tick < 3; ++tick)
        QCOMPARE(m_local->timWatchdog(), Tick::Completed);
    QCOMPARE(m_window->received, QStringList({"q", "x", "l", "h"}));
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
    m_window->received.clear();
    QTRY_COMPARE(m_window->received.size(), many.size());
    QCOMPARE(m_window->received, many);
}

QTEST_GUILESS_MAIN(tst_clsQMXlocalControl)
#include "tst_clsQMXlocalControl.moc"
