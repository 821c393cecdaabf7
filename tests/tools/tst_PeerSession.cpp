// SPDX-License-Identifier: MIT
#include "FakeChannel.h"
#include "tools/peer/PeerSession.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Turns a script line into a step, stopping the whole run through qFatal if parse refuses it, so a
// mistyped test line fails loudly instead of dereferencing an empty optional.
PeerStep parsed(const QString &line)
{
    const std::optional<PeerStep> step = PeerStep::parse(line);
    if (!step)
        qFatal("bad step in test: %s", qPrintable(line));
    return *step;
}

} // namespace

class tst_PeerSession : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function, so each test gets a new channel, output
    // buffer and session.
    void init();
    void announcesTokenThenRunsMessages();
    void answersEveryProbeWithTheToken();
    void withoutTokenProbesAreOnlyPrinted();
    void printsEachMessageOnItsOwnLine();
    void printsHexadecimal();
    void waitForHoldsLaterSteps();
    void waitForIsMetByAnEarlierMessageOnce();
    void waitForGivesUpAfterItsLimit();
    void sleepHoldsLaterSteps();
    void exitWaitsUntilTheMessagesHaveLeft();
    void exitGivesUpOnMessagesThatDoNotLeave();
    void stepsAddedAfterStartRunInOrder();
    void brokenLinkEndsTheSession();

private:
    QStringList printedLines() const;

    std::unique_ptr<FakeChannel> m_channel;
    std::unique_ptr<QBuffer> m_out;
    std::unique_ptr<PeerSession> m_session;
};

void tst_PeerSession::init()
{
    m_channel = std::make_unique<FakeChannel>();
    m_out = std::make_unique<QBuffer>();
    // The buffer must be open for writing before the session prints into it; printedLines reads it
    // back through data().
    m_out->open(QIODevice::WriteOnly);
    m_session = std::make_unique<PeerSession>(*m_channel, *m_out);
}

QStringList tst_PeerSession::printedLines() const
{
    // Output that ends in a newline splits into a trailing empty string, which the next step
    // drops; with no output at all the list becomes empty.
    QStringList lines = QString::fromUtf8(m_out->data()).split(u'\n');
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

void tst_PeerSession::announcesTokenThenRunsMessages()
{
    // The token is set before start, so start sends it ahead of any scripted message.
    m_session->setToken("{PalmSprings}");
    // The comment line becomes a skipped step, and the escaped text is decoded to a single byte
    // before it is sent.
    for (const char *line : {"q", "7", "# comment", "\\xB3"})
        m_session->addStep(parsed(QString::fromLatin1(line)));
    // Steps added before start stay queued; nothing goes out until start runs them in order.
    QVERIFY(m_channel->sent.isEmpty());
    m_session->start();
    QCOMPARE(m_channel->sent, (QByteArrayList{"{PalmSprings}", "q", "7", "\xB3"}));
}

void tst_PeerSession::answersEveryProbeWithTheToken()
{
    m_session->setToken("{PalmSprings}");
    m_session->start();
    // Each probe gets one answer with the token, while other panel messages such as "H" get none,
    // so three messages give three sends.
    m_channel->panelSends("?");
    m_channel->panelSends("H");
    m_channel->panelSends("?");
    QCOMPARE(m_channel->sent, (QByteArrayList{"{PalmSprings}", "{PalmSprings}", "{PalmSprings}"}));
}

void tst_PeerSession::withoutTokenProbesAreOnlyPrinted()
{
    m_session->start();
    m_channel->panelSends("?");
    QVERIFY(m_channel->sent.isEmpty());
    // Without a token the probe is printed once and left unanswered.
    QCOMPARE(printedLines().size(), 1);
}

void tst_PeerSession::printsEachMessageOnItsOwnLine()
{
    m_session->start();
    // The messages include a newline and an empty message, and each must still come out as exactly
    // one printed line.
    for (const QByteArray &message : QByteArrayList{"{Dovrenkast}", "\\", "\xB3", "a\nb", ""})
        m_channel->panelSends(message);
    const QStringList lines = printedLines();
    // Printed forms: backslash doubled, a high byte as \x with two hex digits, the newline
    // escaped, and the empty message as empty text after the stamp.
    const QStringList shown{"{Dovrenkast}", "\\\\", "\\xB3", "a\\nb", ""};
    QCOMPARE(lines.size(), shown.size());
    // Each printed line starts with a time stamp of hours, minutes, seconds and milliseconds
    // followed by one space; the captured part is compared with the expected text.
    static const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (.*)$"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch match = stamped.match(lines[i]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[i]));
        QCOMPARE(match.captured(1), shown[i]);
    }
}

void tst_PeerSession::printsHexadecimal()
{
    m_session->setHex(true);
    m_session->start();
    m_channel->panelSends("{Do}");
    // In hex mode "{Do}" prints as four space-separated byte values; value(0) gives an empty
    // string when nothing was printed, so the check fails instead of crashing.
    QVERIFY(printedLines().value(0).endsWith(QStringLiteral(" 7B 44 6F 7D")));
}

void tst_PeerSession::waitForHoldsLaterSteps()
{
    for (const char *line : {"H", "wait-for H", "q"})
        m_session->addStep(parsed(QString::fromLatin1(line)));
    m_session->start();
    QCOMPARE(m_channel->sent, QByteArrayList{"H"});
    // "h" does not end a wait for "H": the comparison is exact and case-sensitive.
    m_channel->panelSends("h"); // an exact match is needed
    QCOMPARE(m_channel->sent, QByteArrayList{"H"});
    m_channel->panelSends("H");
    QCOMPARE(m_channel->sent, (QByteArrayList{"H", "q"}));
}

