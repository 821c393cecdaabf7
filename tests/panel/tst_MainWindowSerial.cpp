// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "panel/winMain.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/SerialFakeDevice.h"
#include "tests/support/SerialFakeDeviceList.h"
#include "tests/support/SerialPtyPair.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The window's serial controls: the four popups show the port controller and
// hand it the user's choices. What the controller does with them is its own
// test (tst_SerialPortController).
class tst_MainWindowSerial : public QObject
{
    Q_OBJECT
private slots:
    void popupsShowThePortsAndTakeTheChoices();
    void runOfBracesIsAnsweredWithinTheWait();
};

void tst_MainWindowSerial::popupsShowThePortsAndTakeTheChoices()
{
    auto device = std::make_unique<SerialFakeDevice>();
    auto devices = std::make_unique<SerialFakeDeviceList>();
    SerialFakeDevice *port = device.get();
    SerialFakeDeviceList *list = devices.get();
    winMain window(std::move(device), std::move(devices));
    window.opening();
    window.core().ports().timWatchdog().stop();
    const auto popup = [&window](const char *name) { return window.findChild<QComboBox *>(QLatin1String(name)); };
    QComboBox *ports = popup("pumPoort");
    QVERIFY(!ports->isEnabled());

    list->plugIn(QStringLiteral("ttyUSB0"));
    list->plugIn(QStringLiteral("ttyUSB1"));
    window.timWatchdog_Action();
    QCOMPARE(ports->count(), 2);
    QVERIFY(ports->isEnabled());
    QCOMPARE(ports->currentIndex(), -1);

    // The settings shown are the ones a chosen port opens with.
    popup("pumParity")->setCurrentIndex(2);
    popup("pumStopbits")->setCurrentIndex(2);
    popup("pumBaud")->setCurrentIndex(14);
    ports->setCurrentIndex(1);
    QCOMPARE(port->openedNames, QStringList{"ttyUSB1"});
    QCOMPARE(port->lastSettings, SerialSettings(14, QSerialPort::NoParity, QSerialPort::TwoStop));
    QVERIFY(ports->toolTip().startsWith(QLatin1String("InputDriverName: ")));
    QTRY_COMPARE(window.windowTitle(), QStringLiteral("Serial port ttyUSB1 opened"));

    // Choosing the selected row again, with the mouse's popup and Return:
    // left alone while in use with the settings shown, opened again after a loss.
    ports->showPopup();
    QTest::keyClick(ports->view(), Qt::Key_Return);
    QCOMPARE(port->openedNames.size(), 1);
    port->loseConnection(QStringLiteral("unplugged"));
    ports->showPopup();
    QTest::keyClick(ports->view(), Qt::Key_Return);
    QCOMPARE(port->openedNames, (QStringList{"ttyUSB1", "ttyUSB1"}));

    // A refused opening empties the choice.
    port->refusedNames << QStringLiteral("ttyUSB0");
    ports->setCurrentIndex(0);
    QCOMPARE(ports->currentIndex(), -1);
    QTRY_COMPARE(window.windowTitle(), QStringLiteral("Opening serial port ttyUSB0 failed"));
}

void tst_MainWindowSerial::runOfBracesIsAnsweredWithinTheWait()
{
    // 20,000 "{" and no "}", then a probe, to a window that paints: the probe
    // is answered about a second after the first "{" (each "{" after the
    // first used to wait for a turn of the event loop and a repaint).
    QTemporaryDir names;
    SerialPtyPair pair;
    QVERIFY2(pair.start(), qPrintable(pair.errorString()));
    const QString adapter = names.filePath(QStringLiteral("ttyVirtual0"));
    QVERIFY(QFile::link(pair.pathA(), adapter));
    qputenv("MARQUELLE_SERIAL_PORTS", adapter.toLocal8Bit());
    winMain window;
    window.opening();
    window.core().ports().timWatchdog().stop();
    window.timWatchdog_Action();
    window.findChild<QComboBox *>(QStringLiteral("pumParity"))->setCurrentIndex(2);
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("pumPoort"));
    ports->setCurrentIndex(ports->findText(adapter));
    QVERIFY(window.core().router().link().serialDeviceInitialized);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    PtyPeer peer;
    QVERIFY(peer.open(pair.pathB()));
    QVERIFY(peer.write(QByteArray(20000, '{') + "?"));
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (answer.isEmpty() && waited.elapsed() < 10000)
        answer = peer.readUntilQuiet(std::chrono::milliseconds(100));
    QCOMPARE(answer, QByteArray("{Dovrenkast}?"));
    QVERIFY2(waited.elapsed() < 5000, qPrintable(QStringLiteral("answered after %1 ms").arg(waited.elapsed())));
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
