// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "app/UserFolders.h"
#include "link/SerialFakeDevice.h"
#include "link/SerialFakeDeviceList.h"
#include "link/SerialPtyPair.h"
#include "link/clsQMXlocalControl.h"
#include "link/clsSerialUSB.h"
#include "panel/TrafficModel.h"
#include "panel/winMain.h"
#include "prefs/XMLPreferences.h"

#include "tests/panel/TrafficRows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The controller's end of a pair, read and written by hand so that it reads
// only when the test says so.
class RawPeer
{
public:
    ~RawPeer() { close(); }
    bool open(const QString &path)
    {
        close();
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return false;
        termios raw{};
        tcgetattr(m_fd, &raw);
        cfmakeraw(&raw);
        return tcsetattr(m_fd, TCSANOW, &raw) == 0;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Writes as much as goes through without reading, letting the program
    // read meanwhile; stops when nothing more went through for `stall`.
    qsizetype writeUntilStalled(const QByteArray &bytes,
                                std::chrono::milliseconds stall = std::chrono::milliseconds(1000))
    {
        qsizetype done = 0;
        QElapsedTimer sinceProgress;
        sinceProgress.start();
        while (done < bytes.size() && sinceProgress.elapsed() < stall.count()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
                sinceProgress.restart();
            }
            QCoreApplication::processEvents();
        }
        return done;
    }
    bool write(const QByteArray &bytes) { return writeUntilStalled(bytes) == bytes.size(); }
    // Reads until nothing more has come for `quiet`.
    QByteArray readUntilQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(300))
    {
        QByteArray got;
        QElapsedTimer sinceLast;
        sinceLast.start();
        char buffer[4096];
        while (sinceLast.elapsed() < quiet.count()) {
            QCoreApplication::processEvents();
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                got.append(buffer, n);
                sinceLast.restart();
            } else {
                QThread::msleep(2);
            }
        }
        return got;
    }

private:
    int m_fd = -1;
};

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
    void failedOpening_data();
    void failedOpening();
    void missingSavedPort_data();
    void missingSavedPort();
    void swappedAdapterIsNoticed();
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
    void runOfBracesIsAnsweredWithinTheWait();

private:
    void saveSettings(const QString &port, int baud, int parity, int stopBits);
    void makeWindow();
    // A window whose port list offers the panel's end of the pair under a
    // stable name, opened at the first tick; the name, or empty on failure.
    QString makeWindowOnPair(SerialPtyPair &pair, const QTemporaryDir &names);
    QStringList sentRows() const { return listedMessages(*m_window->trafficModel(), TrafficModel::SentColumn); }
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

