// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "base/UserFolders.h"
#include "link/clsQMXlocalControl.h"
#include "traffic/TrafficModel.h"
#include "panel/winMain.h"
#include "tests/panel/TrafficRows.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

// The main window's opening, activation and closing with the local link, in
// the per-user folders of the test run.
class tst_MainWindowLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstActivationProbes();
    void closingSendsTheNoticeAfterEverythingQueued();
    void closingWithoutTheSharedFolderStillStopsTheLink();
    void localConnectionActions();
    void localLinesKeepTheirBytes();

private:
    static QString exchange(const char *file) { return QDir(UserFolders::exchangeFolder()).filePath(QLatin1String(file)); }
    static QStringList linesOf(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList sentRows() const { return listedMessages(*m_window->trafficModel(), TrafficModel::SentColumn); }
    void start()
    {
        m_window->opening();
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    winMain *m_window = nullptr;
};

void tst_MainWindowLifecycle::init()
{
    QDir(UserFolders::exchangeFolder()).removeRecursively();
    m_window = new winMain;
}

void tst_MainWindowLifecycle::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void tst_MainWindowLifecycle::firstActivationProbes()
{
    QVERIFY(QDir().mkpath(UserFolders::exchangeFolder()));
    // A left-over outgoing file of an earlier run is not delivered.
    QFile leftOver(exchange("fromQMX"));
    QVERIFY(leftOver.open(QIODevice::WriteOnly));
    leftOver.write("old\n");
    leftOver.close();

    QCOMPARE(m_window->windowTitle(), QStringLiteral("Not connected"));
    start();
    QTRY_COMPARE(m_window->windowTitle(), QStringLiteral("Ready for local communication"));
    QCOMPARE(sentRows(), QStringList{"?"});
    QVERIFY(!QFile::exists(exchange("fromQMX")));

    m_window->core().router().link().QMXlocalControl->timWatchdog();
    QCOMPARE(linesOf(exchange("fromQMX")), QStringList{"?"});
}

void tst_MainWindowLifecycle::closingSendsTheNoticeAfterEverythingQueued()
{
    QVERIFY(QDir().mkpath(UserFolders::exchangeFolder()));
    start();
    clsQMXlocalControl *local = m_window->core().router().link().QMXlocalControl.get();
    local->timWatchdog();
    // Commands clicked in the last moments before closing, not yet written.
    m_window->findChild<QAbstractButton *>(QStringLiteral("btnCoinIn"))->click();
    m_window->findChild<QAbstractButton *>(QStringLiteral("btnCoinIn10"))->click();

    QVERIFY(m_window->close());
    QCOMPARE(sentRows().constLast(), QStringLiteral("\\"));
    // Announced at the closing, not in a turn that may never come: a log gets every row.
    QCOMPARE(m_window->trafficModel()->rowCount(), listedRows(*m_window->trafficModel()));
    // Everything reaches the peer once, in order, the notice last.
    QCOMPARE(linesOf(exchange("fromQMX")), (QStringList{"?", "0", ")", "\\"}));
    // The clicks were the user's; the probe and the closing notice went out on their own.
    using Origin = TrafficRow::Origin;
    QList<Origin> origins;
    const TrafficRows &rows = m_window->trafficModel()->rows();
    for (qint64 row = 0; row < rows.rowTotal(); ++row) {
        QCOMPARE(rows.rowAt(row).link, TrafficRow::Link::Local);
        origins << rows.rowAt(row).origin;
    }
    QCOMPARE(origins, (QList<Origin>{Origin::Auto, Origin::User, Origin::User, Origin::Auto}));
    QVERIFY(!local->timSyncLocalCommands.isActive());
    QVERIFY(!m_window->core().ports().timWatchdog().isActive());
}

void tst_MainWindowLifecycle::closingWithoutTheSharedFolderStillStopsTheLink()
{
    start();
    QVERIFY(m_window->core().router().link().QMXlocalControl->isActive);
    QVERIFY(m_window->close());
    QCOMPARE(sentRows().constLast(), QStringLiteral("\\"));
    QVERIFY(!QDir(UserFolders::exchangeFolder()).exists());
    QVERIFY(!m_window->core().router().link().QMXlocalControl->timSyncLocalCommands.isActive());
}

void tst_MainWindowLifecycle::localLinesKeepTheirBytes()
{
    QVERIFY(QDir().mkpath(UserFolders::exchangeFolder()));
    start();
    clsQMXlocalControl *local = m_window->core().router().link().QMXlocalControl.get();
    local->timWatchdog();
    // A euro sign, a balls byte written raw and the same character written as UTF-8.
    QFile incoming(exchange("toQMX"));
    QVERIFY(incoming.open(QIODevice::WriteOnly));
    incoming.write("\xE2\x82\xAC\n\xB3\n\xC2\xB3\n");
    incoming.close();
    local->timWatchdog();

    const TrafficRows &rows = m_window->trafficModel()->rows();
    QList<QByteArray> received;
    QStringList texts;
    for (qint64 row = 0; row < rows.rowTotal(); ++row) {
        const TrafficRow r = rows.rowAt(row);
        if (r.direction == TrafficRow::Direction::Received) {
            received << r.bytes;
            texts << r.text;
        }
    }
    QCOMPARE(received, (QList<QByteArray>{"\xE2\x82\xAC", "\xB3", "\xC2\xB3"}));
    QCOMPARE(texts, (QStringList{QString(QChar(0x20AC)), QString(QChar(0xB3)), QString(QChar(0xB3))}));
    // Both spellings of the balls byte are the same message.
    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("stBalnr"))->text(), QStringLiteral("3"));
}

