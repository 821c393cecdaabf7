// SPDX-License-Identifier: MIT
#include "link/Pelvoran.h"
#include "tests/support/SerialFakeDevice.h"
#include "tests/support/SerialPtyPair.h"
#include "link/clsSerialUSB.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in a chunk list for the moment the frame wait runs out.
const QByteArray kWaitOver = QByteArrayLiteral("<wait over>");

// Labels a message of one character, the form the Rig records when a message brings no extra
// bytes.
QString single(QChar character)
{
    return QStringLiteral("single ") + character;
}

// A probe cut from a run of "?": the run's bytes go with it.
QString probeRun(int length)
{
    return QStringLiteral("single ? from %1 bytes").arg(length);
}

// Labels a frame reported through Connected, with its braces kept: brace("{HiFi}") gives "brace
// {HiFi}".
QString brace(const QString &frame)
{
    return QStringLiteral("brace ") + frame;
}

// Labels a frame reported through MultibyteStringReceived, with its asterisks and spaces kept.
QString star(const QString &frame)
{
    return QStringLiteral("star ") + frame;
}

// Gives one single-character label for each character, in order: singles("qh7") gives the labels
// for q, h and 7.
QStringList singles(const QString &characters)
{
    QStringList result;
    for (QChar character : characters)
        result.append(single(character));
    return result;
}

// A cutter on a fake port in use, with a clock the test moves, recording
// every message in the order it was reported.
struct Rig
{
    Pelvoran link;
    // Kept as a raw pointer so the test can feed bytes and read what was written. It is declared
    // before serial, so it is set when serial is built. The unique_ptr on the next line takes
    // ownership, so Rig must never delete it.
    SerialFakeDevice *port = new SerialFakeDevice;
    clsSerialUSB serial{link, std::unique_ptr<SerialDevice>(port)};
    QStringList events;
    // The time the cutter reads. The wait checks treat it as milliseconds, and only the test moves
    // it.
    qint64 now = 0;

    Rig()
    {
        // Swaps the cutter's clock for one that reads now, so frame waits depend on the test's
        // time and not on wall time.
        serial.setClock([this] { return now; });
        QObject::connect(&serial, &clsSerialUSB::MessageReceived, [this](const QString &message, const QByteArray &bytes) {
            // The bytes come along only when they are more than the message's own byte.
            events << (bytes.isEmpty() ? single(message.at(0)) : probeRun(int(bytes.size())));
            // Any extra bytes must all be "?", since only a probe run carries them.
            QVERIFY(bytes.isEmpty() || bytes == QByteArray(bytes.size(), '?'));
        });
        QObject::connect(&serial, &clsSerialUSB::Connected, [this](const QString &frame) { events << brace(frame); });
        QObject::connect(&serial, &clsSerialUSB::MultibyteStringReceived,
                         [this](const QString &frame) { events << star(frame); });
        // The fixed name comes back in PortLost, and the lost-port check compares against it.
        serial.open(QStringLiteral("ttyFAKE0"), SerialSettings());
        // While this flag is clear the cutter drops input, as inputIsDroppedWhileNotInUse shows,
        // so each Rig starts in use.
        link.serialDeviceInitialized = true;
    }

    // Turns the event loop until the cutter has no backlog, since a long burst is cut in slices
    // across loop turns.
    void settle()
    {
        while (serial.hasBacklog())
            QCoreApplication::processEvents();
    }

    // Delivers each chunk as a separate arrival, and kWaitOver instead makes the frame wait
    // expire. Settling after every chunk puts all its reports in place before the next chunk
    // comes.
    void play(const QList<QByteArray> &chunks)
    {
        for (const QByteArray &chunk : chunks) {
            if (chunk == kWaitOver)
                serial.rsuTimedOut();
            else
                port->feed(chunk);
            settle();
        }
    }
};

} // namespace

class tst_clsSerialUSB : public QObject
{
    Q_OBJECT
private slots:
    void cutsMessages_data();
    void cutsMessages();
    void framesSplitAnywhereCutTheSame();
    void waitCountsFromTheFirstByte();
    void runOfOpeningsGivesWayAtOnce_data();
    void runOfOpeningsGivesWayAtOnce();
    void backlogQueuesWholeMessagesAndDropsTheOldest();
    void inputIsDroppedWhileNotInUse();
    void longBurstGivesTheEventLoopTurns();
    void bytesArrivingInsideAHandlerKeepTheirOrder();
    void lostPortIsReportedOnceAndForgetsInput();
    void opensWritesAndReopens();
    void pseudoTerminalPairAnswersAProbeAndFollowsLossAndReturn();
};

