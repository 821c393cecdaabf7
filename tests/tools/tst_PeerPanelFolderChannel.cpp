// SPDX-License-Identifier: MIT
#include "link/clsQMXlocalControl.h"
#include "tools/peer/PeerPanelFolderChannel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks PeerPanelFolderChannel, which talks to the controller through files in a folder it is
// given. On poll() it reads kTmpToQMX before kToQMX, emits one received signal per line with the
// line end stripped, and deletes both files. Each queued send() is appended to kFromQMX with "\n",
// and drained is emitted after that write. The two helpers write the controller's files and read
// the channel's answer back; readFile returns the text "<missing>" for an absent file, so a failed
// comparison shows that plainly. A second case shows that poll() leaves a missing folder alone and
// keeps the message queued until the folder appears.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY and QCOMPARE return from this helper only, so a failed write ends the helper and the
// test goes on to fail at its own comparisons.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// The channel plays the panel's end of the shared folder; the test plays the
// controller program, which owns the folder.
class tst_PeerPanelFolderChannel : public QObject
{
    Q_OBJECT
private slots:
    void takesUpToQMXAndAppendsToFromQMX();
    void neverCreatesTheFolder();
};

void tst_PeerPanelFolderChannel::takesUpToQMXAndAppendsToFromQMX()
{
    QTemporaryDir root;
    const QDir folder(root.path());
    PeerPanelFolderChannel channel(root.path());
    QSignalSpy received(&channel, &PeerChannel::received);
    QSignalSpy drained(&channel, &PeerChannel::drained);

    // A file left over from an earlier reader comes first.
    writeFile(folder.filePath(clsQMXlocalControl::kTmpToQMX), "{PalmSprings}\n");
    writeFile(folder.filePath(clsQMXlocalControl::kToQMX), "q\r\n\xB3\n");
    channel.send("H");
    channel.send("\\");
    // send() only queues; nothing reaches kFromQMX before poll().
    QVERIFY(channel.hasPending());
    channel.poll();
    QCOMPARE(received.size(), 3);
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("{PalmSprings}"));
    // The CR of "q\r\n" is dropped along with the LF, so both line end styles give bare messages.
    QCOMPARE(received.at(1).at(0).toByteArray(), QByteArray("q"));
    QCOMPARE(received.at(2).at(0).toByteArray(), QByteArray("\xB3"));
    QVERIFY(!QFile::exists(folder.filePath(clsQMXlocalControl::kToQMX)));
    QVERIFY(!QFile::exists(folder.filePath(clsQMXlocalControl::kTmpToQMX)));

    // Both queued messages land in one poll, each followed by "\n": "H" then "\\" gives H\n\\\n.
    QCOMPARE(readFile(folder.filePath(clsQMXlocalControl::kFromQMX)), QByteArray("H\n\\\n"));
    QVERIFY(!channel.hasPending());
    QCOMPARE(drained.size(), 1);
    channel.send("a");
    channel.poll();
    // A later poll appends to the existing kFromQMX rather than replacing it.
    QCOMPARE(readFile(folder.filePath(clsQMXlocalControl::kFromQMX)), QByteArray("H\n\\\na\n"));
}

void tst_PeerPanelFolderChannel::neverCreatesTheFolder()
{
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("Hathergrove"));
    PeerPanelFolderChannel channel(folder);
    // open() succeeds even though the folder does not exist yet.
    QVERIFY(channel.open(nullptr));
    channel.send("?");
    channel.poll();
    QVERIFY(!QDir(folder).exists());
    // The message stays queued while the folder is missing, so a later poll can still deliver it.
    QVERIFY(channel.hasPending());
    QVERIFY(QDir(root.path()).mkdir(QStringLiteral("Hathergrove")));
    channel.poll();
    QCOMPARE(readFile(QDir(folder).filePath(clsQMXlocalControl::kFromQMX)), QByteArray("?\n"));
}

QTEST_GUILESS_MAIN(tst_PeerPanelFolderChannel)
#include "tst_PeerPanelFolderChannel.moc"
