// SPDX-License-Identifier: MIT
#include "FakeChannel.h"
#include "tools/peer/PeerReplay.h"
#include "traffic/TrafficLogFormat.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

using Row = TrafficRow;
// Drives PeerReplay against a FakeChannel, with traffic logs written through TrafficLogFormat into
// a fresh temporary folder; kStart is the time every row's offset is added to. On the controller
// side the player sends the log's received rows at their recorded gaps scaled by the speed, or as
// fast as the channel takes them at speed zero. It then prints the panel's answers until a quiet
// period passes. On the panel side it sends the user's rows and compares what the fake controller
// sends with the log. Each case builds the player through makePlayer(), loads one or more files,
// calls start() and reads the end code, the notices and the printed lines.
constexpr qint64 kStart = 1797181445123;

// A row of a log: direction, link and origin as the log writes them.
Row row(const char *direction, const char *link, const QByteArray &message, qint64 after,
        Row::Origin origin = Row::Origin::User)
{
    // The first character picks the direction: '<' received, '>' sent, anything else a notice row,
    // such as the "!" that ends recordedGame().
    const Row::Direction d = *direction == '<'   ? Row::Direction::Received
                             : *direction == '>' ? Row::Direction::Sent
                                                 : Row::Direction::Notice;
    // Any link name other than "local" or "serial" becomes Panel.
    const Row::Link l = QByteArray(link) == "local"    ? Row::Link::Local
                        : QByteArray(link) == "serial" ? Row::Link::Serial
                                                       : Row::Link::Panel;
    // The time is kStart plus the offset in milliseconds, and the text column is the message read
    // as Latin-1, so a byte such as \xB3 keeps its value.
    return Row{kStart + after, d, l, origin, message, QString::fromLatin1(message)};
}

// A session recorded on the local link: the handshake, two presses by the
// user, the controller's answers, an echo, a test button acting on the panel.
QList<Row> recordedGame()
{
    return {row(">", "local", "?", 0, Row::Origin::Auto),
            row("<", "local", "{PalmSprings}", 40),
            row(">", "local", "H", 100),
            row("<", "local", "q", 150),
            row(">", "local", "q", 151, Row::Origin::Auto),
            row("<", "panel", "7", 170),
            row(">", "local", "a", 200),
            row("<", "local", "7", 260),
            row("<", "local", "\xB3", 300),
            row("!", "local", "", 310)};
}

} // namespace

class tst_PeerReplay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void controllerSideSendsWhatThePanelReceivedWithItsGaps();
    void controllerSideWaitsForThePanelsLastAnswers();
    void speedZeroHandsOverWhatTheLinkTakesAtOnce();
    void speedZeroGivesUpOnALinkThatNeverDrains();
    void panelSidePlaysTheUserAndFindsTheSameMessages();
    void panelSideShowsTheFirstDifferencesWithTheRowsAround();
    void panelSideReportsRowsTheControllerNeverSent_data();
    void panelSideReportsRowsTheControllerNeverSent();
    void panelSideReportsAMessageBeyondTheLog();
    void panelSideReportsExtraMessagesAfterTheLastOne();
    void panelSideAnswersProbesAndEchoesAsThePanelDoes();
    void malformedLinesAreNamedAndSkipped();
    void nothingToPlayEndsWithCodeTwo();
    void missingLogIsRefusedBeforeAnythingIsSent();
    void truncatedLastLineIsLeftOut();
    void severalFilesPlayInOrder();
    void filesOfOneLogPlayInTheirOrder_data();
    void filesOfOneLogPlayInTheirOrder();
    void timesRunningBackwardsAcrossFilesAreNamed();

