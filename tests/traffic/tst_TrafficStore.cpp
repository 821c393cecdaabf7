// SPDX-License-Identifier: MIT
#include "traffic/TrafficFilter.h"
#include "traffic/TrafficFilterIndex.h"
#include "traffic/TrafficStore.h"

#include <QTest>

#include <thread>

using Direction = TrafficRow::Direction;
using Link = TrafficRow::Link;
using Origin = TrafficRow::Origin;

// The traffic list's rows, with chunks of a few rows so that every case
// crosses chunk boundaries.
class tst_TrafficStore : public QObject
{
    Q_OBJECT
private slots:
    void rowsComeBackWhole();
    void boundDropsWholeOldestChunks_data();
    void boundDropsWholeOldestChunks();
    void hugeMessagesAreBoundToo();
    void loweredBoundKeepsTheNewestChunk();
    void clearKeepsCountingSerials();
    void droppedRowsNoticeKeepsTheOrderOfTime();
    void snapshotReadsOnAnotherThreadWhileRowsComeAndGo();

private:
    static void compareRows(const TrafficRow &actual, const TrafficRow &expected)
    {
        QCOMPARE(actual.time, expected.time);
        QCOMPARE(actual.direction, expected.direction);
        QCOMPARE(actual.link, expected.link);
        QCOMPARE(actual.origin, expected.origin);
        QCOMPARE(actual.bytes, expected.bytes);
        QCOMPARE(actual.text, expected.text);
    }
    // Appends, and drops as the list's owner does.
    static void add(TrafficStore &store, const TrafficRow &row)
    {
        store.append(row);
        if (store.overBound())
            store.dropOldestChunks();
    }
    static TrafficRow message(qint64 time, const QString &text)
    {
        return TrafficRow{time, Direction::Received, Link::Serial, Origin::Auto, text.toLatin1(), text};
    }
};

void tst_TrafficStore::rowsComeBackWhole()
{
    const qint64 start = 1'797'000'000'000; // late 2026
    const qint64 month = 31LL * 24 * 3600 * 1000;
    const QString euro(QChar(0x20AC));
    const QString longText = QString(300, u'x') + euro;
    const QList<TrafficRow> rows = {
        {start, Direction::Sent, Link::Local, Origin::User, "H", "H"},
        {start + 1, Direction::Received, Link::Serial, Origin::Auto, "\xB3", QString(QChar(0xB3))},
        // The same character, UTF-8 on the local link.
        {start + 2, Direction::Received, Link::Local, Origin::Auto, "\xC2\xB3", QString(QChar(0xB3))},
        {start + 3, Direction::Received, Link::Local, Origin::Auto, "\xE2\x82\xAC", euro},
        {start + 4, Direction::Received, Link::Local, Origin::Auto, {}, {}},
        {start + 5, Direction::Notice, Link::Serial, Origin::Auto, {}, QStringLiteral("12 messages dropped")},
        // A run of probes is one message; its bytes are all of them.
        {start + 6, Direction::Received, Link::Serial, Origin::Auto, "???", "?"},
        {start + 7, Direction::Sent, Link::Panel, Origin::Auto, "{Dovrenkast}", "{Dovrenkast}"},
        // Further from its chunk's first row than 32 bits of milliseconds reach.
        {start + month, Direction::Sent, Link::Serial, Origin::User, "^", "^"},
        {start - month, Direction::Received, Link::Local, Origin::Auto, longText.toUtf8(), longText},
        {start + 8, Direction::Sent, Link::Serial, Origin::Auto, "\\", "\\"},
    };
    TrafficStore store(4);
    for (const TrafficRow &row : rows)
        add(store, row);
    QCOMPARE(store.rowTotal(), rows.size());
    QCOMPARE(store.droppedRows(), 0);
    for (int i = 0; i < rows.size(); ++i)
        compareRows(store.rowAt(i), rows[i]);
    // Only the rows that cannot be kept in place are kept aside.
    QVERIFY(store.asideBytes() > longText.size() * 2);
    QVERIFY(store.asideBytes() < longText.size() * 2 + 5 * (longText.size() + 200));

    // The same, written the way the main window writes.
    TrafficStore compact(4);
    compact.append(start, Direction::Received, Link::Serial, Origin::Auto, QString(QChar(0xB3)),
                   TrafficStore::Bytes::Latin1);
    compact.append(start, Direction::Received, Link::Local, Origin::Auto, QString(QChar(0xB3)),
                   TrafficStore::Bytes::Utf8);
    QCOMPARE(compact.asideBytes(), 0);
    compact.append(start, Direction::Notice, Link::Local, Origin::Auto, QStringLiteral("refused"),
                   TrafficStore::Bytes::None);
    QCOMPARE(compact.rowAt(0).bytes, QByteArray("\xB3"));
    QCOMPARE(compact.rowAt(1).bytes, QByteArray("\xC2\xB3"));
    QCOMPARE(compact.rowAt(2).bytes, QByteArray());
}

