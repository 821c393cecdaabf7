// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "app/UserFolders.h"
#include "link/SerialFakeDevice.h"
#include "link/SerialFakeDeviceList.h"
#include "link/SerialPtyPair.h"
#include "link/clsQMXlocalControl.h"
#include "traffic/TrafficModel.h"
#include "panel/winMain.h"
#include "prefs/XMLPreferences.h"
#include "tests/panel/TrafficRows.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The main window's serial side with a fake port and a device list the test
// changes: the port list, the saved port, the watchdog, the menu actions, the
// focus, and the protocol both ways.
class tst_MainWindowSerial : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noDeviceNoList();
    void firstTickOpensTheSavedPortWithTheSavedSettings();
    void choosingAPortOpensIt();
    void failedOpening();
    void missingSavedPort_data();
    void missingSavedPort();
    void swappedAdapterIsNoticed();
    void watchdogProbesUntilAPeerIsKnown();
    void theWholeProtocolRunsOverTheLine();
    void closeSerialPortDetaches();
    void focusLossClosesAndRegainReopens();
    void lostPortForgetsItsPeer();
    void serialWinsOverTheLocalLink();
    void realPairThroughTheEnvironment();

private:
    void saveSettings(const QString &port, int baud, int parity, int stopBits);
    void makeWindow();
    QComboBox *popup(const char *name) const { return m_window->findChild<QComboBox *>(QLatin1String(name)); }
    QByteArray takeWritten()
    {
        const QByteArray w = m_device->written;
        m_device->written.clear();
        return w;
    }
    bool serialInUse() const { return m_window->link().serialDeviceInitialized; }

    winMain *m_window = nullptr;
    SerialFakeDevice *m_device = nullptr;
    SerialFakeDeviceList *m_devices = nullptr;
};

void tst_MainWindowSerial::saveSettings(const QString &port, int baud, int parity, int stopBits)
{
    winMain earlier(std::make_unique<SerialFakeDevice>(), std::make_unique<SerialFakeDeviceList>());
    earlier.opening();
    earlier.findChild<QComboBox *>(QStringLiteral("pumBaud"))->setCurrentIndex(baud);
    earlier.findChild<QComboBox *>(QStringLiteral("pumParity"))->setCurrentIndex(parity);
    earlier.findChild<QComboBox *>(QStringLiteral("pumStopbits"))->setCurrentIndex(stopBits);
    auto *ports = earlier.findChild<QComboBox *>(QStringLiteral("pumPoort"));
    {
        const QSignalBlocker quiet(ports);
        ports->addItem(port);
        ports->setCurrentIndex(0);
    }
    earlier.close();
}

void tst_MainWindowSerial::makeWindow()
{
    auto device = std::make_unique<SerialFakeDevice>();
    auto devices = std::make_unique<SerialFakeDeviceList>();
    m_device = device.get();
    m_devices = devices.get();
    m_window = new winMain(std::move(device), std::move(devices));
    m_window->opening();
    // The test ticks the watchdog itself.
    m_window->findChild<QTimer *>(QStringLiteral("timWatchdog"))->stop();
}

void tst_MainWindowSerial::init()
{
    // Each test starts without a preferences file.
    QFile::remove(QDir(UserFolders::preferences()).filePath(XMLPreferences::defaultFileName()));
}

void tst_MainWindowSerial::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void tst_MainWindowSerial::noDeviceNoList()
{
    makeWindow();
    QVERIFY(m_window->findChild<QTimer *>(QStringLiteral("timWatchdog")));
    m_window->timWatchdog_Action();
    QCOMPARE(popup("pumPoort")->count(), 0);
    QVERIFY(!popup("pumPoort")->isEnabled());
    QVERIFY(m_device->openedNames.isEmpty());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Not connected"));
}

