// SPDX-License-Identifier: MIT
#include "tests/support/SerialPtyPair.h"
#include "link/SerialQtDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// The far end of the pair, read and written straight through QSerialPort.
struct Peer
{
    // Opened on the pair's far end, pathB, while the device under test uses pathA.
    QSerialPort port;
    QByteArray received;

    bool open(const QString &path)
    {
        port.setPortName(path);
        if (!port.open(QIODevice::ReadWrite))
            return false;
        // Every readyRead appends whatever has arrived, so QTRY_COMPARE can wait until a message
        // delivered in several pieces is complete.
        QObject::connect(&port, &QSerialPort::readyRead, [this] { received += port.readAll(); });
        return true;
    }
};

} // namespace

// init gives every test a fresh pseudo-terminal pair and cleanup destroys it, so no test sees
// another's port or leftover bytes.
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
    void openingSaysWhyItFailed_data();
    void openingSaysWhyItFailed();
    void permissionNamesTheDevicesGroup();
    void vanishedFarEndClosesThePortOnce();

private:
    std::unique_ptr<SerialPtyPair> m_pair;
};

void tst_SerialQtDevice::init()
{
    m_pair = std::make_unique<SerialPtyPair>();
    // When the pair cannot be started, its errorString is shown as the reason.
    QVERIFY2(m_pair->start(), qPrintable(m_pair->errorString()));
}

void tst_SerialQtDevice::cleanup()
{
    m_pair.reset();
}

