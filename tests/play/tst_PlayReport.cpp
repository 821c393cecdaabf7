// SPDX-License-Identifier: MIT
#include "play/PlayReport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A report with edge values. The seed is the largest 64-bit number, the elapsed time is 83 s, and
// lift has two violations and 48 answers. Hole 12 has weight 5 and every other hole weight 1, a
// total of 29. The 50 balls split into 9 in hole 12, 1 in hole 0 and 40 out.
PlayReport sample()
{
    PlayReport r;
    r.scenario = QStringLiteral("rough");
    r.seed = 18446744073709551615ULL;
    r.timeScale = 0;
    r.gamesAsked = 10;
    r.started = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    r.ended = r.started.addSecs(83);
    r.elapsedMs = 83000;
    r.outcome = PlayReport::Outcome::Finished;
    r.why = QStringLiteral("10 games played");
    r.games = 10;
    r.ballsPlayed = 50;
    // Positional fields of a rule: id, description, on, count, first and last time, first and last
    // row, first and last text, timed, answers, median, 99th percentile and longest.
    PlayReport::Rule lift{QStringLiteral("lift"),
                          QStringLiteral("a lift in time"),
                          true,
                          2,
                          r.started.addSecs(5),
                          r.started.addSecs(70),
                          41,
                          990,
                          QStringLiteral("first"),
                          QStringLiteral("last"),
                          true,
                          48,
                          2.5,
                          9.75,
                          3001};
    // The second rule sets only id, description and on. The rest keep their defaults, so it has no
    // count and no answer times.
    r.rules = {lift, {QStringLiteral("silence"), QStringLiteral("silence"), false}};
    r.weights.fill(1);
    r.weights[12] = 5;
    r.outOdds = 0.1;
    r.holes[12] = 9;
    r.holes[0] = 1;
    r.out = 40;
    return r;
}

} // namespace

// The report as the window and the command line keep it: JSON and text, and
// a file written whole or not at all.
class tst_PlayReport : public QObject
{
    Q_OBJECT
private slots:
    void json();
    void text();
    void exitCodes();
    void savesWholeOrSaysWhy();
};

void tst_PlayReport::json()
{
    // Checks the JSON form: the seed as text, the summary and the rules.
    const QJsonObject o = sample().toJson();
    const QJsonObject summary = o.value(QStringLiteral("summary")).toObject();
    // A text: a JSON number holds no 64-bit seed exactly.
    QCOMPARE(summary.value(QStringLiteral("seed")).toString(), QStringLiteral("18446744073709551615"));
    QCOMPARE(summary.value(QStringLiteral("outcome")).toString(), QStringLiteral("finished"));
    // The violations are the sum of the rules' counts: 2 from lift and 0 from silence.
    QCOMPARE(summary.value(QStringLiteral("violations")).toInt(), 2);
    QCOMPARE(summary.value(QStringLiteral("exitCode")).toInt(), 1);
    // The time is written in ISO form with milliseconds and a Z for UTC.
    QCOMPARE(summary.value(QStringLiteral("started")).toString(), QStringLiteral("2026-12-14T10:00:00.000Z"));
    const QJsonObject lift = o.value(QStringLiteral("rules")).toArray().at(0).toObject();
    QCOMPARE(lift.value(QStringLiteral("firstRow")).toInt(), 41);
    QCOMPARE(lift.value(QStringLiteral("lastText")).toString(), QStringLiteral("last"));
    QCOMPARE(lift.value(QStringLiteral("answerTimes")).toObject().value(QStringLiteral("p99Ms")).toDouble(), 9.75);
    // A rule that is not timed has no "answerTimes" object at all.
    QVERIFY(!o.value(QStringLiteral("rules")).toArray().at(1).toObject().contains(QStringLiteral("answerTimes")));
    const QJsonArray holes = o.value(QStringLiteral("holes")).toArray();
    QCOMPARE(holes.size(), 25);
    // Hole 12 is worked through: 9 of the 50 balls, and odds of 0.9 * 5 / 29, about 0.155, because
    // outOdds 0.1 leaves 0.9 for the holes.
    QCOMPARE(holes.at(12).toObject().value(QStringLiteral("balls")).toInt(), 9);
    // Each hole's odds: its share of the weights, of the balls that stay in.
    QCOMPARE(holes.at(12).toObject().value(QStringLiteral("odds")).toDouble(), 0.9 * 5 / 29);
    QCOMPARE(o.value(QStringLiteral("out")).toObject().value(QStringLiteral("balls")).toInt(), 40);
}

void tst_PlayReport::text()
{
    // Checks the text form. Elapsed 83000 ms prints as 1:23. Holes are numbered from 1, so index
    // 12 prints as "13:": 9 of 50 balls is 18.0%, with its odds of 15.5% in brackets. "out" shows
    // 40 of 50, 80.0%, against outOdds 10.0%. The rule table has fixed-width columns, and an
    // untimed rule's line ends after its count.
    const QString text = sample().toText();
    for (const char *part :
         {"Seed:       18446744073709551615 (the same play again: --seed 18446744073709551615)",
          "Outcome:    finished: 10 games played", "Played:     10 games, 50 balls (0 extra), in 1:23", "Violations: 2",
          "Rule                      On    Count  Answers    Median       99%\n"
          "lift                      on        2       48   2.50 ms   9.75 ms\n"
          "silence                   off       0\n",
          "  first 2026-12-14 10:00:05.000 UTC (row 41): first", "  last  2026-12-14 10:01:10.000 UTC (row 990): last",
          "13:     9  18.0% (15.5%)", "out:    40  80.0% (10.0%)"})
        QVERIFY2(text.contains(QLatin1String(part)), qPrintable(part + QStringLiteral("\nin\n") + text));
    // The holes as the panel lays them out: five rows of five.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\n 1:.* 5:[^\\n]*\\n 6:"))));
}

// The exit code is 1 with violations and 0 without. CouldNotPlay gives 2 whatever the counts are.
void tst_PlayReport::exitCodes()
{
    PlayReport r = sample();
    QCOMPARE(r.exitCode(), 1);
    r.rules[0].count = 0;
    QCOMPARE(r.exitCode(), 0);
    r.outcome = PlayReport::Outcome::CouldNotPlay;
    QCOMPARE(r.exitCode(), 2);
}

// The extension picks the form: the .json file must parse back to toJson() and the .txt file must
// equal toText().
void tst_PlayReport::savesWholeOrSaysWhy()
{
    QTemporaryDir folder;
    const PlayReport r = sample();
    const QString json = folder.filePath(QStringLiteral("report.json"));
    const QString text = folder.filePath(QStringLiteral("report.txt"));
    QVERIFY(r.save(json));
    QVERIFY(r.save(text));
    QFile jsonFile(json);
    QVERIFY(jsonFile.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(jsonFile.readAll()).object(), r.toJson());
    QFile textFile(text);
    QVERIFY(textFile.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(textFile.readAll()), r.toText());
    // A folder in the way that is a file (root writes anywhere else).
    const QString blocked = folder.filePath(QStringLiteral("report.txt/inside.json"));
    QString error;
    QVERIFY(!r.save(blocked, &error));
    // The error must start with the path and ": " and must go on with a reason that is not empty.
    QVERIFY2(error.startsWith(blocked + QStringLiteral(": ")) && error.size() > blocked.size() + 2, qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_PlayReport)
#include "tst_PlayReport.moc"
