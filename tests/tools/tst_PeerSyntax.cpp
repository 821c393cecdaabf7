// SPDX-License-Identifier: MIT
#include "tools/peer/PeerStep.h"
#include "tools/peer/PeerText.h"

#include <QTest>

using namespace std::chrono_literals;
using Kind = PeerStep::Kind;

// Declaring the enum as a metatype is what allows it to be used as a QTest data column.
Q_DECLARE_METATYPE(PeerStep::Kind)

class tst_PeerSyntax : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void decodeRefuses_data();
    void decodeRefuses();
    void printableAndHex_data();
    void printableAndHex();
    void printableDecodesBackToEveryByte();
    void step_data();
    void step();
    void stepRefuses_data();
    void stepRefuses();
};

void tst_PeerSyntax::decode_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << "q" << QByteArray("q");
    QTest::newRow("token") << "{PalmSprings}" << QByteArray("{PalmSprings}");
    QTest::newRow("balls byte") << "\\xB3" << QByteArray("\xB3");
    // Hex escapes take upper- or lower-case digits.
    QTest::newRow("lower-case digits") << "\\xff" << QByteArray("\xFF");
    QTest::newRow("backslash") << "\\\\" << QByteArray("\\");
    QTest::newRow("controls") << "a\\r\\n\\tb" << QByteArray("a\r\n\tb");
    QTest::newRow("escapes between text") << "x\\x41y\\\\z" << QByteArray("xAy\\z");
    // \x takes exactly two digits, so "\x313" is the byte '1' followed by the plain text "3".
    QTest::newRow("escape then digits") << "\\x313" << QByteArray("13");
    // Characters outside ASCII are encoded as UTF-8, so one character becomes two bytes here.
    QTest::newRow("non-ASCII as UTF-8") << QString(QChar(0xB5)) << QByteArray("\xC2\xB5");
    // The expected value is built from a count because a QByteArray made from the literal "\x00"
    // would stop at the NUL and be empty.
    QTest::newRow("NUL byte") << "\\x00" << QByteArray(1, '\0');
}

void tst_PeerSyntax::decode()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    QString error;
    // decode returns an empty optional and fills the error text when it refuses the input.
    const std::optional<QByteArray> decoded = PeerText::decode(typed, &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, bytes);
}

void tst_PeerSyntax::decodeRefuses_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("lone backslash") << "\\";
    QTest::newRow("backslash at the end") << "ab\\";
    QTest::newRow("unknown escape") << "\\q";
    // A single digit before the end of the text is refused, not read as a one-digit byte.
    QTest::newRow("one digit at the end") << "\\x4";
    QTest::newRow("no digits") << "\\x";
    QTest::newRow("not hexadecimal") << "\\xG1";
    // A sign is refused, so escapes do not go through a lenient number conversion that would
    // accept "+1".
    QTest::newRow("sign") << "\\x+1";
}

void tst_PeerSyntax::decodeRefuses()
{
    QFETCH(QString, typed);
    QString error;
    QVERIFY(!PeerText::decode(typed, &error));
    QVERIFY(!error.isEmpty());
}

void tst_PeerSyntax::printableAndHex_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("printable");
    QTest::addColumn<QString>("hex");
    QTest::newRow("probe") << QByteArray("?") << "?" << "3F";
    // The backslash byte prints doubled, so the printed form decodes back unambiguously.
    QTest::newRow("disconnect") << QByteArray("\\") << "\\\\" << "5C";
    QTest::newRow("token") << QByteArray("{Dovrenkast}") << "{Dovrenkast}"
                           << "7B 44 6F 76 72 65 6E 6B 61 73 74 7D";
    QTest::newRow("balls byte") << QByteArray("\xB3") << "\\xB3" << "B3";
    // Only \r, \n and \t get names; other control bytes and 0x7F print as \x with two upper-case
    // hex digits.
    QTest::newRow("controls") << QByteArray("\r\n\t\x01\x7F") << "\\r\\n\\t\\x01\\x7F" << "0D 0A 09 01 7F";
    QTest::newRow("empty") << QByteArray() << "" << "";
}