void tst_SerialQtDevice::opensWithSettingsAndCarriesBytes_data()
{
    // rateCode indexes SerialSettings' rate table, as the row names show: 15 is 230400, 0 is 300,
    // 8 is 9600 and 14 is 115200.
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
    // speeds.value yields 0 for a rate missing from this hash, which would fail the comparison
    // below.
    const QHash<int, speed_t> speeds{{300, B300}, {9600, B9600}, {115200, B115200}, {230400, B230400}};
    QCOMPARE(cfgetospeed(&attributes), speeds.value(SerialSettings::rateOfCode(rateCode)));
    // Eight data bits, stop bits as the row asks, and neither RTS/CTS nor XON/XOFF flow control.
    QCOMPARE(attributes.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(bool(attributes.c_cflag & CSTOPB), stopBits == QStringLiteral("2"));
    QVERIFY(!(attributes.c_cflag & CRTSCTS));
    QVERIFY(!(attributes.c_iflag & (IXON | IXOFF)));
#endif

    Peer peer;
    QVERIFY(peer.open(m_pair->pathB()));
    // The explicit length of 14 carries the whole literal, including its byte above 0x7F, so bytes
    // must cross unchanged.
    const QByteArray answer("{Dovrenkast}?\xB3", 14);
    QVERIFY(device.write(answer));
    QTRY_COMPARE(peer.received, answer);

    QByteArray received;
    connect(&device, &SerialDevice::readyRead, this, [&] { received += device.readAll(); });
    // Without the length 4 the literal would end at its zero byte; the zero and the high byte must
    // both arrive intact.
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
    // A failed opening leaves an error text and refuses writes.
    QVERIFY(!device.errorString().isEmpty());
    QVERIFY(!device.write("?"));

    // The refused opening left nothing locked behind.
    SerialQtDevice other;
    // A new device on the same path must open, proving the failed attempt released the port.
    QVERIFY2(other.open(m_pair->pathA(), SerialSettings(8, QSerialPort::NoParity, QSerialPort::OneStop)),
             qPrintable(other.errorString()));
}

void tst_SerialQtDevice::openingSaysWhyItFailed_data()
{
    // what chooses the kind of path set up below; kind is compared as an int and reason as a piece
    // of the failure text.
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    using Kind = SerialOpenFailure::Kind;
    QTest::newRow("held by another opener") << "busy" << int(Kind::InUse) << "in use by";
    QTest::newRow("missing") << "missing" << int(Kind::NotFound) << "no such device";
    QTest::newRow("a regular file") << "file" << int(Kind::NotSerial) << "not a serial device";
    QTest::newRow("a folder") << "folder" << int(Kind::NotSerial) << "folder";
    QTest::newRow("a device that is no serial port") << "/dev/null" << int(Kind::NotSerial) << "not a serial one";
    QTest::newRow("a path too long to be locked") << "long" << int(Kind::Other) << "too long";
}

// Qt says "permission error" for a busy port and a long path alike; the user
// is told which it is, and a busy port is not taken for a broken one.
void tst_SerialQtDevice::openingSaysWhyItFailed()
{
    QFETCH(QString, what);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    const SerialSettings settings(8, QSerialPort::NoParity, QSerialPort::OneStop);
    QTemporaryDir folder;
    QString path = what;
    // Used only by the busy row, where it holds the port open while device tries it.
    SerialQtDevice first;
    if (what == QLatin1String("busy")) {
        QVERIFY(first.open(m_pair->pathA(), settings));
        path = m_pair->pathA();
    } else if (what == QLatin1String("missing")) {
        path = m_pair->pathA() + QStringLiteral("-missing");
    } else if (what == QLatin1String("file")) {
        path = folder.filePath(QStringLiteral("plain"));
        QFile plain(path);
        QVERIFY(plain.open(QIODevice::WriteOnly));
    } else if (what == QLatin1String("folder")) {
        path = folder.path();
    } else if (what == QLatin1String("long")) {
        // A real pseudo-terminal behind a path of 295 characters.
        const QString deep = folder.filePath(QString(150, u'd'));
        QVERIFY(QDir().mkpath(deep));
        // The file name fills the path to exactly 295: with a deep folder of 180 characters it
        // gets 295-180-1, that is 114 x's.
        path = deep + QLatin1Char('/') + QString(295 - deep.size() - 1, u'x');
        // Linked to the pty's real target, so the failure comes from the length alone and not from
        // a missing device.
        QVERIFY(QFile::link(QFileInfo(m_pair->pathA()).symLinkTarget(), path));
        QCOMPARE(path.size(), 295);
    }
    SerialQtDevice device;
    QVERIFY(!device.open(path, settings));
    QVERIFY(!device.isOpen());
    QCOMPARE(int(device.openFailure().kind), kind);
    QVERIFY2(device.openFailure().reason.contains(reason), qPrintable(device.openFailure().reason));
    if (what == QLatin1String("busy")) {
        // Named with its holder: this very test.
        QVERIFY2(device.openFailure().reason.contains(QString::number(QCoreApplication::applicationPid())),
                 qPrintable(device.openFailure().reason));
        // The failed opening must leave first's hold untouched.
        QVERIFY(first.isOpen());
    }
}

// A device the user may not open names the group that may, and how to join it.
void tst_SerialQtDevice::permissionNamesTheDevicesGroup()
{
    // A character device of the group dialout, as serial adapters are.
    const group *dialout = ::getgrnam("dialout");
    // Skipped when there is no dialout group, or when it is already the process's effective group.
    if (!dialout || ::getegid() == dialout->gr_gid)
        QSKIP("No group dialout to try, or the user's own");
    QTemporaryDir folder;
    const QString node = folder.filePath(QStringLiteral("ttyUSB9"));
    const QByteArray native = QFile::encodeName(node);
    // Making a device node usually needs privileges, hence the skip; mode 0660 with group dialout
    // leaves access to owner and group only.
    if (::mknod(native.constData(), S_IFCHR | 0660, makedev(1, 3)) != 0 ||
        ::chown(native.constData(), ::geteuid(), dialout->gr_gid) != 0)
        QSKIP("Device nodes cannot be made here");
    // No port is opened: explain turns the path and the error text into a failure whose reason
    // must name the node's group.
    const SerialOpenFailure failure = SerialOpenFailure::explain(node, true, QStringLiteral("Permission denied"));
    QCOMPARE(int(failure.kind), int(SerialOpenFailure::Kind::Permission));
    QVERIFY2(failure.reason.contains(QStringLiteral("the group dialout")), qPrintable(failure.reason));
    // Either the usermod command or the advice to log out is accepted as the way to join the
    // group.
    QVERIFY2(failure.reason.contains(QStringLiteral("usermod -aG dialout")) || failure.reason.contains(QStringLiteral("log out")),
             qPrintable(failure.reason));
}

void tst_SerialQtDevice::vanishedFarEndClosesThePortOnce()
{
    SerialQtDevice device;
    QVERIFY(device.open(m_pair->pathA(), SerialSettings(8, QSerialPort::NoParity, QSerialPort::OneStop)));
    // The spy counts lost emissions so the test can check there is exactly one.
    QSignalSpy lost(&device, &SerialDevice::lost);
    m_pair->stop();
    QTRY_COMPARE(lost.size(), 1);
    QVERIFY(!device.isOpen());
    // Qt would repeat the error without end had the port stayed open.
    QTest::qWait(200);
    QCOMPARE(lost.size(), 1);
    // Once the port is closed, writing is refused.
    QVERIFY(!device.write("?"));
}

QTEST_GUILESS_MAIN(tst_SerialQtDevice)
#include "tst_SerialQtDevice.moc"