// The panel may answer before the script reaches its wait: the answer counts,
// but only for one wait.
void tst_PeerSession::waitForIsMetByAnEarlierMessageOnce()
{
    // The q arrives before any wait exists: the first wait uses it up and lets "a" out, the second
    // finds no q left and times out after 50 ms, so "b" is never sent and "7" matches nothing.
    QSignalSpy finished(m_session.get(), &PeerSession::finished);
    m_session->setWaitLimit(50ms);
    m_session->start();
    m_channel->panelSends("q");
    m_channel->panelSends("7");
    for (const char *line : {"wait-for q", "a", "wait-for q", "b"})
        m_session->addStep(parsed(QString::fromLatin1(line)));
    QCOMPARE(m_channel->sent, QByteArrayList{"a"});
    // QSignalSpy::wait runs the event loop until the signal comes or its default timeout passes.
    QVERIFY(finished.wait());
    // The first argument of finished carries the result code.
    QCOMPARE(finished.at(0).at(0).toInt(), int(PeerSession::WaitTimedOut));
    QCOMPARE(m_channel->sent, QByteArrayList{"a"});
}

void tst_PeerSession::waitForGivesUpAfterItsLimit()
{
    QSignalSpy finished(m_session.get(), &PeerSession::finished);
    QSignalSpy notice(m_session.get(), &PeerSession::notice);
    m_session->setToken("{T}");
    m_session->setWaitLimit(20ms);
    // The C++ literal is the text `wait-for \\`, which decodes to a single backslash; the notice
    // shows it again in printable form with the backslash doubled.
    for (const char *line : {"wait-for \\\\", "q"})
        m_session->addStep(parsed(QString::fromLatin1(line)));
    m_session->start();
    QVERIFY(finished.wait());
    QCOMPARE(finished.at(0).at(0).toInt(), int(PeerSession::WaitTimedOut));
    QVERIFY(notice.at(0).at(0).toString().contains(QStringLiteral("\\\\")));
    // Nothing runs after a failed wait, and no probe is answered any more.
    m_channel->panelSends("?");
    // The short wait gives any queued work time to run before the checks that nothing more was
    // sent or finished.
    QTest::qWait(10);
    // Only the token from start went out: neither the later "q" nor an answer to the probe follows
    // the failed wait.
    QCOMPARE(m_channel->sent, QByteArrayList{"{T}"});
    QCOMPARE(finished.size(), 1);
}

void tst_PeerSession::sleepHoldsLaterSteps()
{
    QSignalSpy finished(m_session.get(), &PeerSession::finished);
    // "b" goes out only after the 20 ms sleep, and "c" never does because it comes after exit.
    for (const char *line : {"a", "sleep 20", "b", "exit", "c"})
        m_session->addStep(parsed(QString::fromLatin1(line)));
    m_session->start();
    QCOMPARE(m_channel->sent, QByteArrayList{"a"});
    QVERIFY(finished.wait());
    QCOMPARE(finished.at(0).at(0).toInt(), int(PeerSession::Done));
    QCOMPARE(m_channel->sent, (QByteArrayList{"a", "b"}));
}

void tst_PeerSession::exitWaitsUntilTheMessagesHaveLeft()
{
    QSignalSpy finished(m_session.get(), &PeerSession::finished);
    // With the channel's pending flag set, exit cannot finish until the channel reports that its
    // messages have left.
    m_channel->pending = true;
    m_session->addStep(parsed(QStringLiteral("q")));
    m_session->addStep(parsed(QStringLiteral("exit")));
    m_session->start();
    QVERIFY(finished.isEmpty());
    // The panel still answers while the session waits to end.
    m_channel->panelSends("?");
    // While exit is waiting, incoming messages are still printed; no token is set, so the probe is
    // not answered.
    QCOMPARE(printedLines().size(), 1);
    m_channel->leaves();
    // finished comes at once, without spinning the event loop, once leaves() is called.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(PeerSession::Done));
}

void tst_PeerSession::exitGivesUpOnMessagesThatDoNotLeave()
{
    QSignalSpy finished(m_session.get(), &PeerSession::finished);
    // The wait limit also bounds how long exit waits for pending messages; after 20 ms it ends
    // with WaitTimedOut.
    m_session->setWaitLimit(20ms);
    m_channel->pending = true;
    m_session->addStep(parsed(QStringLiteral("exit")));
    m_session->start();
    QVERIFY(finished.wait());
    QCOMPARE(finished.at(0).at(0).toInt(), int(PeerSession::WaitTimedOut));
}

// Typed lines come in while the session runs.
void tst_PeerSession::stepsAddedAfterStartRunInOrder()
{
    m_session->start();
    // Steps added after start run as soon as the session reaches them; "x" is held behind the wait
    // until the probe arrives, and "y" then runs right away.
    m_session->addStep(parsed(QStringLiteral("wait-for ?")));
    m_session->addStep(parsed(QStringLiteral("x")));
    QVERIFY(m_channel->sent.isEmpty());
    m_channel->panelSends("?");
    m_session->addStep(parsed(QStringLiteral("y")));
    QCOMPARE(m_channel->sent, (QByteArrayList{"x", "y"}));
}

void tst_PeerSession::brokenLinkEndsTheSession()
{
    QSignalSpy finished(m_session.get(), &PeerSession::finished);
    m_session->addStep(parsed(QStringLiteral("wait-for ?")));
    m_session->start();
    m_channel->breaks();
    // A broken link emits finished synchronously with LinkFailed, even while a wait is still open.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(PeerSession::LinkFailed));
}

QTEST_GUILESS_MAIN(tst_PeerSession)
#include "tst_PeerSession.moc"
