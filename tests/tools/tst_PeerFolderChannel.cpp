// SPDX-License-Identifier: MIT
#include "base/NativeLineEnd.h"
#include "tools/peer/PeerFolderChannel.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>

namespace {

const QByteArray kLineEnd = nativeLineEnd().toUtf8();

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile file(path);
    QVERIFY(file.open(mode));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArrayList messages(const QSignalSpy &spy)
{
    QByteArrayList list;
    for (const QList<QVariant> &arguments : spy)
        list << arguments.at(0).toByteArray();
    return list;
}

} // namespace

// The channel plays the program that owns the shared folder; the test plays
// the panel by taking up "toQMX" and appending to "fromQMX" as it does.
class tst_PeerFolderChannel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void opensByCreatingTheFolder();
    void refusesAFolderItCannotCreate();
    void writesWholeFileOnlyWhileNoneWaits();
    void consumesFromQMXOnePollAfterTakingIt();
    void appendAfterTakingIsNotLost();
    void largeBatchGoesInBoundedFiles();
    void withdrawTakesTheWaitingFileBack();
    void promptReadsWhatNobodyWritesAtOnce();
    void splitsLines_data();
    void splitsLines();

private:
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder;
};

void tst_PeerFolderChannel::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_folder = m_root->filePath(QStringLiteral("data/Hathergrove"));
}

void tst_PeerFolderChannel::opensByCreatingTheFolder()
{
    PeerFolderChannel channel(m_folder);
    QString error;
    QVERIFY2(channel.open(&error), qPrintable(error));
    QVERIFY(QDir(m_folder).exists());
}

void tst_PeerFolderChannel::refusesAFolderItCannotCreate()
{
    // A regular file where a parent folder should be; a read-only folder
    // would not stop a test run as root.
    writeFile(m_root->filePath(QStringLiteral("data")), "x");
    PeerFolderChannel channel(m_folder);
    QString error;
    QVERIFY(!channel.open(&error));
    QVERIFY(error.contains(m_folder));
}

void tst_PeerFolderChannel::writesWholeFileOnlyWhileNoneWaits()
{
    PeerFolderChannel channel(m_folder);
    QVERIFY(channel.open(nullptr));
    const QString toPanel = QDir(m_folder).filePath(QStringLiteral("toQMX"));

    // Messages sent together go into one file, once the event loop runs.
    QSignalSpy drained(&channel, &PeerChannel::drained);
    channel.send("{PalmSprings}");
    channel.send("\xB3");
    QVERIFY(!QFile::exists(toPanel));
    QVERIFY(channel.hasPending());
    QTRY_VERIFY(QFile::exists(toPanel));
    QCOMPARE(readFile(toPanel), "{PalmSprings}" + kLineEnd + "\xB3" + kLineEnd);
    // Written is not taken up: still pending.
    QVERIFY(channel.hasPending());
    QCOMPARE(drained.size(), 0);

    // The panel has not taken it up yet: nothing is added to it, neither
    // from the event loop nor at a poll; the messages wait.
    channel.send("q");
    QCoreApplication::processEvents();
    channel.poll();
    QCOMPARE(readFile(toPanel), "{PalmSprings}" + kLineEnd + "\xB3" + kLineEnd);
    QCOMPARE(channel.waiting(), QByteArrayList{"q"});
    channel.send("7");

    // The panel takes it up by renaming it; the next poll writes the rest,
    // which is pending until the panel takes that file up too.
    QVERIFY(QFile::rename(toPanel, QDir(m_folder).filePath(QStringLiteral("tmpToQMX"))));
    channel.poll();
    QCOMPARE(readFile(toPanel), "q" + kLineEnd + "7" + kLineEnd);
    QVERIFY(channel.hasPending());
    QCOMPARE(drained.size(), 0);
    QVERIFY(QFile::remove(QDir(m_folder).filePath(QStringLiteral("tmpToQMX"))));
    QVERIFY(QFile::rename(toPanel, QDir(m_folder).filePath(QStringLiteral("tmpToQMX"))));
    channel.poll();
    QVERIFY(!channel.hasPending());
    QCOMPARE(drained.size(), 1);
    // Nothing but the two files the panel knows is left in the folder.
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList{"tmpToQMX"});
}