void tst_MainWindowLifecycle::localConnectionActions()
{
    start();
    clsQMXlocalControl *local = m_window->core().router().link().QMXlocalControl.get();
    m_window->handleReceived(QStringLiteral("{HiFi}"));
    QVERIFY(!m_window->findChild<QWidget *>(QStringLiteral("btnBump"))->isHidden());
    local->commandsToSend.clear();

    QVERIFY(m_window->FileDisconnectlocal_Action());
    QTRY_COMPARE(m_window->windowTitle(), QStringLiteral("Local connection closed"));
    QCOMPARE(m_window->core().session().connectedTo(), QString());
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("btnBump"))->isHidden());
    QCOMPARE(local->commandsToSend, QStringList{"\\"});
    QVERIFY(!local->isActive);
    // Incoming files are still taken up while closed by the user.
    QVERIFY(local->timSyncLocalCommands.isActive());

    // While closed, a click reaches no link: a notice row says so, no sent row.
    const qint64 sentBefore = sentRows().size();
    m_window->findChild<QAbstractButton *>(QStringLiteral("btnCoinIn"))->click();
    QCOMPARE(sentRows().size(), sentBefore);
    const TrafficRows &rows = m_window->trafficModel()->rows();
    const TrafficRow notice = rows.rowAt(rows.rowTotal() - 1);
    QCOMPARE(notice.direction, TrafficRow::Direction::Notice);
    QCOMPARE(notice.text, QStringLiteral("\"0\" not sent: no link is open"));

    // "Open local connection" makes the transport active again, with its probe.
    local->commandsToSend.clear();
    QVERIFY(m_window->FileConnectlocal_Action());
    QVERIFY(local->isActive);
    QCOMPARE(sentRows().constLast(), QStringLiteral("?"));
    QCOMPARE(local->commandsToSend, QStringList{"?"});
    QTRY_COMPARE(m_window->windowTitle(), QStringLiteral("Ready for local communication"));
    QVERIFY(m_window->FileConnectlocal_Action());
    QCOMPARE(local->commandsToSend, (QStringList{"?", "?"}));
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_MainWindowLifecycle test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_MainWindowLifecycle.moc"
