// SPDX-License-Identifier: MIT
#include "traffic/TrafficLog.h"
#include "traffic/TrafficLogReader.h"
#include "traffic/TrafficLogWriter.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Row = TrafficRow;

Row message(const QString &text, qint64 time = 1797181445123)
{
    return Row{time, Row::Direction::Received, Row::Link::Local, Row::Origin::Auto, text.toUtf8(), text};
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The texts of the rows in these bytes, and the problems met reading them.
QStringList texts(QByteArray bytes, QStringList *problems = nullptr)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TrafficLogReader reader(buffer);
    QStringList list;
    Row row;
    for (auto status = reader.next(&row); status != TrafficLogReader::Status::End; status = reader.next(&row)) {
        if (status == TrafficLogReader::Status::Row)
            list << row.text;
        else if (problems)
            *problems << reader.error();
        if (status == TrafficLogReader::Status::Truncated)
            break;
    }
    return list;
}

// A list's rows, kept in a vector.
class VectorRows : public TrafficRows
{
public:
    qint64 rowTotal() const override { return qint64(rows.size()); }
    TrafficRow rowAt(qint64 index) const override { return rows[size_t(index)]; }
    std::vector<Row> rows;
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class tst_TrafficLogWriter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void rowsReachTheFileWithoutFinishing();
    void logAddsToAnExistingFile();
    void logFollowsTheListATurnAtATime();
    void saveReplacesOnlyWhenComplete();
    void copyGoesToMemory();
    void fileThatCannotBeOpened();
    void stuckFileNeitherBlocksNorGrowsWithoutBound();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_TrafficLogWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_TrafficLogWriter::rowsReachTheFileWithoutFinishing()
{
    const QString path = m_dir->filePath(QStringLiteral("traffic.log"));
    TrafficLogWriter writer(path, TrafficLogWriter::Target::Append);
    writer.append(message(QStringLiteral("q")));
    writer.append(message(QStringLiteral("7")));
    // Written on its own within its period, while it keeps running.
    QTRY_COMPARE_WITH_TIMEOUT(texts(contents(path)), (QStringList{"q", "7"}), 5000);
    QVERIFY(contents(path).startsWith(TrafficLogWriter::kHeader));
    QCOMPARE(writer.rowsWritten(), 2);
    QVERIFY(!writer.isDone());
    writer.append(message(QStringLiteral("5")));
    QVERIFY(writer.finishAndWait(std::chrono::seconds(5)));
    QCOMPARE(texts(contents(path)), (QStringList{"q", "7", "5"}));
    QCOMPARE(writer.error(), QString());
}

void tst_TrafficLogWriter::logAddsToAnExistingFile()
{
    const QString path = m_dir->filePath(QStringLiteral("traffic.log"));
    for (const char *text : {"first run", "second run"}) {
        TrafficLogWriter writer(path, TrafficLogWriter::Target::Append);
        writer.append(message(QString::fromLatin1(text)));
    }
    QCOMPARE(texts(contents(path)), (QStringList{"first run", "second run"}));
    QCOMPARE(contents(path).count(TrafficLogWriter::kHeader), 1);
}

void tst_TrafficLogWriter::logFollowsTheListATurnAtATime()
{
    VectorRows list;
    for (const QString &text : {QStringLiteral("?"), QStringLiteral("{PalmSprings}"), QStringLiteral("q"),
                                QString(100'000, u'x'), QStringLiteral("{HiFi}"), QStringLiteral("7")})
        list.rows.push_back(message(text));
    const QString path = m_dir->filePath(QStringLiteral("traffic.log"));
    {
        TrafficLogWriter writer(path, TrafficLogWriter::Target::Append);
        writer.append(list, 1, 3);
        writer.append(list.rows[0]);
        writer.append(list, 4, 5);
    }
    QCOMPARE(texts(contents(path)),
             (QStringList{"{PalmSprings}", "q", QString(100'000, u'x'), "?", "{HiFi}", "7"}));
}

void tst_TrafficLogWriter::saveReplacesOnlyWhenComplete()
{
    const QString path = m_dir->filePath(QStringLiteral("saved.log"));
    writeFile(path, "old\n");
    {
        TrafficLogWriter cancelled(path, TrafficLogWriter::Target::Replace);
        cancelled.append(std::vector<Row>{message(QStringLiteral("q"))});
        QTRY_COMPARE(cancelled.rowsWritten(), 1);
        QCOMPARE(contents(path), QByteArray("old\n"));
        cancelled.cancel();
        QVERIFY(cancelled.finishAndWait(std::chrono::seconds(5)));
    }
    QCOMPARE(contents(path), QByteArray("old\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"saved.log"});

    TrafficLogWriter saved(path, TrafficLogWriter::Target::Replace);
    saved.append(std::vector<Row>{message(QStringLiteral("q")), message(QStringLiteral("h"))});
    QVERIFY(saved.finishAndWait(std::chrono::seconds(5)));
    QCOMPARE(saved.error(), QString());
    QCOMPARE(texts(contents(path)), (QStringList{"q", "h"}));
}

void tst_TrafficLogWriter::copyGoesToMemory()
{
    TrafficLogWriter copy(QString(), TrafficLogWriter::Target::Memory);
    copy.append(std::vector<Row>{message(QStringLiteral("a\tb"))});
    QVERIFY(copy.finishAndWait(std::chrono::seconds(5)));
    const QByteArray lines = copy.takeMemory();
    QVERIFY(!lines.startsWith('#'));
    QCOMPARE(texts(lines), QStringList{"a\tb"});
}

void tst_TrafficLogWriter::fileThatCannotBeOpened()
{
    // A regular file where a folder should be; a read-only folder would not
    // stop a test run as root.
    writeFile(m_dir->filePath(QStringLiteral("file")), "x");
    const QString path = m_dir->filePath(QStringLiteral("file/traffic.log"));
    TrafficLog log(path);
    QSignalSpy stopped(&log, &TrafficLog::stopped);
    log.append(message(QStringLiteral("q")));
    QVERIFY(stopped.wait(5000));
    QVERIFY2(stopped.at(0).at(0).toString().startsWith(QStringLiteral("Logging to %1 stopped: ").arg(path)),
             qPrintable(stopped.at(0).at(0).toString()));
    // Rows handed over afterwards are dropped quietly: one notice, not one a row.
    log.append(message(QStringLiteral("h")));
    QVERIFY(!stopped.wait(200));
    QCOMPARE(stopped.count(), 1);
}

// A named pipe nobody reads holds the writer in its opening, as a stuck
// file would: rows handed over meanwhile cost no wait, stop being taken at
// the bound, and the count of those not taken is logged once it goes on.
void tst_TrafficLogWriter::stuckFileNeitherBlocksNorGrowsWithoutBound()
{
    const QString path = m_dir->filePath(QStringLiteral("pipe"));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    constexpr qsizetype kBound = 1000;
    TrafficLogWriter writer(path, TrafficLogWriter::Target::Append, kBound);
    QElapsedTimer handing;
    handing.start();
    for (int i = 0; i < 3 * kBound; ++i)
        writer.append(message(QString::number(i)));
    QVERIFY2(handing.elapsed() < 2000, qPrintable(QString::number(handing.elapsed())));
    VectorRows list;
    list.rows.assign(10, message(QStringLiteral("late")));
    writer.append(list, 0, 9);
    QCOMPARE(writer.pendingRows(), kBound);

    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    writer.finish();
    QByteArray read;
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        read.append(chunk, n);
    ::close(fd);
    QVERIFY(writer.finishAndWait(std::chrono::seconds(5)));
    const QStringList rows = texts(read);
    QCOMPARE(rows.size(), kBound + 1);
    QCOMPARE(rows.first(), QStringLiteral("0"));
    QCOMPARE(rows.at(kBound - 1), QString::number(kBound - 1));
    QCOMPARE(rows.last(), QStringLiteral("2010 rows not logged: the file did not keep up"));

    // A cancelled writer stuck on its file is let go at once, not waited for.
    const QString stuck = m_dir->filePath(QStringLiteral("stuck"));
    QCOMPARE(mkfifo(QFile::encodeName(stuck).constData(), 0600), 0);
    QElapsedTimer letGo;
    {
        TrafficLogWriter cancelled(stuck, TrafficLogWriter::Target::Append);
        cancelled.append(message(QStringLiteral("q")));
        cancelled.cancel();
        letGo.start();
    }
    QVERIFY2(letGo.elapsed() < 1000, qPrintable(QString::number(letGo.elapsed())));
    // Its thread ends once the file opens.
    ::close(::open(QFile::encodeName(stuck).constData(), O_RDONLY | O_NONBLOCK));
}

QTEST_GUILESS_MAIN(tst_TrafficLogWriter)
#include "tst_TrafficLogWriter.moc"