private:
    QString writeLog(const QList<Row> &rows, const QByteArray &tail = {},
                     const QString &name = QStringLiteral("session.log"));
    // Replaces the channel, output buffer, player and both spies, so a test may call it again for
    // a new run with its counts starting from zero.
    void makePlayer(PeerReplay::Side side, double speed, bool serial = false);
    // makePlayer(), then plays the log of these rows.
    void play(PeerReplay::Side side, double speed, const QList<Row> &rows, bool serial = false);
    // Splits the UTF-8 output into lines and drops empty ones, so a trailing line end adds no
    // entry.
    QStringList printed() const { return QString::fromUtf8(m_out->data()).split(u'\n', Qt::SkipEmptyParts); }

    // Recreated by init() before each test, so names such as session.log never meet a file from
    // another test; within one test, writeLog() overwrites a name it is given again.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeChannel> m_channel;
    std::unique_ptr<QBuffer> m_out;
    std::unique_ptr<PeerReplay> m_player;
    // Its first argument is the end code, compared against PeerReplay::Same, Differences and
    // Failed.
    std::unique_ptr<QSignalSpy> m_finished;
    // Collects each notice text, such as a skipped line, a backwards time or the order the files
    // are played in.
    std::unique_ptr<QSignalSpy> m_notices;
};

void tst_PeerReplay::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString tst_PeerReplay::writeLog(const QList<Row> &rows, const QByteArray &tail, const QString &name)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // qFatal rather than QVERIFY, because QVERIFY only works in functions returning void.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the log");
    QByteArray bytes = "# a session\n";
    TrafficLogFormat format;
    for (const Row &r : rows)
        format.appendLine(bytes, r);
    file.write(bytes + tail);
    return path;
}

void tst_PeerReplay::makePlayer(PeerReplay::Side side, double speed, bool serial)
{
    m_channel = std::make_unique<FakeChannel>();
    m_out = std::make_unique<QBuffer>();
    m_out->open(QIODevice::WriteOnly);
    m_player = std::make_unique<PeerReplay>(*m_channel, *m_out);
    m_player->setSide(side);
    m_player->setSpeed(speed);
    m_player->setSerial(serial);
    // The end waits this long for the other end's last messages.
    m_player->setQuiet(std::chrono::milliseconds(100));
    m_finished = std::make_unique<QSignalSpy>(m_player.get(), &PeerReplay::finished);
    m_notices = std::make_unique<QSignalSpy>(m_player.get(), &PeerReplay::notice);
}

void tst_PeerReplay::play(PeerReplay::Side side, double speed, const QList<Row> &rows, bool serial)
{
    makePlayer(side, speed, serial);
    QString error;
    QVERIFY2(m_player->load(writeLog(rows), &error), qPrintable(error));
    m_player->start();
}

void tst_PeerReplay::controllerSideSendsWhatThePanelReceivedWithItsGaps()
{
    makePlayer(PeerReplay::Side::Controller, 2.0);
    QString error;
    QVERIFY2(m_player->load(writeLog(recordedGame()), &error), qPrintable(error));
    QElapsedTimer clock;
    clock.start();
    QList<qint64> sentAt;
    m_player->start();
    // Sent right after start(); its line is the first one printed, ending in a space and the
    // message.
    m_channel->panelSends("{Dovrenkast}");
    // The first at once, the others at their recorded gaps halved.
    while (m_channel->sent.size() < 4 && clock.elapsed() < 10000) {
        // Timestamps each newly sent message to within about 1 ms; the 10 s bound stops the loop
        // if fewer than four ever go out.
        const qsizetype before = m_channel->sent.size();
        QTest::qWait(1);
        for (qsizetype i = before; i < m_channel->sent.size(); ++i)
            sentAt << clock.elapsed();
    }
    // Only received rows on the local link are sent: the ">" rows, the "!" notice and the "<" row
    // on the panel link at 170 ms are left out.
    QCOMPARE(m_channel->sent, (QByteArrayList{"{PalmSprings}", "q", "7", "\xB3"}));
    // (150 - 40) / 2, (260 - 40) / 2, (300 - 40) / 2 ms after the first.
    QVERIFY2(sentAt.at(1) >= 55 && sentAt.at(2) >= 110 && sentAt.at(3) >= 130,
             qPrintable(QStringLiteral("%1 %2 %3").arg(sentAt.at(1)).arg(sentAt.at(2)).arg(sentAt.at(3))));

    // After the last message the player waits out the 100 ms quiet period before it finishes.
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Same));
    const QStringList lines = printed();
    QVERIFY2(lines.first().endsWith(QStringLiteral(" {Dovrenkast}")), qPrintable(lines.first()));
    QCOMPARE(lines.last(), QStringLiteral("replayed 4 messages of the controller"));
}