void tst_TrafficStore::boundDropsWholeOldestChunks_data()
{
    QTest::addColumn<qint64>("maxRows");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("chunkRows");

    // A bound of N drops chunks of at most N/8 rows.
    QTest::newRow("bound 100") << qint64(100) << 250 << 8;
    QTest::newRow("bound 64, just over") << qint64(64) << 65 << 8;
    QTest::newRow("bound 1") << qint64(1) << 5 << 1;
    QTest::newRow("bound far above the largest chunk") << qint64(1000) << 2500 << 64;
    QTest::newRow("no bound") << qint64(0) << 2500 << 64;
}

void tst_TrafficStore::boundDropsWholeOldestChunks()
{
    QFETCH(qint64, maxRows);
    QFETCH(int, added);
    QFETCH(int, chunkRows);

    TrafficStore store(64);
    store.setMaxRows(maxRows);
    for (int i = 0; i < added; ++i)
        add(store, message(1000 + i, QString::number(i)));
    QCOMPARE(store.chunkRows(), chunkRows);

    const qint64 bound = maxRows == 0 ? TrafficStore::kRowCeiling : maxRows;
    const qint64 held = store.heldRows();
    QVERIFY(held <= bound);
    QVERIFY(held > std::min<qint64>(bound, added) - chunkRows);
    QCOMPARE(store.droppedRows(), added - held);
    QCOMPARE(store.droppedRows() % chunkRows, 0);
    QCOMPARE(store.endSerial(), added);
    QCOMPARE(store.firstSerial(), added - held);

    // The newest rows are all there, under one notice row for the others.
    const qint64 notice = store.droppedRows() > 0 ? 1 : 0;
    QCOMPARE(store.rowTotal(), held + notice);
    for (qint64 i = 0; i < held; ++i)
        compareRows(store.rowAt(notice + i), message(1000 + added - held + i, QString::number(added - held + i)));
    if (notice) {
        const TrafficRow row = store.rowAt(0);
        QCOMPARE(row.direction, Direction::Notice);
        QCOMPARE(row.text, QStringLiteral("%1 older rows dropped").arg(added - held));
        QCOMPARE(row.bytes, QByteArray());
    }
}

