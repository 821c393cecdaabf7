// SPDX-License-Identifier: MIT
#include "traffic/TrafficLog.h"
#include "traffic/TrafficLogPath.h"
#include "traffic/TrafficLogReader.h"
#include "traffic/TrafficLogWriter.h"

#include "tests/prefs/FileSizeLimit.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <csignal>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <sys/resource.h>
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

QString numbered(int i)
{
    return QStringLiteral("row %1").arg(i, 3, 10, QLatin1Char('0'));
}

// "row first" to "row last", as the list hands them over.
void appendRows(TrafficLog &log, int first, int last)
{
    for (int i = first; i <= last; ++i)
        log.append(message(numbered(i)));
}

QStringList numberedRows(int first, int last)
{
    QStringList rows;
    for (int i = first; i <= last; ++i)
        rows << numbered(i);
    return rows;
}

// The files of a log, oldest first, up to the first number missing.
QStringList logFiles(const QString &path)
{
    QStringList files{path};
    for (int n = 1; QFile::exists(TrafficLogPath::rotated(path, n)); ++n)
        files.prepend(TrafficLogPath::rotated(path, n));
    return files;
}

// The rows of all those files, each file checked to be whole: the comment
// line first, then rows only, every one with its line end.
QStringList loggedRows(const QStringList &files)
{
    QStringList rows;
    for (const QString &file : files) {
        const QByteArray bytes = contents(file);
        if (!bytes.startsWith(TrafficLogWriter::kHeader) || !bytes.endsWith('\n') || bytes.contains('\0'))
            return {QStringLiteral("%1 is not whole: %2").arg(file, QString::fromUtf8(bytes.left(200)))};
        QStringList problems;
        rows += texts(bytes, &problems);
        if (!problems.isEmpty())
            return {QStringLiteral("%1: %2").arg(file, problems.join(u'\n'))};
    }
    return rows;
}