// Once everything is played the panel's answers to the last messages are
// printed, until it has been quiet for a moment.
void tst_PeerReplay::controllerSideWaitsForThePanelsLastAnswers()
{
    play(PeerReplay::Side::Controller, 0, {row("<", "local", "7", 0), row("<", "local", "5", 1),
                                           row("<", "local", "q", 2)});
    QTRY_COMPARE(m_channel->sent, (QByteArrayList{"7", "5", "q"}));
    // The echoes come after the last message was taken up.
    m_channel->panelSends("7");
    m_channel->panelSends("5");
    // No time passes between the echoes, so the 100 ms quiet period set in makePlayer() cannot
    // have ended yet.
    QCOMPARE(m_finished->count(), 0);
    m_channel->panelSends("q");
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Same));
    const QStringList lines = printed();
    // Three printed answers plus the summary line.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(2).endsWith(QStringLiteral(" q")), qPrintable(lines.join(u'\n')));
    QCOMPARE(lines.last(), QStringLiteral("replayed 3 messages of the controller"));
}

// As fast as the link takes them: as much as it takes at once, then the
// next part once it has taken that.
void tst_PeerReplay::speedZeroHandsOverWhatTheLinkTakesAtOnce()
{
    QList<Row> rows;
    for (int i = 0; i < 25; ++i)
        rows << row("<", "serial", QByteArray::number(i % 10), i * 1000);
    makePlayer(PeerReplay::Side::Controller, 0);
    // Ten one-byte messages with their line ends.
    m_channel->handOver = 20;
    QString error;
    QVERIFY(m_player->load(writeLog(rows), &error));
    // With pending set, the channel reports messages not yet taken up, and the player holds the
    // next batch until leaves() lets the current one go.
    m_channel->pending = true;
    m_player->start();
    QTRY_COMPARE(m_channel->sent.size(), 10);
    m_channel->leaves();
    m_channel->pending = true;
    QTRY_COMPARE(m_channel->sent.size(), 20);
    // Five rows remain, so there is no end yet.
    QCOMPARE(m_finished->count(), 0);
    // pending is not set again, so the last five go without another wait.
    m_channel->leaves();
    QTRY_COMPARE(m_channel->sent.size(), 25);
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Same));
    // Nothing was taken back, since every batch drained.
    QCOMPARE(m_channel->withdrawn, 0);
}

void tst_PeerReplay::speedZeroGivesUpOnALinkThatNeverDrains()
{
    QList<Row> rows;
    for (int i = 0; i < 30; ++i)
        rows << row("<", "local", "q", i);
    makePlayer(PeerReplay::Side::Controller, 0);
    m_channel->handOver = 20;
    // After 100 ms without the channel draining, the player gives up.
    m_player->setWaitLimit(std::chrono::milliseconds(100));
    QString error;
    QVERIFY(m_player->load(writeLog(rows), &error));
    m_channel->pending = true;
    m_player->start();
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Failed));
    // Only the first handOver of 20 bytes, ten messages, went out before the wait ran out.
    QCOMPARE(m_channel->sent.size(), 10);
    // What the panel never took up is taken back, not left for its next start.
    QCOMPARE(m_channel->withdrawn, 1);
}