// Each row gives the chunks in arrival order and the labels expected, in the order they are
// reported.
void tst_clsSerialUSB::cutsMessages_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QStringList>("expected");

    const QString b3(QChar(0xB3));
    QTest::newRow("every single in one notification") << QList<QByteArray>{"qh7"} << singles("qh7");
    // The three "?" become one probe carrying 3 bytes. The last "?" is a run of one, so it is a
    // plain single: its bytes are no more than the message's own.
    QTest::newRow("a run of probes counts once, with all its bytes")
        << QList<QByteArray>{"???a?"} << QStringList{probeRun(3), single('a'), single('?')};
    QTest::newRow("probes in separate notifications") << QList<QByteArray>{"??", "?"} << QStringList{probeRun(2), single('?')};
    QTest::newRow("brace frame taken at once") << QList<QByteArray>{"{Sellamoor}"} << QStringList{brace("{Sellamoor}")};
    QTest::newRow("brace frame among singles")
        << QList<QByteArray>{"q{HiFi 2}h"} << QStringList{single('q'), brace("{HiFi 2}"), single('h')};
    // The open frame holds back the "q" behind it. Nothing is reported, because no wait expiry is
    // played.
    QTest::newRow("bytes behind an unfinished frame wait") << QList<QByteArray>{"{ab", "q"} << QStringList{};
    // Only a closing brace ends a brace frame; another "{" inside it is plain text.
    QTest::newRow("a second opening brace belongs to the frame")
        << QList<QByteArray>{"{a{b}"} << QStringList{brace("{a{b}")};
    QTest::newRow("star frame") << QList<QByteArray>{"* 12 34 *q"} << QStringList{star("* 12 34 *"), single('q')};
    // "* " opens a star frame and the next "*" closes it, so "* *" is one whole frame.
    QTest::newRow("asterisk space asterisk is one frame") << QList<QByteArray>{"* *"} << QStringList{star("* *")};
    QTest::newRow("frames inside frames are text")
        << QList<QByteArray>{"* {x} *{* a *}"} << QStringList{star("* {x} *"), brace("{* a *}")};
    QTest::newRow("asterisk without space is single") << QList<QByteArray>{"*q"} << singles("*q");
    QTest::newRow("lone asterisk then another byte") << QList<QByteArray>{"*", "q"} << singles("*q");
    // A trailing "*" with nothing after it could still open a star frame, so it is held back.
    QTest::newRow("lone asterisk waits for its space") << QList<QByteArray>{"*"} << QStringList{};
    QTest::newRow("lone asterisk after the wait") << QList<QByteArray>{"*", kWaitOver} << singles("*");
    QTest::newRow("closing markers alone are singles") << QList<QByteArray>{"} *q"} << singles("} *q");
    QTest::newRow("stray brace gives way after the wait") << QList<QByteArray>{"{q", kWaitOver} << singles("{q");
    // The first "{" opens a frame that the first "}" ends, so the second "{" and "HiFi" fall
    // inside it.
    QTest::newRow("a stray brace swallows a frame behind it")
        << QList<QByteArray>{"{q{HiFi}"} << QStringList{brace("{q{HiFi}")};
    QTest::newRow("a frame after a stray brace gave way")
        << QList<QByteArray>{"{q", kWaitOver, "{HiFi}"} << QStringList{single('{'), single('q'), brace("{HiFi}")};
    QTest::newRow("unfinished star frame gives way") << QList<QByteArray>{"* ab", kWaitOver} << singles("* ab");
    QTest::newRow("probe run behind a stray brace")
        << QList<QByteArray>{"{??", kWaitOver} << QStringList{single('{'), probeRun(2)};
    // When the wait gave way, "{" and "a" were already reported as singles, so the later "}" has
    // nothing to close.
    QTest::newRow("frame completed after the wait is cut as singles")
        << QList<QByteArray>{"{a", kWaitOver, "}"} << singles("{a}");
    QTest::newRow("wait over with no frame awaited") << QList<QByteArray>{"q", kWaitOver, "h"} << singles("qh");
    QTest::newRow("balls bytes keep their value")
        << QList<QByteArray>{"\xB3\x81\xFF\x80"}
        << QStringList{single(QChar(0xB3)), single(QChar(0x81)), single(QChar(0xFF)), single(QChar(0x80))};
    QTest::newRow("balls byte inside a frame") << QList<QByteArray>{"{\xB3}"} << QStringList{brace("{" + b3 + "}")};
    // Built with an explicit size of 3, because the literal alone would stop at the NUL.
    QTest::newRow("nul byte is a message") << QList<QByteArray>{QByteArray("a\0b", 3)}
                                           << QStringList{single('a'), single(QChar(0)), single('b')};
}