// Holds a writer at its opening, as a stuck drive would, until let go. Its
// state is shared with the writer's thread, which may still be waking from
// the hold after the test is done with the gate.
class Gate
{
public:
    std::function<void()> hold()
    {
        return [state = m_state] {
            std::unique_lock guard(state->lock);
            state->changed.wait(guard, [&] { return state->open; });
        };
    }
    void open()
    {
        std::lock_guard guard(m_state->lock);
        m_state->open = true;
        m_state->changed.notify_all();
    }
    // Every writer given hold() has ended and let its copy go.
    bool released() const { return m_state.use_count() == 1; }

private:
    struct State
    {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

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
    void logRefusesTheProgramsOwnFiles_data();
    void logRefusesTheProgramsOwnFiles();
    void namedPipeIsRefusedWithoutWaiting();
    void logStartsNewFilesPastItsBound();
    void logFollowsItsName_data();
    void logFollowsItsName();
    void boundedLogLosesNoRowOrFileWhenDeleted();
    void logWhoseFolderWentStopsSayingWhy();
    void logStartedAgainStillRefusesTheProgramsOwnFiles();
    void logrotateAsReadmeSaysLosesNothing_data();
    void logrotateAsReadmeSaysLosesNothing();
    void fullDiskCutsNoRowAndLoggingGoesOnWithRoom_data();
    void fullDiskCutsNoRowAndLoggingGoesOnWithRoom();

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
    // Counted just after the write that put them in the file.
    QTRY_COMPARE(writer.rowsWritten(), 2);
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
    // The reason first, where the list's narrow column shows it; the file last.
    const QString notice = stopped.at(0).at(0).toString();
    QVERIFY2(notice.startsWith(QStringLiteral("Logging stopped: ")) &&
                 notice.endsWith(QStringLiteral(" (%1)").arg(path)) && notice.size() > 30 + path.size(),
             qPrintable(notice));
    // Rows handed over afterwards are dropped quietly: one notice, not one a row.
    log.append(message(QStringLiteral("h")));
    QVERIFY(!stopped.wait(200));
    QCOMPARE(stopped.count(), 1);
}

// A writer held in its opening (a stuck drive): rows handed over meanwhile
// cost no wait, stop being taken at the bound, and the count of those not
// taken is logged once it goes on.
void tst_TrafficLogWriter::stuckFileNeitherBlocksNorGrowsWithoutBound()
{
    const QString path = m_dir->filePath(QStringLiteral("traffic.log"));
    constexpr qsizetype kBound = 1000;
    Gate gate;
    TrafficLogWriter::Options options;
    options.maxPendingRows = kBound;
    options.opening = gate.hold();
    TrafficLogWriter writer(path, TrafficLogWriter::Target::Append, options);
    QElapsedTimer handing;
    handing.start();
    for (int i = 0; i < 3 * kBound; ++i)
        writer.append(message(QString::number(i)));
    QVERIFY2(handing.elapsed() < 2000, qPrintable(QString::number(handing.elapsed())));
    VectorRows list;
    list.rows.assign(10, message(QStringLiteral("late")));
    writer.append(list, 0, 9);
    QCOMPARE(writer.pendingRows(), kBound);

    gate.open();
    QVERIFY(writer.finishAndWait(std::chrono::seconds(5)));
    const QStringList rows = texts(contents(path));
    QCOMPARE(rows.size(), kBound + 1);
    QCOMPARE(rows.first(), QStringLiteral("0"));
    QCOMPARE(rows.at(kBound - 1), QString::number(kBound - 1));
    QCOMPARE(rows.last(), QStringLiteral("2010 rows not logged: the file did not keep up"));

    // A cancelled writer stuck on its file is let go at once, not waited for.
    Gate stuck;
    TrafficLogWriter::Options held;
    held.opening = stuck.hold();
    QElapsedTimer letGo;
    {
        TrafficLogWriter cancelled(m_dir->filePath(QStringLiteral("stuck.log")), TrafficLogWriter::Target::Append,
                                   held);
        cancelled.append(message(QStringLiteral("q")));
        cancelled.cancel();
        letGo.start();
    }
    QVERIFY2(letGo.elapsed() < 1000, qPrintable(QString::number(letGo.elapsed())));
    // Its thread ends once let go, writing nothing.
    held = {};
    stuck.open();
    QTRY_VERIFY(stuck.released());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("stuck.log"))) ||
            texts(contents(m_dir->filePath(QStringLiteral("stuck.log")))).isEmpty());
}

void tst_TrafficLogWriter::logRefusesTheProgramsOwnFiles_data()
{
    QTest::addColumn<QString>("log");     // under the test's folder
    QTest::addColumn<QString>("refusal"); // a part of the reason; empty: logged
    QTest::newRow("the preferences file") << "config/marquelle.pref" << "which the program keeps for itself";
    QTest::newRow("the preferences file, another way") << "config/../config/./marquelle.pref"
                                                       << "which the program keeps for itself";
    QTest::newRow("a link to it") << "link.pref" << "which the program keeps for itself";
    QTest::newRow("a hard link to it") << "hard.pref" << "which the program keeps for itself";
    QTest::newRow("the shared folder's incoming file, not there yet") << "Hathergrove/toQMX"
                                                                       << "which the link reads and writes";
    QTest::newRow("its outgoing file") << "Hathergrove/fromQMX" << "which the link reads and writes";
    QTest::newRow("beside the preferences") << "config/traffic.log" << "";
    QTest::newRow("beside the shared folder") << "traffic.log" << "";
}

