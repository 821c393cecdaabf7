// SPDX-License-Identifier: MIT
#include "base/UserFolders.h"
#include "core/PanelCore.h"
#include "tests/support/SerialFakeDevice.h"
#include "tests/support/SerialFakeDeviceList.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/SerialPtyPair.h"
#include "link/clsQMXlocalControl.h"
#include "link/clsSerialUSB.h"
#include "traffic/TrafficModel.h"
#include "tests/panel/TrafficRows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QSignalSpy>
#include <QTimer>


namespace {

QStringList noticesOf(const TrafficModel &model)
{
    QStringList notices;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row, TrafficModel::ReceivedColumn), TrafficModel::NoticeRole).toBool())
            notices << model.data(model.index(row, TrafficModel::ReceivedColumn)).toString();
    }
    return notices;
}

} // namespace

// The serial side of the panel's core with a fake port and a device list the
// test changes, without a window: the port list, the saved port, the
// watchdog, "Close Serial port", the focus, and the protocol both ways.
class tst_SerialPortController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noDeviceNoList();
    void firstTickOpensTheSavedPortWithTheSavedSettings();
    void choosingAPortOpensIt();
    void failedOpening_data();
    void failedOpening();
    void missingSavedPort_data();
    void missingSavedPort();
    void swappedAdapterIsNoticed();
    void theCommandLinesPortWinsOverTheSaved();
    void watchdogProbesUntilAPeerIsKnown();
    void theWholeProtocolRunsOverTheLine();
    void closeSerialPortDetaches();
    void focusLossClosesAndRegainReopens();
    void lostPortForgetsItsPeer();
    void lostPortIsOpenedAgainWhileWanted();
    void rebuildForgetsOnlyASerialPeer_data();
    void rebuildForgetsOnlyASerialPeer();
    void closingEndsThePromiseToReopen_data();
    void closingEndsThePromiseToReopen();
    void serialWinsOverTheLocalLink();
    void realPairThroughTheEnvironment();
    void controllerNotReadingIsNotALostPort();
    void pairRecreatedWithinTheWatchdogPeriodIsReopened();

private:
    void saveSettings(const QString &port, int baud, int parity, int stopBits);
    void makeCore(const StartOptions &options = {});
    // A core whose port list offers the panel's end of the pair under a
    // stable name, opened at the first tick; the name, or empty on failure.
    QString makeCoreOnPair(SerialPtyPair &pair, const QTemporaryDir &names);
    QStringList sentRows() const { return listedMessages(*m_core->traffic().model(), TrafficModel::SentColumn); }
    QByteArray takeWritten()
    {
        const QByteArray w = m_device->written;
        m_device->written.clear();
        return w;
    }
    bool serialInUse() const { return m_core->router().link().serialDeviceInitialized; }
    SerialPortController &ports() const { return m_core->ports(); }
    PanelSession &session() const { return m_core->session(); }
    QString title() const { return m_core->status().title(); }

    std::unique_ptr<PanelCore> m_core;
    SerialFakeDevice *m_device = nullptr;
    SerialFakeDeviceList *m_devices = nullptr;
};

void tst_SerialPortController::saveSettings(const QString &port, int baud, int parity, int stopBits)
{
    PanelSettings earlier;
    earlier.open();
    earlier.setSerialRows(baud, parity, stopBits);
    earlier.setPort(0, port);
    earlier.write();
}

void tst_SerialPortController::makeCore(const StartOptions &options)
{
    auto device = std::make_unique<SerialFakeDevice>();
    auto devices = std::make_unique<SerialFakeDeviceList>();
    m_device = device.get();
    m_devices = devices.get();
    m_core = std::make_unique<PanelCore>(std::move(device), std::move(devices));
    m_core->setStartOptions(options);
    m_core->open();
    // The test ticks the watchdog itself.
    ports().timWatchdog().stop();
}

