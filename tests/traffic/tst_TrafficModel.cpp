// SPDX-License-Identifier: MIT
#include "traffic/TrafficModel.h"

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

// Exercises TrafficModel, a table model of sent and received messages, through its public API
// under Qt Test. Rows are queued by addSent, addReceived, addNotice or add, and become model rows
// only at publish() or the next turn of the event loop, so most tests publish before reading
// cells. Each cell's display is rendered from its Qt::UserRole tag, which keeps the whole message
// while the display may switch to hexadecimal, be cut at 256 characters, or become a notice
// between angle quotes. The helpers shown and tag read a cell's display string and its raw
// UserRole value.
class tst_TrafficModel : public QObject
{
    Q_OBJECT
private slots:
    void rowsKeepTheirColumnAndTag();
    void hexModeRendersFromTags();
    void rowsAddedInHexModeStayPlainUntilTheNextSwitch();
    void clearKeepsTheMode();
    void noticeRowsAreNeverMessages();
    void rowsOfOneTurnAreOneInsertion();
    void boundKeepsTheNewestRowsUnderANotice();
    void longMessagesAreShownCut_data();
    void longMessagesAreShownCut();
    void timeColumn();
    void rowsExplainThemselves();
    void modelContract();

private:
    static QString shown(const TrafficModel &m, int row, int column)
    {
        // A missing display value becomes an empty string here, so a blank cell and an empty
        // message look alike through this helper; tag tells them apart.
        return m.data(m.index(row, column)).toString();
    }
    static QVariant tag(const TrafficModel &m, int row, int column)
    {
        // Returned unconverted so a test can tell an invalid variant, meaning no message in that
        // column, from a valid but empty one.
        return m.data(m.index(row, column), Qt::UserRole);
    }
};

void tst_TrafficModel::rowsKeepTheirColumnAndTag()
{
    TrafficModel m;
    m.addSent(QStringLiteral("l"));
    m.addReceived(QStringLiteral("{Sellamoor}"));
    // An empty received string still adds a row of its own.
    m.addReceived(QString());
    m.publish();
    QCOMPARE(m.rowCount(), 3);
    QCOMPARE(m.columnCount(), 2);
    // Each row fills exactly one column: received messages land in column 0 and sent ones in
    // column 1, and the other cell shows nothing and carries no tag.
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
    // The first character does not fit in a byte; hex shows it as "AC", only its low byte, so
    // returning to text must read the tag rather than the hex.
    const QString wide = QString(QChar(0x20AC)) + QStringLiteral("\r");
    m.addSent(QStringLiteral("l"));
    m.addReceived(wide);
    m.addReceived(QString());
    m.publish();

    m.setHexMode(true);
    // Hex writes each character as two uppercase digits and a trailing space, so "l" becomes "6C
    // ".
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
    // The switch rewrites only rows queued before it: "A" turns to "41 " but "B" stays text, and
    // becomes "42 " only at the next switch to hex.
    m.addSent(QStringLiteral("B"));
    m.publish();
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
    m.publish();
    QCOMPARE(shown(m, 0, 1), QStringLiteral("B"));
}

void tst_TrafficModel::noticeRowsAreNeverMessages()
{
    TrafficModel m;
    m.addNotice(QStringLiteral("12 messages dropped"));
    m.addSent(QStringLiteral("l"));
    // The sent row was queued before this switch, so it shows in hex although publish comes after;
    // the notice row does not.
    m.setHexMode(true);
    m.publish();

    // In the received column, between angle quotes, in italics, and never in hexadecimal.
    QCOMPARE(shown(m, 0, 0), QStringLiteral("\u00AB12 messages dropped\u00BB"));
    QVERIFY(m.data(m.index(0, 0), Qt::FontRole).value<QFont>().italic());
    QCOMPARE(shown(m, 0, 1), QString());
    QCOMPARE(shown(m, 1, 1), QStringLiteral("6C "));
    // No tag: whatever reads the messages back skips it.
    QVERIFY(!tag(m, 0, 0).isValid());
    // NoticeRole is true only for notice rows, and only they carry a font, so a message cell's
    // FontRole is invalid.
    QVERIFY(m.data(m.index(0, 0), TrafficModel::NoticeRole).toBool());
    QVERIFY(!m.data(m.index(1, 1), TrafficModel::NoticeRole).toBool());
    QVERIFY(!m.data(m.index(1, 1), Qt::FontRole).isValid());
}