// A fresh Rig for each row, so no open frame or clock carries over between rows.
void tst_clsSerialUSB::cutsMessages()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, expected);
    Rig rig;
    rig.play(chunks);
    QCOMPARE(rig.events, expected);
}

// Cuts one stream whole, then byte by byte, then at every pair of split points, and requires the
// same reports every time.
void tst_clsSerialUSB::framesSplitAnywhereCutTheSame()
{
    // Ends in "*x}", so an asterisk followed by a non-space and a stray closing brace are covered
    // as well.
    const QByteArray stream = "q{Sellamoor}* 1 2 *h\xB3{HiFi}* *z*x}";
    const QStringList expected{single('q'),        brace("{Sellamoor}"), star("* 1 2 *"), single('h'),
                               single(QChar(0xB3)), brace("{HiFi}"),      star("* *"),     single('z'),
                               single('*'),        single('x'),          single('}')};
    {
        Rig rig;
        rig.play({stream});
        QCOMPARE(rig.events, expected);
    }
    {
        Rig rig;
        for (char byte : stream)
            rig.play({QByteArray(1, byte)});
        QCOMPARE(rig.events, expected);
        // After the last byte nothing is awaited: the trailing "}" leaves no frame open.
        QVERIFY(rig.serial.rsuTerminator().isEmpty());
    }
    // The stream is 34 bytes, so first runs 1..33 and second runs first..33, giving 33+32+…+1 =
    // 561 three-chunk splits. When second equals first, the middle chunk is empty.
    for (int first = 1; first < stream.size(); ++first) {
        for (int second = first; second < stream.size(); ++second) {
            Rig rig;
            rig.play({stream.left(first), stream.mid(first, second - first), stream.mid(second)});
            // The failure text names the split points and the joined reports, so the failing split
            // can be found.
            if (rig.events != expected)
                QFAIL(qPrintable(
                    QStringLiteral("split at %1 and %2: %3").arg(first).arg(second).arg(rig.events.join(u'|'))));
        }
    }
}

void tst_clsSerialUSB::waitCountsFromTheFirstByte()
{
    Rig rig;
    // A lone "{" makes the cutter await "}".
    rig.play({"{"});
    QCOMPARE(rig.serial.rsuTerminator(), QStringLiteral("}"));
    // The first "{" came at 0 and gives way at 1000, so the wait is at most 1000. The second "{"
    // comes at 400 and is still held at 1000, so the wait is longer than 600.
    rig.now = 400;
    rig.play({"{q"});
    rig.now = 1000;
    rig.serial.rsuTimedOut();
    // The second "{" arrived 600 ms ago: its wait is not over yet.
    QCOMPARE(rig.events, singles("{"));
    QCOMPARE(rig.serial.rsuTerminator(), QStringLiteral("}"));
    // A further loop turn must not release the second opening either; only another expiry does.
    QCoreApplication::processEvents();
    QCOMPARE(rig.events, singles("{"));

    // Two openings that arrived together: after the first one's wait, the
    // second one's is over too and it is a single character at once.
    Rig together;
    // All three bytes arrive at 0. At 1000 the second "{" is as old as the first, so both give way
    // in one step, followed by "x".
    together.play({"{{x"});
    together.now = 1000;
    together.serial.rsuTimedOut();
    QCOMPARE(together.events, singles("{{x"));
    QVERIFY(together.serial.rsuTerminator().isEmpty());

    // One whose wait is over still makes a frame with an end already here.
    Rig late;
    // No expiry is played here. So even at 1500 the "}" closes the frame opened by the first "{",
    // which takes in the second "{" and "a".
    late.play({"{{a"});
    late.now = 1500;
    late.play({"}"});
    QCOMPARE(late.events, QStringList{brace("{{a}")});
}