QString tst_SerialPortController::makeCoreOnPair(SerialPtyPair &pair, const QTemporaryDir &names)
{
    const QString adapter = names.filePath(QStringLiteral("ttyVirtual0"));
    if (!pair.start() || !QFile::link(pair.pathA(), adapter))
        return {};
    qputenv("MARQUELLE_SERIAL_PORTS", adapter.toLocal8Bit());
    saveSettings(adapter, 13, 2, 0); // 57600, None: a pseudo-terminal refuses even parity
    m_core = std::make_unique<PanelCore>();
    m_core->open();
    ports().timWatchdog().stop();
    ports().timWatchdog_Action();
    return title() == QStringLiteral("Serial port %1 opened").arg(adapter) ? adapter : QString();
}

void tst_SerialPortController::init()
{
    // Each test starts without a preferences file.
    QFile::remove(QDir(UserFolders::preferences()).filePath(XMLPreferences::defaultFileName()));
}

void tst_SerialPortController::cleanup()
{
    m_core.reset();
    qunsetenv("MARQUELLE_SERIAL_PORTS");
}

void tst_SerialPortController::noDeviceNoList()
{
    makeCore();
    QCOMPARE(ports().timWatchdog().objectName(), QStringLiteral("timWatchdog"));
    QCOMPARE(ports().timWatchdog().intervalAsDuration(), std::chrono::milliseconds(3000));
    ports().timWatchdog_Action();
    QCOMPARE(ports().rows().size(), 0);
    QVERIFY(!ports().listEnabled());
    QVERIFY(m_device->openedNames.isEmpty());
    QCOMPARE(title(), QStringLiteral("Not connected"));
}

void tst_SerialPortController::firstTickOpensTheSavedPortWithTheSavedSettings()
{
    saveSettings(QStringLiteral("ttyUSB1"), 14, 2, 2);
    makeCore();
    // The popups show the saved settings from the opening on.
    QCOMPARE(ports().baudRow(), 14);
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_devices->plugIn(QStringLiteral("ttyUSB1"));
    ports().timWatchdog_Action();

    QCOMPARE(ports().rows().size(), 2);
    QVERIFY(ports().listEnabled());
    QCOMPARE(ports().selectedText(), QStringLiteral("ttyUSB1"));
    // Only the saved port was opened: the rebuild selects nothing by itself.
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB1"});
    QCOMPARE(m_device->lastSettings.rateCode, 14);
    QCOMPARE(m_device->lastSettings.parity, QSerialPort::NoParity);
    QCOMPARE(m_device->lastSettings.stopBits, QSerialPort::TwoStop);
    QCOMPARE(title(), QStringLiteral("Serial port ttyUSB1 opened"));
    QVERIFY(serialInUse());
    const QStringList tip = ports().tooltip().split(QRegularExpression(QStringLiteral("\r?\n")));
    QCOMPARE(tip.size(), 3);
    QVERIFY(tip[0].startsWith(QLatin1String("InputDriverName: ")));
    QVERIFY(tip[1].startsWith(QLatin1String("OutputDriverName: ")));
    QVERIFY(tip[2].startsWith(QLatin1String("Max. Baudrate: ")));
    QCOMPARE(ports().portinfo.size(), 2);
}

void tst_SerialPortController::choosingAPortOpensIt()
{
    makeCore();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    QVERIFY(m_device->openedNames.isEmpty());
    // With no saved settings: 9600 baud, Even, one stop bit.
    ports().pumPoort_SelectionChanged(0);
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
    QCOMPARE(m_device->lastSettings.rateCode, 8);
    QCOMPARE(m_device->lastSettings.parity, QSerialPort::EvenParity);
    QCOMPARE(m_device->lastSettings.stopBits, QSerialPort::OneStop);

    // A change of the settings takes effect at the next choice of a port.
    ports().setSettingsRows(ports().baudRow(), ports().parityRow(), 1);
    QCOMPARE(m_device->lastSettings.stopBits, QSerialPort::OneStop);
    ports().pumPoort_SelectionChanged(-1);
    ports().pumPoort_SelectionChanged(0);
    QCOMPARE(m_device->lastSettings.stopBits, QSerialPort::OneAndHalfStop);
}