void tst_PeerReplay::panelSidePlaysTheUserAndFindsTheSameMessages()
{
    play(PeerReplay::Side::Panel, 0, recordedGame());
    // Its own probe first, as the panel's link coming up; then the user's presses.
    QTRY_COMPARE(m_channel->sent, (QByteArrayList{"?", "H", "a"}));
    m_channel->panelSends("{PalmSprings}");
    m_channel->panelSends("q");
    m_channel->panelSends("7");
    // Three of the four expected messages are in, so the player still waits for the last.
    QCOMPARE(m_finished->count(), 0);
    m_channel->panelSends("\xB3");
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Same));
    // When everything matched, only the summary is printed.
    QCOMPARE(printed(), QStringList{"the controller sent the 4 messages of the log"});
    // The reset and the lamp were echoed on the local link, as the panel does.
    QCOMPARE(m_channel->sent, (QByteArrayList{"?", "H", "a", "q", "7"}));
}

void tst_PeerReplay::panelSideShowsTheFirstDifferencesWithTheRowsAround()
{
    play(PeerReplay::Side::Panel, 0, recordedGame());
    QTRY_COMPARE(m_channel->sent, (QByteArrayList{"?", "H", "a"}));
    m_channel->panelSends("{PalmSprings}");
    m_channel->panelSends("q");
    m_channel->panelSends("5");
    m_channel->panelSends("\xB3");
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Differences));
    // Lines of the log: 1 is the comment, the rows follow from line 2.
    QCOMPARE(printed(), (QStringList{"difference at the controller's message 3:",
                                     "  line 3  {PalmSprings}",
                                     "  line 5  q",
                                     "- line 9  7",
                                     "+ received  5",
                                     "  line 10  \\xB3",
                                     "the controller's messages differ from the log's: 1 difference"}));
}

// Each row sends only part of the four expected messages; the missing one is marked with "-",
// followed by the "(nothing within 100 ms)" line, among the expected messages around it (here all
// four).
void tst_PeerReplay::panelSideReportsRowsTheControllerNeverSent_data()
{
    QTest::addColumn<QByteArrayList>("sent");     // what the controller sends of the recorded game
    QTest::addColumn<QStringList>("difference"); // the lines printed
    QTest::newRow("all but the first answer")
        << QByteArrayList{"{PalmSprings}"}
        << QStringList{"difference at the controller's message 2:", "  line 3  {PalmSprings}", "- line 5  q",
                       "+ (nothing within 100 ms)", "  line 9  7", "  line 10  \\xB3",
                       "the controller's messages differ from the log's: 1 difference"};
    QTest::newRow("all but the last")
        << QByteArrayList{"{PalmSprings}", "q", "7"}
        << QStringList{"difference at the controller's message 4:", "  line 3  {PalmSprings}", "  line 5  q",
                       "  line 9  7", "- line 10  \\xB3", "+ (nothing within 100 ms)",
                       "the controller's messages differ from the log's: 1 difference"};
}

// The message that never came is named by its place among the controller's
// messages, and the replay ends with its summary as at any other end.
void tst_PeerReplay::panelSideReportsRowsTheControllerNeverSent()
{
    QFETCH(QByteArrayList, sent);
    QFETCH(QStringList, difference);
    makePlayer(PeerReplay::Side::Panel, 0);
    // Bounds how long the panel side waits for the next expected message; the "(nothing within 100
    // ms)" lines come from this limit.
    m_player->setWaitLimit(100ms);
    QString error;
    QVERIFY(m_player->load(writeLog(recordedGame()), &error));
    m_player->start();
    for (const QByteArray &message : sent)
        m_channel->panelSends(message);
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Differences));
    QCOMPARE(printed(), difference);
}

void tst_PeerReplay::panelSideReportsAMessageBeyondTheLog()
{
    // The user's press is due long after the controller has sent everything.
    play(PeerReplay::Side::Panel, 1.0, {row("<", "serial", "q", 0), row(">", "serial", "H", 60000)});
    m_channel->panelSends("q");
    m_channel->panelSends("7");
    m_channel->panelSends("6");
    m_channel->panelSends("5");
    // QCOMPARE rather than QTRY: reaching kMaxDifferences ends the replay at once, inside the last
    // panelSends(), with no quiet wait.
    QCOMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Differences));
    const QStringList lines = printed();
    QCOMPARE(lines.count(QStringLiteral("- (the log has no more)")), PeerReplay::kMaxDifferences);
    QCOMPARE(lines.last(), QStringLiteral("stopped after 3 differences"));
}

