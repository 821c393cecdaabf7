// SPDX-License-Identifier: MIT
#include "play/PlayDuration.h"
#include "play/PlayScenario.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// The scenario file: every field has a default, and a file that is not a
// scenario is refused before anything is sent, with the field named.
class tst_PlayScenario : public QObject
{
    Q_OBJECT
private slots:
    // Each refusal row gives a JSON text and the start of the reason it must be refused with.
    void refusesWithTheFieldNamed_data();
    void refusesWithTheFieldNamed();
    void readsEveryField();
    void anEmptyObjectIsTheDefaults();
    void theShippedScenariosAreScenarios_data();
    void theShippedScenariosAreScenarios();
    void aFileIsBoundedBeforeItIsRead();
    void durations_data();
    void durations();
};

void tst_PlayScenario::refusesWithTheFieldNamed_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // the start of the reason: the field's path

    QTest::newRow("not JSON") << QByteArray("{\n  \"games\": 3,\n  oops\n}") << "line 3, column ";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "a scenario is a JSON object";
    // A misspelled key is refused rather than ignored. Nested keys are named by their path joined
    // with dots.
    QTest::newRow("unknown field") << QByteArray(R"({"gmaes": 3})") << "gmaes: unknown field";
    QTest::newRow("unknown nested field")
        << QByteArray(R"({"player": {"beforeGame": {"coinz": [1, 2]}}})") << "player.beforeGame.coinz: unknown field";
    QTest::newRow("wrong type") << QByteArray(R"({"games": "three"})") << "games: must be a whole number";
    // A number with a fraction is refused with the same reason as text.
    QTest::newRow("not whole") << QByteArray(R"({"games": 2.5})") << "games: must be a whole number";
    QTest::newRow("no games") << QByteArray(R"({"games": 0})") << "games: must be from 1";
    // 26 balls is refused; 25 is the most, the same as the count of hole weights.
    QTest::newRow("balls beyond the holes")
        << QByteArray(R"({"game": {"balls": 26}})") << "game.balls: must be from 1 to 25";
    // List items are named by index. "." at index 0 passes, and "A" at index 1 is refused.
    QTest::newRow("a start that is no control")
        << QByteArray(R"({"game": {"start": [".", "A"]}})") << "game.start[1]: must be one of the player's controls";
    // A time range is a two-number list, least first. A reversed range names both values, and a
    // list of one is refused for its shape.
    QTest::newRow("range upside down") << QByteArray(R"({"timing": {"shootMs": [900, 100]}})")
                                       << "timing.shootMs: the least (900) is more than the most (100)";
    QTest::newRow("range of one") << QByteArray(R"({"timing": {"rollMs": [100]}})")
                                  << "timing.rollMs: must be [least, most]";
    QTest::newRow("negative time") << QByteArray(R"({"timing": {"liftMs": [-1, 10]}})")
                                   << "timing.liftMs[0]: must be from 0";
    QTest::newRow("odds above 1") << QByteArray(R"({"playfield": {"outOdds": 1.5}})")
                                  << "playfield.outOdds: must be from 0 to 1";
    // Exactly 25 weights are needed. A negative one is named by its index, and a list that is all
    // zero is refused as a whole.
    QTest::newRow("24 weights")
        << QByteArray(R"({"playfield": {"holeWeights": [1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]}})")
        << "playfield.holeWeights: must be a list of 25 numbers";
    QTest::newRow("a negative weight")
        << QByteArray(R"({"playfield": {"holeWeights": [1,1,1,-2,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]}})")
        << "playfield.holeWeights[3]: must be 0 or from";
    QTest::newRow("no weight at all")
        << QByteArray(R"({"playfield": {"holeWeights": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}})")
        << "playfield.holeWeights: at least one hole";
    // A coin range going past 100 is refused.
    QTest::newRow("too many coins") << QByteArray(R"({"player": {"betweenBalls": {"coins": [0, 1000]}}})")
                                    << "player.betweenBalls.coins: at most 100 coins";
    // The keys under "rules" are the built-in rule ids; "lifts" is not one of them.
    QTest::newRow("a rule unknown") << QByteArray(R"({"rules": {"lifts": {"on": false}}})")
                                    << "rules.lifts: unknown field";
    QTest::newRow("a rule's switch") << QByteArray(R"({"rules": {"silence": {"on": "yes"}}})")
                                     << "rules.silence.on: must be true or false";
    // A rule's time must be at least 1 ms.
    QTest::newRow("a rule's time of 0") << QByteArray(R"({"rules": {"lift": {"withinMs": 0}}})")
                                        << "rules.lift.withinMs: must be from 1";
    QTest::newRow("what the balls byte counts") << QByteArray(R"({"rules": {"balls-byte": {"counts": "all"}}})")
                                                << "rules.balls-byte.counts: must be \"played\" or \"in-holes\"";
    // A missing id gets the same reason as an id of the wrong length.
    QTest::newRow("expectation without id")
        << QByteArray(R"({"expectations": [{"after": "8", "expect": "7"}]})") << "expectations[0].id: must be 1 to 40";
    // An expectation's id may not reuse a built-in rule's id, and the second of two equal ids is
    // the one named.
    QTest::newRow("expectation with a built-in id")
        << QByteArray(R"({"expectations": [{"id": "lift", "after": "8", "expect": "7"}]})")
        << "expectations[0].id: \"lift\" is a built-in rule's id";
    QTest::newRow("expectation twice")
        << QByteArray(
               R"({"expectations": [{"id": "a", "after": "8", "expect": "7"}, {"id": "a", "after": "9", "expect": "5"}]})")
        << "expectations[1].id: \"a\" is used twice";
    QTest::newRow("expectation without what to expect")
        << QByteArray(R"({"expectations": [{"id": "a", "after": "8"}]})")
        << "expectations[0].expect: must name a message";
    // A "never" expectation takes only "while", and its phase must be a known one.
    QTest::newRow("never with after")
        << QByteArray(R"({"expectations": [{"id": "a", "never": "l", "while": "tilted", "after": "t"}]})")
        << "expectations[0]: \"never\" goes with \"while\" only";
    QTest::newRow("never while nothing known")
        << QByteArray(R"({"expectations": [{"id": "a", "never": "l", "while": "sleeping"}]})")
        << "expectations[0].while: must be one of";
    // A name in angle brackets in "after" must be a known class. "<roll-over>" is accepted in
    // readsEveryField.
    QTest::newRow("a class unknown") << QByteArray(
                                            R"({"expectations": [{"id": "a", "after": "<lamp>", "expect": "7"}]})")
                                     << "expectations[0].after: unknown class <lamp>";
    // A seed may be a number or text, but it must be whole, not negative, and fit 64 bits: the
    // text here is one more than the largest 64-bit value.
    QTest::newRow("seed with a fraction") << QByteArray(R"({"seed": 1.5})") << "seed: must be a whole number";
    QTest::newRow("seed past 64 bits") << QByteArray(R"({"seed": "18446744073709551616"})")
                                       << "seed: must be a whole number";
    QTest::newRow("seed negative") << QByteArray(R"({"seed": -3})") << "seed: must be a whole number";
    QTest::newRow("duration nonsense") << QByteArray(R"({"duration": "a while"})")
                                       << "duration: \"a while\" is not a duration";
    // timeScale must be from 0 to 1000, and giveUpMs must be at least 100.
    QTest::newRow("speed too high") << QByteArray(R"({"timeScale": 5000})") << "timeScale: must be from 0 to 1000";
    QTest::newRow("give up too soon") << QByteArray(R"({"giveUpMs": 10})") << "giveUpMs: must be from 100";
}

