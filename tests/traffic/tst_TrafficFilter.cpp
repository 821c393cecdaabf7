// SPDX-License-Identifier: MIT
#include "traffic/TrafficFilter.h"
#include "traffic/TrafficFind.h"
#include "traffic/TrafficModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

using Row = TrafficRow;
using D = Row::Direction;
using L = Row::Link;

// The rows a model shows, as "<q", ">H", "!notice" with the link's first letter: "<lq".
QStringList shownRows(const TrafficModel &model)
{
    // Rows not received or sent are marked '!', and any link but local or serial is 'p'. That is
    // why rows from addReceived/addSent show as "<p" and ">p".
    QStringList rows;
    for (int i = 0; i < model.rowCount(); ++i) {
        const Row row = model.rowAt(i);
        const char direction = row.direction == D::Received ? '<' : row.direction == D::Sent ? '>' : '!';
        const char link = row.link == L::Local ? 'l' : row.link == L::Serial ? 's' : 'p';
        rows << QString(QChar(direction)) + QChar(link) + row.text;
    }
    return rows;
}

// A small session over both links, with the panel's own rows and a notice.
void addSession(TrafficModel &model)
{
    // Eight rows, at indexes 0 to 7: "q" is 3, the 0xB3 character 5, the notice 6 and "Q" 7. The
    // find tests below count on these places.
    model.add(D::Sent, L::Local, Row::Origin::Auto, QStringLiteral("?"), TrafficStore::Bytes::Utf8);
    model.add(D::Received, L::Local, Row::Origin::Auto, QStringLiteral("{PalmSprings}"), TrafficStore::Bytes::Utf8);
    model.add(D::Sent, L::Local, Row::Origin::User, QStringLiteral("H"), TrafficStore::Bytes::Utf8);
    model.add(D::Received, L::Local, Row::Origin::Auto, QStringLiteral("q"), TrafficStore::Bytes::Utf8);
    model.add(D::Received, L::Panel, Row::Origin::Auto, QStringLiteral("7"), TrafficStore::Bytes::Utf8);
    // The serial rows keep Latin-1 bytes, so a hexadecimal term can match the byte 0xB3.
    model.add(D::Received, L::Serial, Row::Origin::Auto, QString(QChar(0xB3)), TrafficStore::Bytes::Latin1);
    model.add(D::Notice, L::Serial, Row::Origin::Auto, QStringLiteral("3 bytes dropped"), TrafficStore::Bytes::None);
    model.add(D::Received, L::Serial, Row::Origin::Auto, QStringLiteral("Q"), TrafficStore::Bytes::Latin1);
    model.publish();
}

// The third argument sets whether the model's term is applied. The term alone filters nothing.
TrafficFilter filter(std::optional<D> direction, std::optional<L> link, bool matching = false)
{
    return TrafficFilter{direction, link, matching};
}

} // namespace

// Registered so TrafficFilter can be a QTest data column.
Q_DECLARE_METATYPE(TrafficFilter)

class tst_TrafficFilter : public QObject
{
    Q_OBJECT
private slots:
    void terms_data();
    void terms();
    void filtersShowTheirRows_data();
    void filtersShowTheirRows();
    void rowsArrivingAreFilteredAsTheyCome();
    void droppedRowsLeaveTheFilteredRows();
    void shownRowsAreWhatCopyAndSaveTake();
    void modelContractWithAFilter();
    void fourBytesAShownRow();
    void findGoesBothWaysAndWraps();
    void findLooksOnlyAmongShownRows();
    void aNewSearchCancelsTheRunningOne();
};