void tst_TrafficModel::rowsOfOneTurnAreOneInsertion()
{
    TrafficModel m;
    // rowsInserted carries parent, first and last, hence arguments 1 and 2 below; rowsListed
    // carries only first and last.
    QSignalSpy inserted(&m, &TrafficModel::rowsInserted);
    QSignalSpy listed(&m, &TrafficModel::rowsListed);
    for (int i = 0; i < 1000; ++i)
        m.addReceived(QStringLiteral("q"));
    // Stored at once, a row of the model at the end of the turn.
    QCOMPARE(m.rows().rowTotal(), 1000);
    // rows() is the backing store: it counts all 1000 at once while the model still reports none
    // until the event loop runs.
    QCOMPARE(m.rowCount(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(m.rowCount(), 1000);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 999);
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed.at(0).at(0).toInt(), 0);
    QCOMPARE(listed.at(0).at(1).toInt(), 999);
    // Nothing new, nothing announced.
    QCoreApplication::processEvents();
    QCOMPARE(inserted.size(), 1);
}

void tst_TrafficModel::boundKeepsTheNewestRowsUnderANotice()
{
    TrafficModel m;
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The store may hold at most 100 rows.
    m.setMaxRows(100);
    QSignalSpy listed(&m, &TrafficModel::rowsListed);
    QStringList announced;
    // Reads each announced row's text from the store as the signal fires, so every announced row
    // must still be readable then.
    connect(&m, &TrafficModel::rowsListed, this, [&](int first, int last) {
        for (int row = first; row <= last; ++row)
            announced << m.rows().rowAt(row).text;
    });
    QStringList added;
    for (int i = 0; i < 250; ++i) {
        added << QString::number(i);
        m.addSent(added.last());
        // Running the event loop every seventh add (i = 0, 7, 14, ...) splits the 250 rows into
        // many announcements.
        if (i % 7 == 0)
            QCoreApplication::processEvents();
    }
    m.publish();

    // Every row was announced once, in order, also those the bound dropped.
    QCOMPARE(announced, added);
    const qint64 held = m.rows().heldRows();
    // The bound keeps somewhere from 91 to 100 of the newest rows rather than exactly 100, so the
    // test only brackets the count.
    QVERIFY(held <= 100 && held > 90);
    // The one extra model row is the drop notice on top.
    QCOMPARE(m.rowCount(), held + 1);
    // With held = 95, for example, the notice reads «155 older rows dropped» and row 1 shows
    // added[155], the oldest row kept.
    QCOMPARE(shown(m, 0, 0), QStringLiteral("\u00AB%1 older rows dropped\u00BB").arg(250 - held));
    QVERIFY(m.data(m.index(0, 0), TrafficModel::NoticeRole).toBool());
    QVERIFY(m.data(m.index(0, 0), Qt::FontRole).value<QFont>().italic());
    QCOMPARE(shown(m, 1, 1), added.at(250 - held));
    QCOMPARE(shown(m, m.rowCount() - 1, 1), QStringLiteral("249"));
    QCOMPARE(m.rowAt(m.rowCount() - 1).text, QStringLiteral("249"));
    // The model's own rowAt counts the notice as row 0.
    QCOMPARE(m.rowAt(0).direction, TrafficRow::Direction::Notice);

    // Clear takes the notice too.
    m.clear();
    QCOMPARE(m.rowCount(), 0);
    m.addSent(QStringLiteral("x"));
    m.publish();
    QCOMPARE(shown(m, 0, 1), QStringLiteral("x"));
}

void tst_TrafficModel::longMessagesAreShownCut_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("cut");
    // 256 is the longest message shown whole; one character more and the display is cut.
    QTest::newRow("256 characters, whole") << 256 << false;
    QTest::newRow("257 characters") << 257 << true;
    QTest::newRow("a megabyte") << 1'000'000 << true;
}

void tst_TrafficModel::longMessagesAreShownCut()
{
    QFETCH(int, length);
    QFETCH(bool, cut);
    QString message;
    for (int i = 0; i < length; ++i)
        message += QChar(u'a' + i % 26);
    TrafficModel m;
    m.addReceived(message);
    // The same text as a notice is cut the same way, inside the angle quotes.
    m.addNotice(message);
    m.publish();

    const QString head = message.left(256);
    // A cut display keeps the first 256 characters, then an ellipsis and the full length: a
    // 257-character message ends with "… (257 characters)".
    const QString tail = cut ? QStringLiteral("\u2026 (%1 characters)").arg(length) : QString();
    QCOMPARE(shown(m, 0, 0), head + tail);
    QCOMPARE(shown(m, 1, 0), QString(u'\u00AB') + head + tail + u'\u00BB');
    // The message stays whole in the list.
    QCOMPARE(tag(m, 0, 0).toString(), message);
    QCOMPARE(m.rows().rowAt(0).text, message);
    m.setHexMode(true);
    // The letters a to z in hexadecimal, over and over: 9 alphabets and 22 letters make 256.
    const QString alphabet = QStringLiteral("61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 "
                                            "78 79 7A ");
    // The tail still counts characters of the message, not hex digits.
    QCOMPARE(shown(m, 0, 0), alphabet.repeated(9) + alphabet.left(22 * 3) + tail);
}