void tst_SerialPortController::failedOpening_data()
{
    QTest::addColumn<bool>("overSerial");
    QTest::addColumn<bool>("inUse");
    QTest::newRow("a peer of the local link stays") << false << false;
    QTest::newRow("the serial port's peer is forgotten") << true << false;
    QTest::newRow("a port another program holds is in use, not broken") << false << true;
}

void tst_SerialPortController::failedOpening()
{
    QFETCH(bool, overSerial);
    QFETCH(bool, inUse);
    makeCore();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_devices->plugIn(QStringLiteral("ttyUSB1"));
    m_device->refusedNames << QStringLiteral("ttyUSB0");
    if (inUse)
        m_device->refusal = {SerialOpenFailure::Kind::InUse, QStringLiteral("it is in use by marquelle (process 42)")};
    ports().timWatchdog_Action();
    if (overSerial) {
        ports().pumPoort_SelectionChanged(1);
        m_device->feed("{HiFi}");
    } else {
        m_core->router().handleReceived(QStringLiteral("{HiFi}"));
    }
    ports().pumPoort_SelectionChanged(0);
    QCOMPARE(title(), inUse ? QStringLiteral("Serial port ttyUSB0 in use")
                            : QStringLiteral("Opening serial port ttyUSB0 failed"));
    // The title keeps its words; a notice row says why.
    const TrafficRow notice = m_core->traffic().model()->rows().rowAt(m_core->traffic().model()->rows().rowTotal() - 1);
    QCOMPARE(notice.direction, TrafficRow::Direction::Notice);
    QCOMPARE(notice.text, inUse ? QStringLiteral("Serial port ttyUSB0 did not open: it is in use by marquelle (process 42).")
                                : QStringLiteral("Serial port ttyUSB0 did not open: refused by the test."));
    QCOMPARE(ports().selectedRow(), -1);
    QVERIFY(!serialInUse());
    QCOMPARE(session().connectedTo(), overSerial ? QString() : QStringLiteral("{HiFi}"));
}

void tst_SerialPortController::missingSavedPort_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("expectedTitle");
    QTest::newRow("a port was saved") << "ttyUSB9" << "Serial port ttyUSB9 not found";
    QTest::newRow("none ever saved") << "" << "Not connected";
}

void tst_SerialPortController::missingSavedPort()
{
    QFETCH(QString, saved);
    QFETCH(QString, expectedTitle);
    if (!saved.isEmpty())
        saveSettings(saved, 8, 0, 0);
    makeCore();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    QCOMPARE(ports().selectedRow(), -1);
    QVERIFY(m_device->openedNames.isEmpty());
    QVERIFY(!serialInUse());
    QCOMPARE(title(), expectedTitle);
}

void tst_SerialPortController::swappedAdapterIsNoticed()
{
    saveSettings(QStringLiteral("ttyUSB1"), 8, 2, 0);
    makeCore();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    QCOMPARE(title(), QStringLiteral("Serial port ttyUSB1 not found"));
    // Same number of devices, another name.
    m_devices->unplug(QStringLiteral("ttyUSB0"));
    m_devices->plugIn(QStringLiteral("ttyUSB1"));
    ports().timWatchdog_Action();
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB1"});
    QVERIFY(serialInUse());
    // Nothing changes: no rebuild, no new opening.
    ports().timWatchdog_Action();
    QCOMPARE(m_device->openedNames.size(), 1);
}

// A run without a window names its port and settings on the command line:
// they win over the saved ones, also when an adapter plugged in meanwhile
// makes the list be built again, and the saved ones stay in the file.
void tst_SerialPortController::theCommandLinesPortWinsOverTheSaved()
{
    saveSettings(QStringLiteral("ttyUSB1"), 14, 2, 2);
    StartOptions options;
    options.serialPort = QStringLiteral("ttyUSB0");
    options.baudRow = 8;
    options.parityRow = 3; // Odd
    options.stopBitsRow = 0;
    options.writePreferences = false;
    makeCore(options);
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_devices->plugIn(QStringLiteral("ttyUSB1"));
    ports().timWatchdog_Action();
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
    QCOMPARE(m_device->lastSettings.rateCode, 8);
    QCOMPARE(m_device->lastSettings.parity, QSerialPort::OddParity);
    QCOMPARE(m_device->lastSettings.stopBits, QSerialPort::OneStop);

    m_devices->plugIn(QStringLiteral("ttyUSB2"));
    ports().timWatchdog_Action();
    QCOMPARE(ports().selectedText(), QStringLiteral("ttyUSB0"));
    QCOMPARE(m_device->openedNames.last(), QStringLiteral("ttyUSB0"));
    QCOMPARE(m_device->lastSettings.parity, QSerialPort::OddParity);
    QVERIFY(serialInUse());

    m_core->close();
    PanelSettings saved;
    saved.open();
    QCOMPARE(saved.savedPortName(), QStringLiteral("ttyUSB1"));
    QCOMPARE(saved.serialRow(QStringLiteral("pumBaud"), 0, 16), 14);
}