void tst_PeerSyntax::printableAndHex()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, printable);
    QFETCH(QString, hex);
    QCOMPARE(PeerText::printable(message), printable);
    QCOMPARE(PeerText::hex(message), hex);
}

void tst_PeerSyntax::printableDecodesBackToEveryByte()
{
    QByteArray all;
    // Builds all 256 byte values in order so the round trip covers every byte.
    for (int byte = 0; byte < 256; ++byte)
        all += char(byte);
    const QString shown = PeerText::printable(all);
    // Every printed character must be between space and tilde, with no raw control or high bytes.
    for (const QChar c : shown)
        QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7F, "printed text is plain ASCII");
    // value_or makes a refused decode compare unequal instead of dereferencing an empty optional.
    QCOMPARE(PeerText::decode(shown).value_or("failed"), all);
}

void tst_PeerSyntax::step_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("pause");
    QTest::newRow("message") << "q" << Kind::Send << QByteArray("q") << 0;
    QTest::newRow("escaped message") << "\\xB3" << Kind::Send << QByteArray("\xB3") << 0;
    // Text with only whitespace counts as blank and is skipped, not sent.
    QTest::newRow("whitespace only is blank") << " " << Kind::Skip << QByteArray() << 0;
    QTest::newRow("sleep") << "sleep 200" << Kind::Sleep << QByteArray() << 200;
    QTest::newRow("sleep zero") << "sleep 0" << Kind::Sleep << QByteArray() << 0;
    QTest::newRow("wait-for") << "wait-for {Dovrenkast}" << Kind::WaitFor << QByteArray("{Dovrenkast}") << 0;
    QTest::newRow("wait-for escaped") << "wait-for \\\\" << Kind::WaitFor << QByteArray("\\") << 0;
    QTest::newRow("exit") << "exit" << Kind::Exit << QByteArray() << 0;
    QTest::newRow("blank") << "" << Kind::Skip << QByteArray() << 0;
    QTest::newRow("comment") << "# reset first" << Kind::Skip << QByteArray() << 0;
    // An escaped '#' is sent as a message, while a line starting with a plain '#' is a comment.
    QTest::newRow("escaped hash") << "\\x23" << Kind::Send << QByteArray("#") << 0;
    // Keywords must be the whole first word, so "sleepy" is sent as an ordinary message.
    QTest::newRow("word that is no step") << "sleepy" << Kind::Send << QByteArray("sleepy") << 0;
}

void tst_PeerSyntax::step()
{
    QFETCH(QString, line);
    QFETCH(Kind, kind);
    QFETCH(QByteArray, message);
    QFETCH(int, pause);
    QString error;
    const std::optional<PeerStep> step = PeerStep::parse(line, &error);
    QVERIFY2(step, qPrintable(error));
    QCOMPARE(step->kind, kind);
    QCOMPARE(step->message, message);
    // Steps other than sleep carry a pause of zero.
    QCOMPARE(step->pause, std::chrono::milliseconds(pause));
}

void tst_PeerSyntax::stepRefuses_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("sleep without time") << "sleep";
    QTest::newRow("sleep with a word") << "sleep long";
    // A negative sleep time is refused rather than clamped to zero.
    QTest::newRow("negative sleep") << "sleep -5";
    QTest::newRow("wait-for without message") << "wait-for";
    QTest::newRow("bad escape in message") << "a\\";
    // The escape rules also apply to the text that wait-for waits for.
    QTest::newRow("bad escape in wait-for") << "wait-for \\xZ0";
}

void tst_PeerSyntax::stepRefuses()
{
    QFETCH(QString, line);
    QString error;
    QVERIFY(!PeerStep::parse(line, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(tst_PeerSyntax)
#include "tst_PeerSyntax.moc"
