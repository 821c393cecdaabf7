// SPDX-License-Identifier: MIT
#include "tools/peer/PeerSerialCutter.h"

#include <QTest>

// Test class for PeerSerialCutter: each data row is a sequence of chunks fed into one cutter, and
// the concatenated results must equal the expected messages.
class tst_PeerSerialCutter : public QObject
{
    Q_OBJECT
private slots:
    void cuts_data();
    void cuts();
};

// Each chunk is fed in turn; the messages of all chunks are compared.
void tst_PeerSerialCutter::cuts_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("messages");
    // Outside a frame every byte is its own message, so three bytes give three messages.
    QTest::newRow("single characters") << QByteArrayList{"?H^"} << QByteArrayList{"?", "H", "^"};
    QTest::newRow("token then probe") << QByteArrayList{"{Dovrenkast}?"} << QByteArrayList{"{Dovrenkast}", "?"};
    QTest::newRow("token in pieces") << QByteArrayList{"a{Dovr", "enk", "ast}b"}
                                     << QByteArrayList{"a", "{Dovrenkast}", "b"};
    // The partial "{Dovr" is never returned because no closing brace arrives; the cutter holds it
    // rather than emitting it early.
    QTest::newRow("unfinished token held") << QByteArrayList{"x{Dovr"} << QByteArrayList{"x"};
    QTest::newRow("bytes above 127") << QByteArrayList{"\xB3\xFF"} << QByteArrayList{"\xB3", "\xFF"};
    QTest::newRow("lone closing brace") << QByteArrayList{"}"} << QByteArrayList{"}"};
    // The stray text is one brace plus kLongestFrame bytes with no closing brace, so it runs one
    // byte past the longest frame; the cutter drops the frame and emits "{" and then each 'a' on
    // its own.
    const QByteArray stray = "{" + QByteArray(PeerSerialCutter::kLongestFrame, 'a');
    QByteArrayList strayMessages{"{"};
    for (qsizetype i = 0; i < PeerSerialCutter::kLongestFrame; ++i)
        strayMessages << "a";
    QTest::newRow("stray brace gives way") << QByteArrayList{stray} << strayMessages;
    // The brace pair plus kLongestFrame - 2 bytes makes exactly kLongestFrame bytes, the largest
    // frame still kept whole.
    const QByteArray longest = "{" + QByteArray(PeerSerialCutter::kLongestFrame - 2, 'b') + "}";
    QTest::newRow("star frame") << QByteArrayList{"q* 12 *7"} << QByteArrayList{"q", "* 12 *", "7"};
    QTest::newRow("shortest star frame") << QByteArrayList{"* *"} << QByteArrayList{"* *"};
    QTest::newRow("star frame in pieces") << QByteArrayList{"*", " a", "b *"} << QByteArrayList{"* ab *"};
    // A star opens a frame only when a space follows it, so "*a" is two single messages.
    QTest::newRow("star without a space") << QByteArrayList{"*a"} << QByteArrayList{"*", "a"};
    // The split after 10 bytes makes the frame cross two chunks; first(10) needs kLongestFrame to
    // be at least 10.
    QTest::newRow("longest frame kept whole") << QByteArrayList{longest.first(10), longest.sliced(10)}
                                              << QByteArrayList{longest};
}

void tst_PeerSerialCutter::cuts()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, messages);
    // A fresh cutter per row keeps bytes held from one row out of the next.
    PeerSerialCutter cutter;
    QByteArrayList got;
    for (const QByteArray &chunk : chunks)
        got += cutter.feed(chunk);
    QCOMPARE(got, messages);
}

QTEST_GUILESS_MAIN(tst_PeerSerialCutter)
#include "tst_PeerSerialCutter.moc"