void tst_MainWindowSerial::firstTickOpensTheSavedPortWithTheSavedSettings()
{
    saveSettings(QStringLiteral("ttyUSB1"), 14, 2, 2);
    makeWindow();
    // The popups show the saved settings from the opening on.
    QCOMPARE(popup("pumBaud")->currentIndex(), 14);
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_devices->plugIn(QStringLiteral("ttyUSB1"));
    m_window->timWatchdog_Action();

    QCOMPARE(popup("pumPoort")->count(), 2);
    QVERIFY(popup("pumPoort")->isEnabled());
    QCOMPARE(popup("pumPoort")->currentText(), QStringLiteral("ttyUSB1"));
    // Only the saved port was opened: the rebuild selects nothing by itself.
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB1"});
    QCOMPARE(m_device->lastSettings.rateCode, 14);
    QCOMPARE(m_device->lastSettings.parity, QSerialPort::NoParity);
    QCOMPARE(m_device->lastSettings.stopBits, QSerialPort::TwoStop);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port ttyUSB1 opened"));
    QVERIFY(serialInUse());
    const QStringList tip = popup("pumPoort")->toolTip().split(QRegularExpression(QStringLiteral("\r?\n")));
    QCOMPARE(tip.size(), 3);
    QVERIFY(tip[0].startsWith(QLatin1String("InputDriverName: ")));
    QVERIFY(tip[1].startsWith(QLatin1String("OutputDriverName: ")));
    QVERIFY(tip[2].startsWith(QLatin1String("Max. Baudrate: ")));
    QCOMPARE(m_window->portinfo.size(), 2);
}

void tst_MainWindowSerial::choosingAPortOpensIt()
{
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    QVERIFY(m_device->openedNames.isEmpty());
    // With no saved settings: 9600 baud, Even, one stop bit.
    popup("pumPoort")->setCurrentIndex(0);
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
    QCOMPARE(m_device->lastSettings.rateCode, 8);
    QCOMPARE(m_device->lastSettings.parity, QSerialPort::EvenParity);
    QCOMPARE(m_device->lastSettings.stopBits, QSerialPort::OneStop);

    // A change of the settings takes effect at the next choice of a port.
    popup("pumStopbits")->setCurrentIndex(1);
    QCOMPARE(m_device->lastSettings.stopBits, QSerialPort::OneStop);
    popup("pumPoort")->setCurrentIndex(-1);
    popup("pumPoort")->setCurrentIndex(0);
    QCOMPARE(m_device->lastSettings.stopBits, QSerialPort::OneAndHalfStop);
}

void tst_MainWindowSerial::failedOpening()
{
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_device->refusedNames << QStringLiteral("ttyUSB0");
    m_window->timWatchdog_Action();
    m_window->handleReceived(QStringLiteral("{HiFi}"));
    popup("pumPoort")->setCurrentIndex(0);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Opening serial port ttyUSB0 failed"));
    QCOMPARE(popup("pumPoort")->currentIndex(), -1);
    QVERIFY(!serialInUse());
    QCOMPARE(m_window->connectedTo, QString());
}

void tst_MainWindowSerial::missingSavedPort_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("title");
    QTest::newRow("a port was saved") << "ttyUSB9" << "Serial port ttyUSB9 not found";
    QTest::newRow("none ever saved") << "" << "Not connected";
}

void tst_MainWindowSerial::missingSavedPort()
{
    QFETCH(QString, saved);
    QFETCH(QString, title);
    if (!saved.isEmpty())
        saveSettings(saved, 8, 0, 0);
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    QCOMPARE(popup("pumPoort")->currentIndex(), -1);
    QVERIFY(m_device->openedNames.isEmpty());
    QVERIFY(!serialInUse());
    QCOMPARE(m_window->windowTitle(), title);
}

void tst_MainWindowSerial::swappedAdapterIsNoticed()
{
    saveSettings(QStringLiteral("ttyUSB1"), 8, 2, 0);
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port ttyUSB1 not found"));
    // Same number of devices, another name.
    m_devices->unplug(QStringLiteral("ttyUSB0"));
    m_devices->plugIn(QStringLiteral("ttyUSB1"));
    m_window->timWatchdog_Action();
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB1"});
    QVERIFY(serialInUse());
    // Nothing changes: no rebuild, no new opening.
    m_window->timWatchdog_Action();
    QCOMPARE(m_device->openedNames.size(), 1);
}

void tst_MainWindowSerial::watchdogProbesUntilAPeerIsKnown()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    takeWritten();
    m_window->timWatchdog_Action();
    QCOMPARE(takeWritten(), QByteArray("?"));

    m_device->feed("{SurfClub}");
    QCOMPARE(m_window->connectedTo, QStringLiteral("{SurfClub}"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Connected to {SurfClub} via serialUSB"));
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("rectPF"))->isEnabled());
    QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("btnBallboardOpenOdd"))->isHidden());
    m_window->timWatchdog_Action();
    QCOMPARE(takeWritten(), QByteArray());
}