void tst_SerialPortController::watchdogProbesUntilAPeerIsKnown()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeCore();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    takeWritten();
    ports().timWatchdog_Action();
    QCOMPARE(takeWritten(), QByteArray("?"));

    m_device->feed("{SurfClub}");
    QCOMPARE(session().connectedTo(), QStringLiteral("{SurfClub}"));
    QCOMPARE(title(), QStringLiteral("Connected to {SurfClub} via serialUSB"));
    QVERIFY(session().state().cabinetFrontEnabled);
    QVERIFY(session().state().partialOpeningsShown);
    ports().timWatchdog_Action();
    QCOMPARE(takeWritten(), QByteArray());
}

void tst_SerialPortController::theWholeProtocolRunsOverTheLine()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeCore();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    takeWritten();
    clsQMXlocalControl *local = m_core->router().link().QMXlocalControl.get();
    local->update(); // stopped, a serial port being in use
    QVERIFY(!local->isActive);
    const qint64 from = listedRows(*m_core->traffic().model());

    // A run of probes is answered once, with a probe of our own while no peer is known.
    m_device->feed("???");
    QCOMPARE(takeWritten(), QByteArray("{Dovrenkast}?"));
    m_device->feed("{Sellamoor}");
    m_device->feed("?");
    QCOMPARE(takeWritten(), QByteArray("{Dovrenkast}"));
    // A playfield peer gets the test commands.
    session().testButtonPressed(QStringLiteral("q"));
    QCOMPARE(takeWritten(), QByteArray("q"));

    // The controller's messages act on the panel; a balls byte keeps its value.
    m_device->feed(QByteArray("\xB3", 1));
    QCOMPARE(QString(session().state().balls), QStringLiteral("3"));
    m_device->feed("* note *");

    // Each row records the link, who caused a sent row, and the bytes as they crossed the line.
    using D = TrafficRow::Direction;
    using O = TrafficRow::Origin;
    const struct {
        D direction;
        O origin;
        QByteArray bytes;
        QByteArray text;
    } expected[] = {
        // A run of probes is one row that keeps every byte of the run.
        {D::Received, O::Auto, "???", "?"},
        {D::Sent, O::Auto, "{Dovrenkast}", "{Dovrenkast}"},
        {D::Sent, O::Auto, "?", "?"},
        {D::Received, O::Auto, "{Sellamoor}", "{Sellamoor}"},
        {D::Received, O::Auto, "?", "?"},
        {D::Sent, O::Auto, "{Dovrenkast}", "{Dovrenkast}"},
        {D::Sent, O::User, "q", "q"},
        {D::Received, O::Auto, "\xB3", "\xB3"},
        {D::Received, O::Auto, "* note *", "* note *"},
    };
    const TrafficRows &rows = m_core->traffic().model()->rows();
    QCOMPARE(rows.rowTotal() - from, qint64(std::size(expected)));
    for (qint64 i = 0; i < qint64(std::size(expected)); ++i) {
        const TrafficRow row = rows.rowAt(from + i);
        QCOMPARE(row.direction, expected[i].direction);
        QCOMPARE(row.link, TrafficRow::Link::Serial);
        if (row.direction == D::Sent)
            QCOMPARE(row.origin, expected[i].origin);
        QCOMPARE(row.bytes, expected[i].bytes);
        QCOMPARE(row.text, QString::fromLatin1(expected[i].text));
    }
    m_device->feed("\\");
    QCOMPARE(title(), QStringLiteral("Connection with {Sellamoor} closed"));
    QCOMPARE(session().connectedTo(), QString());
}