// Only the start of the reason is compared, so the wording after the field's path may change
// freely.
void tst_PlayScenario::refusesWithTheFieldNamed()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString reason;
    QVERIFY(!PlayScenario::fromJson(json, QStringLiteral("x"), &reason));
    QVERIFY2(reason.startsWith(error), qPrintable(reason));
}

// One file that sets every field to a value other than its default. Some checks below: the seed as
// text keeps the full 64-bit value. "1h30m" gives 3600000 + 1800000 = 5400000 ms. Weights may be
// zero or have a fraction.
void tst_PlayScenario::readsEveryField()
{
    const QByteArray json = R"({
        "name": "mine", "description": "a test", "seed": "18446744073709551615", "games": 7, "duration": "1h30m",
        "timeScale": 0, "stopOnViolation": true, "giveUpMs": 5000,
        "game": {"balls": 3, "extraBalls": 2, "start": ["0", "."]},
        "timing": {"liftMs": [1, 2], "shootMs": [3, 4], "rollMs": [5, 6], "pressMs": [7, 8], "betweenGamesMs": [9, 10]},
        "playfield": {"holeWeights": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24.5],
                      "outOdds": 0.5, "yellowRollOverOdds": 0.25, "redRollOverOdds": 0.125},
        "player": {"beforeGame": {"coins": [2, 3], "tenCredits": 0.1, "feature": 0.2, "playerButton": 0.3,
                                  "knob": 0.4, "golden": 0.5},
                   "betweenBalls": {"coins": [0, 1]}, "liftButtonWhenLate": 0.6, "lateAfterMs": 700, "tilt": 0.7},
        "faults": {"ballLost": 0.01, "ballStuck": 0.02, "stuckMs": [10, 20], "bounce": 0.03, "bounceMs": [1, 2], "tilt": 0.04},
        "rules": {"probe": {"on": false, "withinMs": 11}, "lift": {"withinMs": 12},
                  "lift-while-ball-in-play": {"on": false}, "lifts-per-game": {"on": false},
                  "balls-byte": {"counts": "in-holes", "windowMs": 13}, "silence": {"withinMs": 14},
                  "game-end": {"withinMs": 15, "open": false}},
        "expectations": [{"id": "lamp", "after": "<roll-over>", "expect": "7", "withinMs": 16},
                         {"id": "tilted", "never": "l", "while": "tilted"}]
    })";
    QString error;
    const std::optional<PlayScenario> read = PlayScenario::fromJson(json, QStringLiteral("file"), &error);
    QVERIFY2(read, qPrintable(error));
    const PlayScenario &s = *read;
    QCOMPARE(s.name, QStringLiteral("mine"));
    QCOMPARE(*s.seed, 18446744073709551615ULL);
    QCOMPARE(*s.games, 7);
    QCOMPARE(*s.durationMs, 5400000);
    QCOMPARE(s.timeScale, 0.0);
    QVERIFY(s.stopOnViolation);
    QCOMPARE(s.giveUpMs, 5000);
    QCOMPARE(s.game.balls, 3);
    QCOMPARE(s.game.extraBalls, 2);
    QCOMPARE(s.game.start, (QStringList{"0", "."}));
    QCOMPARE(s.timing.betweenGamesMs.max, 10);
    QCOMPARE(s.playfield.holeWeights[24], 24.5);
    QCOMPARE(s.playfield.redRollOverOdds, 0.125);
    QCOMPARE(s.player.beforeGame.golden, 0.5);
    QCOMPARE(s.player.betweenBalls.coins.max, 1);
    QCOMPARE(s.player.lateAfterMs, 700);
    QCOMPARE(s.faults.bounceMs.max, 2);
    QCOMPARE(s.faults.tilt, 0.04);
    QVERIFY(!s.rules.probe.on);
    QCOMPARE(s.rules.probe.withinMs, 11);
    QVERIFY(!s.rules.liftWhileBallInPlay && !s.rules.liftsPerGame);
    QCOMPARE(s.rules.ballsByte.counts, PlayScenario::BallsCount::InHoles);
    QCOMPARE(s.rules.silence.withinMs, 14);
    // game-end's "open": false is read through to the scenario.
    QVERIFY(!s.rules.gameEnd.open);
    QCOMPARE(s.expectations.size(), 2);
    QCOMPARE(s.expectations[0].after, QStringLiteral("<roll-over>"));
    // The second expectation, written with "never" and "while", reads as kind Never in the Tilted
    // phase.
    QCOMPARE(s.expectations[1].kind, PlayScenario::Expectation::Kind::Never);
    QCOMPARE(s.expectations[1].phase, PlayScenario::Phase::Tilted);
}