void tst_TrafficFilter::terms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<bool>("valid");
    QTest::newRow("text, any case") << "palm" << false << false << "{PalmSprings}" << true << true;
    QTest::newRow("text, case matched") << "palm" << false << true << "{PalmSprings}" << false << true;
    QTest::newRow("one character, other case") << "q" << false << false << "Q" << true << true;
    QTest::newRow("one character, case matched") << "q" << false << true << "Q" << false << true;
    // In text, "\xB3" stands for that one character and "\\" for one backslash. A backslash before
    // anything else stays as it is.
    QTest::newRow("escaped balls byte in text") << "\\xB3" << false << false << QString(QChar(0xB3)) << true << true;
    QTest::newRow("escaped backslash") << "\\\\" << false << false << "\\" << true << true;
    QTest::newRow("lone backslash stands for itself") << "a\\b" << false << false << "a\\b" << true << true;
    // In hexadecimal, digit pairs are compared with the message's bytes, in order. "50 7B" does
    // not match because '{' comes before 'P'.
    QTest::newRow("hex digits") << "B3" << true << false << QString(QChar(0xB3)) << true << true;
    QTest::newRow("hex, lower case, spaced") << "7b 50" << true << false << "{PalmSprings}" << true << true;
    QTest::newRow("hex escapes") << "\\x7B\\x50" << true << false << "{PalmSprings}" << true << true;
    QTest::newRow("hex not in the message") << "50 7B" << true << false << "{PalmSprings}" << false << true;
    // "71" is the byte of 'q', so it matches even though the text holds no digits.
    QTest::newRow("hex, the text's letters are not digits") << "71" << true << false << "q" << true << true;
    // U+20AC is matched by "AC", its low byte, the byte a character is shown by.
    QTest::newRow("hex, a character's low byte as shown") << "AC" << true << false << QString(QChar(0x20AC)) << true
                                                          << true;
    // An odd number of digits or a non-hex letter makes the term invalid. It still matches nothing
    // and is not empty.
    QTest::newRow("hex, half a byte") << "B" << true << false << "q" << false << false;
    QTest::newRow("hex, not a digit") << "qq" << true << false << "qq" << false << false;
}