void tst_PeerReplay::panelSideAnswersProbesAndEchoesAsThePanelDoes()
{
    // The same log is replayed twice, first as on the local link and then as on the serial link;
    // play() makes a new player and spies each time.
    for (const bool serial : {false, true}) {
        play(PeerReplay::Side::Panel, 0,
             {row("<", "local", "?", 0), row("<", "local", "{HiFi}", 10), row("<", "local", "?", 20),
              row("<", "local", "q", 30), row("<", "local", "m", 40)},
             serial);
        // Drops whatever start() sent, so only the answers to the fake's messages are compared.
        m_channel->sent.clear();
        m_channel->panelSends("?");
        // The first probe is answered with the name and then a probe of its own.
        QCOMPARE(m_channel->sent, (QByteArrayList{"{Dovrenkast}", "?"}));
        m_channel->panelSends("{HiFi}");
        m_channel->panelSends("?");
        m_channel->panelSends("q");
        m_channel->panelSends("m");
        // Only the local link echoes "q"; "m" is echoed on neither.
        const QByteArrayList echo = serial ? QByteArrayList() : QByteArrayList{"q"};
        // The later probe gets only the name again, with no second probe.
        QCOMPARE(m_channel->sent, (QByteArrayList{"{Dovrenkast}", "?", "{Dovrenkast}"} + echo));
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Same));
    }
}

// A controller that sends more than the log holds does not pass: what comes
// within a moment after the last expected message is a difference.
void tst_PeerReplay::panelSideReportsExtraMessagesAfterTheLastOne()
{
    play(PeerReplay::Side::Panel, 0, {row("<", "serial", "q", 0), row("<", "serial", "7", 10)});
    m_channel->panelSends("q");
    m_channel->panelSends("7");
    // Both expected messages are in, but the quiet period has not passed, so the player is still
    // listening.
    QCOMPARE(m_finished->count(), 0);
    m_channel->panelSends("5");
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Differences));
    const QStringList lines = printed();
    QVERIFY2(lines.contains(QStringLiteral("- (the log has no more)")) &&
                 lines.contains(QStringLiteral("+ received  5")),
             qPrintable(lines.join(u'\n')));
    QCOMPARE(lines.last(), QStringLiteral("the controller's messages differ from the log's: 1 difference"));
}

void tst_PeerReplay::malformedLinesAreNamedAndSkipped()
{
    makePlayer(PeerReplay::Side::Controller, 0);
    const QString path = writeLog({row("<", "local", "q", 0)},
                                  "2026-12-13T18:04:05.123+01:00\t<\tusb\t\t71\tq\n"
                                  "2026-12-13T18:04:05.124+01:00\t<\tlocal\t\t37\t7\n");
    QString error;
    QVERIFY2(m_player->load(path, &error), qPrintable(error));
    m_player->start();
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Same));
    QCOMPARE(m_channel->sent, (QByteArrayList{"q", "7"}));
    QCOMPARE(m_notices->count(), 1);
    QCOMPARE(m_notices->at(0).at(0).toString(),
             path + QStringLiteral(": line 3: the link is not panel, local or serial; it is skipped"));
}

// Nothing could be played: exit code 2 (a log of only comments is not that:
// it holds no row to play and that is all).
void tst_PeerReplay::nothingToPlayEndsWithCodeTwo()
{
    for (const PeerReplay::Side side : {PeerReplay::Side::Controller, PeerReplay::Side::Panel}) {
        makePlayer(side, 0);
        // Neither line after the comment is read as a row, which gives one notice for each plus a
        // third saying nothing could be played.
        const QString path = writeLog({}, "garbage\n2026-12-13T18:04:05\t<\tlocal\t\t71\tq\n");
        QString error;
        QVERIFY(m_player->load(path, &error));
        m_player->start();
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Failed));
        QCOMPARE(m_notices->count(), 3);
        QCOMPARE(m_notices->last().at(0).toString(),
                 QStringLiteral("nothing could be played: no line of the log was a row"));
    }
    // A log holding only its comment line has nothing to play and ends as Same, not Failed.
    makePlayer(PeerReplay::Side::Controller, 0);
    QString error;
    QVERIFY(m_player->load(writeLog({}), &error));
    m_player->start();
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Same));
}

