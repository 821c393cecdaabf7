// SPDX-License-Identifier: MIT
#include "prefs/PrefDictionary.h"
#include "prefs/PrefElementText.h"
#include "prefs/XMLDictionary.h"
#include "prefs/XMLPreferences.h"
#include "traffic/TrafficPreferences.h"
#include "traffic/TrafficSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A preferences file holding `value` (an element as the file writes it) under "trafficMaxRows".
QByteArray prefsFile(const QByteArray &value)
{
    // Builds a whole preferences file in which a "pumBaud" entry comes first, so the key under
    // test is never the only or the first one. `value` is spliced in raw after the
    // "trafficMaxRows" key, so prefsFile("<true/>") stores a Boolean there.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xmldict version=\"1.0\">\n"
           "\t<key>pumBaud</key>\n\t<integer>8</integer>\n"
           "\t<key>trafficMaxRows</key>\n\t" +
           value + "\n</xmldict>\n";
}

} // namespace

// A bound mistyped in the preferences file must not become no bound: what is
// not a whole number in range is replaced by the default, written back as the
// default, and named once.
class tst_TrafficSettings : public QObject
{
    Q_OBJECT
private slots:
    void maxRowsFromTheFile_data();
    void maxRowsFromTheFile();
    void ranges_data();
    void ranges();
    void integerTextOfAPlist();
};

void tst_TrafficSettings::maxRowsFromTheFile_data()
{
    // `used` is what maxRows returns. `replaced` says whether the file must be rewritten with the
    // default. `named` is text that the single notice must contain, and empty means no notice is
    // expected.
    QTest::addColumn<QByteArray>("element"); // empty: no such key
    QTest::addColumn<qint64>("used");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("named");
    // The value that every missing or rejected entry falls back to.
    const qint64 standard = 50'000'000;
    QTest::newRow("missing") << QByteArray() << standard << false << QString();
    QTest::newRow("a bound") << QByteArray("<integer>1000</integer>") << qint64(1000) << false << QString();
    // A stored 0 is taken as it stands, with no notice, like any other whole number in range.
    QTest::newRow("no bound") << QByteArray("<integer>0</integer>") << qint64(0) << false << QString();
    QTest::newRow("letters") << QByteArray("<integer>abc</integer>") << standard << true
                             << "held the integer \"abc\", not a whole number of 0 or more";
    // Trailing letters reject the whole text; it is not read as 12.
    QTest::newRow("digits and letters") << QByteArray("<integer>12abc</integer>") << standard << true
                                        << "the integer \"12abc\"";
    QTest::newRow("empty integer") << QByteArray("<integer></integer>") << standard << true << "the integer \"\"";
    QTest::newRow("a fraction") << QByteArray("<integer>2.5</integer>") << standard << true << "the integer \"2.5\"";
    // Twenty digits are past the range of a qint64, so the text is rejected rather than wrapped or
    // clipped.
    QTest::newRow("too many digits") << QByteArray("<integer>99999999999999999999</integer>") << standard << true
                                     << "the integer \"99999999999999999999\"";
    QTest::newRow("negative") << QByteArray("<integer>-5</integer>") << standard << true << "the integer \"-5\"";
    // Other element kinds are rejected even when their value would be a good bound. The notice
    // names the kind it found, as in "the text" or "the real number".
    QTest::newRow("a string") << QByteArray("<string>1000</string>") << standard << true << "the text \"1000\"";
    QTest::newRow("a real") << QByteArray("<real>1000.0</real>") << standard << true << "the real number 1000";
    QTest::newRow("a Boolean") << QByteArray("<true/>") << standard << true << "held true";
}