// Appending rows to the preferences file would lose them all at the
// closing, and the shared folder would take them for messages: such a log is
// refused before anything is written.
void tst_TrafficLogWriter::logRefusesTheProgramsOwnFiles()
{
    QFETCH(QString, log);
    QFETCH(QString, refusal);
    const QDir dir(m_dir->path());
    QVERIFY(dir.mkpath(QStringLiteral("config")) && dir.mkpath(QStringLiteral("Hathergrove")));
    const QString prefs = dir.filePath(QStringLiteral("config/marquelle.pref"));
    const QByteArray prefBytes = "<?xml version=\"1.0\"?>\n<xmldict/>\n";
    writeFile(prefs, prefBytes);
    writeFile(dir.filePath(QStringLiteral("Hathergrove/fromQMX")), "q\n");
    QVERIFY(QFile::link(prefs, dir.filePath(QStringLiteral("link.pref"))));
    QCOMPARE(::link(QFile::encodeName(prefs).constData(),
                    QFile::encodeName(dir.filePath(QStringLiteral("hard.pref"))).constData()),
             0);
    const QStringList forbidden{prefs, dir.filePath(QStringLiteral("Hathergrove"))};
    const QString path = dir.filePath(log);
    QCOMPARE(TrafficLogPath::refusal(path, forbidden).isEmpty(), refusal.isEmpty());

    TrafficLog::Options options;
    options.forbidden = forbidden;
    TrafficLog traffic(path, options);
    QSignalSpy stopped(&traffic, &TrafficLog::stopped);
    traffic.append(message(QStringLiteral("q")));
    if (refusal.isEmpty()) {
        QTRY_COMPARE(texts(contents(path)), QStringList{"q"});
        QCOMPARE(stopped.count(), 0);
    } else {
        QVERIFY(stopped.wait(5000));
        const QString notice = stopped.at(0).at(0).toString();
        QVERIFY2(notice.startsWith(QStringLiteral("Not logging: it is ")) && notice.contains(refusal) &&
                     notice.endsWith(QStringLiteral(" (%1)").arg(path)),
                 qPrintable(notice));
    }
    // Nothing was written to the program's files.
    QCOMPARE(contents(prefs), prefBytes);
    QCOMPARE(contents(dir.filePath(QStringLiteral("Hathergrove/fromQMX"))), QByteArray("q\n"));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Hathergrove/toQMX"))));
}

// A named pipe with no reader would hold the writer for ever, and the
// closing would drop every row waiting: it is refused like any file that
// cannot be opened, at once.
void tst_TrafficLogWriter::namedPipeIsRefusedWithoutWaiting()
{
    const QString path = m_dir->filePath(QStringLiteral("pipe"));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    TrafficLog log(path);
    QSignalSpy stopped(&log, &TrafficLog::stopped);
    log.append(message(QStringLiteral("q")));
    QVERIFY(stopped.wait(5000));
    QCOMPARE(stopped.at(0).at(0).toString(),
             QStringLiteral("Logging stopped: it is a named pipe, not a file (%1)").arg(path));
}

// Past its bound the log goes on in a new file, between two rows: every row
// is in one file or another, in order, and each file begins with the comment
// line. The oldest files past the kept number go.
void tst_TrafficLogWriter::logStartsNewFilesPastItsBound()
{
    const QString path = m_dir->filePath(QStringLiteral("traffic.log"));
    // What the files held before: the oldest beyond those kept goes.
    writeFile(path, TrafficLogWriter::kHeader);
    TrafficLogWriter::Options options;
    options.maxBytes = 2000;
    options.keepFiles = 3;
    constexpr int kRows = 200;
    {
        TrafficLogWriter writer(path, TrafficLogWriter::Target::Append, options);
        for (int i = 0; i < kRows; ++i) {
            writer.append(message(QStringLiteral("row %1").arg(i, 3, 10, QLatin1Char('0'))));
            // A row longer than the bound fills a file of its own.
            if (i == 150)
                writer.append(message(QString(3000, u'x')));
        }
        QVERIFY(writer.finishAndWait(std::chrono::seconds(5)));
        QCOMPARE(writer.error(), QString());
    }
    QStringList files{path};
    for (int n = 1; QFile::exists(TrafficLogPath::rotated(path, n)); ++n)
        files.prepend(TrafficLogPath::rotated(path, n));
    QCOMPARE(files.size(), 4);
    QVERIFY(!QFile::exists(TrafficLogPath::rotated(path, 4)));
    QStringList rows;
    for (const QString &file : files) {
        const QByteArray bytes = contents(file);
        QVERIFY2(bytes.startsWith(TrafficLogWriter::kHeader), qPrintable(file));
        QVERIFY2(bytes.size() <= options.maxBytes || texts(bytes).size() == 1, qPrintable(file));
        QStringList problems;
        rows += texts(bytes, &problems);
        QCOMPARE(problems, QStringList());
    }
    // The files kept hold the newest rows, whole and in order, up to the last.
    QCOMPARE(rows.last(), QStringLiteral("row 199"));
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows[i - 1].startsWith(u'x'))
            QCOMPARE(rows[i], QStringLiteral("row 151"));
        else if (!rows[i].startsWith(u'x'))
            QCOMPARE(rows[i].mid(4).toInt(), rows[i - 1].mid(4).toInt() + 1);
    }
    QVERIFY(rows.contains(QString(3000, u'x')));
}

