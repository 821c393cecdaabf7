// SPDX-License-Identifier: MIT
#include "core/PanelCore.h"
#include "link/clsQMXlocalControl.h"
#include "link/clsSerialUSB.h"
#include "tests/support/SerialFakeDevice.h"
#include "tests/support/SerialFakeDeviceList.h"
#include "traffic/TrafficModel.h"

#include <QTest>

namespace {

QString describe(const TrafficRow &row)
{
    // Names are picked by int(row.link), so this order has to follow the order of the
    // TrafficRow::Link values.
    static const char *const links[] = {"panel", "local", "serial"};
    switch (row.direction) {
    case TrafficRow::Direction::Notice:
        return QStringLiteral("notice ") + row.text;
    case TrafficRow::Direction::Received:
        return QStringLiteral("received %1 %2").arg(QLatin1String(links[int(row.link)]), row.text);
    case TrafficRow::Direction::Sent:
        // Sent rows leave the switch and return below, where they also say whether the user or the
        // panel caused them.
        break;
    }
    return QStringLiteral("sent %1 %2 %3")
        .arg(QLatin1String(links[int(row.link)]),
             row.origin == TrafficRow::Origin::User ? QStringLiteral("user") : QStringLiteral("auto"), row.text);
}

} // namespace

// Where a command goes and how it is listed: the serial port in use wins, else
// the active local link; a command no link takes is a notice row, never a
// sent row; an echo on the local link is a sent row of the panel's own.
class tst_LinkRouter : public QObject
{
    Q_OBJECT
private slots:
    void commandsGoWhereALinkTakesThem_data();
    void commandsGoWhereALinkTakesThem();
};

void tst_LinkRouter::commandsGoWhereALinkTakesThem_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("serial"); // "", "open", "closed" (in use, then lost), "detached"
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QByteArray>("written");
    // The commands left waiting in the local transport's queue.
    QTest::addColumn<QStringList>("queued");

    // The hole press gives "H" and the probe's answer "{Dovrenkast}"; with no link, each becomes a
    // notice, while the fed "q" is still listed as received by the panel.
    QTest::newRow("no link") << false << "" << QStringList{"notice \"H\" not sent: no link is open",
                                                          "received panel q",
                                                          "notice \"{Dovrenkast}\" not sent: no link is open"}
                             << QByteArray() << QStringList{};
    // The active local link takes all three: "H" from the user, the echo of the fed "q", and the
    // probe's answer, all left in its queue.
    QTest::newRow("local link") << true << ""
                                << QStringList{"sent local user H", "received panel q", "sent local auto q",
                                               "sent local auto {Dovrenkast}"}
                                << QByteArray() << QStringList{"H", "q", "{Dovrenkast}"};
    // The serial port wins, so the stopped local link echoes nothing, and the port receives "H"
    // and "{Dovrenkast}" back to back.
    QTest::newRow("serial port, local link stopped") << true << "open"
                                                     << QStringList{"sent serial user H", "received panel q",
                                                                    "sent serial auto {Dovrenkast}"}
                                                     << QByteArray("H{Dovrenkast}") << QStringList{};
    // The notices name the port that is not open rather than the absence of a link.
    QTest::newRow("serial port in use but its device gone")
        << false << "closed"
        << QStringList{"notice \"H\" not sent: the serial port is not open", "received panel q",
                       "notice \"{Dovrenkast}\" not sent: the serial port is not open"}
        << QByteArray() << QStringList{};
}

void tst_LinkRouter::commandsGoWhereALinkTakesThem()
{
    QFETCH(bool, local);
    QFETCH(QString, serial);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, queued);

    auto device = std::make_unique<SerialFakeDevice>();
    SerialFakeDevice *port = device.get();
    auto devices = std::make_unique<SerialFakeDeviceList>();
    devices->plugIn(QStringLiteral("ttyUSB0"));
    // The core takes both fakes; port stays usable as a raw pointer only while core lives.
    PanelCore core(std::move(device), std::move(devices));
    core.open();
    // The test ticks the watchdog itself, so no timer tick can change the state in between.
    core.ports().timWatchdog().stop();
    // Showing the window makes the local link active.
    if (local)
        core.windowShown();
    if (!serial.isEmpty()) {
        // The tick lists ttyUSB0, and choosing row 0 opens it.
        core.ports().timWatchdog_Action();
        core.ports().pumPoort_SelectionChanged(0);
        core.windowActivated();
    }
    if (serial == QLatin1String("closed")) {
        // In use, as after a choice, but the port itself is gone.
        core.router().link().serialDeviceInitialized = true;
        port->close();
    }
    // A controller is known: a test button feeds its command to the panel.
    core.session().interpret(QStringLiteral("{Ctl}"));
    clsQMXlocalControl *transport = core.router().link().QMXlocalControl.get();
    // The queue, the bytes written and the rows are cleared, so only the three actions below are
    // compared.
    transport->commandsToSend.clear();
    port->written.clear();
    TrafficModel &model = *core.traffic().model();
    model.clear();

    core.session().holePressed(8, true);
    core.session().testButtonPressed(QStringLiteral("q"));
    // A peer is known, so the probe is answered by the token alone, without a probe of our own.
    core.session().interpret(QStringLiteral("?"));

    QStringList listed;
    // rowTotal counts the rows held, including those not yet taken into the list's rowCount.
    for (qint64 row = 0; row < model.rows().rowTotal(); ++row)
        listed << describe(model.rows().rowAt(row));
    QCOMPARE(listed, rows);
    QCOMPARE(port->written, written);
    QCOMPARE(transport->commandsToSend, queued);
}

QTEST_GUILESS_MAIN(tst_LinkRouter)
#include "tst_LinkRouter.moc"
