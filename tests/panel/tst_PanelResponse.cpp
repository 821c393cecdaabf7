// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "link/clsQMXlocalControl.h"
#include "panel/OvalButton.h"
#include "traffic/TrafficModel.h"
#include "panel/winMain.h"
#include "tests/panel/TrafficRows.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

// Messages handed to the panel, as sequences, and the panel they leave behind.
class tst_PanelResponse : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sequences_data();
    void sequences();
    void peers_data();
    void peers();
    void everyMessageIsListedFirst();
    void echoesGoToAnActiveLocalLink();

private:
    QWidget *control(const char *name) const { return m_window->findChild<QWidget *>(QString::fromLatin1(name)); }
    QAbstractButton *hole(int i) const
    {
        return m_window->findChild<QAbstractButton *>(QStringLiteral("btnHole(%1)").arg(i));
    }
    QString holesDown() const
    {
        QString s;
        for (int i = 1; i <= 25; ++i)
            s += hole(i)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    QStringList sentSince(int from) const
    {
        return listedMessages(*m_window->trafficModel(), TrafficModel::SentColumn, from);
    }

    winMain *m_window = nullptr;
};

void tst_PanelResponse::init()
{
    m_window = new winMain;
}

void tst_PanelResponse::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void tst_PanelResponse::sequences_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("holes");   // 1 = still down, for holes 1 to 25 that all started down
    QTest::addColumn<QString>("yellow");  // lamp colour, #rrggbb
    QTest::addColumn<QString>("red");
    QTest::addColumn<QString>("balls");
    QTest::addColumn<bool>("neglect");

    const QString all = QString(25, QLatin1Char('1'));
    const QString none = QString(25, QLatin1Char('0'));
    const QString odd = QStringLiteral("1010101010101010101010101");
    const QString even = QStringLiteral("0101010101010101010101010");
    const QString yStart = "#c9c980", rStart = "#a02727";

    QTest::newRow("keep odd") << QStringList{"["} << odd << yStart << rStart << "0" << true;
    QTest::newRow("keep odd then h is ignored") << QStringList{"[", "h"} << odd << yStart << rStart << "0" << false;
    QTest::newRow("keep odd then two h release all") << QStringList{"[", "h", "h"} << none << yStart << rStart << "0"
                                                     << false;
    QTest::newRow("keep even") << QStringList{"]"} << even << yStart << rStart << "0" << true;
    QTest::newRow("h alone releases all") << QStringList{"h"} << none << yStart << rStart << "0" << false;
    QTest::newRow("reset keeps the partial mark") << QStringList{"]", "q", "h"} << none << "#808000" << "#800000"
                                                  << "0" << false;
    QTest::newRow("reset leaves the mark set") << QStringList{"[", "q"} << none << "#808000" << "#800000" << "0"
                                               << true;
    QTest::newRow("upper-case H and Q") << QStringList{"H"} << none << yStart << rStart << "0" << false;
    QTest::newRow("reset by Q") << QStringList{"7", "Q"} << none << "#808000" << "#800000" << "0" << false;
    QTest::newRow("yellow on") << QStringList{"7"} << all << "#ffe400" << rStart << "0" << false;
    QTest::newRow("yellow off") << QStringList{"7", "6"} << all << "#808000" << rStart << "0" << false;
    QTest::newRow("red on") << QStringList{"5"} << all << yStart << "#ff0000" << "0" << false;
    QTest::newRow("red off") << QStringList{"5", "4"} << all << yStart << "#800000" << "0" << false;
    QTest::newRow("balls byte B5") << QStringList{QString(QChar(0xB5))} << all << yStart << rStart << "5" << false;
    QTest::newRow("balls byte B3 then reset") << QStringList{QString(QChar(0xB3)), "q"} << none << "#808000"
                                              << "#800000" << "0" << false;
    QTest::newRow("byte 80 is nothing") << QStringList{QString(QChar(0x80))} << all << yStart << rStart << "0"
                                        << false;
    QTest::newRow("l, i and m change nothing") << QStringList{"l", "i", "m", "", "zz"} << all << yStart << rStart
                                               << "0" << false;
}

void tst_PanelResponse::sequences()
{
    QFETCH(QStringList, messages);
    QFETCH(QString, holes);
    QFETCH(QString, yellow);
    QFETCH(QString, red);
    QFETCH(QString, balls);
    QFETCH(bool, neglect);

    for (int i = 1; i <= 25; ++i)
        hole(i)->setChecked(true);
    for (const QString &m : messages)
        m_window->handleReceived(m);

    QCOMPARE(holesDown(), holes);
    QCOMPARE(qobject_cast<OvalButton *>(control("ovYellowROlight"))->fillColor().name(), yellow);
    QCOMPARE(qobject_cast<OvalButton *>(control("ovRedROlight"))->fillColor().name(), red);
    QCOMPARE(qobject_cast<QLabel *>(control("stBalnr"))->text(), balls);
    QCOMPARE(m_window->neglectOpenBB, neglect);
    // None of these answers anything.
    QCOMPARE(sentSince(0), QStringList());
}