void tst_TrafficFilter::terms()
{
    QFETCH(QString, typed);
    QFETCH(bool, hex);
    QFETCH(bool, matchCase);
    QFETCH(QString, message);
    QFETCH(bool, matches);
    QFETCH(bool, valid);
    // Case sensitivity is given when parsing, so one parsed term keeps it for every row it is
    // matched against.
    const TrafficTerm term = TrafficTerm::parse(typed, hex, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    QCOMPARE(term.isValid(), valid);
    QVERIFY(!term.isEmpty());
    // The second argument marks the message as a notice. A notice is matched by its text only,
    // never by hexadecimal.
    QCOMPARE(term.matches(message, false), matches);
    // A message of one character is decided the quick way, the same way.
    if (message.size() == 1)
        QCOMPARE(term.matchesSingle(message.front().unicode(), false), matches);
    // A notice is found by its text, never by hexadecimal.
    QCOMPARE(term.matches(message, true), matches && !hex);
}

void tst_TrafficFilter::filtersShowTheirRows_data()
{
    QTest::addColumn<TrafficFilter>("filter");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("received") << filter(D::Received, {}) << QString()
                              << QStringList{"<l{PalmSprings}", "<lq", "<p7", "<s\u00B3", "<sQ"};
    QTest::newRow("sent") << filter(D::Sent, {}) << QString() << QStringList{">l?", ">lH"};
    QTest::newRow("notices") << filter(D::Notice, {}) << QString() << QStringList{"!s3 bytes dropped"};
    QTest::newRow("serial link") << filter({}, L::Serial) << QString()
                                 << QStringList{"<s\u00B3", "!s3 bytes dropped", "<sQ"};
    QTest::newRow("the panel itself") << filter({}, L::Panel) << QString() << QStringList{"<p7"};
    QTest::newRow("received on the local link") << filter(D::Received, L::Local) << QString()
                                                << QStringList{"<l{PalmSprings}", "<lq"};
    QTest::newRow("rows holding q, any case") << filter({}, {}, true) << "q" << QStringList{"<lq", "<sQ"};
    QTest::newRow("received serial rows holding q") << filter(D::Received, L::Serial, true) << "q"
                                                    << QStringList{"<sQ"};
    // A term is set, but the filter does not ask for it, so the sent rows show without regard to
    // "q".
    QTest::newRow("term without asking for it") << filter(D::Sent, {}) << "q" << QStringList{">l?", ">lH"};
    QTest::newRow("notice text") << filter({}, {}, true) << "dropped" << QStringList{"!s3 bytes dropped"};
}

void tst_TrafficFilter::filtersShowTheirRows()
{
    QFETCH(TrafficFilter, filter);
    QFETCH(QString, term);
    QFETCH(QStringList, rows);
    TrafficModel model;
    addSession(model);
    QSignalSpy changed(&model, &TrafficModel::filterChanged);
    // Setting the term emits nothing here, and only the filter change emits filterChanged. That
    // signal may already have come synchronously, hence the count check before waiting.
    model.setTerm(TrafficTerm::parse(term, false));
    model.setFilter(filter);
    // Read on a thread of its own; the model shows what it showed meanwhile.
    QVERIFY(changed.count() == 1 || changed.wait(5000));
    QCOMPARE(shownRows(model), rows);
    QCOMPARE(model.shownFilter(), filter);

    // Every row again.
    model.setFilter({});
    // The empty filter shows all eight rows again, after a second filterChanged.
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(model.rowCount(), 8);
}

void tst_TrafficFilter::rowsArrivingAreFilteredAsTheyCome()
{
    TrafficModel model;
    addSession(model);
    QSignalSpy changed(&model, &TrafficModel::filterChanged);
    model.setFilter(filter(D::Sent, {}));
    QVERIFY(changed.wait(5000));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy listed(&model, &TrafficModel::rowsListed);
    model.addReceived(QStringLiteral("q"));
    model.addSent(QStringLiteral("a"));
    model.addReceived(QStringLiteral("7"));
    model.addSent(QStringLiteral("b"));
    model.publish();
    // One insertion of the two sent rows, at the end of the shown rows.
    QCOMPARE(inserted.count(), 1);
    // The two new sent rows are inserted once, as rows 2 to 3 after ">l?" and ">lH". The received
    // rows added with them cause no insertion.
    QCOMPARE(inserted.at(0).at(1).toInt(), 2);
    QCOMPARE(inserted.at(0).at(2).toInt(), 3);
    QCOMPARE(shownRows(model), (QStringList{">l?", ">lH", ">pa", ">pb"}));
    // The log still hears of every row, by its place among all rows.
    QCOMPARE(listed.count(), 1);
    // rowsListed gives the new rows' places among all rows, 8 to 11, whatever the filter shows.
    QCOMPARE(listed.at(0).at(0).toInt(), 8);
    QCOMPARE(listed.at(0).at(1).toInt(), 11);
    QCOMPARE(model.rows().rowAt(11).text, QStringLiteral("b"));
}

void tst_TrafficFilter::droppedRowsLeaveTheFilteredRows()
{
    TrafficModel model;
    // With 16 rows at most, most of the 100 rows added are dropped, and the tester checks every
    // removal and insertion the model signals while that happens.
    model.setMaxRows(16);
    QSignalSpy changed(&model, &TrafficModel::filterChanged);
    model.setTerm(TrafficTerm::parse(QStringLiteral("x"), false));
    model.setFilter(filter({}, {}, true));
    QVERIFY(changed.count() == 1 || changed.wait(5000));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Every fifth row holds the term.
    for (int i = 0; i < 100; ++i) {
        model.addReceived(i % 5 == 0 ? QStringLiteral("x%1").arg(i) : QStringLiteral("q"));
        // Publishing every seventh row drops rows in batches of varied size, not one by one.
        if (i % 7 == 0)
            model.publish();
    }
    model.publish();
    QVERIFY(model.rows().droppedRows() > 0);
    const qint64 first = model.rows().firstSerial();
    // The dropped rows' notice stays on top with any filter that shows notices.
    QStringList expected{QStringLiteral("!p") + TrafficStore::droppedNoticeText(model.rows().droppedRows())};
    for (qint64 serial = first; serial < 100; ++serial) {
        if (serial % 5 == 0)
            expected << QStringLiteral("<px%1").arg(serial);
    }
    QCOMPARE(shownRows(model), expected);
    model.setFilter(filter(D::Notice, {}));
    QVERIFY(changed.wait(5000));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.rowAt(0).text, TrafficStore::droppedNoticeText(model.rows().droppedRows()));
}

