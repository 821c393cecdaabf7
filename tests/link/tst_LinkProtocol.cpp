// SPDX-License-Identifier: MIT
#include "link/LinkProtocol.h"

#include <QTest>

// Table-driven checks of LinkProtocol's static text helpers, each _data function pairing inputs
// with the expected answer.
class tst_LinkProtocol : public QObject
{
    Q_OBJECT
private slots:
    void comparisonFoldsOnlyAsciiLetters_data();
    void comparisonFoldsOnlyAsciiLetters();
    void identityTokens_data();
    void identityTokens();
    void playfieldPeers_data();
    void playfieldPeers();
    void ballsCount_data();
    void ballsCount();
    void echoSet();
    void holeCommands();
    void hexRendering_data();
    void hexRendering();
};

void tst_LinkProtocol::comparisonFoldsOnlyAsciiLetters_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("upper and lower") << "Q" << "q" << true;
    QTest::newRow("mixed token") << "{SELLAMOOR}" << "{sellamoor}" << true;
    QTest::newRow("different length") << "q" << "qq" << false;
    // 0xC4 and 0xE4 differ by 0x20 as ASCII case pairs do, but they lie outside A-Z, so sameText
    // keeps them apart.
    QTest::newRow("non-ascii letters are not folded") << QString(QChar(0xC4)) << QString(QChar(0xE4)) << false;
    // 0x5B and 0x7B also differ by 0x20, yet neither is a letter, so no folding applies.
    QTest::newRow("bracket is not a folded backslash") << "[" << "{" << false;
    QTest::newRow("empty") << "" << "" << true;
}

void tst_LinkProtocol::comparisonFoldsOnlyAsciiLetters()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(LinkProtocol::sameText(a, b), same);
}

void tst_LinkProtocol::identityTokens_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("token");
    QTest::newRow("playfield") << "{Sellamoor}" << true;
    // A token needs a '{' as its first character and a '}' after it; empty braces count, and text
    // may follow the closing brace.
    QTest::newRow("empty braces") << "{}" << true;
    QTest::newRow("text after the brace") << "{HiFi}x" << true;
    QTest::newRow("frame not at the start") << "x{HiFi}" << false;
    QTest::newRow("no closing brace") << "{HiFi" << false;
    QTest::newRow("lone brace") << "{" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_LinkProtocol::identityTokens()
{
    QFETCH(QString, message);
    QFETCH(bool, token);
    QCOMPARE(LinkProtocol::isIdentityToken(message), token);
}

void tst_LinkProtocol::playfieldPeers_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("playfield");
    QTest::newRow("device") << "{Sellamoor}" << true;
    QTest::newRow("device in lower case") << "{sellamoor}" << true;
    QTest::newRow("another panel") << "{DOVRENKAST}" << true;
    QTest::newRow("controller") << "{PalmSprings}" << false;
    // The whole token must match, letter case aside, so any text after the brace rules it out.
    QTest::newRow("device with a suffix") << "{Sellamoor}x" << false;
}

void tst_LinkProtocol::playfieldPeers()
{
    QFETCH(QString, token);
    QFETCH(bool, playfield);
    QCOMPARE(LinkProtocol::isPlayfieldPeer(token), playfield);
}

void tst_LinkProtocol::ballsCount_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("isCount");
    QTest::addColumn<QString>("shown");
    // A count is a first character above 0x80; the shown character is that code minus 0x80, so
    // 0xB5 gives '5' (0x35) and 0x81 gives U+0001.
    QTest::newRow("B5") << QString(QChar(0xB5)) << true << "5";
    QTest::newRow("B3 with more") << QString(QChar(0xB3)) + "x" << true << "3";
    QTest::newRow("80 is not a count") << QString(QChar(0x80)) << false << "";
    QTest::newRow("81") << QString(QChar(0x81)) << true << QString(QChar(1));
    QTest::newRow("ascii") << "5" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

void tst_LinkProtocol::ballsCount()
{
    QFETCH(QString, message);
    QFETCH(bool, isCount);
    QFETCH(QString, shown);
    QCOMPARE(LinkProtocol::isBallsCount(message), isCount);
    // ballsCountCharacter is checked only on messages that isBallsCount accepts.
    if (isCount)
        QCOMPARE(QString(LinkProtocol::ballsCountCharacter(message)), shown);
}

void tst_LinkProtocol::echoSet()
{
    // Each of these twelve characters on its own is echoed; the loop below checks that other
    // letters, brackets, '?', an upper-case A, the empty text, a doubled letter and '8' are not.
    const QString all = QStringLiteral("qlhi7654QLHI");
    for (QChar c : all)
        QVERIFY2(LinkProtocol::isEchoed(QString(c)), qPrintable(QString(c)));
    for (const char *other : {"m", "[", "]", "?", "A", "", "qq", "8"})
        QVERIFY2(!LinkProtocol::isEchoed(QString::fromLatin1(other)), other);
}

void tst_LinkProtocol::holeCommands()
{
    // Hole n maps to the nth upper-case letter: 1 gives A, 8 gives H and 25 gives Y.
    QCOMPARE(LinkProtocol::holeCommand(1), QStringLiteral("A"));
    QCOMPARE(LinkProtocol::holeCommand(8), QStringLiteral("H"));
    QCOMPARE(LinkProtocol::holeCommand(25), QStringLiteral("Y"));
}

void tst_LinkProtocol::hexRendering_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    QTest::newRow("lift ball") << "l" << "6C ";
    QTest::newRow("two characters") << "AB" << "41 42 ";
    QTest::newRow("carriage return") << "\r" << "0D ";
    // Each character's low byte becomes two upper-case hex digits and a space: U+20AC gives "AC ",
    // and empty text gives empty text.
    QTest::newRow("above 255 keeps the low byte") << QString(QChar(0x20AC)) << "AC ";
    QTest::newRow("empty") << "" << "";
}

void tst_LinkProtocol::hexRendering()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QCOMPARE(LinkProtocol::toHex(text), hex);
}

QTEST_GUILESS_MAIN(tst_LinkProtocol)
#include "tst_LinkProtocol.moc"