QString tst_MainWindowSerial::makeWindowOnPair(SerialPtyPair &pair, const QTemporaryDir &names)
{
    const QString adapter = names.filePath(QStringLiteral("ttyVirtual0"));
    if (!pair.start() || !QFile::link(pair.pathA(), adapter))
        return {};
    qputenv("MARQUELLE_SERIAL_PORTS", adapter.toLocal8Bit());
    saveSettings(adapter, 13, 2, 0); // 57600, None: a pseudo-terminal refuses even parity
    m_window = new winMain;
    m_window->opening();
    m_window->findChild<QTimer *>(QStringLiteral("timWatchdog"))->stop();
    m_window->timWatchdog_Action();
    return m_window->windowTitle() == QStringLiteral("Serial port %1 opened").arg(adapter) ? adapter : QString();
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
    qunsetenv("MARQUELLE_SERIAL_PORTS");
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

void tst_MainWindowSerial::failedOpening_data()
{
    QTest::addColumn<bool>("overSerial");
    QTest::newRow("a peer of the local link stays") << false;
    QTest::newRow("the serial port's peer is forgotten") << true;
}

void tst_MainWindowSerial::failedOpening()
{
    QFETCH(bool, overSerial);
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_devices->plugIn(QStringLiteral("ttyUSB1"));
    m_device->refusedNames << QStringLiteral("ttyUSB0");
    m_window->timWatchdog_Action();
    if (overSerial) {
        popup("pumPoort")->setCurrentIndex(1);
        m_device->feed("{HiFi}");
    } else {
        m_window->handleReceived(QStringLiteral("{HiFi}"));
    }
    popup("pumPoort")->setCurrentIndex(0);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Opening serial port ttyUSB0 failed"));
    QCOMPARE(popup("pumPoort")->currentIndex(), -1);
    QVERIFY(!serialInUse());
    QCOMPARE(m_window->connectedTo, overSerial ? QString() : QStringLiteral("{HiFi}"));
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
    const TrafficModel *m = m_window->trafficModel();
    QCOMPARE(m->data(m->index(m->rowCount() - 1, 0), Qt::UserRole).toString(), QStringLiteral("* note *"));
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
    const int rows = m_window->trafficModel()->rowCount();
    m_device->feed("?");
    m_window->timWatchdog_Action();
    QCOMPARE(takeWritten(), QByteArray());
    QCOMPARE(m_window->trafficModel()->rowCount(), rows);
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

void tst_MainWindowSerial::lostPortIsOpenedAgainWhileWanted()
{
    // Each case starts from ttyUSB0 in use and then lost.
    const auto lose = [this] {
        delete m_window;
        saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
        makeWindow();
        m_devices->plugIn(QStringLiteral("ttyUSB0"));
        m_devices->plugIn(QStringLiteral("ttyUSB1"));
        m_window->timWatchdog_Action();
        const bool wasInUse = serialInUse();
        m_device->loseConnection(QStringLiteral("reset by the board"));
        m_device->openedNames.clear();
        return wasInUse && !serialInUse();
    };

    // Still listed at the next tick (a board that reset its USB within the
    // watchdog's period): opened again with the same settings.
    QVERIFY(lose());
    m_window->timWatchdog_Action();
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
    QCOMPARE(m_device->lastSettings.parity, QSerialPort::NoParity);
    QVERIFY(serialInUse());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port ttyUSB0 opened"));

    // Gone for a while: the title says so, and it is opened once it is back.
    QVERIFY(lose());
    m_devices->unplug(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port ttyUSB0 not found"));
    m_window->timWatchdog_Action();
    QVERIFY(m_device->openedNames.isEmpty());
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    QVERIFY(serialInUse());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port ttyUSB0 opened"));

    // Not while another program has the focus; at its return.
    QVERIFY(lose());
    m_window->applicationDeactivated();
    m_window->timWatchdog_Action();
    QVERIFY(m_device->openedNames.isEmpty());
    m_window->applicationActivated();
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
    QVERIFY(serialInUse());

    // Choosing the selected row again opens it at once, as the user chose it.
    QVERIFY(lose());
    QComboBox *ports = popup("pumPoort");
    QCOMPARE(ports->currentText(), QStringLiteral("ttyUSB0"));
    ports->showPopup();
    QTest::keyClick(ports->view(), Qt::Key_Return);
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
    QVERIFY(serialInUse());
    // Chosen again while in use with the same settings: left alone.
    ports->showPopup();
    QTest::keyClick(ports->view(), Qt::Key_Return);
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});

    // "Close Serial port" or another choice ends the retrying.
    QVERIFY(lose());
    QVERIFY(!m_window->FileDisconnectUSB_Action());
    m_window->timWatchdog_Action();
    QVERIFY(m_device->openedNames.isEmpty());
    QVERIFY(lose());
    popup("pumPoort")->setCurrentIndex(1);
    m_device->loseConnection(QStringLiteral("unplugged"));
    m_window->timWatchdog_Action();
    QCOMPARE(m_device->openedNames, (QStringList{"ttyUSB1", "ttyUSB1"}));
}

void tst_MainWindowSerial::rebuildForgetsOnlyASerialPeer_data()
{
    QTest::addColumn<bool>("overSerial");
    QTest::addColumn<bool>("savedRefused");
    QTest::newRow("a peer of the local link stays") << false << false;
    QTest::newRow("a peer of the local link stays, the saved port refused") << false << true;
    QTest::newRow("the serial port's peer is forgotten") << true << false;
}

void tst_MainWindowSerial::rebuildForgetsOnlyASerialPeer()
{
    QFETCH(bool, overSerial);
    QFETCH(bool, savedRefused);
    if (savedRefused)
        saveSettings(QStringLiteral("ttyS0"), 8, 2, 0);
    makeWindow();
    m_device->refusedNames << QStringLiteral("ttyS0");
    clsQMXlocalControl *local = m_window->link().QMXlocalControl.get();
    if (overSerial) {
        m_devices->plugIn(QStringLiteral("ttyUSB0"));
        m_window->timWatchdog_Action();
        popup("pumPoort")->setCurrentIndex(0);
        m_device->feed("{Sellamoor}");
    } else {
        local->update();
        m_window->handleReceived(QStringLiteral("{Sellamoor}"));
    }
    QCOMPARE(m_window->connectedTo, QStringLiteral("{Sellamoor}"));

    // An adapter comes (any PC has /dev/ttyS0): the list is rebuilt, and the
    // saved port is not found or cannot be opened.
    m_devices->plugIn(QStringLiteral("ttyS0"));
    m_window->timWatchdog_Action();
    QCOMPARE(popup("pumPoort")->count(), overSerial ? 2 : 1);
    QCOMPARE(m_window->connectedTo, overSerial ? QString() : QStringLiteral("{Sellamoor}"));
    if (!overSerial) {
        if (!savedRefused)
            QCOMPARE(m_window->windowTitle(), QStringLiteral("Connected to {Sellamoor} locally"));
        // A playfield peer still gets the reset, the panel does not reset itself.
        local->commandsToSend.clear();
        m_window->findChild<QAbstractButton *>(QStringLiteral("btnReset"))->click();
        QCOMPARE(sentRows().constLast(), QStringLiteral("q"));
        QCOMPARE(local->commandsToSend, QStringList{"q"});
    }
}

void tst_MainWindowSerial::closingEndsThePromiseToReopen_data()
{
    QTest::addColumn<bool>("focusElsewhereFirst");
    QTest::newRow("closed while another program has the focus") << true;
    QTest::newRow("closed, then the focus goes and comes back") << false;
}

void tst_MainWindowSerial::closingEndsThePromiseToReopen()
{
    // The code sheet can keep the program running after the main window has
    // closed: neither the focus's return nor the watchdog opens the port then.
    QFETCH(bool, focusElsewhereFirst);
    saveSettings(QStringLiteral("ttyUSB0"), 8, 2, 0);
    makeWindow();
    m_devices->plugIn(QStringLiteral("ttyUSB0"));
    m_window->timWatchdog_Action();
    QVERIFY(serialInUse());
    if (focusElsewhereFirst)
        m_window->applicationDeactivated();
    QVERIFY(m_window->close());
    m_window->applicationDeactivated();
    m_window->applicationActivated();
    m_window->timWatchdog_Action();
    QVERIFY(!m_device->isOpen());
    QCOMPARE(m_device->openedNames, QStringList{"ttyUSB0"});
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
    auto pair = std::make_unique<SerialPtyPair>();
    const QString adapter = makeWindowOnPair(*pair, names);
    QVERIFY2(!adapter.isEmpty(), qPrintable(pair->errorString() + m_window->windowTitle()));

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
}

void tst_MainWindowSerial::controllerNotReadingIsNotALostPort()
{
    // A controller identifies, then sends 20,000 probes with something between
    // them and reads nothing for a while: the system's buffer fills (the pair
    // passes nothing more either way until the controller reads), which is no
    // lost adapter.
    QTemporaryDir names;
    SerialPtyPair pair;
    QVERIFY2(!makeWindowOnPair(pair, names).isEmpty(), qPrintable(pair.errorString()));
    const auto *serial = m_window->findChild<clsSerialUSB *>(QStringLiteral("serialUSB"));
    RawPeer peer;
    QVERIFY(peer.open(pair.pathB()));
    QVERIFY(peer.write("{Ctl}"));
    QTRY_COMPARE(m_window->connectedTo, QStringLiteral("{Ctl}"));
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
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Connected to {Ctl} via serialUSB"));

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
    for (const QString &notice : noticesOf(*m_window->trafficModel())) {
        const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("(\\d+) messages?")).match(notice);
        QVERIFY2(count.hasMatch(), qPrintable(notice));
        dropped += count.captured(1).toInt();
    }
    qInfo("%lld answers delivered, %d dropped", qlonglong(delivered), dropped);
    QCOMPARE(delivered + dropped, kProbes);

    QVERIFY(peer.write("?"));
    QCOMPARE(peer.readUntilQuiet(), token.toLatin1());
    QVERIFY(serialInUse());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Connected to {Ctl} via serialUSB"));
}