void tst_SerialPortController::closeSerialPortDetaches()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeCore();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    takeWritten();
    ports().FileDisconnectUSB();
    QCOMPARE(takeWritten(), QByteArray("\\"));
    QCOMPARE(title(), QStringLiteral("Serial port closed"));
    QCOMPARE(ports().selectedRow(), -1);
    QVERIFY(!serialInUse());
    // The port stays open, but nothing received is answered and nothing is probed.
    QVERIFY(m_device->isOpen());
    const qint64 rows = listedRows(*m_core->traffic().model());
    m_device->feed("?");
    ports().timWatchdog_Action();
    QCOMPARE(takeWritten(), QByteArray());
    QCOMPARE(listedRows(*m_core->traffic().model()), rows);
    // Focus loss and return do not bring it back.
    ports().applicationDeactivated();
    ports().applicationActivated();
    QVERIFY(!serialInUse());
    QVERIFY(!m_device->isOpen());
}

void tst_SerialPortController::focusLossClosesAndRegainReopens()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeCore();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    m_device->feed("{HiFi}");

    ports().applicationDeactivated();
    QVERIFY(!m_device->isOpen());
    QVERIFY(!serialInUse());
    // While away the title does not claim the port another program may take.
    QCOMPARE(title(), QStringLiteral("Serial port ttyUSB0 released for other programs"));
    ports().applicationActivated();
    QVERIFY(m_device->isOpen());
    QVERIFY(serialInUse());
    QCOMPARE(m_device->openedNames, (QStringList{"ttyUSB0", "ttyUSB0"}));
    QCOMPARE(title(), QStringLiteral("Connected to {HiFi} via serialUSB"));
    QVERIFY(!m_core->router().link().QMXlocalControl->isActive);

    // A port that cannot be had back shows the failure.
    ports().applicationDeactivated();
    m_device->refusedNames << QStringLiteral("ttyUSB0");
    ports().applicationActivated();
    QVERIFY(!serialInUse());
    QCOMPARE(title(), QStringLiteral("Opening serial port ttyUSB0 failed"));
}

void tst_SerialPortController::lostPortForgetsItsPeer()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeCore();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    m_device->feed("{PalmSprings}");
    m_device->loseConnection(QStringLiteral("unplugged"));
    QVERIFY(!serialInUse());
    QCOMPARE(session().connectedTo(), QString());
    QCOMPARE(title(), QStringLiteral("Connection with {PalmSprings} closed"));
    QVERIFY(!session().state().cabinetFrontEnabled);
    QVERIFY(!session().state().partialOpeningsShown);
    // The adapter is gone from the list at the next tick.
    m_devices->unplug(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    QCOMPARE(ports().rows().size(), 0);
    QCOMPARE(title(), QStringLiteral("Serial port ttyUSB0 not found"));
}

