// SPDX-License-Identifier: MIT
#include "base/NativeLineEnd.h"
#include "tests/support/SerialFakeDeviceList.h"
#include "tests/support/SerialPtyPair.h"
#include "link/SerialSystemDeviceList.h"

#include <QDir>
#include <QFile>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

class tst_SerialSystemDeviceList : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void tooltipHasThreeLines_data();
    void tooltipHasThreeLines();
    void variableAddsPathsWhileTheyExist();
    void systemAskedAgainOnlyWhenTheDeviceFolderChanges();
    void pseudoTerminalPairIsListed();
    void fakeListFollowsPlugAndUnplug();
};

// The list reads the variable again on every names() call, so a path list set by one slot would
// otherwise show up in the next.
void tst_SerialSystemDeviceList::cleanup()
{
    qunsetenv(SerialSystemDeviceList::kVariable);
}

void tst_SerialSystemDeviceList::tooltipHasThreeLines_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<QString>("driver");
    // The driver line is the description, then the manufacturer in parentheses. Either one stands
    // alone when the other is empty. The line stays blank after its label when both are empty.
    QTest::newRow("both") << "USB2.0-Serial" << "QinHeng" << "USB2.0-Serial (QinHeng)";
    QTest::newRow("description only") << "USB2.0-Serial" << "" << "USB2.0-Serial";
    QTest::newRow("manufacturer only") << "" << "FTDI" << "FTDI";
    QTest::newRow("neither") << "" << "" << "";
}

void tst_SerialSystemDeviceList::tooltipHasThreeLines()
{
    QFETCH(QString, description);
    QFETCH(QString, manufacturer);
    QFETCH(QString, driver);
    SerialDeviceInfo device;
    device.name = QStringLiteral("ttyUSB0");
    device.systemLocation = QStringLiteral("/dev/ttyUSB0");
    device.description = description;
    device.manufacturer = manufacturer;
    device.maxRate = 4000000;
    // Splitting on the platform's line end must give exactly three lines.
    const QStringList lines = device.tooltip().split(nativeLineEnd());
    QCOMPARE(lines, (QStringList{QStringLiteral("InputDriverName: /dev/ttyUSB0"),
                                 QStringLiteral("OutputDriverName: ") + driver,
                                 QStringLiteral("Max. Baudrate: 4000000")}));
}

void tst_SerialSystemDeviceList::variableAddsPathsWhileTheyExist()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString present = folder.filePath(QStringLiteral("present"));
    const QString linked = folder.filePath(QStringLiteral("linked"));
    const QString dangling = folder.filePath(QStringLiteral("dangling"));
    const QString missing = folder.filePath(QStringLiteral("missing"));
    QFile file(present);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(present, linked));
    // What a killed socat leaves behind.
    QVERIFY(QFile::link(missing, dangling));

    // Without the variable the list matches the system's ports, in the same order.
    QStringList system;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        system << port.portName();

    SerialSystemDeviceList list;
    QCOMPARE(list.names(), system);

    // Only paths that exist are added, in the given order. Here that leaves the link and the file.
    // The empty entry, the missing path and the dangling link are skipped, and the second "linked"
    // is not added again.
    const QStringList paths{linked, missing, QString(), dangling, present, linked};
    qputenv(SerialSystemDeviceList::kVariable, QFile::encodeName(paths.join(QDir::listSeparator())));
    QCOMPARE(list.names(), system + QStringList({linked, present}));
    // The first added device sits right after the system ports. Its location is the link's
    // resolved target, and its max rate is the highest standard baud rate.
    const SerialDeviceInfo first = list.devices().at(system.size());
    QCOMPARE(first.systemLocation, QFileInfo(present).canonicalFilePath());
    const QList<qint32> rates = QSerialPortInfo::standardBaudRates();
    QCOMPARE(first.maxRate, *std::max_element(rates.cbegin(), rates.cend()));

    // Removing the file also leaves "linked" dangling, so the next call drops both entries.
    QVERIFY(QFile::remove(present));
    QCOMPARE(list.names(), system);
}

void tst_SerialSystemDeviceList::systemAskedAgainOnlyWhenTheDeviceFolderChanges()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    int asked = 0;
    QList<SerialDeviceInfo> present{SerialDeviceInfo{.name = QStringLiteral("ttyUSB0")}};
    // The query counts each time the list asks the system for its devices.
    const auto query = [&] {
        ++asked;
        return present;
    };
    SerialSystemDeviceList list(folder.path(), query);
    QCOMPARE(list.names(), QStringList{QStringLiteral("ttyUSB0")});
    QCOMPARE(list.names(), QStringList{QStringLiteral("ttyUSB0")});
    // The second call is answered without asking again, because nothing changed in the watched
    // folder.
    QCOMPARE(asked, 1);

    // An adapter plugged in: its device appears in the folder.
    present.append(SerialDeviceInfo{.name = QStringLiteral("ttyACM0")});
    QFile device(folder.filePath(QStringLiteral("ttyACM0")));
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    // QTRY is needed here, since the folder's change notification only arrives through the event
    // loop.
    QTRY_COMPARE(list.names(), (QStringList{QStringLiteral("ttyUSB0"), QStringLiteral("ttyACM0")}));
    // Right after a change the system is asked every time.
    const int afterChange = asked;
    // The count goes up even though the names were fetched a moment ago.
    list.names();
    QCOMPARE(asked, afterChange + 1);

    // A folder that cannot be watched: asked every time.
    asked = 0;
    // A folder that does not exist cannot be watched, so every call here asks again.
    SerialSystemDeviceList unwatched(folder.filePath(QStringLiteral("missing")), query);
    unwatched.names();
    unwatched.names();
    QCOMPARE(asked, 2);
}

void tst_SerialSystemDeviceList::pseudoTerminalPairIsListed()
{
    SerialPtyPair pair;
    // start() can fail, for example when no pseudo-terminal pair can be made. Its error string is
    // then shown.
    QVERIFY2(pair.start(), qPrintable(pair.errorString()));
    qputenv(SerialSystemDeviceList::kVariable, QFile::encodeName(pair.pathA() + QDir::listSeparator() + pair.pathB()));
    SerialSystemDeviceList list;
    // The second path is last because the order of the variable is kept.
    QVERIFY(list.names().endsWith(pair.pathB()));
    QVERIFY(list.names().contains(pair.pathA()));
    // The last device's location resolves through the link into /dev/pts/.
    QVERIFY(list.devices().constLast().systemLocation.startsWith(QStringLiteral("/dev/pts/")));
    pair.stop();
    // Once the pair is stopped, both paths vanish from the next call.
    QVERIFY(!list.names().contains(pair.pathA()));
    QVERIFY(!list.names().contains(pair.pathB()));
}

void tst_SerialSystemDeviceList::fakeListFollowsPlugAndUnplug()
{
    SerialFakeDeviceList list;
    list.plugIn(QStringLiteral("ttyUSB0"));
    list.plugIn(QStringLiteral("ttyUSB1"));
    // Plugging in a name that is already present moves it to the end instead of listing it twice.
    list.plugIn(QStringLiteral("ttyUSB0"));
    QCOMPARE(list.names(), (QStringList{QStringLiteral("ttyUSB1"), QStringLiteral("ttyUSB0")}));
    list.unplug(QStringLiteral("ttyUSB1"));
    QCOMPARE(list.names(), QStringList{QStringLiteral("ttyUSB0")});
}

QTEST_GUILESS_MAIN(tst_SerialSystemDeviceList)
#include "tst_SerialSystemDeviceList.moc"