void tst_MainWindowSerial::pairRecreatedWithinTheWatchdogPeriodIsReopened()
{
    // A board that resets its USB: the device goes and comes back under the
    // same name between two ticks, so the port list never changes.
    QTemporaryDir names;
    SerialPtyPair pair;
    const QString adapter = makeWindowOnPair(pair, names);
    QVERIFY2(!adapter.isEmpty(), qPrintable(pair.errorString()));
    RawPeer peer;
    QVERIFY(peer.open(pair.pathB()));
    QVERIFY(peer.write("{Ctl}"));
    QTRY_COMPARE(m_window->connectedTo, QStringLiteral("{Ctl}"));

    peer.close();
    pair.stop();
    QTRY_VERIFY(!serialInUse());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Connection with {Ctl} closed"));
    QVERIFY2(pair.start(), qPrintable(pair.errorString()));

    m_window->timWatchdog_Action();
    QVERIFY(serialInUse());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Serial port %1 opened").arg(adapter));
    QVERIFY(peer.open(pair.pathB()));
    m_window->timWatchdog_Action();
    QCOMPARE(peer.readUntilQuiet(), QByteArray("?"));
    QVERIFY(peer.write("?"));
    QCOMPARE(peer.readUntilQuiet(), QByteArray("{Dovrenkast}?"));
}

void tst_MainWindowSerial::runOfBracesIsAnsweredWithinTheWait()
{
    // 20,000 "{" and no "}", then a probe, to a window that paints: the probe
    // is answered about a second after the first "{" (each "{" after the
    // first used to wait for a turn of the event loop and a repaint).
    QTemporaryDir names;
    SerialPtyPair pair;
    QVERIFY2(!makeWindowOnPair(pair, names).isEmpty(), qPrintable(pair.errorString()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    RawPeer peer;
    QVERIFY(peer.open(pair.pathB()));
    QVERIFY(peer.write(QByteArray(20000, '{') + "?"));
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (answer.isEmpty() && waited.elapsed() < 10000)
        answer = peer.readUntilQuiet(std::chrono::milliseconds(100));
    QCOMPARE(answer, QByteArray("{Dovrenkast}?"));
    QVERIFY2(waited.elapsed() < 5000, qPrintable(QStringLiteral("answered after %1 ms").arg(waited.elapsed())));
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_MainWindowSerial test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_MainWindowSerial.moc"