void tst_SerialPortController::lostPortIsOpenedAgainWhileWanted()
{
    // Each case starts from ttyUSB0 in use and then lost.
    const auto lose = [this] {
        m_core.reset();
        saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
        makeCore();
        m_devices->plugIn(QStringLiteral("ttyUSB0"));
        m_devices->plugIn(QStringLiteral("ttyUSB1"));
        ports().timWatchdog_Action();
        const bool wasInUse = serialInUse();
        m_device->loseConnection(QStringLiteral("reset by the board"));
        m_device->openedNames.clear();
        return wasInUse && !serialInUse();
    };

    // Still listed at the next tick (a board that reset its USB within the
    // watchdog's period): opened again with the same settings.
    QVERIFY(lose());
    ports().timWatchdog_Action();
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
    QCOMPARE(m_device->lastSettings.parity, QSerialPort::NoParity);
    QVERIFY(serialInUse());
    QCOMPARE(title(), QStringLiteral("Serial port ttyUSB0 opened"));

    // Gone for a while: the title says so, and it is opened once it is back.
    QVERIFY(lose());
    m_devices->unplug(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    QCOMPARE(title(), QStringLiteral("Serial port ttyUSB0 not found"));
    ports().timWatchdog_Action();
    QVERIFY(m_device->openedNames.isEmpty());
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    QVERIFY(serialInUse());
    QCOMPARE(title(), QStringLiteral("Serial port ttyUSB0 opened"));

    // Not while another program has the focus; at its return.
    QVERIFY(lose());
    ports().applicationDeactivated();
    ports().timWatchdog_Action();
    QVERIFY(m_device->openedNames.isEmpty());
    ports().applicationActivated();
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
    QVERIFY(serialInUse());

    // Choosing the selected row again opens it at once, as the user chose it.
    QVERIFY(lose());
    QCOMPARE(ports().selectedText(), QStringLiteral("ttyUSB0"));
    ports().pumPoort_Activated(0);
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
    QVERIFY(serialInUse());
    // Chosen again while in use with the same settings: left alone.
    ports().pumPoort_Activated(0);
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});

    // "Close Serial port" or another choice ends the retrying.
    QVERIFY(lose());
    ports().FileDisconnectUSB();
    ports().timWatchdog_Action();
    QVERIFY(m_device->openedNames.isEmpty());
    QVERIFY(lose());
    ports().pumPoort_SelectionChanged(1);
    m_device->loseConnection(QStringLiteral("unplugged"));
    ports().timWatchdog_Action();
    QCOMPARE(m_device->openedNames, (QStringList{"ttyUSB1", "ttyUSB1"}));
}

void tst_SerialPortController::rebuildForgetsOnlyASerialPeer_data()
{
    QTest::addColumn<bool>("overSerial");
    QTest::addColumn<bool>("savedRefused");
    QTest::newRow("a peer of the local link stays") << false << false;
    QTest::newRow("a peer of the local link stays, the saved port refused") << false << true;
    QTest::newRow("the serial port's peer is forgotten") << true << false;
}

void tst_SerialPortController::rebuildForgetsOnlyASerialPeer()
{
    QFETCH(bool, overSerial);
    QFETCH(bool, savedRefused);
    if (savedRefused)
        saveSettings(QStringLiteral("ttyS0"), 8, 2, 0);
    makeCore();
    m_device->refusedNames << QStringLiteral("ttyS0");
    clsQMXlocalControl *local = m_core->router().link().QMXlocalControl.get();
    if (overSerial) {
        m_devices->plugIn(QStringLiteral("ttyUSB0"));
        ports().timWatchdog_Action();
        ports().pumPoort_SelectionChanged(0);
        m_device->feed("{Sellamoor}");
    } else {
        local->update();
        m_core->router().handleReceived(QStringLiteral("{Sellamoor}"));
    }
    QCOMPARE(session().connectedTo(), QStringLiteral("{Sellamoor}"));

    // An adapter comes (any PC has /dev/ttyS0): the list is rebuilt, and the
    // saved port is not found or cannot be opened.
    m_devices->plugIn(QStringLiteral("ttyS0"));
    ports().timWatchdog_Action();
    QCOMPARE(ports().rows().size(), overSerial ? 2 : 1);
    QCOMPARE(session().connectedTo(), overSerial ? QString() : QStringLiteral("{Sellamoor}"));
    if (!overSerial) {
        if (!savedRefused)
            QCOMPARE(title(), QStringLiteral("Connected to {Sellamoor} locally"));
        // A playfield peer still gets the reset, the panel does not reset itself.
        local->commandsToSend.clear();
        session().testButtonPressed(QStringLiteral("q"));
        QCOMPARE(sentRows().constLast(), QStringLiteral("q"));
        QCOMPARE(local->commandsToSend, QStringList{"q"});
    }
}

void tst_SerialPortController::closingEndsThePromiseToReopen_data()
{
    QTest::addColumn<bool>("focusElsewhereFirst");
    QTest::newRow("closed while another program has the focus") << true;
    QTest::newRow("closed, then the focus goes and comes back") << false;
}