void tst_TrafficSettings::maxRowsFromTheFile()
{
    QFETCH(QByteArray, element);
    QFETCH(qint64, used);
    QFETCH(bool, replaced);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marquelle.pref"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // For the "missing" row, the key is renamed to "other", so the file stays well formed but has
    // no "trafficMaxRows" entry.
    file.write(element.isEmpty() ? prefsFile("<string>x</string>").replace("trafficMaxRows", "other")
                                 : prefsFile(element));
    file.close();

    XMLPreferences prefs;
    prefs.setReleaseStage(XMLPreferences::Final);
    prefs.InitPrefFile(path);
    QStringList notices;
    // std::nullopt stands for no bound given on the command line, so only the file decides.
    QCOMPARE(TrafficPreferences::maxRows(prefs, std::nullopt, &notices), used);
    // A rejected entry gives exactly one notice, and an accepted or missing one gives none.
    QCOMPARE(notices.size(), named.isEmpty() ? 0 : 1);
    if (!named.isEmpty()) {
        QVERIFY2(notices.first().startsWith(QStringLiteral("The preference \"trafficMaxRows\" held")),
                 qPrintable(notices.first()));
        QVERIFY2(notices.first().contains(named), qPrintable(notices.first()));
    }
    // Written back as the default, whatever kind the file held.
    prefs.WritePrefFile();
    PrefDictionaryPtr written = PrefDictionary::create();
    // Reloads the written file through XMLDictionary rather than XMLPreferences, so the check sees
    // what is on disk.
    QVERIFY(XMLDictionary::LoadXML(written, QFileInfo(path)));
    if (replaced) {
        // Int64 shows that a string, real or Boolean entry was replaced by an integer, not just
        // given a new value of its old kind.
        QCOMPARE(written->value(QStringLiteral("trafficMaxRows")).type(), PrefValue::Type::Int64);
        QCOMPARE(written->value(QStringLiteral("trafficMaxRows")).toInt64(), used);
        // integerText reads the element's raw text, so for a rejected entry the file must
        // literally hold "50000000".
        QCOMPARE(PrefElementText::integerText(path, QStringLiteral("trafficMaxRows")), QString::number(used));
    } else if (element.isEmpty()) {
        // Reading never stores a default.
        QVERIFY(!written->hasKey(QStringLiteral("trafficMaxRows")));
    }
    // Once replaced, the next start reads it without a word.
    XMLPreferences next;
    // A fresh reader of the same file, standing for the next start. It must get the same value
    // and, after the rewrite, no notice.
    next.setReleaseStage(XMLPreferences::Final);
    next.InitPrefFile(path);
    notices.clear();
    QCOMPARE(TrafficPreferences::maxRows(next, std::nullopt, &notices), used);
    QCOMPARE(notices, QStringList());
    // The command line's bound wins for the run.
    QCOMPARE(TrafficPreferences::maxRows(next, qint64(7), nullptr), 7);
}

void tst_TrafficSettings::ranges_data()
{
    // The number picks kMaxRows, kLogMaxBytes or kLogKeepFiles in ranges().
    QTest::addColumn<int>("setting"); // 0 rows, 1 log bytes, 2 kept files
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("used");
    QTest::newRow("log bound") << 1 << qint64(1'000'000) << qint64(1'000'000);
    QTest::newRow("log without bound") << 1 << qint64(0) << qint64(0);
    // `used` is only compared when `stored` lies within the setting's least and most. Out of
    // range, the expected value is the setting's defaultValue instead, whatever this column holds.
    QTest::newRow("log bound negative") << 1 << qint64(-1) << qint64(1);
    QTest::newRow("kept files") << 2 << qint64(9) << qint64(9);
    QTest::newRow("no kept file") << 2 << qint64(0) << qint64(4);
    QTest::newRow("far too many kept files") << 2 << qint64(100'000) << qint64(4);
}

void tst_TrafficSettings::ranges()
{
    QFETCH(int, setting);
    QFETCH(qint64, stored);
    QFETCH(qint64, used);
    const TrafficSettings::Setting &which = setting == 0   ? TrafficSettings::kMaxRows
                                            : setting == 1 ? TrafficSettings::kLogMaxBytes
                                                           : TrafficSettings::kLogKeepFiles;
    // check returns the value to use, whether the default must be written back, and a notice.
    const TrafficSettings::Checked checked = TrafficSettings::check(which, PrefValue(stored));
    // In range, the stored value is kept, nothing is written and the notice is empty. Out of
    // range, all three flip.
    const bool inRange = stored >= which.least && stored <= which.most;
    QCOMPARE(checked.value, inRange ? used : which.defaultValue);
    QCOMPARE(checked.writeDefault, !inRange);
    QCOMPARE(checked.notice.isEmpty(), inRange);
}

void tst_TrafficSettings::integerTextOfAPlist()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marquelle.pref"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A plist whose nested dictionary holds the same key with a good value, while the top-level
    // entry is " 12x", leading space included.
    file.write("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>"
               "<key>winMain</key><dict><key>trafficMaxRows</key><integer>5</integer></dict>"
               "<key>trafficMaxRows</key><integer> 12x</integer>"
               "<key>other</key><string>y</string></dict></plist>\n");
    file.close();
    // The top level's, not the nested dictionary's.
    QCOMPARE(PrefElementText::integerText(path, QStringLiteral("trafficMaxRows")), QStringLiteral(" 12x"));
    // "other" holds a string, not an integer, so no integer text is returned.
    QCOMPARE(PrefElementText::integerText(path, QStringLiteral("other")), std::nullopt);
    // A file that does not exist gives no text rather than failing.
    QCOMPARE(PrefElementText::integerText(dir.filePath(QStringLiteral("missing.pref")), QStringLiteral("other")),
             std::nullopt);
}

QTEST_GUILESS_MAIN(tst_TrafficSettings)
#include "tst_TrafficSettings.moc"