void tst_TrafficFilter::shownRowsAreWhatCopyAndSaveTake()
{
    TrafficModel model;
    addSession(model);
    const TrafficRows &shown = model.shownRows();
    // The shown rows are one object that follows the filter, so the same reference holds 8 rows
    // and then 3.
    QCOMPARE(shown.rowTotal(), 8);
    const qint64 unfilteredEnd = shown.endSerial();
    QSignalSpy changed(&model, &TrafficModel::filterChanged);
    model.setFilter(filter({}, L::Serial));
    QVERIFY(changed.wait(5000));
    QCOMPARE(shown.rowTotal(), 3);
    QCOMPARE(shown.rowAt(2).text, QStringLiteral("Q"));
    // A save under way when the filter changed sees its rows go, never
    // another filter's rows under the same serials.
    QVERIFY(shown.firstSerial() >= unfilteredEnd);
    QCOMPARE(shown.endSerial() - shown.firstSerial(), 3);
    // The three serial rows are the 0xB3 character, the notice and "Q", so the one after the first
    // is the notice.
    QCOMPARE(shown.rowAtSerial(shown.firstSerial() + 1).text, QStringLiteral("3 bytes dropped"));
}

void tst_TrafficFilter::modelContractWithAFilter()
{
    TrafficModel model;
    model.setMaxRows(64);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &TrafficModel::filterChanged);
    for (int round = 0; round < 3; ++round) {
        // Rounds switch filters and clear the model, over a 64-row bound with publishes every
        // eleventh row, while the tester checks the model's signals throughout.
        model.setFilter(round == 1 ? filter(D::Sent, {}) : filter(D::Received, L::Panel));
        QVERIFY(changed.wait(5000));
        for (int i = 0; i < 300; ++i) {
            if (i % 3)
                model.addReceived(QStringLiteral("q"));
            else
                model.addSent(QStringLiteral("H"));
            if (i % 11 == 0)
                model.publish();
        }
        model.publish();
        model.clear();
    }
}

// The filter's index holds 4 bytes a shown row, in blocks that fill as rows come.
void tst_TrafficFilter::fourBytesAShownRow()
{
    TrafficModel model;
    // With 0 set, all million rows stay held here, as the count after filtering shows.
    model.setMaxRows(0);
    constexpr int kRows = 1'000'000;
    for (int i = 0; i < kRows; ++i)
        model.add(i % 2 ? D::Sent : D::Received, L::Serial, Row::Origin::Auto, QStringLiteral("q"),
                  TrafficStore::Bytes::Latin1);
    model.publish();
    QSignalSpy changed(&model, &TrafficModel::filterChanged);
    model.setFilter(filter(D::Sent, {}));
    QVERIFY(changed.wait(10000));
    QCOMPARE(model.rowCount(), kRows / 2);
    // Half a million shown rows at 4 bytes each, plus at most one partly filled block of
    // kBlockEntries entries.
    QVERIFY2(model.filterBytes() <= qint64(kRows / 2) * 4 + TrafficFilterIndex::kBlockEntries * 4,
             qPrintable(QString::number(model.filterBytes())));
}

