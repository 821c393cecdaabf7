// SPDX-License-Identifier: MIT
#include "core/TrafficRecorder.h"
#include "tests/prefs/FileSizeLimit.h"
#include "traffic/TrafficLogReader.h"
#include "traffic/TrafficModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The text of every row in the file, notices included.
QStringList loggedTexts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    TrafficLogReader reader(file);
    QStringList texts;
    TrafficRow row;
    for (auto status = reader.next(&row); status != TrafficLogReader::Status::End; status = reader.next(&row))
        texts << (status == TrafficLogReader::Status::Row ? row.text : QStringLiteral("bad: ") + reader.error());
    return texts;
}

// The list's notice rows as its cells show them.
QStringList shownNotices(const TrafficModel &model)
{
    QStringList notices;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex cell = model.index(row, TrafficModel::ReceivedColumn);
        if (cell.data(TrafficModel::NoticeRole).toBool())
            notices << cell.data().toString();
    }
    return notices;
}

} // namespace

class tst_TrafficRecorder : public QObject
{
    Q_OBJECT
private slots:
    void logNoticesAreRowsWithTheReasonFirst();
};

// What happens to the log's file is a notice row of the list. Its cell
// begins with what happened and why, so that the reason is in sight however
// long the log's path; the file gets those rows as it gets every other.
void tst_TrafficRecorder::logNoticesAreRowsWithTheReasonFirst()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("a folder with a long name, ") + QString(100, u'x'));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/traffic.log");
    TrafficRecorder recorder;
    recorder.startLog(path);
    // A size limit for the process stands in for a full disk.
    auto full = std::make_unique<FileSizeLimit>(2000);
    QVERIFY(full->isSet());
    for (int i = 0; i < 100; ++i)
        recorder.received(QStringLiteral("m%1").arg(i), TrafficRow::Link::Local, TrafficRecorder::Encoding::Utf8);
    const TrafficModel &model = *recorder.model();
    QTRY_COMPARE_WITH_TIMEOUT(shownNotices(model).size(), 1, 5000);
    const QString paused = QStringLiteral("\u00ABLogging paused: %1; it goes on when there is room (%2)\u00BB")
                               .arg(qt_error_string(EFBIG), path);
    QCOMPARE(shownNotices(model).at(0), paused);

    full.reset();
    QTRY_COMPARE_WITH_TIMEOUT(shownNotices(model).size(), 2, 5000);
    QCOMPARE(shownNotices(model).at(1),
             QStringLiteral("\u00ABLogging goes on: there is room again (%1)\u00BB").arg(path));
    recorder.finish();

    QStringList listed;
    for (qint64 i = 0; i < model.rows().rowTotal(); ++i)
        listed << model.rows().rowAt(i).text;
    QCOMPARE(listed.size(), 102);
    QCOMPARE(loggedTexts(path), listed);
}

QTEST_GUILESS_MAIN(tst_TrafficRecorder)
#include "tst_TrafficRecorder.moc"