void tst_SerialPortController::closingEndsThePromiseToReopen()
{
    // The code sheet can keep the program running after the main window has
    // closed: neither the focus's return nor the watchdog opens the port then.
    QFETCH(bool, focusElsewhereFirst);
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeCore();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    QVERIFY(serialInUse());
    if (focusElsewhereFirst)
        ports().applicationDeactivated();
    m_core->close();
    ports().applicationDeactivated();
    ports().applicationActivated();
    ports().timWatchdog_Action();
    QVERIFY(!m_device->isOpen());
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
}

void tst_SerialPortController::serialWinsOverTheLocalLink()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeCore();
    clsQMXlocalControl *local = m_core->router().link().QMXlocalControl.get();
    local->update();
    QVERIFY(local->isActive);
    local->commandsToSend.clear();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    ports().timWatchdog_Action();
    takeWritten();

    session().controlPressed(QStringLiteral("0"));
    QCOMPARE(takeWritten(), QByteArray("0"));
    // Messages from the line are not echoed onto the local link.
    m_device->feed("q");
    QCOMPARE(local->commandsToSend, QStringList());
}

void tst_SerialPortController::realPairThroughTheEnvironment()
{
    // A stable name for the adapter, pointing at one end of a socat pair: the
    // pair can vanish and a new one come back under the same name.
    QTemporaryDir names;
    auto pair = std::make_unique<SerialPtyPair>();
    const QString adapter = makeCoreOnPair(*pair, names);
    QVERIFY2(!adapter.isEmpty(), qPrintable(pair->errorString() + title()));

    QSerialPort peer;
    peer.setPortName(pair->pathB());
    QVERIFY(peer.open(QIODevice::ReadWrite));
    peer.setBaudRate(57600);
    auto readPeer = [&peer](int bytes) {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < bytes && t.elapsed() < 5000) {
            // Bytes may have come in while the window's events were handled.
            QCoreApplication::processEvents();
            peer.waitForReadyRead(20);
            got += peer.readAll();
        }
        return got;
    };

    peer.write("?");
    QCOMPARE(readPeer(13), QByteArray("{Dovrenkast}?"));
    peer.write("{PalmSprings}");
    QTRY_COMPARE(session().connectedTo(), QStringLiteral("{PalmSprings}"));
    QVERIFY(session().state().cabinetFrontEnabled);
    session().holePressed(1, true);
    QCOMPARE(readPeer(1), QByteArray("A"));
    peer.write("q");
    QTRY_COMPARE(session().state().holeDown(1), false);

    // The pair vanishes: the port is given up and the peer forgotten.
    peer.close();
    pair->stop();
    QTRY_VERIFY(!serialInUse());
    QCOMPARE(session().connectedTo(), QString());
    ports().timWatchdog_Action();
    QCOMPARE(title(), QStringLiteral("Serial port %1 not found").arg(adapter));

    // It comes back under the same name and is opened again at the next tick.
    pair = std::make_unique<SerialPtyPair>();
    QVERIFY2(pair->start(), qPrintable(pair->errorString()));
    QFile::remove(adapter);
    QVERIFY(QFile::link(pair->pathA(), adapter));
    ports().timWatchdog_Action();
    QCOMPARE(title(), QStringLiteral("Serial port %1 opened").arg(adapter));
    QVERIFY(serialInUse());
    QSerialPort newPeer;
    newPeer.setPortName(pair->pathB());
    QVERIFY(newPeer.open(QIODevice::ReadWrite));
    newPeer.setBaudRate(57600);
    newPeer.clear();
    // The watchdog probes the new peer.
    ports().timWatchdog_Action();
    QVERIFY(newPeer.waitForReadyRead(5000));
    QCOMPARE(newPeer.readAll(), QByteArray("?"));
}