void tst_clsSerialUSB::runOfOpeningsGivesWayAtOnce_data()
{
    QTest::addColumn<QByteArray>("unit");
    QTest::newRow("braces") << QByteArray("{");
    QTest::newRow("star frame openings") << QByteArray("* x");
}

void tst_clsSerialUSB::runOfOpeningsGivesWayAtOnce()
{
    // 20,000 openings with no end, then a probe: once the first one's wait
    // is over, all of them are single characters in one go, not one per turn
    // of the event loop.
    QFETCH(QByteArray, unit);
    Rig rig;
    // The trailing "?" sits behind 20,000 open units and must not be reported before they give
    // way.
    rig.play({unit.repeated(20000) + "?"});
    QVERIFY(rig.events.isEmpty());
    rig.now = 1000;
    rig.serial.rsuTimedOut();
    rig.settle();
    // Every unit byte becomes a single, plus the probe: 20,000×1+1 = 20,001 for braces, 20,000×3+1
    // = 60,001 for "* x".
    QCOMPARE(rig.events.size(), 20000 * unit.size() + 1);
    QCOMPARE(rig.events.constLast(), single('?'));
}

void tst_clsSerialUSB::inputIsDroppedWhileNotInUse()
{
    Rig rig;
    // With the flag clear nothing is reported, not even the probe or the whole frames.
    rig.link.serialDeviceInitialized = false;
    rig.play({"?{HiFi}q* *"});
    QVERIFY(rig.events.isEmpty());

    // A frame begun while in use is forgotten, not finished, by bytes dropped.
    rig.link.serialDeviceInitialized = true;
    rig.play({"{Hi"});
    rig.link.serialDeviceInitialized = false;
    rig.play({"Fi}"});
    // The dropped "Fi}" cleared the open frame instead of closing it, so nothing is awaited.
    QVERIFY(rig.serial.rsuTerminator().isEmpty());
    rig.link.serialDeviceInitialized = true;
    rig.play({"h"});
    QCOMPARE(rig.events, singles("h"));

    // "Close Serial port" handled inside a message stops the rest of the burst.
    Rig closing;
    // This handler runs while "\\" is being reported. Clearing the flag there must stop "b" and
    // "c" from the same chunk.
    QObject::connect(&closing.serial, &clsSerialUSB::MessageReceived, [&closing](const QString &message) {
        if (message == QStringLiteral("\\"))
            closing.link.serialDeviceInitialized = false;
    });
    closing.play({"a\\bc"});
    QCOMPARE(closing.events, singles("a\\"));
}

void tst_clsSerialUSB::longBurstGivesTheEventLoopTurns()
{
    Rig rig;
    QByteArray burst;
    QStringList expected;
    // Three slices' worth of one-letter singles, cycling through A..Z, so the burst spans several
    // loop turns.
    for (int index = 0; index < 3 * clsSerialUSB::kSliceMessages; ++index) {
        const char character = char('A' + index % 26);
        burst.append(character);
        expected.append(single(QLatin1Char(character)));
    }
    // Fed straight to the port rather than through play, so the backlog can be seen before any
    // settling.
    rig.port->feed(burst);
    QVERIFY(rig.serial.hasBacklog());
    QVERIFY(!rig.events.isEmpty());
    // Only the first slice at most is reported during the feed; the rest waits for later loop
    // turns.
    QVERIFY(rig.events.size() <= clsSerialUSB::kSliceMessages);

    // Bytes arriving meanwhile are cut after the backlog.
    rig.port->feed("{HiFi}");
    expected.append(brace("{HiFi}"));
    rig.settle();
    QCOMPARE(rig.events.size(), expected.size());
    QCOMPARE(rig.events, expected);
}

void tst_clsSerialUSB::bytesArrivingInsideAHandlerKeepTheirOrder()
{
    // Writing an answer may let the port deliver bytes before write returns.
    Rig rig;
    // The answer bytes come while "?" is being reported. They must be cut after "a", which arrived
    // in the same chunk as "?".
    QObject::connect(&rig.serial, &clsSerialUSB::MessageReceived, [&rig](const QString &message) {
        if (message == QStringLiteral("?"))
            rig.port->feed("z{Hi");
    });
    rig.play({"?a", "Fi}"});
    // The "{Hi" fed from the handler joins with "Fi}" from the next chunk into one frame.
    QCOMPARE(rig.events, (QStringList{single('?'), single('a'), single('z'), brace("{HiFi}")}));
}

