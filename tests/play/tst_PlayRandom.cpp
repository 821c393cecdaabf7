// SPDX-License-Identifier: MIT
#include "play/PlayRandom.h"

#include <QTest>

#include <array>

// The random source: the same seed gives the same draws on every machine,
// and its mappings to ranges, odds and weights hold their bounds.
class tst_PlayRandom : public QObject
{
    Q_OBJECT
private slots:
    void drawsAreFixedByTheSeed();
    void streamsDiffer();
    void rangesHoldTheirBounds_data();
    void rangesHoldTheirBounds();
    void oddsAtTheirEnds();
    void weightsOfZeroAreNeverChosen();
    void freshSeedsFitAJsonNumber();
};

// A play is played again from its seed on another machine or library only
// while these draws stay as they are: the mapping is the program's own, on
// std::mt19937_64, whose output the C++ standard fixes. The expected draws
// were worked out apart from this code (a few lines of Python with the
// standard's engine and the same mapping). Should this test fail, seeds kept
// in earlier reports no longer replay their plays.
void tst_PlayRandom::drawsAreFixedByTheSeed()
{
    // The standard's own check of the engine: its 10000th output for the
    // default seed.
    std::mt19937_64 engine;
    engine.discard(9999);
    QCOMPARE(engine(), 9981545732273789042ULL);

    PlayRandom random(12345, PlayRandom::Stream::Holes);
    QList<qint64> draws;
    for (int i = 0; i < 8; ++i)
        draws << random.between(0, 999);
    QList<int> picks;
    const std::array<quint64, 4> weights{1, 0, 3, 6};
    for (int i = 0; i < 8; ++i)
        picks << random.weighted(weights);
    QList<bool> coins;
    for (int i = 0; i < 8; ++i)
        coins << random.chance(0.5);
    QCOMPARE(draws, (QList<qint64>{514, 898, 583, 576, 32, 509, 246, 946}));
    QCOMPARE(picks, (QList<int>{3, 3, 3, 3, 0, 2, 3, 3}));
    QCOMPARE(coins, (QList<bool>{true, true, false, false, true, false, false, false}));
}

void tst_PlayRandom::streamsDiffer()
{
    PlayRandom holes(1, PlayRandom::Stream::Holes);
    PlayRandom timing(1, PlayRandom::Stream::Timing);
    PlayRandom otherSeed(2, PlayRandom::Stream::Holes);
    const quint64 first = holes.next();
    QVERIFY(first != timing.next());
    QVERIFY(first != otherSeed.next());
    QCOMPARE(PlayRandom(1, PlayRandom::Stream::Holes).next(), first);
}

void tst_PlayRandom::rangesHoldTheirBounds_data()
{
    QTest::addColumn<qint64>("lo");
    QTest::addColumn<qint64>("hi");
    QTest::newRow("one value") << qint64(7) << qint64(7);
    QTest::newRow("two values") << qint64(0) << qint64(1);
    QTest::newRow("a die") << qint64(1) << qint64(6);
    QTest::newRow("an hour of milliseconds") << qint64(0) << qint64(3600000);
}

void tst_PlayRandom::rangesHoldTheirBounds()
{
    QFETCH(qint64, lo);
    QFETCH(qint64, hi);
    PlayRandom random(99, PlayRandom::Stream::Timing);
    qint64 least = hi;
    qint64 most = lo;
    for (int i = 0; i < 20000; ++i) {
        const qint64 x = random.between(lo, hi);
        QVERIFY(x >= lo && x <= hi);
        least = std::min(least, x);
        most = std::max(most, x);
    }
    // Both ends are reached when the range is small enough to meet them.
    if (hi - lo < 100) {
        QCOMPARE(least, lo);
        QCOMPARE(most, hi);
    }
}

void tst_PlayRandom::oddsAtTheirEnds()
{
    PlayRandom random(5, PlayRandom::Stream::Player);
    int heads = 0;
    for (int i = 0; i < 10000; ++i) {
        QVERIFY(!random.chance(0));
        QVERIFY(random.chance(1));
        heads += random.chance(0.25) ? 1 : 0;
    }
    // 2,500 expected; 5 standard deviations (43) either way.
    QVERIFY2(heads > 2500 - 217 && heads < 2500 + 217, qPrintable(QString::number(heads)));
}

void tst_PlayRandom::weightsOfZeroAreNeverChosen()
{
    PlayRandom random(6, PlayRandom::Stream::Holes);
    const std::array<quint64, 5> weights{0, 5, 0, 1, 0};
    std::array<int, 5> counts{};
    for (int i = 0; i < 6000; ++i)
        ++counts[std::size_t(random.weighted(weights))];
    QCOMPARE(counts[0] + counts[2] + counts[4], 0);
    QVERIFY(counts[1] > 4 * counts[3]);
    const std::array<quint64, 3> none{0, 0, 0};
    QCOMPARE(random.weighted(none), -1);
}

void tst_PlayRandom::freshSeedsFitAJsonNumber()
{
    for (int i = 0; i < 100; ++i) {
        const quint64 seed = PlayRandom::freshSeed();
        QVERIFY(seed > 0 && seed < (quint64(1) << 53));
    }
    QVERIFY(PlayRandom::freshSeed() != PlayRandom::freshSeed());
}

QTEST_GUILESS_MAIN(tst_PlayRandom)
#include "tst_PlayRandom.moc"
