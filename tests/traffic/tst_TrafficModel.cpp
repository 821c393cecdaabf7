// SPDX-License-Identifier: MIT
#include "traffic/TrafficModel.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QTest>

class tst_TrafficModel : public QObject
{
    Q_OBJECT
private slots:
    void rowsKeepTheirColumnAndTag();
    void hexModeRendersFromTags();
    void rowsAddedInHexModeStayPlainUntilTheNextSwitch();
    void clearKeepsTheMode();
    void noticeRowsAreNeverMessages();
    void modelContract();

private:
    static QString shown(const TrafficModel &m, int row, int column)
    {
        return m.data(m.index(row, column)).toString();
    }
    static QVariant tag(const TrafficModel &m, int row, int column)
    {
        return m.data(m.index(row, column), Qt::UserRole);
    }
};

void tst_TrafficModel::rowsKeepTheirColumnAndTag()
{
    TrafficModel m;
    m.addSent(QStringLiteral("l"));
    m.addReceived(QStringLiteral("{Sellamoor}"));
    m.addReceived(QString());
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.columnCount(), 2);
    QCOMPARE(m.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Backglass -> Playfield"));
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Playfield -> Backglass"));

    QCOMPARE(shown(m, 0, 0), QString());
    QVERIFY(!tag(m, 0, 0).isValid());
    QCOMPARE(shown(m, 0, 1), QStringLiteral("l"));
    QCOMPARE(tag(m, 0, 1).toString(), QStringLiteral("l"));

    QCOMPARE(shown(m, 1, 0), QStringLiteral("{Sellamoor}"));
    QCOMPARE(tag(m, 1, 0).toString(), QStringLiteral("{Sellamoor}"));
    QVERIFY(!tag(m, 1, 1).isValid());

    // The empty message is a row of its own with an empty tag.
    QCOMPARE(shown(m, 2, 0), QString());
    QVERIFY(tag(m, 2, 0).isValid());
}

void tst_TrafficModel::hexModeRendersFromTags()
{
    TrafficModel m;
    const QString wide = QString(QChar(0x20AC)) + QStringLiteral("\r");
    m.addSent(QStringLiteral("l"));
    m.addReceived(wide);
    m.addReceived(QString());

    m.setHexMode(true);
    QCOMPARE(shown(m, 0, 1), QStringLiteral("6C "));
    QCOMPARE(shown(m, 0, 0), QString());
    QCOMPARE(shown(m, 1, 0), QStringLiteral("AC 0D "));
    QCOMPARE(shown(m, 2, 0), QString());
    // Twice in a row is the same as once.
    m.setHexMode(true);
    QCOMPARE(shown(m, 0, 1), QStringLiteral("6C "));

    // Back to text restores every message exactly, even what hex cannot show in full.
    m.setHexMode(false);
    QCOMPARE(shown(m, 0, 1), QStringLiteral("l"));
    QCOMPARE(shown(m, 1, 0), wide);
    QCOMPARE(tag(m, 1, 0).toString(), wide);
}

void tst_TrafficModel::rowsAddedInHexModeStayPlainUntilTheNextSwitch()
{
    TrafficModel m;
    m.addSent(QStringLiteral("A"));
    m.setHexMode(true);
    m.addSent(QStringLiteral("B"));
    QCOMPARE(shown(m, 0, 1), QStringLiteral("41 "));
    QCOMPARE(shown(m, 1, 1), QStringLiteral("B"));

    m.setHexMode(false);
    QCOMPARE(shown(m, 0, 1), QStringLiteral("A"));
    QCOMPARE(shown(m, 1, 1), QStringLiteral("B"));

    m.setHexMode(true);
    QCOMPARE(shown(m, 0, 1), QStringLiteral("41 "));
    QCOMPARE(shown(m, 1, 1), QStringLiteral("42 "));
}

void tst_TrafficModel::clearKeepsTheMode()
{
    TrafficModel m;
    m.addSent(QStringLiteral("A"));
    m.setHexMode(true);
    m.clear();
    QCOMPARE(m.rowCount(), 0);
    // A row after clearing is plain until the list next switches to hex.
    m.addSent(QStringLiteral("B"));
    QCOMPARE(shown(m, 0, 1), QStringLiteral("B"));
}

void tst_TrafficModel::noticeRowsAreNeverMessages()
{
    TrafficModel m;
    m.addNotice(QStringLiteral("12 messages dropped"));
    m.addSent(QStringLiteral("l"));
    m.setHexMode(true);

    // In the received column, between angle quotes, in italics, and never in hexadecimal.
    QCOMPARE(shown(m, 0, 0), QStringLiteral("\u00AB12 messages dropped\u00BB"));
    QVERIFY(m.data(m.index(0, 0), Qt::FontRole).value<QFont>().italic());
    QCOMPARE(shown(m, 0, 1), QString());
    QCOMPARE(shown(m, 1, 1), QStringLiteral("6C "));
    // No tag: whatever reads the messages back skips it.
    QVERIFY(!tag(m, 0, 0).isValid());
    QVERIFY(m.data(m.index(0, 0), TrafficModel::NoticeRole).toBool());
    QVERIFY(!m.data(m.index(1, 1), TrafficModel::NoticeRole).toBool());
    QVERIFY(!m.data(m.index(1, 1), Qt::FontRole).isValid());
}

void tst_TrafficModel::modelContract()
{
    TrafficModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.addSent(QStringLiteral("a"));
    m.addReceived(QStringLiteral("bc"));
    m.setHexMode(true);
    m.clear();
    m.addReceived(QStringLiteral("d"));
    QCOMPARE(m.rowCount(), 1);
}

QTEST_GUILESS_MAIN(tst_TrafficModel)
#include "tst_TrafficModel.moc"