void tst_clsSerialUSB::lostPortIsReportedOnceAndForgetsInput()
{
    Rig rig;
    QSignalSpy lost(&rig.serial, &clsSerialUSB::PortLost);
    rig.play({"{Hi"});
    rig.port->loseConnection(QStringLiteral("Resource temporarily unavailable"));
    // A second loss must not be reported again.
    rig.port->loseConnection(QStringLiteral("again"));
    QCOMPARE(lost.size(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), QStringLiteral("ttyFAKE0"));
    QCOMPARE(lost.at(0).at(1).toString(), QStringLiteral("Resource temporarily unavailable"));
    QVERIFY(!rig.serial.isOpen());
    QVERIFY(!rig.link.serialDeviceInitialized);
    QVERIFY(rig.serial.rsuTerminator().isEmpty());

    // Reopens under the stored name. The loss cleared the in-use flag, so it is set again by hand.
    QVERIFY(rig.serial.reopen());
    rig.link.serialDeviceInitialized = true;
    rig.play({"Fi}"});
    // The "{Hi" from before the loss was forgotten, so "Fi}" arrives as three singles.
    QCOMPARE(rig.events, singles("Fi}"));
}

void tst_clsSerialUSB::opensWritesAndReopens()
{
    Rig rig;
    const SerialSettings settings = SerialSettings::fromTexts(15, QStringLiteral("None"), QStringLiteral("2"));
    QVERIFY(rig.serial.open(QStringLiteral("/tmp/pair-a"), settings));
    QCOMPARE(rig.serial.portName(), QStringLiteral("/tmp/pair-a"));
    // The character QChar(0xB3) goes out as one byte of the same value, which mirrors how input
    // bytes turn into characters.
    QVERIFY(rig.serial.write(QStringLiteral("{Dovrenkast}?") + QChar(0xB3)));
    QCOMPARE(rig.port->written, QByteArray("{Dovrenkast}?\xB3"));

    rig.serial.close();
    // A write on a closed port returns false.
    QVERIFY(!rig.serial.write(QStringLiteral("?")));
    QVERIFY(rig.serial.reopen());
    QCOMPARE(rig.port->openedNames.last(), QStringLiteral("/tmp/pair-a"));
    QCOMPARE(rig.port->lastSettings, settings);
    // Reopen used the settings from the last successful open, and the cutter reports them.
    QCOMPARE(rig.serial.settings(), settings);

    // The fake refuses this name. The open fails but still keeps the name and sets an error text.
    rig.port->refusedNames << QStringLiteral("ttyGONE");
    QVERIFY(!rig.serial.open(QStringLiteral("ttyGONE"), SerialSettings()));
    QVERIFY(!rig.serial.isOpen());
    QVERIFY(!rig.serial.errorString().isEmpty());
    QCOMPARE(rig.serial.portName(), QStringLiteral("ttyGONE"));
}

void tst_clsSerialUSB::pseudoTerminalPairAnswersAProbeAndFollowsLossAndReturn()
{
    // Real pseudo-terminals: the cutter sits on end A, and a QSerialPort peer on end B plays the
    // far side.
    SerialPtyPair pair;
    QVERIFY2(pair.start(), qPrintable(pair.errorString()));
    Pelvoran link;
    // Built without a device, so the cutter opens the named path itself.
    clsSerialUSB serial(link);
    QVERIFY2(serial.open(pair.pathA(), SerialSettings(15, QSerialPort::NoParity, QSerialPort::OneStop)),
             qPrintable(serial.errorString()));
    link.serialDeviceInitialized = true;
    // Stands in for the panel's answer to a probe.
    connect(&serial, &clsSerialUSB::MessageReceived, this, [&serial](const QString &message) {
        if (message == QStringLiteral("?")) {
            serial.write(QStringLiteral("{Dovrenkast}"));
            serial.write(QStringLiteral("?"));
        }
    });
    QStringList tokens;
    connect(&serial, &clsSerialUSB::Connected, this, [&tokens](const QString &frame) { tokens << frame; });
    QSignalSpy lost(&serial, &clsSerialUSB::PortLost);

    QSerialPort peer;
    QByteArray answers;
    connect(&peer, &QSerialPort::readyRead, this, [&] { answers += peer.readAll(); });
    peer.setPortName(pair.pathB());
    QVERIFY(peer.open(QIODevice::ReadWrite));
    // The three "?" arrive as one run and so as one "?" message. The handler therefore answers
    // once, and the 50 ms wait below confirms no second answer comes.
    peer.write("???{HiFi}");
    QTRY_COMPARE(tokens, QStringList{QStringLiteral("{HiFi}")});
    QTRY_COMPARE(answers, QByteArray("{Dovrenkast}?"));
    QTest::qWait(50);
    QCOMPARE(answers, QByteArray("{Dovrenkast}?"));

    peer.close();
    // Stopping the pair removes the port under the cutter. PortLost must come once with path A,
    // and the port must be closed with the flag cleared.
    pair.stop();
    QTRY_COMPARE(lost.size(), 1);
    QCOMPARE(lost.at(0).at(0).toString(), pair.pathA());
    QVERIFY(!serial.isOpen());
    QVERIFY(!link.serialDeviceInitialized);
    // A further 100 ms shows the loss is not reported again.
    QTest::qWait(100);
    QCOMPARE(lost.size(), 1);

    // The pair comes back under the same names.
    QVERIFY2(pair.start(), qPrintable(pair.errorString()));
    // The pair is back under the same paths, so reopen with the stored path succeeds. The flag has
    // to be set again afterwards.
    QVERIFY2(serial.reopen(), qPrintable(serial.errorString()));
    link.serialDeviceInitialized = true;
    answers.clear();
    // The peer was closed before the loss, so it opens again to send the next probe.
    QVERIFY(peer.open(QIODevice::ReadWrite));
    peer.write("?");
    QTRY_COMPARE(answers, QByteArray("{Dovrenkast}?"));
}