void tst_PanelResponse::peers_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("connectedTo");
    QTest::addColumn<bool>("cabinet");
    QTest::addColumn<bool>("bump");
    QTest::addColumn<bool>("halves");
    QTest::addColumn<QStringList>("sent");

    QTest::newRow("playfield") << QStringList{"{Sellamoor}"} << "Connected to {Sellamoor} locally" << "{Sellamoor}"
                               << false << false << false << QStringList();
    QTest::newRow("controller of a halves game") << QStringList{"{PalmSprings 2}"}
                                                 << "Connected to {PalmSprings 2} locally" << "{PalmSprings 2}"
                                                 << true << false << true << QStringList();
    QTest::newRow("game names ignore case") << QStringList{"{icefrolics}"} << "Connected to {icefrolics} locally"
                                            << "{icefrolics}" << true << false << true << QStringList();
    QTest::newRow("bump wins over halves") << QStringList{"{HiFi SurfClub}"} << "Connected to {HiFi SurfClub} locally"
                                           << "{HiFi SurfClub}" << true << true << false << QStringList();
    QTest::newRow("empty braces") << QStringList{"{}"} << "Connected to {} locally" << "{}" << true << false << false
                                  << QStringList();
    QTest::newRow("frame not at the start") << QStringList{"x{HiFi}"} << "Not connected" << "" << false << false
                                            << false << QStringList();
    QTest::newRow("playfield after a controller keeps the front") << QStringList{"{HiFi}", "{Sellamoor}"}
                                                                  << "Connected to {Sellamoor} locally"
                                                                  << "{Sellamoor}" << true << false << false
                                                                  << QStringList();
    QTest::newRow("disconnect forgets") << QStringList{"{HiFi}", "\\"} << "Connection with {HiFi} closed" << ""
                                        << false << false << false << QStringList();
    QTest::newRow("disconnect without a peer") << QStringList{"\\"} << "Connection with  closed" << "" << false
                                               << false << false << QStringList();
    QTest::newRow("probe without a peer") << QStringList{"?"} << "Not connected" << "" << false << false << false
                                          << QStringList{"{Dovrenkast}", "?"};
    QTest::newRow("probe after a peer") << QStringList{"{sellamoor}", "?"} << "Connected to {sellamoor} locally"
                                        << "{sellamoor}" << false << false << false << QStringList{"{Dovrenkast}"};
}

void tst_PanelResponse::peers()
{
    QFETCH(QStringList, messages);
    QFETCH(QString, title);
    QFETCH(QString, connectedTo);
    QFETCH(bool, cabinet);
    QFETCH(bool, bump);
    QFETCH(bool, halves);
    QFETCH(QStringList, sent);

    for (const QString &m : messages)
        m_window->handleReceived(m);
    QCOMPARE(m_window->windowTitle(), title);
    QCOMPARE(m_window->connectedTo, connectedTo);
    QCOMPARE(control("rectPF")->isEnabled(), cabinet);
    QCOMPARE(!control("btnBump")->isHidden(), bump);
    QCOMPARE(!control("btnBallboardOpenOdd")->isHidden(), halves);
    QCOMPARE(!control("btnBallboardOpenEven")->isHidden(), halves);
    QCOMPARE(sentSince(0), sent);
}

void tst_PanelResponse::everyMessageIsListedFirst()
{
    // The probe's answers come after the probe's own row.
    m_window->handleReceived(QStringLiteral("?"));
    const TrafficModel &m = *m_window->trafficModel();
    QCOMPARE(listedMessages(m, TrafficModel::ReceivedColumn), QStringList{"?"});
    QCOMPARE(listedMessages(m, TrafficModel::SentColumn), (QStringList{"{Dovrenkast}", "?"}));
    QCOMPARE(m.rows().rowAt(0).direction, TrafficRow::Direction::Received);
    // The rows become the list's rows together, at the end of the event-loop turn.
    QCOMPARE(m.rowCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.data(m.index(0, 0), Qt::UserRole).toString(), QStringLiteral("?"));
    QCOMPARE(m.data(m.index(1, 1), Qt::UserRole).toString(), QStringLiteral("{Dovrenkast}"));
    QCOMPARE(m.data(m.index(2, 1), Qt::UserRole).toString(), QStringLiteral("?"));
}

void tst_PanelResponse::echoesGoToAnActiveLocalLink()
{
    m_window->opening();
    clsQMXlocalControl *local = m_window->link().QMXlocalControl.get();
    QVERIFY(local);

    // Not active yet: nothing is echoed.
    m_window->handleReceived(QStringLiteral("q"));
    QCOMPARE(local->commandsToSend, QStringList());

    local->update();
    QVERIFY(local->isActive);
    local->commandsToSend.clear();
    for (const char *m : {"q", "L", "h", "i", "7", "6", "5", "4", "m", "[", "?", "{HiFi}", "x"})
        m_window->handleReceived(QString::fromLatin1(m));
    // Echoes unchanged, and the probe's answer in its place.
    QCOMPARE(local->commandsToSend,
             (QStringList{"q", "L", "h", "i", "7", "6", "5", "4", "{Dovrenkast}", "?"}));
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_PanelResponse test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PanelResponse.moc"