void tst_SerialPortController::controllerNotReadingIsNotALostPort()
{
    // A controller identifies, then sends 20,000 probes with something between
    // them and reads nothing for a while: the system's buffer fills (the pair
    // passes nothing more either way until the controller reads), which is no
    // lost adapter.
    QTemporaryDir names;
    SerialPtyPair pair;
    QVERIFY2(!makeCoreOnPair(pair, names).isEmpty(), qPrintable(pair.errorString()));
    const auto *serial = &m_core->router().serialUSB();
    PtyPeer peer;
    QVERIFY(peer.open(pair.pathB()));
    QVERIFY(peer.write("{Ctl}"));
    QTRY_COMPARE(session().connectedTo(), QStringLiteral("{Ctl}"));
    peer.readUntilQuiet();

    constexpr int kProbes = 20000;
    const QByteArray probes = QByteArray("?x").repeated(kProbes);
    const QString token = QStringLiteral("{Dovrenkast}");
    qsizetype written = peer.writeUntilStalled(probes, std::chrono::milliseconds(3000));
    // Until the program has answered all that came through.
    for (qsizetype answered = -1; answered != sentRows().count(token);) {
        answered = sentRows().count(token);
        QTest::qWait(500);
    }
    QVERIFY2(serial->waitingToSend() > 0, "the port never refused bytes");
    QVERIFY(serialInUse());
    QCOMPARE(title(), QStringLiteral("Connected to {Ctl} via serialUSB"));

    // Reading again: the rest goes through, every answer that arrives is
    // whole, those dropped are counted in notices, and the link goes on.
    QByteArray answers;
    while (written < probes.size()) {
        answers += peer.readUntilQuiet(std::chrono::milliseconds(50));
        written += peer.writeUntilStalled(probes.sliced(written), std::chrono::milliseconds(200));
    }
    // The pair passes the rest of the probes only while the answers are read.
    QElapsedTimer waited;
    waited.start();
    while (sentRows().count(token) < kProbes && waited.elapsed() < 30000)
        answers += peer.readUntilQuiet(std::chrono::milliseconds(50));
    QCOMPARE(sentRows().count(token), kProbes);
    answers += peer.readUntilQuiet(std::chrono::milliseconds(1000));
    const qsizetype delivered = answers.size() / token.size();
    QCOMPARE(answers, token.toLatin1().repeated(delivered));
    int dropped = 0;
    for (const QString &notice : noticesOf(*m_core->traffic().model())) {
        const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("(\\d+) messages?")).match(notice);
        QVERIFY2(count.hasMatch(), qPrintable(notice));
        dropped += count.captured(1).toInt();
    }
    qInfo("%lld answers delivered, %d dropped", qlonglong(delivered), dropped);
    QCOMPARE(delivered + dropped, kProbes);

    QVERIFY(peer.write("?"));
    QCOMPARE(peer.readUntilQuiet(), token.toLatin1());
    QVERIFY(serialInUse());
    QCOMPARE(title(), QStringLiteral("Connected to {Ctl} via serialUSB"));
}

void tst_SerialPortController::pairRecreatedWithinTheWatchdogPeriodIsReopened()
{
    // A board that resets its USB: the device goes and comes back under the
    // same name between two ticks, so the port list never changes.
    QTemporaryDir names;
    SerialPtyPair pair;
    const QString adapter = makeCoreOnPair(pair, names);
    QVERIFY2(!adapter.isEmpty(), qPrintable(pair.errorString()));
    PtyPeer peer;
    QVERIFY(peer.open(pair.pathB()));
    QVERIFY(peer.write("{Ctl}"));
    QTRY_COMPARE(session().connectedTo(), QStringLiteral("{Ctl}"));

    peer.close();
    pair.stop();
    QTRY_VERIFY(!serialInUse());
    QCOMPARE(title(), QStringLiteral("Connection with {Ctl} closed"));
    QVERIFY2(pair.start(), qPrintable(pair.errorString()));

    ports().timWatchdog_Action();
    QVERIFY(serialInUse());
    QCOMPARE(title(), QStringLiteral("Serial port %1 opened").arg(adapter));
    QVERIFY(peer.open(pair.pathB()));
    ports().timWatchdog_Action();
    QCOMPARE(peer.readUntilQuiet(), QByteArray("?"));
    QVERIFY(peer.write("?"));
    QCOMPARE(peer.readUntilQuiet(), QByteArray("{Dovrenkast}?"));
}

QTEST_GUILESS_MAIN(tst_SerialPortController)
#include "tst_SerialPortController.moc"
