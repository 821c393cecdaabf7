// SPDX-License-Identifier: MIT
#include "tests/support/SerialPtyPair.h"
#include "tools/peer/PeerSerialChannel.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

// The channel on one end of a socat pseudo-terminal pair; the test plays the
// panel's serial port on the other end.
class tst_PeerSerialChannel : public QObject
{
    Q_OBJECT
private slots:
    // Runs PeerSerialChannel on one end of a SerialPtyPair while a QSerialPort on the other end
    // plays the panel. Sent messages go out back to back with nothing added between them. The
    // incoming byte stream is split into messages: each "?" on its own, and a braced text as one.
    // Opening a device that does not exist fails with an error naming its path, and stopping the
    // pair makes the channel emit failed exactly once.
    void exchangesMessagesAsRawBytes();
    void reportsAMissingDevice();
    void reportsTheLossOfTheLineOnce();
};

void tst_PeerSerialChannel::exchangesMessagesAsRawBytes()
{
    SerialPtyPair pair;
    QVERIFY2(pair.start(), qPrintable(pair.errorString()));
    PeerSerialChannel channel(pair.pathA(), 57600);
    QString error;
    QVERIFY2(channel.open(&error), qPrintable(error));
    QSerialPort panel(pair.pathB());
    QVERIFY(panel.open(QIODevice::ReadWrite));
    QSignalSpy received(&channel, &PeerChannel::received);

    QByteArray bytes;
    // Bytes may arrive over several reads, so they are gathered before the comparison.
    connect(&panel, &QSerialPort::readyRead, this, [&] { bytes += panel.readAll(); });
    QSignalSpy drained(&channel, &PeerChannel::drained);
    channel.send("{PalmSprings}");
    channel.send("\xB3");
    QVERIFY(channel.hasPending());
    // No line end or separator is added between the two messages.
    QTRY_COMPARE(bytes, QByteArray("{PalmSprings}\xB3"));
    QVERIFY(!channel.hasPending());
    // drained is only required to have come at least once, not a set number of times.
    QVERIFY(!drained.isEmpty());

    // One write carries three messages with no separators between them.
    panel.write("?{Dovrenkast}?");
    QTRY_COMPARE(received.size(), 3);
    QCOMPARE(received.at(0).at(0).toByteArray(), "?");
    QCOMPARE(received.at(1).at(0).toByteArray(), "{Dovrenkast}");
    QCOMPARE(received.at(2).at(0).toByteArray(), "?");
}

void tst_PeerSerialChannel::reportsAMissingDevice()
{
    PeerSerialChannel channel(QStringLiteral("/nonexistent/tty"), 9600);
    QString error;
    QVERIFY(!channel.open(&error));
    QVERIFY(error.contains(QStringLiteral("/nonexistent/tty")));
}

void tst_PeerSerialChannel::reportsTheLossOfTheLineOnce()
{
    SerialPtyPair pair;
    QVERIFY2(pair.start(), qPrintable(pair.errorString()));
    PeerSerialChannel channel(pair.pathA(), 9600);
    QVERIFY(channel.open(nullptr));
    QSignalSpy failed(&channel, &PeerChannel::failed);
    // Ending the pair takes the line away from the open channel.
    pair.stop();
    QTRY_COMPARE(failed.size(), 1);
    // Gives a repeated failed signal time to arrive; none may come.
    QTest::qWait(100);
    QCOMPARE(failed.size(), 1);
}

QTEST_GUILESS_MAIN(tst_PeerSerialChannel)
#include "tst_PeerSerialChannel.moc"