void tst_MainWindowSerial::theWholeProtocolRunsOverTheLine()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    takeWritten();
    clsQMXlocalControl *local = m_window->link().QMXlocalControl.get();
    local->update(); // stopped, a serial port being in use
    QVERIFY(!local->isActive);
    const qint64 from = listedRows(*m_window->trafficModel());

    // A run of probes is answered once, with a probe of our own while no peer is known.
    m_device->feed("???");
    QCOMPARE(takeWritten(), QByteArray("{Dovrenkast}?"));
    m_device->feed("{Sellamoor}");
    m_device->feed("?");
    QCOMPARE(takeWritten(), QByteArray("{Dovrenkast}"));
    // A playfield peer gets the test commands.
    m_window->findChild<QAbstractButton *>(QStringLiteral("btnReset"))->click();
    QCOMPARE(takeWritten(), QByteArray("q"));

    // The controller's messages act on the panel; a balls byte keeps its value.
    m_device->feed(QByteArray("\xB3", 1));
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("stBalnr"))->text(), QStringLiteral("3"));
    m_device->feed("* note *");

    // Each row records the link, who caused a sent row, and the bytes as they crossed the line.
    using D = TrafficRow::Direction;
    using O = TrafficRow::Origin;
    const struct {
        D direction;
        O origin;
        QByteArray bytes;
    } expected[] = {
        {D::Received, O::Auto, "?"},         {D::Sent, O::Auto, "{Dovrenkast}"}, {D::Sent, O::Auto, "?"},
        {D::Received, O::Auto, "{Sellamoor}"}, {D::Received, O::Auto, "?"},        {D::Sent, O::Auto, "{Dovrenkast}"},
        {D::Sent, O::User, "q"},             {D::Received, O::Auto, "\xB3"},     {D::Received, O::Auto, "* note *"},
    };
    const TrafficRows &rows = m_window->trafficModel()->rows();
    QCOMPARE(rows.rowTotal() - from, qint64(std::size(expected)));
    for (qint64 i = 0; i < qint64(std::size(expected)); ++i) {
        const TrafficRow row = rows.rowAt(from + i);
        QCOMPARE(row.direction, expected[i].direction);
        QCOMPARE(row.link, TrafficRow::Link::Serial);
        if (row.direction == D::Sent)
            QCOMPARE(row.origin, expected[i].origin);
        QCOMPARE(row.bytes, expected[i].bytes);
        QCOMPARE(row.text, QString::fromLatin1(expected[i].bytes));
    }
    m_device->feed("\\");
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Connection with {Sellamoor} closed"));
    QCOMPARE(m_window->connectedTo, QString());
}

void tst_MainWindowSerial::closeSerialPortDetaches()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    takeWritten();
    QVERIFY(!m_window->FileDisconnectUSB_Action());
    QCOMPARE(takeWritten(), QByteArray("\\"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port closed"));
    QCOMPARE(popup("pumPoort")->currentIndex(), -1);
    QVERIFY(!serialInUse());
    // The port stays open, but nothing received is answered and nothing is probed.
    QVERIFY(m_device->isOpen());
    const qint64 rows = listedRows(*m_window->trafficModel());
    m_device->feed("?");
    m_window->timWatchdog_Action();
    QCOMPARE(takeWritten(), QByteArray());
    QCOMPARE(listedRows(*m_window->trafficModel()), rows);
    // Focus loss and return do not bring it back.
    m_window->applicationDeactivated();
    m_window->applicationActivated();
    QVERIFY(!serialInUse());
    QVERIFY(!m_device->isOpen());
}

void tst_MainWindowSerial::focusLossClosesAndRegainReopens()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    m_device->feed("{HiFi}");

    m_window->applicationDeactivated();
    QVERIFY(!m_device->isOpen());
    QVERIFY(!serialInUse());
    m_window->applicationActivated();
    QVERIFY(m_device->isOpen());
    QVERIFY(serialInUse());
    QCOMPARE(m_device->openedNames, (QStringList{"ttyUSB0", "ttyUSB0"}));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Connected to {HiFi} via serialUSB"));
    QVERIFY(!m_window->link().QMXlocalControl->isActive);

    // A port that cannot be had back shows the failure.
    m_window->applicationDeactivated();
    m_device->refusedNames << QStringLiteral("ttyUSB0");
    m_window->applicationActivated();
    QVERIFY(!serialInUse());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Opening serial port ttyUSB0 failed"));
}