void tst_TrafficStore::hugeMessagesAreBoundToo()
{
    TrafficStore store(4);
    store.setMaxAsideBytes(100'000);
    const QString huge(10'000, u'y');
    for (int i = 0; i < 40; ++i)
        add(store, message(i, huge + QString::number(i)));
    // Within the bytes' bound but for the newest chunk, which always stays.
    QVERIFY(store.asideBytes() <= 100'000 + 4 * (huge.size() * 2 + 100));
    QVERIFY(store.droppedRows() > 0);
    QCOMPARE(store.rowAt(store.rowTotal() - 1).text, huge + QStringLiteral("39"));
}

void tst_TrafficStore::loweredBoundKeepsTheNewestChunk()
{
    TrafficStore store(16);
    for (int i = 0; i < 10; ++i)
        add(store, message(i, QStringLiteral("a")));
    store.setMaxRows(4);
    QVERIFY(!store.overBound());
    for (int i = 10; i < 20; ++i)
        add(store, message(i, QString::number(i)));
    // The chunk of 16 went as soon as a newer one held rows.
    QCOMPARE(store.droppedRows(), 16);
    QCOMPARE(store.heldRows(), 4);
    QCOMPARE(store.rowAt(1).text, QStringLiteral("16"));
}

void tst_TrafficStore::clearKeepsCountingSerials()
{
    TrafficStore store(4);
    store.setMaxRows(8);
    for (int i = 0; i < 11; ++i)
        add(store, message(i, QStringLiteral("a")));
    QVERIFY(store.droppedRows() > 0);
    store.clear();
    QCOMPARE(store.rowTotal(), 0);
    QCOMPARE(store.droppedRows(), 0);
    QCOMPARE(store.asideBytes(), 0);
    QCOMPARE(store.firstSerial(), 11);
    add(store, message(20, QStringLiteral("b")));
    QCOMPARE(store.rowTotal(), 1);
    QCOMPARE(store.rowAtSerial(11).text, QStringLiteral("b"));
}

// The notice of dropped rows stands above the kept rows: its time is the
// newest dropped row's, not the moment of dropping, so that a copy or a save
// never runs backwards in time.
void tst_TrafficStore::droppedRowsNoticeKeepsTheOrderOfTime()
{
    TrafficStore store(4);
    store.setMaxRows(8);
    for (int i = 0; i < 13; ++i)
        add(store, message(1000 + 10 * i, QStringLiteral("a")));
    // Chunks of one row (a bound of 8 drops at most 1 at a time): rows 0 to 4 went.
    QCOMPARE(store.droppedRows(), 5);
    const TrafficRow notice = store.rowAt(0);
    QCOMPARE(notice.direction, Direction::Notice);
    QCOMPARE(notice.time, 1000 + 10 * 4);
    for (qint64 i = 1; i < store.rowTotal(); ++i)
        QVERIFY(store.rowAt(i - 1).time <= store.rowAt(i).time);
}

// Finding and filtering read a snapshot on their own thread while the list
// goes on: rows come, the bound drops chunks, long messages are kept aside.
void tst_TrafficStore::snapshotReadsOnAnotherThreadWhileRowsComeAndGo()
{
    TrafficStore store(16);
    store.setMaxRows(64);
    const auto text = [](qint64 i) {
        return i % 9 == 0 ? QStringLiteral("long message %1 ").arg(i) + QString(40, u'-') : QStringLiteral("q");
    };
    for (qint64 i = 0; i < 60; ++i)
        add(store, message(i, text(i)));
    const TrafficStore::Snapshot snapshot = store.snapshot(store.endSerial());
    const qint64 first = snapshot.firstSerial();
    const qint64 end = snapshot.endSerial();

    TrafficMatch longOnes(TrafficFilter{{}, {}, true}, TrafficTerm::parse(QStringLiteral("long"), false));
    TrafficFilterIndex index;
    qint64 foundForward = -1;
    qint64 foundBackward = -1;
    std::thread reader([&] {
        for (int round = 0; round < 200; ++round) {
            index.clear();
            snapshot.collect(longOnes, first, end, index);
            foundForward = snapshot.find(longOnes, first + 1, end);
            foundBackward = snapshot.find(longOnes, end - 1, first - 1);
        }
    });
    for (qint64 i = 60; i < 6000; ++i)
        add(store, message(i, text(i)));
    reader.join();
    QVERIFY(store.firstSerial() > end);

    QList<qint64> expected;
    for (qint64 i = first; i < end; ++i) {
        if (i % 9 == 0)
            expected << i;
    }
    QList<qint64> collected;
    for (qint64 i = 0; i < index.size(); ++i)
        collected << index.serialAt(i, first);
    QCOMPARE(collected, expected);
    QCOMPARE(foundForward, expected.value(expected.first() == first ? 1 : 0));
    QCOMPARE(foundBackward, expected.last());
}

QTEST_GUILESS_MAIN(tst_TrafficStore)
#include "tst_TrafficStore.moc"