void tst_TrafficFilter::findGoesBothWaysAndWraps()
{
    TrafficModel model;
    addSession(model);
    TrafficFind find(model);
    QSignalSpy found(&find, &TrafficFind::found);
    QSignalSpy notFound(&find, &TrafficFind::notFound);
    const TrafficTerm q = TrafficTerm::parse(QStringLiteral("q"), false);
    struct Step {
        int from;
        bool including;
        TrafficFind::Way way;
        int row;
        bool wrapped;
    };
    // With "q" at row 3 and "Q" at 7: from -1 forward finds 3; from 3 inclusive finds 3 again;
    // from 3 exclusive finds 7; from 7 forward wraps to 3; from 3 backward wraps to 7; from -1
    // backward starts at the end, giving 7.
    const Step steps[] = {
        {-1, true, TrafficFind::Way::Forward, 3, false}, {3, true, TrafficFind::Way::Forward, 3, false},
        {3, false, TrafficFind::Way::Forward, 7, false}, {7, false, TrafficFind::Way::Forward, 3, true},
        {3, false, TrafficFind::Way::Backward, 7, true}, {7, false, TrafficFind::Way::Backward, 3, false},
        {-1, true, TrafficFind::Way::Backward, 7, false},
    };
    for (const Step &step : steps) {
        found.clear();
        find.find(q, step.from, step.including, step.way);
        QVERIFY(found.wait(5000));
        QCOMPARE(found.at(0).at(0).toInt(), step.row);
        QCOMPARE(found.at(0).at(1).toBool(), step.wrapped);
    }
    // Hex B3 matches the byte of row 5.
    find.find(TrafficTerm::parse(QStringLiteral("B3"), true), 0, true, TrafficFind::Way::Forward);
    QVERIFY(found.wait(5000));
    QCOMPARE(found.last().at(0).toInt(), 5);
    find.find(TrafficTerm::parse(QStringLiteral("nowhere"), false), 0, true, TrafficFind::Way::Forward);
    // A term in no row gives notFound instead of found.
    QVERIFY(notFound.wait(5000));
}

void tst_TrafficFilter::findLooksOnlyAmongShownRows()
{
    TrafficModel model;
    addSession(model);
    QSignalSpy changed(&model, &TrafficModel::filterChanged);
    model.setFilter(filter({}, L::Serial));
    QVERIFY(changed.wait(5000));
    TrafficFind find(model);
    QSignalSpy found(&find, &TrafficFind::found);
    // The local link's "q" is not shown: the serial "Q" is found, as the filter's row 2.
    find.find(TrafficTerm::parse(QStringLiteral("q"), false), -1, true, TrafficFind::Way::Forward);
    QVERIFY(found.wait(5000));
    // Row indexes from find are places among the shown rows: under the serial filter "Q" is row 2,
    // not 7.
    QCOMPARE(found.at(0).at(0).toInt(), 2);
    QCOMPARE(model.rowAt(2).text, QStringLiteral("Q"));
}

void tst_TrafficFilter::aNewSearchCancelsTheRunningOne()
{
    TrafficModel model;
    model.setMaxRows(0);
    // Three million rows before "Z" make the first search long enough to still be running when the
    // second one starts.
    for (int i = 0; i < 3'000'000; ++i)
        model.addReceived(QStringLiteral("q"));
    model.addReceived(QStringLiteral("Z"));
    model.addReceived(QStringLiteral("Y"));
    model.publish();
    TrafficFind find(model);
    QSignalSpy found(&find, &TrafficFind::found);
    QSignalSpy notFound(&find, &TrafficFind::notFound);
    find.find(TrafficTerm::parse(QStringLiteral("Z"), false), 0, true, TrafficFind::Way::Forward);
    find.find(TrafficTerm::parse(QStringLiteral("Y"), false), 0, true, TrafficFind::Way::Forward);
    QVERIFY(found.wait(10000));
    // Only the last search answers; the first was let go.
    QVERIFY(!find.isRunning());
    QCOMPARE(found.count(), 1);
    QCOMPARE(notFound.count(), 0);
    // Only "Y", at 3,000,001, is answered. The first search, for "Z", reports nothing at all,
    // neither found nor not found.
    QCOMPARE(found.at(0).at(0).toInt(), 3'000'001);
}

QTEST_GUILESS_MAIN(tst_TrafficFilter)
#include "tst_TrafficFilter.moc"