void tst_TrafficLogWriter::logFollowsItsName_data()
{
    QTest::addColumn<QString>("change"); // what happens to the log under the program
    QTest::addColumn<QString>("older");  // where the rows before it are then, if anywhere
    QTest::addColumn<QString>("notice");
    QTest::newRow("deleted (rm)") << "rm"
                                  << ""
                                  << "Log file deleted: started again";
    QTest::newRow("renamed, nothing in its place (logrotate's nocreate)")
        << "mv"
        << "traffic.log.1"
        << "Log file renamed: started again at its name";
    QTest::newRow("renamed, a new file in its place (logrotate's create)")
        << "mv, touch"
        << "traffic.log.1"
        << "Log file renamed: started again at its name";
    QTest::newRow("emptied in place (logrotate's copytruncate)") << "cp, truncate"
                                                                 << "traffic.log.1"
                                                                 << "Log file emptied: going on from its start";
}

// A log deleted, renamed or emptied under the program is started again at
// its name within moments, without rows coming, and says so; the rows
// listed since are all in it, and it holds no hole where the old end was.
void tst_TrafficLogWriter::logFollowsItsName()
{
    QFETCH(QString, change);
    QFETCH(QString, older);
    QFETCH(QString, notice);
    const QString path = m_dir->filePath(QStringLiteral("traffic.log"));
    const QString moved = m_dir->filePath(QStringLiteral("traffic.log.1"));
    {
        TrafficLog log(path);
        QSignalSpy noticed(&log, &TrafficLog::noticed);
        QSignalSpy stopped(&log, &TrafficLog::stopped);
        appendRows(log, 0, 49);
        QTRY_COMPARE(texts(contents(path)), numberedRows(0, 49));
        const QByteArray name = QFile::encodeName(path);
        if (change == QLatin1String("rm")) {
            QVERIFY(QFile::remove(path));
        } else if (change.startsWith(QLatin1String("mv"))) {
            QCOMPARE(::rename(name.constData(), QFile::encodeName(moved).constData()), 0);
            if (change.endsWith(QLatin1String("touch")))
                writeFile(path, {});
        } else {
            QVERIFY(QFile::copy(path, moved));
            QCOMPARE(::truncate(name.constData(), 0), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(noticed.count(), 1, 5000);
        QCOMPARE(noticed.at(0).at(0).toString(), QStringLiteral("%1 (%2)").arg(notice, path));
        QVERIFY2(QFile::exists(path), "started again without waiting for a row");
        appendRows(log, 50, 99);
        QVERIFY(!stopped.wait(200));
        QCOMPARE(noticed.count(), 1);
    }
    QCOMPARE(loggedRows({path}), numberedRows(50, 99));
    if (!older.isEmpty())
        QCOMPARE(loggedRows({m_dir->filePath(older)}), numberedRows(0, 49));
}

// A bounded log deleted between two new files goes on at its name: the rows
// since are all kept, and the older files stay numbered without a gap.
void tst_TrafficLogWriter::boundedLogLosesNoRowOrFileWhenDeleted()
{
    const QString path = m_dir->filePath(QStringLiteral("traffic.log"));
    TrafficLog::Options options;
    options.maxBytes = 2000;
    options.keepFiles = 3;
    QStringList oldest;
    {
        TrafficLog log(path, options);
        QSignalSpy noticed(&log, &TrafficLog::noticed);
        appendRows(log, 0, 39);
        QTRY_VERIFY(texts(contents(path)).contains(numbered(39)));
        QVERIFY(QFile::exists(TrafficLogPath::rotated(path, 1)));
        oldest = texts(contents(TrafficLogPath::rotated(path, 1)));
        QVERIFY(QFile::remove(path));
        QTRY_COMPARE_WITH_TIMEOUT(noticed.count(), 1, 5000);
        appendRows(log, 40, 99);
    }
    // The file deleted held rows 31 to 39; the older file stays next to the
    // one started again (a gap would end logFiles() there).
    const QStringList files = logFiles(path);
    QCOMPARE(files.size(), 3);
    QCOMPARE(loggedRows(files), oldest + numberedRows(40, 99));
}

// A log that cannot be started again (its folder went) stops, saying why.
void tst_TrafficLogWriter::logWhoseFolderWentStopsSayingWhy()
{
    const QString folder = m_dir->filePath(QStringLiteral("logs"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/traffic.log");
    TrafficLog log(path);
    QSignalSpy stopped(&log, &TrafficLog::stopped);
    appendRows(log, 0, 9);
    QTRY_COMPARE(texts(contents(path)).size(), 10);
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(stopped.wait(5000));
    QCOMPARE(stopped.at(0).at(0).toString(),
             QStringLiteral("Logging stopped: %1 (%2)").arg(qt_error_string(ENOENT), path));
}

// A link to the preferences file put in the log's place is not followed
// there: logging stops, for the reason a log is refused at its start.
void tst_TrafficLogWriter::logStartedAgainStillRefusesTheProgramsOwnFiles()
{
    const QString prefs = m_dir->filePath(QStringLiteral("marquelle.pref"));
    const QByteArray prefBytes = "<?xml version=\"1.0\"?>\n<xmldict/>\n";
    writeFile(prefs, prefBytes);
    const QString path = m_dir->filePath(QStringLiteral("traffic.log"));
    TrafficLog::Options options;
    options.forbidden = QStringList{prefs};
    TrafficLog log(path, options);
    QSignalSpy stopped(&log, &TrafficLog::stopped);
    appendRows(log, 0, 9);
    QTRY_COMPARE(texts(contents(path)).size(), 10);
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(prefs, path));
    appendRows(log, 10, 19);
    QVERIFY(stopped.wait(5000));
    const QString notice = stopped.at(0).at(0).toString();
    QCOMPARE(notice,
             QStringLiteral("Logging stopped: it is %1, which the program keeps for itself (%2)").arg(prefs, path));
    QCOMPARE(contents(prefs), prefBytes);
}

void tst_TrafficLogWriter::logrotateAsReadmeSaysLosesNothing_data()
{
    QTest::addColumn<QString>("directive"); // added to README's snippet
    QTest::addColumn<bool>("streaming");    // rows come while logrotate runs
    QTest::addColumn<QString>("notice");
    QTest::newRow("README's snippet (create)") << "" << true << "Log file renamed: started again at its name";
    QTest::newRow("with copytruncate") << "copytruncate" << false << "Log file emptied: going on from its start";
}

// README's snippet, run by Debian's logrotate while the log is being
// written: every row is in one file or the next, once, in order, each file
// whole. (copytruncate loses what is written between its copy and its
// truncation, as its manual says: no rows come then.)
void tst_TrafficLogWriter::logrotateAsReadmeSaysLosesNothing()
{
    QFETCH(QString, directive);
    QFETCH(bool, streaming);
    QFETCH(QString, notice);
    const QString logrotate = QStandardPaths::findExecutable(QStringLiteral("logrotate"),
                                                             {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (logrotate.isEmpty())
        QFAIL("logrotate is not installed (tools/install-deps.sh installs it)");
    QFile readme(QStringLiteral(MARQUELLE_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    static const QRegularExpression snippet(QStringLiteral("\n    (/\\S+) \\{\n((?:        .*\n)*)    \\}\n"));
    const QRegularExpressionMatch found = snippet.match(text);
    QVERIFY2(found.hasMatch(), "README gives no logrotate snippet");
    const QString path = m_dir->filePath(QStringLiteral("game.log"));
    const QString conf = m_dir->filePath(QStringLiteral("logrotate.conf"));
    writeFile(conf, QStringLiteral("%1 {\n%2%3}\n")
                        .arg(path, found.captured(2), directive.isEmpty() ? QString() : directive + u'\n')
                        .toUtf8());
    const QStringList arguments{QStringLiteral("-s"), m_dir->filePath(QStringLiteral("state")), QStringLiteral("-f"),
                                conf};
    int next = 0;
    {
        TrafficLog log(path);
        QSignalSpy noticed(&log, &TrafficLog::noticed);
        for (int round = 1; round <= 2; ++round) {
            appendRows(log, next, next + 29);
            next += 30;
            QTRY_VERIFY(texts(contents(path)).contains(numbered(next - 1)));
            QProcess rotation;
            rotation.start(logrotate, arguments);
            QVERIFY(rotation.waitForStarted());
            while (!rotation.waitForFinished(1)) {
                if (streaming) {
                    appendRows(log, next, next);
                    ++next;
                }
            }
            QVERIFY2(rotation.exitStatus() == QProcess::NormalExit && rotation.exitCode() == 0,
                     rotation.readAllStandardError().constData());
            QTRY_COMPARE_WITH_TIMEOUT(noticed.count(), round, 5000);
            QCOMPARE(noticed.last().at(0).toString(), QStringLiteral("%1 (%2)").arg(notice, path));
        }
        appendRows(log, next, next + 29);
        next += 30;
    }
    const QStringList files = logFiles(path);
    QCOMPARE(files.size(), 3);
    QCOMPARE(loggedRows(files), numberedRows(0, next - 1));
}

void tst_TrafficLogWriter::fullDiskCutsNoRowAndLoggingGoesOnWithRoom_data()
{
    QTest::addColumn<int>("room"); // the bytes the file may grow to
    QTest::newRow("the disk fills inside a row") << 4000;
    QTest::newRow("no room for the comment line") << 0;
}

// A full disk (a size limit for the process stands in for it) pauses the
// log between two whole rows, saying why in the system's words, the reason
// first; the rows listed meanwhile wait, and all of them are written once
// there is room again.
void tst_TrafficLogWriter::fullDiskCutsNoRowAndLoggingGoesOnWithRoom()
{
    QFETCH(int, room);
    const QString path = m_dir->filePath(QStringLiteral("traffic.log"));
    auto full = std::make_unique<FileSizeLimit>(rlim_t(room));
    QVERIFY(full->isSet());
    {
        TrafficLog log(path);
        QSignalSpy noticed(&log, &TrafficLog::noticed);
        QSignalSpy stopped(&log, &TrafficLog::stopped);
        appendRows(log, 0, 199);
        QTRY_COMPARE_WITH_TIMEOUT(noticed.count(), 1, 5000);
        QCOMPARE(
            noticed.at(0).at(0).toString(),
            QStringLiteral("Logging paused: %1; it goes on when there is room (%2)").arg(qt_error_string(EFBIG), path));
        const QByteArray held = contents(path);
        QVERIFY2(held.size() <= room, qPrintable(QString::number(held.size())));
        if (room > 0) {
            QVERIFY2(held.startsWith(TrafficLogWriter::kHeader) && held.endsWith('\n'), held.right(80).constData());
            QStringList problems;
            const QStringList rows = texts(held, &problems);
            QCOMPARE(problems, QStringList());
            QVERIFY(!rows.isEmpty() && rows.size() < 200);
            QCOMPARE(rows, numberedRows(0, int(rows.size()) - 1));
        }
        appendRows(log, 200, 249);
        QVERIFY(!noticed.wait(300));
        full.reset();
        QTRY_COMPARE_WITH_TIMEOUT(noticed.count(), 2, 5000);
        QCOMPARE(noticed.at(1).at(0).toString(), QStringLiteral("Logging goes on: there is room again (%1)").arg(path));
        QCOMPARE(stopped.count(), 0);
    }
    QCOMPARE(loggedRows({path}), numberedRows(0, 249));
}

QTEST_GUILESS_MAIN(tst_TrafficLogWriter)
#include "tst_TrafficLogWriter.moc"