void tst_MainWindowSerial::lostPortForgetsItsPeer()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    m_device->feed("{PalmSprings}");
    m_device->loseConnection(QStringLiteral("unplugged"));
    QVERIFY(!serialInUse());
    QCOMPARE(m_window->connectedTo, QString());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Connection with {PalmSprings} closed"));
    QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("rectPF"))->isEnabled());
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("btnBallboardOpenOdd"))->isHidden());
    // The adapter is gone from the list at the next tick.
    m_devices->unplug(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    QCOMPARE(popup("pumPoort")->count(), 0);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port ttyUSB0 not found"));
}

void tst_MainWindowSerial::serialWinsOverTheLocalLink()
{
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeWindow();
    clsQMXlocalControl *local = m_window->link().QMXlocalControl.get();
    local->update();
    QVERIFY(local->isActive);
    local->commandsToSend.clear();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    takeWritten();

    m_window->findChild<QAbstractButton *>(QStringLiteral("btnCoinIn"))->click();
    QCOMPARE(takeWritten(), QByteArray("0"));
    // Messages from the line are not echoed onto the local link.
    m_device->feed("q");
    QCOMPARE(local->commandsToSend, QStringList());
}

void tst_MainWindowSerial::realPairThroughTheEnvironment()
{
    // A stable name for the adapter, pointing at one end of a socat pair: the
    // pair can vanish and a new one come back under the same name.
    QTemporaryDir names;
    const QString adapter = names.filePath(QStringLiteral("ttyVirtual0"));
    auto pair = std::make_unique<SerialPtyPair>();
    QVERIFY2(pair->start(), qPrintable(pair->errorString()));
    QVERIFY(QFile::link(pair->pathA(), adapter));
    qputenv("MARQUELLE_SERIAL_PORTS", adapter.toLocal8Bit());
    saveSettings(adapter, 13, 2, 0); // 57600, None: a pseudo-terminal refuses even parity

    m_window = new winMain;
    m_window->opening();
    m_window->findChild<QTimer *>(QStringLiteral("timWatchdog"))->stop();
    m_window->timWatchdog_Action();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port %1 opened").arg(adapter));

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
    QTRY_COMPARE(m_window->connectedTo, QStringLiteral("{PalmSprings}"));
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("rectPF"))->isEnabled());
    m_window->findChild<QAbstractButton *>(QStringLiteral("btnHole(1)"))->click();
    QCOMPARE(readPeer(1), QByteArray("A"));
    peer.write("q");
    QTRY_COMPARE(m_window->findChild<QAbstractButton *>(QStringLiteral("btnHole(1)"))->isChecked(), false);

    // The pair vanishes: the port is given up and the peer forgotten.
    peer.close();
    pair->stop();
    QTRY_VERIFY(!serialInUse());
    QCOMPARE(m_window->connectedTo, QString());
    m_window->timWatchdog_Action();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port %1 not found").arg(adapter));

    // It comes back under the same name and is opened again at the next tick.
    pair = std::make_unique<SerialPtyPair>();
    QVERIFY2(pair->start(), qPrintable(pair->errorString()));
    QFile::remove(adapter);
    QVERIFY(QFile::link(pair->pathA(), adapter));
    m_window->timWatchdog_Action();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port %1 opened").arg(adapter));
    QVERIFY(serialInUse());
    QSerialPort newPeer;
    newPeer.setPortName(pair->pathB());
    QVERIFY(newPeer.open(QIODevice::ReadWrite));
    newPeer.setBaudRate(57600);
    newPeer.clear();
    // The watchdog probes the new peer.
    m_window->timWatchdog_Action();
    QVERIFY(newPeer.waitForReadyRead(5000));
    QCOMPARE(newPeer.readAll(), QByteArray("?"));
    qunsetenv("MARQUELLE_SERIAL_PORTS");
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_MainWindowSerial test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_MainWindowSerial.moc"