// Prompt: the folder is watched, and what the panel appended and closed is
// read in the same poll that takes it, not one later; a file a writer still
// holds open waits until the writer has closed it.
void tst_PeerFolderChannel::promptReadsWhatNobodyWritesAtOnce()
{
    PeerFolderChannel channel(m_folder);
    channel.setPrompt(true);
    QVERIFY(channel.open(nullptr));
    QSignalSpy received(&channel, &PeerChannel::received);
    const QString fromPanel = QDir(m_folder).filePath(QStringLiteral("fromQMX"));

    // A writer that holds the file: taken, but not read while it writes.
    QFile writer(fromPanel);
    QVERIFY(writer.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    QCOMPARE(writer.write("z" + kLineEnd), 1 + kLineEnd.size());
    channel.poll();
    QVERIFY(QFile::exists(QDir(m_folder).filePath(PeerFolderChannel::kTaken)));
    QCOMPARE(received.size(), 0);
    // Written on after the rename: still the same file, and not lost.
    QCOMPARE(writer.write("H" + kLineEnd), 1 + kLineEnd.size());
    writer.close();
    // Read once the writer has closed it: the folder's watch tells at once.
    QTRY_COMPARE_WITH_TIMEOUT(messages(received), (QByteArrayList{"z", "H"}), 5000);

    // Whether the system tells that nobody writes (a read lease) depends on
    // the file system; without it the file waits for the next poll.
    QFile probe(QDir(m_folder).filePath(QStringLiteral("probe")));
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.close();
    QVERIFY(probe.open(QIODevice::ReadOnly));
    const bool leases = ::fcntl(probe.handle(), F_SETLEASE, F_RDLCK) == 0;
    if (leases)
        ::fcntl(probe.handle(), F_SETLEASE, F_UNLCK);
    probe.close();
    QFile::remove(probe.fileName());
    writeFile(fromPanel, "8" + kLineEnd, QIODevice::WriteOnly | QIODevice::Append);
    channel.poll();
    if (!leases)
        QSKIP("no read leases on this file system: a closed file waits for the next poll");
    QCOMPARE(messages(received), (QByteArrayList{"z", "H", "8"}));
}

// What is sent at once goes in files of at most kMaxFileBytes, so that the
// panel takes up a flood in parts it can handle between two frames.
void tst_PeerFolderChannel::largeBatchGoesInBoundedFiles()
{
    PeerFolderChannel channel(m_folder);
    QVERIFY(channel.open(nullptr));
    const QString toPanel = QDir(m_folder).filePath(QStringLiteral("toQMX"));
    const QByteArray message(1023, 'q');
    const int count = int(PeerFolderChannel::kMaxFileBytes / 1024) + 10;
    for (int i = 0; i < count; ++i)
        channel.send(message);
    QTRY_VERIFY(QFile::exists(toPanel));
    QCOMPARE(QFileInfo(toPanel).size(), PeerFolderChannel::kMaxFileBytes);
    QCOMPARE(channel.waiting().size(), 10);
    QVERIFY(QFile::remove(toPanel));
    channel.poll();
    QCOMPARE(QFileInfo(toPanel).size(), 10 * 1024);
    QVERIFY(channel.waiting().isEmpty());
}

// A sender that gives up takes back the file the panel has not taken up, so
// that the panel's next start does not play it.
void tst_PeerFolderChannel::withdrawTakesTheWaitingFileBack()
{
    PeerFolderChannel channel(m_folder);
    QVERIFY(channel.open(nullptr));
    const QString toPanel = QDir(m_folder).filePath(QStringLiteral("toQMX"));
    channel.send("q");
    QTRY_VERIFY(QFile::exists(toPanel));
    channel.send("7");
    channel.withdraw();
    QVERIFY(!QFile::exists(toPanel));
    QVERIFY(!channel.hasPending());
    channel.poll();
    QVERIFY(!QFile::exists(toPanel));
    QCOMPARE(QDir(m_folder).entryList(QDir::Files), QStringList());
}

void tst_PeerFolderChannel::consumesFromQMXOnePollAfterTakingIt()
{
    PeerFolderChannel channel(m_folder);
    QVERIFY(channel.open(nullptr));
    QSignalSpy received(&channel, &PeerChannel::received);
    const QString fromPanel = QDir(m_folder).filePath(QStringLiteral("fromQMX"));

    writeFile(fromPanel, "?" + kLineEnd);
    channel.poll();
    QVERIFY(received.isEmpty());
    QVERIFY(!QFile::exists(fromPanel));

    // The panel starts a new file meanwhile; it comes after the first.
    writeFile(fromPanel, "{Dovrenkast}" + kLineEnd + "q" + kLineEnd);
    channel.poll();
    QCOMPARE(messages(received), (QByteArrayList{"?"}));
    channel.poll();
    channel.poll();
    QCOMPARE(messages(received), (QByteArrayList{"?", "{Dovrenkast}", "q"}));
    QVERIFY(QDir(m_folder).entryList(QDir::Files).isEmpty());
}

// An append that opened "fromQMX" just before the rename writes into the
// taken file; reading it only at the next poll picks that up.
void tst_PeerFolderChannel::appendAfterTakingIsNotLost()
{
    PeerFolderChannel channel(m_folder);
    QVERIFY(channel.open(nullptr));
    QSignalSpy received(&channel, &PeerChannel::received);
    const QString fromPanel = QDir(m_folder).filePath(QStringLiteral("fromQMX"));

    QFile late(fromPanel);
    QVERIFY(late.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(late.write("H" + kLineEnd), 1 + kLineEnd.size());
    late.flush();
    channel.poll();
    QCOMPARE(late.write("I" + kLineEnd), 1 + kLineEnd.size());
    late.close();
    channel.poll();
    QCOMPARE(messages(received), (QByteArrayList{"H", "I"}));
}

void tst_PeerFolderChannel::splitsLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::newRow("line feeds") << QByteArray("a\nb\n") << QByteArrayList{"a", "b"};
    QTest::newRow("carriage return and line feed") << QByteArray("a\r\nb\r\n") << QByteArrayList{"a", "b"};
    QTest::newRow("carriage returns") << QByteArray("a\rb") << QByteArrayList{"a", "b"};
    QTest::newRow("empty line is a message") << QByteArray("a\n\nb\n") << QByteArrayList{"a", "", "b"};
    QTest::newRow("backslash and balls byte") << QByteArray("\\\n\xB3\n") << QByteArrayList{"\\", "\xB3"};
    QTest::newRow("empty file") << QByteArray() << QByteArrayList{};
}

void tst_PeerFolderChannel::splitsLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArrayList, lines);
    PeerFolderChannel channel(m_folder);
    QVERIFY(channel.open(nullptr));
    QSignalSpy received(&channel, &PeerChannel::received);
    writeFile(QDir(m_folder).filePath(QStringLiteral("fromQMX")), file);
    channel.poll();
    channel.poll();
    QCOMPARE(messages(received), lines);
}

QTEST_GUILESS_MAIN(tst_PeerFolderChannel)
#include "tst_PeerFolderChannel.moc"