// With no "name" field, the name is the one passed in. Seed, games and duration stay unset. A null
// error pointer is accepted when the read succeeds.
void tst_PlayScenario::anEmptyObjectIsTheDefaults()
{
    const std::optional<PlayScenario> read = PlayScenario::fromJson("{}", QStringLiteral("plain"), nullptr);
    QVERIFY(read);
    QCOMPARE(read->name, QStringLiteral("plain"));
    QVERIFY(!read->seed && !read->games && !read->durationMs);
    QCOMPARE(read->game.balls, 5);
    QCOMPARE(read->game.start, QStringList{"."});
    QVERIFY(read->rules.lift.on);
}

// One row per .json file in the source tree's scenarios folder, named by the file; fewer than
// three files fails at once.
void tst_PlayScenario::theShippedScenariosAreScenarios_data()
{
    QTest::addColumn<QString>("file");
    const QDir folder(QStringLiteral(MARQUELLE_SOURCE_DIR "/resources/scenarios"));
    const QStringList files = folder.entryList({QStringLiteral("*.json")});
    QVERIFY(files.size() >= 3);
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << folder.filePath(file);
}

void tst_PlayScenario::theShippedScenariosAreScenarios()
{
    QFETCH(QString, file);
    QString error;
    const std::optional<PlayScenario> read = PlayScenario::load(file, &error);
    QVERIFY2(read, qPrintable(error));
    // A shipped file's scenario name must match its file name without the extension.
    QCOMPARE(read->name, QFileInfo(file).completeBaseName());
}

