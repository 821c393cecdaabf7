// SPDX-License-Identifier: MIT
#include "play/PlayPlayfield.h"
#include "play/PlayRandom.h"

#include <QTest>

#include <numeric>

namespace {

// The 99.9th percentile of the chi-square distribution: a fair choice stays
// below it but once in a thousand seeds.
double chiSquareLimit(int degrees)
{
    // For 24 and for fewer degrees as the tests use them.
    switch (degrees) {
    // Table values of the 99.9th percentile: 51.18 for 24 degrees, 43.82 for 19, which are the
    // free holes minus one with all 25 free or five held.
    case 24:
        return 51.18;
    case 19:
        return 43.82;
    // Any other count gives 0, which no chi-square sum is below, so the check fails.
    default:
        return 0;
    }
}

// Sets bit n for hole n; bit 0 stays clear, since choose returns 0 for a ball that goes out.
// held({1, 7}) is 0x82.
quint32 held(std::initializer_list<int> holes)
{
    quint32 bits = 0;
    for (int hole : holes)
        bits |= quint32(1) << hole;
    return bits;
}

} // namespace

// Where the balls fall: by the scenario's weights, never into a hole that
// holds a ball, through the ball return by its odds.
class tst_PlayPlayfield : public QObject
{
    Q_OBJECT
private slots:
    void holesFollowTheWeights_data();
    void holesFollowTheWeights();
    void aFullBoardSendsTheBallOut();
    void theBallReturnByItsOdds();
    void countsTheGamesBalls();
};

void tst_PlayPlayfield::holesFollowTheWeights_data()
{
    QTest::addColumn<QList<double>>("weights");
    QTest::addColumn<quint32>("holesDown");

    QList<double> uneven;
    for (int i = 0; i < PlayScenario::kHoles; ++i)
        uneven << 1.0 + (i % 5) * 0.75 + (i == 12 ? 4.0 : 0.0);
    QTest::newRow("uneven weights, every hole free") << uneven << quint32(0);
    QTest::newRow("uneven weights, five holes held") << uneven << held({1, 7, 13, 19, 25});
    QList<double> fractions;
    for (int i = 0; i < PlayScenario::kHoles; ++i)
        fractions << 0.001 * (i + 1);
    QTest::newRow("small fractional weights") << fractions << quint32(0);
}

void tst_PlayPlayfield::holesFollowTheWeights()
{
    QFETCH(QList<double>, weights);
    QFETCH(quint32, holesDown);
    PlayScenario::Playfield odds;
    std::copy(weights.cbegin(), weights.cend(), odds.holeWeights.begin());
    odds.outOdds = 0;
    const auto whole = PlayPlayfield::wholeWeights(odds);
    // A fixed seed: whether the sum stays below the limit is then the same on every run.
    PlayRandom random(20261214, PlayRandom::Stream::Holes);
    constexpr int kBalls = 200000;
    std::array<qint64, PlayScenario::kHoles> counts{};
    for (int i = 0; i < kBalls; ++i) {
        const int hole = PlayPlayfield::choose(random, whole, 0, holesDown);
        QVERIFY(hole >= 1 && hole <= PlayScenario::kHoles);
        ++counts[std::size_t(hole - 1)];
    }
    double freeWeight = 0;
    for (int i = 0; i < PlayScenario::kHoles; ++i)
        freeWeight += holesDown & (quint32(1) << (i + 1)) ? 0 : weights[i];
    double chiSquare = 0;
    // Starts at -1 so it ends as the free holes minus one: 24 with all free, 19 with five held.
    int degrees = -1;
    for (int i = 0; i < PlayScenario::kHoles; ++i) {
        if (holesDown & (quint32(1) << (i + 1))) {
            QCOMPARE(counts[std::size_t(i)], 0);
            continue;
        }
        // With every hole free, the uneven weights sum to 5 × 12.5 + 4 = 66.5, so hole 1 expects
        // 200000 × 1.0 / 66.5, about 3008 balls.
        const double expected = kBalls * weights[i] / freeWeight;
        chiSquare += (counts[std::size_t(i)] - expected) * (counts[std::size_t(i)] - expected) / expected;
        ++degrees;
    }
    QVERIFY2(chiSquare < chiSquareLimit(degrees),
             qPrintable(QStringLiteral("chi-square %1 with %2 degrees of freedom").arg(chiSquare).arg(degrees)));
}

void tst_PlayPlayfield::aFullBoardSendsTheBallOut()
{
    PlayScenario::Playfield odds;
    odds.outOdds = 0;
    odds.holeWeights.fill(0);
    odds.holeWeights[4] = 1;
    const auto whole = PlayPlayfield::wholeWeights(odds);
    PlayRandom random(3, PlayRandom::Stream::Holes);
    // Only index 4, hole 5, has weight, so a free board must pick it.
    QCOMPARE(PlayPlayfield::choose(random, whole, 0, 0), 5);
    // The one hole with a weight holds a ball: the others have no weight.
    QCOMPARE(PlayPlayfield::choose(random, whole, 0, held({5})), 0);
    // 0x3FFFFFE holds holes 1 to 25, every hole, so the ball goes out whatever the default
    // weights.
    QCOMPARE(PlayPlayfield::choose(random, PlayPlayfield::wholeWeights({}), 0, 0x3FFFFFE), 0);
}

void tst_PlayPlayfield::theBallReturnByItsOdds()
{
    PlayRandom random(4, PlayRandom::Stream::Holes);
    const auto whole = PlayPlayfield::wholeWeights({});
    int out = 0;
    for (int i = 0; i < 20000; ++i)
        out += PlayPlayfield::choose(random, whole, 0.1, 0) == 0 ? 1 : 0;
    // 2,000 expected, 5 standard deviations (212) either way.
    QVERIFY2(std::abs(out - 2000) < 212, qPrintable(QString::number(out)));
    QCOMPARE(PlayPlayfield::choose(random, whole, 1.0, 0), 0);
}

void tst_PlayPlayfield::countsTheGamesBalls()
{
    PlayScenario::Playfield odds;
    odds.outOdds = 0.5;
    PlayPlayfield playfield(odds);
    PlayRandom random(5, PlayRandom::Stream::Holes);
    quint32 down = 0;
    int inHoles = 0;
    for (int i = 0; i < 10; ++i) {
        // Each ball is raised, shot and settled in turn; inPlay is true only between raise and
        // settle.
        playfield.raise();
        QVERIFY(playfield.inPlay());
        playfield.shoot();
        const int hole = playfield.settle(random, down);
        QVERIFY(!playfield.inPlay());
        QVERIFY2(!(down & (quint32(1) << hole)) || hole == 0, "a ball dropped into a held hole");
        if (hole > 0) {
            // The hole is marked held, so later balls cannot fall into it.
            down |= quint32(1) << hole;
            ++inHoles;
        }
    }
    QCOMPARE(playfield.played(), 10);
    QCOMPARE(playfield.inHoles(), inHoles);
    // With half the balls going out, ten balls with seed 5 land some in holes and some out.
    QVERIFY(inHoles > 0 && inHoles < 10);
    playfield.newGame();
    QCOMPARE(playfield.played(), 0);
    QCOMPARE(playfield.inHoles(), 0);
}

QTEST_GUILESS_MAIN(tst_PlayPlayfield)
#include "tst_PlayPlayfield.moc"