void tst_PeerReplay::missingLogIsRefusedBeforeAnythingIsSent()
{
    makePlayer(PeerReplay::Side::Controller, 0);
    QString error;
    const QString there = writeLog({row("<", "local", "q", 0)});
    // The first file is readable, but load() fails on the second, and the error names that one.
    QVERIFY(!m_player->load(QStringList{there, m_dir->filePath(QStringLiteral("missing.log"))}, &error));
    QVERIFY2(error.startsWith(QStringLiteral("cannot read ") + m_dir->filePath(QStringLiteral("missing.log"))),
             qPrintable(error));
    // load() reads every file before anything is sent, so a failure leaves the channel untouched.
    QVERIFY(m_channel->sent.isEmpty());
}

void tst_PeerReplay::truncatedLastLineIsLeftOut()
{
    makePlayer(PeerReplay::Side::Controller, 0);
    const QString path = writeLog({row("<", "local", "q", 0)}, "2026-12-13T18:04:05.123+01:00\t<\tloc");
    QString error;
    QVERIFY2(m_player->load(path, &error), qPrintable(error));
    m_player->start();
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Same));
    QCOMPARE(m_channel->sent, QByteArrayList{"q"});
    QCOMPARE(m_notices->count(), 1);
    QCOMPARE(m_notices->at(0).at(0).toString(), path + QStringLiteral(": line 3 has no line end; it is left out"));
}

// A log that went on in new files plays from them all, in the order given,
// with the gaps across the files kept.
void tst_PeerReplay::severalFilesPlayInOrder()
{
    const QString older = writeLog({row("<", "local", "{PalmSprings}", 0), row("<", "local", "q", 10)}, {},
                                   QStringLiteral("game.log.1"));
    const QString newer = writeLog({row("<", "local", "7", 20), row(">", "local", "H", 25),
                                    row("<", "local", "5", 30)},
                                   {}, QStringLiteral("game.log"));
    makePlayer(PeerReplay::Side::Panel, 0);
    QString error;
    QVERIFY(m_player->load(QStringList{older, newer}, &error));
    m_player->start();
    for (const QByteArray &message : {"{PalmSprings}", "q", "7"})
        m_channel->panelSends(message);
    m_channel->panelSends("4");
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Differences));
    // A row is named by its file once there are several.
    QVERIFY2(printed().contains(QStringLiteral("- %1 line 4  5").arg(newer)), qPrintable(printed().join(u'\n')));
    // The ">" row of the second file is still played as the user's press.
    QVERIFY(m_channel->sent.contains("H"));
}

void tst_PeerReplay::filesOfOneLogPlayInTheirOrder_data()
{
    QTest::addColumn<QStringList>("given");  // as the command line names them
    QTest::addColumn<QStringList>("played"); // the order they were written in
    QTest::newRow("the shell's order of FILE*")
        << QStringList{"game.log", "game.log.1", "game.log.10", "game.log.2"}
        << QStringList{"game.log.10", "game.log.2", "game.log.1", "game.log"};
    QTest::newRow("newest first") << QStringList{"game.log", "game.log.1"} << QStringList{"game.log.1", "game.log"};
    QTest::newRow("already in order") << QStringList{"game.log.2", "game.log.1", "game.log"}
                                      << QStringList{"game.log.2", "game.log.1", "game.log"};
    QTest::newRow("without the newest file") << QStringList{"game.log.1", "game.log.3", "game.log.2"}
                                             << QStringList{"game.log.3", "game.log.2", "game.log.1"};
    QTest::newRow("two logs, each in its order, the logs as given")
        << QStringList{"b.log", "b.log.1", "a.log", "a.log.1"} << QStringList{"b.log.1", "b.log", "a.log.1", "a.log"};
    QTest::newRow("separate logs, as given") << QStringList{"night.log", "day.log"}
                                             << QStringList{"night.log", "day.log"};
    QTest::newRow("numbers no log rotation gives, as given")
        << QStringList{"game.2025", "game.2026", "game.log.01", "game.log.0"}
        << QStringList{"game.2025", "game.2026", "game.log.01", "game.log.0"};
}