// load checks what the path is, and how large, before parsing. The text is kMaxFileBytes of 'x'
// plus its wrapping, so it is just over the limit that the reason names as 1048576 bytes.
void tst_PlayScenario::aFileIsBoundedBeforeItIsRead()
{
    QTemporaryDir folder;
    const QString big = folder.filePath(QStringLiteral("big.json"));
    QFile file(big);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Valid JSON all the same: a long name.
    const QByteArray json = "{\"description\": \"" + QByteArray(PlayScenario::kMaxFileBytes, 'x') + "\"}";
    QCOMPARE(file.write(json), json.size());
    file.close();
    QString error;
    QVERIFY(!PlayScenario::load(big, &error));
    QVERIFY2(error.contains(QStringLiteral("larger than 1048576 bytes")), qPrintable(error));
    // A folder, a named pipe and a missing file are each refused. The first two have reasons at
    // the end; the missing file's reason starts with its path.
    QVERIFY(!PlayScenario::load(folder.path(), &error));
    QVERIFY2(error.endsWith(QStringLiteral("is a folder")), qPrintable(error));
    // A named pipe would hold the reader up until someone writes to it.
    const QString pipe = folder.filePath(QStringLiteral("pipe.json"));
    // mkfifo is POSIX, so this test builds only where sys/stat.h provides it.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(!PlayScenario::load(pipe, &error));
    QVERIFY2(error.endsWith(QStringLiteral("is not a regular file")), qPrintable(error));
    QVERIFY(!PlayScenario::load(folder.filePath(QStringLiteral("missing.json")), &error));
    QVERIFY2(error.startsWith(folder.filePath(QStringLiteral("missing.json"))), qPrintable(error));
}

// A bare number is seconds; h, m, s and ms may be joined largest first. Zero, empty text, words,
// units out of order and more than a year (9000 h against about 8760 h) are all refused.
void tst_PlayScenario::durations_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("ms"); // -1: refused
    QTest::newRow("seconds") << "90" << qint64(90000);
    QTest::newRow("with s") << "90s" << qint64(90000);
    QTest::newRow("minutes") << "10m" << qint64(600000);
    QTest::newRow("hours and minutes") << "1h30m" << qint64(5400000);
    QTest::newRow("milliseconds") << "250ms" << qint64(250);
    QTest::newRow("zero") << "0s" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("words") << "soon" << qint64(-1);
    QTest::newRow("order") << "30m1h" << qint64(-1);
    QTest::newRow("over a year") << "9000h" << qint64(-1);
}

void tst_PlayScenario::durations()
{
    QFETCH(QString, text);
    QFETCH(qint64, ms);
    // value_or(-1) turns a refused duration into the rows' -1.
    QCOMPARE(PlayDuration::parseMs(text).value_or(-1), ms);
}

QTEST_GUILESS_MAIN(tst_PlayScenario)
#include "tst_PlayScenario.moc"
