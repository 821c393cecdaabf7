// SPDX-License-Identifier: MIT
#include "link/SerialPtyPair.h"
#include "link/SerialQtDevice.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// The far end of the pair, read and written straight through QSerialPort.
struct Peer
{
    QSerialPort port;
    QByteArray received;

    bool open(const QString &path)
    {
        port.setPortName(path);
        if (!port.open(QIODevice::ReadWrite))
            return false;
        QObject::connect(&port, &QSerialPort::readyRead, [this] { received += port.readAll(); });
        return true;
    }
};

} // namespace

class tst_SerialQtDevice : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithSettingsAndCarriesBytes_data();
    void opensWithSettingsAndCarriesBytes();
    void refusedSettingsFailTheOpening_data();
    void refusedSettingsFailTheOpening();
    void busyOrMissingDeviceFails();
    void vanishedFarEndClosesThePortOnce();

private:
    std::unique_ptr<SerialPtyPair> m_pair;
};

void tst_SerialQtDevice::init()
{
    m_pair = std::make_unique<SerialPtyPair>();
    QVERIFY2(m_pair->start(), qPrintable(m_pair->errorString()));
}

void tst_SerialQtDevice::cleanup()
{
    m_pair.reset();
}

void tst_SerialQtDevice::opensWithSettingsAndCarriesBytes_data()
{
    QTest::addColumn<int>("rateCode");
    QTest::addColumn<QString>("parity");
    QTest::addColumn<QString>("stopBits");
    QTest::newRow("230400 none 1") << 15 << "None" << "1";
    QTest::newRow("300 mark 2") << 0 << "Mark" << "2";
    QTest::newRow("9600 space 1") << 8 << "Space" << "1";
    QTest::newRow("115200 odd 2") << 14 << "Odd" << "2";
}

void tst_SerialQtDevice::opensWithSettingsAndCarriesBytes()
{
    QFETCH(int, rateCode);
    QFETCH(QString, parity);
    QFETCH(QString, stopBits);
    SerialQtDevice device;
    QVERIFY2(device.open(m_pair->pathA(), SerialSettings::fromTexts(rateCode, parity, stopBits)),
             qPrintable(device.errorString()));
    QVERIFY(device.isOpen());
    QCOMPARE(device.name(), m_pair->pathA());

#ifdef Q_OS_LINUX
    // What the driver really holds, not what Qt reports.
    const int fd = ::open(QFile::encodeName(m_pair->pathA()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    termios attributes{};
    QCOMPARE(tcgetattr(fd, &attributes), 0);
    ::close(fd);
    const QHash<int, speed_t> speeds{{300, B300}, {9600, B9600}, {115200, B115200}, {230400, B230400}};
    QCOMPARE(cfgetospeed(&attributes), speeds.value(SerialSettings::rateOfCode(rateCode)));
    QCOMPARE(attributes.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(bool(attributes.c_cflag & CSTOPB), stopBits == QStringLiteral("2"));
    QVERIFY(!(attributes.c_cflag & CRTSCTS));
    QVERIFY(!(attributes.c_iflag & (IXON | IXOFF)));
#endif

    Peer peer;
    QVERIFY(peer.open(m_pair->pathB()));
    const QByteArray answer("{Dovrenkast}?\xB3", 14);
    QVERIFY(device.write(answer));
    QTRY_COMPARE(peer.received, answer);

    QByteArray received;
    connect(&device, &SerialDevice::readyRead, this, [&] { received += device.readAll(); });
    peer.port.write("q\xB3\x00h", 4);
    QTRY_COMPARE(received, QByteArray("q\xB3\x00h", 4));
}

void tst_SerialQtDevice::refusedSettingsFailTheOpening_data()
{
    QTest::addColumn<SerialSettings>("settings");
    QTest::newRow("no such rate") << SerialSettings(16, QSerialPort::NoParity, QSerialPort::OneStop);
#ifndef Q_OS_WIN
    QTest::newRow("1.5 stop bits") << SerialSettings(8, QSerialPort::NoParity, QSerialPort::OneAndHalfStop);
#endif
    // A pseudo-terminal's driver refuses even parity; a real adapter takes it.
    QTest::newRow("even parity on a pty") << SerialSettings(8, QSerialPort::EvenParity, QSerialPort::OneStop);
}

void tst_SerialQtDevice::refusedSettingsFailTheOpening()
{
    QFETCH(SerialSettings, settings);
    SerialQtDevice device;
    QVERIFY(!device.open(m_pair->pathA(), settings));
    QVERIFY(!device.isOpen());
    QVERIFY(!device.errorString().isEmpty());
    QVERIFY(!device.write("?"));

    // The refused opening left nothing locked behind.
    SerialQtDevice other;
    QVERIFY2(other.open(m_pair->pathA(), SerialSettings(8, QSerialPort::NoParity, QSerialPort::OneStop)),
             qPrintable(other.errorString()));
}

void tst_SerialQtDevice::busyOrMissingDeviceFails()
{
    const SerialSettings settings(8, QSerialPort::NoParity, QSerialPort::OneStop);
    SerialQtDevice first;
    QVERIFY(first.open(m_pair->pathA(), settings));
    SerialQtDevice second;
    QVERIFY(!second.open(m_pair->pathA(), settings));
    QVERIFY(!second.errorString().isEmpty());
    QVERIFY(first.isOpen());

    SerialQtDevice missing;
    QVERIFY(!missing.open(m_pair->pathA() + QStringLiteral("-missing"), settings));
    QVERIFY(!missing.errorString().isEmpty());
}

void tst_SerialQtDevice::vanishedFarEndClosesThePortOnce()
{
    SerialQtDevice device;
    QVERIFY(device.open(m_pair->pathA(), SerialSettings(8, QSerialPort::NoParity, QSerialPort::OneStop)));
    QSignalSpy lost(&device, &SerialDevice::lost);
    m_pair->stop();
    QTRY_COMPARE(lost.size(), 1);
    QVERIFY(!device.isOpen());
    // Qt would repeat the error without end had the port stayed open.
    QTest::qWait(200);
    QCOMPARE(lost.size(), 1);
    QVERIFY(!device.write("?"));
}

QTEST_GUILESS_MAIN(tst_SerialQtDevice)
#include "tst_SerialQtDevice.moc"