// The shell lists FILE* as FILE, FILE.1, FILE.10, FILE.2...: the files of one
// rotated log are played oldest first whatever order they are given in, and
// standard error says so when that is not the order given.
void tst_PeerReplay::filesOfOneLogPlayInTheirOrder()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, played);
    QStringList paths;
    for (const QString &name : given) {
        // Times follow the written order: in the first data row game.log.10 has index 0 and logs 0
        // ms, and game.log has index 3 and logs 3000 ms. The played order therefore never runs
        // backwards in time, and the only notice left to expect is the one about order.
        const qint64 written = played.indexOf(name) * 1000;
        // Each file holds one row whose message is its own name, so the sent list shows the order
        // of play.
        paths << writeLog({row("<", "local", name.toLatin1(), written)}, {}, name);
    }
    makePlayer(PeerReplay::Side::Controller, 0);
    QString error;
    QVERIFY2(m_player->load(paths, &error), qPrintable(error));
    m_player->start();
    QTRY_COMPARE(m_finished->count(), 1);
    QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Same));
    QByteArrayList expected;
    QStringList playedPaths;
    for (const QString &name : played) {
        expected << name.toLatin1();
        playedPaths << m_dir->filePath(name);
    }
    QCOMPARE(m_channel->sent, expected);
    QStringList notices;
    for (const QList<QVariant> &notice : *m_notices)
        notices << notice.at(0).toString();
    // A notice is expected only when the played order differs from the given one, and it lists the
    // full paths in played order.
    const QStringList told = given == played ? QStringList()
                                             : QStringList{QStringLiteral("the files are played in the order they "
                                                                          "were written: %1")
                                                               .arg(playedPaths.join(u' '))};
    QCOMPARE(notices, told);
}

// Files given in the wrong order, or of separate sessions, are played as
// given, and the place where the time runs backwards is named.
void tst_PeerReplay::timesRunningBackwardsAcrossFilesAreNamed()
{
    const QString night = writeLog({row("<", "local", "q", 1000), row("<", "local", "7", 2000)}, {},
                                   QStringLiteral("night.log"));
    const QString day = writeLog({row("<", "local", "5", 500), row("<", "local", "6", 3000)}, {},
                                 QStringLiteral("day.log"));
    for (const PeerReplay::Side side : {PeerReplay::Side::Controller, PeerReplay::Side::Panel}) {
        makePlayer(side, 0);
        QString error;
        QVERIFY(m_player->load(QStringList{night, day}, &error));
        m_player->start();
        if (side == PeerReplay::Side::Panel) {
            for (const QByteArray &message : {"q", "7", "5", "6"})
                m_channel->panelSends(message);
        }
        QTRY_COMPARE(m_finished->count(), 1);
        QCOMPARE(m_finished->at(0).at(0).toInt(), int(PeerReplay::Same));
        // Speed zero and the backwards time still send all four rows, in the order given.
        if (side == PeerReplay::Side::Controller)
            QCOMPARE(m_channel->sent, (QByteArrayList{"q", "7", "5", "6"}));
        // Told once, though both the rows to send and those expected pass there.
        QCOMPARE(m_notices->count(), 1);
        QCOMPARE(m_notices->at(0).at(0).toString(),
                 QStringLiteral("%1 line 2: the time runs backwards from %2 line 3; are the files in the order "
                                "they were written?")
                     .arg(day, night));
    }
}

QTEST_GUILESS_MAIN(tst_PeerReplay)
#include "tst_PeerReplay.moc"