void tst_TrafficModel::timeColumn()
{
    TrafficModel m;
    const QDateTime at(QDate(2026, 12, 13), QTime(18, 4, 5, 123));
    // The clock is a callable returning milliseconds since the epoch; capturing by reference lets
    // a test move time between adds.
    m.setClock([&] { return at.toMSecsSinceEpoch(); });
    m.addSent(QStringLiteral("l"));
    m.publish();
    QCOMPARE(m.columnCount(), 2);

    m.setTimeColumnShown(true);
    QCOMPARE(m.columnCount(), 3);
    // Columns are addressed by the named constants, since showing the time changes the column
    // count.
    QCOMPARE(m.headerData(TrafficModel::TimeColumn, Qt::Horizontal).toString(), QStringLiteral("Time"));
    QCOMPARE(shown(m, 0, TrafficModel::TimeColumn), QStringLiteral("18:04:05.123"));
    QCOMPARE(shown(m, 0, TrafficModel::SentColumn), QStringLiteral("l"));
    QCOMPARE(m.rows().rowAt(0).time, at.toMSecsSinceEpoch());

    m.setTimeColumnShown(false);
    QCOMPARE(m.columnCount(), 2);
}

void tst_TrafficModel::rowsExplainThemselves()
{
    TrafficModel m;
    m.setMaxRows(8);
    QDateTime at(QDate(2026, 12, 13), QTime(18, 4, 5, 123));
    m.setClock([&] { return at.toMSecsSinceEpoch(); });
    // Direction, link, origin and byte encoding come through to the tooltip, e.g. Local with User
    // gives "sent over the local link, by a control".
    m.add(TrafficRow::Direction::Sent, TrafficRow::Link::Local, TrafficRow::Origin::User, QStringLiteral("H"),
          TrafficStore::Bytes::Utf8);
    // The second row comes 12 ms later, so its tip says "12 ms after the row before"; row 0, with
    // no row before, leaves that phrase out.
    at = at.addMSecs(12);
    m.add(TrafficRow::Direction::Received, TrafficRow::Link::Serial, TrafficRow::Origin::Auto,
          QString(QChar(0xB3)), TrafficStore::Bytes::Latin1);
    m.publish();
    const auto tip = [&m](int row, int column) { return m.data(m.index(row, column), Qt::ToolTipRole).toString(); };

    // Any cell of a row, its own or the empty one, explains the row.
    for (int column : {0, 1}) {
        QVERIFY2(tip(0, column).contains(QStringLiteral("18:04:05.123")), qPrintable(tip(0, column)));
        QVERIFY(tip(0, column).contains(QStringLiteral("sent over the local link, by a control")));
        QVERIFY(tip(0, column).contains(QStringLiteral("H: hole 8 down")));
    }
    QVERIFY(!tip(0, 0).contains(QStringLiteral("after the row before")));
    QVERIFY2(tip(1, 0).contains(QStringLiteral("18:04:05.135, 12 ms after the row before")), qPrintable(tip(1, 0)));
    QVERIFY(tip(1, 0).contains(QStringLiteral("received over the serial link")));
    QVERIFY(tip(1, 0).contains(QStringLiteral("3 balls in the playfield")));
    m.setHexMode(true);
    // In hex mode the tip shows the hex too: "48" for "H".
    QVERIFY2(tip(0, 1).contains(QStringLiteral("48")), qPrintable(tip(0, 1)));

    // The dropped rows' notice explains itself as a notice, and the row after it is timed from it.
    for (int i = 0; i < 40; ++i)
        m.addSent(QStringLiteral("x"));
    m.publish();
    QVERIFY(m.data(m.index(0, 0), TrafficModel::NoticeRole).toBool());
    QVERIFY2(tip(0, 0).contains(QStringLiteral("older rows dropped")), qPrintable(tip(0, 0)));
    QVERIFY(tip(1, 1).contains(QStringLiteral("after the row before")));
}

void tst_TrafficModel::modelContract()
{
    TrafficModel m;
    // The tester checks the model's signals and indexes after every change below: hex, time
    // column, bound, a burst of notices and clear.
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.addSent(QStringLiteral("a"));
    m.addReceived(QStringLiteral("bc"));
    m.publish();
    m.setHexMode(true);
    m.setTimeColumnShown(true);
    m.setMaxRows(8);
    // Twenty notices, unpublished, under a bound of 8.
    for (int i = 0; i < 20; ++i)
        m.addNotice(QStringLiteral("n"));
    m.setTimeColumnShown(false);
    m.clear();
    m.addReceived(QStringLiteral("d"));
    m.publish();
    QCOMPARE(m.rowCount(), 1);
}

// Runs under a QCoreApplication with no GUI, which processEvents needs for the deferred
// publishing.
QTEST_GUILESS_MAIN(tst_TrafficModel)
#include "tst_TrafficModel.moc"