void tst_clsSerialUSB::backlogQueuesWholeMessagesAndDropsTheOldest()
{
    // A far end that reads nothing: the port takes a little, the outbox the
    // rest up to its bound, and the oldest whole messages go.
    Rig rig;
    QList<int> dropped;
    QObject::connect(&rig.serial, &clsSerialUSB::MessagesDropped, [&dropped](int count) { dropped << count; });
    // The fake port now accepts no more bytes, as if the far end read nothing.
    rig.port->stalled = true;
    const QByteArray token("{Dovrenkast}");
    constexpr int kMessages = 10000;
    for (int i = 0; i < kMessages; ++i)
        QVERIFY(rig.serial.write(QString::fromLatin1(token)));
    // The port holds whole messages only up to kPortShare, overshooting by at most one message.
    QVERIFY(rig.port->bytesPending() <= clsSerialUSB::kPortShare + token.size());
    QVERIFY(rig.serial.waitingToSend() <= SerialOutbox::kBound);
    // The outbox fills to within one message of kBound, dropping the oldest whole messages to stay
    // under it.
    QVERIFY(rig.serial.waitingToSend() > SerialOutbox::kBound - token.size());
    // Reported once, when the far end reads again.
    QVERIFY(dropped.isEmpty());

    // The far end reads again. Everything waiting goes out, and the drop count is reported then.
    rig.port->drain();
    QCOMPARE(rig.serial.waitingToSend(), 0);
    // Only whole tokens reach the port; no message is cut short.
    QCOMPARE(rig.port->written, token.repeated(rig.port->written.size() / token.size()));
    QCOMPARE(dropped.size(), 1);
    // Sent plus dropped accounts for every one of the 10,000 messages.
    QCOMPARE(rig.port->written.size() / token.size() + dropped.at(0), kMessages);

    // What still waits when the port closes is dropped too, and said so.
    rig.port->stalled = true;
    for (int i = 0; i < 1000; ++i)
        rig.serial.write(QString::fromLatin1(token));
    const int waiting = int(rig.serial.waitingToSend() / token.size());
    QVERIFY(waiting > 0);
    rig.serial.close();
    // Closing reports what still waited as a second count after the earlier one.
    QCOMPARE(dropped, (QList<int>{dropped.at(0), waiting}));

    // A message the port refused as it was lost never went out: it is counted.
    QVERIFY(rig.serial.reopen());
    rig.port->stalled = false;
    // The port takes this write but is lost during it. write still returns true, and the message
    // is reported as one dropped.
    rig.port->loseOnWrite = true;
    dropped.clear();
    QVERIFY(rig.serial.write(QString::fromLatin1(token)));
    QCOMPARE(dropped, QList<int>{1});
}

// Runs the test class with a core application, so no windowing system is needed.
QTEST_GUILESS_MAIN(tst_clsSerialUSB)
#include "tst_clsSerialUSB.moc"
