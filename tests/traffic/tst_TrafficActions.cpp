// SPDX-License-Identifier: MIT
#include "traffic/TrafficActions.h"
#include "traffic/TrafficFindBar.h"
#include "traffic/TrafficLogFormat.h"
#include "traffic/TrafficLogReader.h"
#include "traffic/TrafficLogWriter.h"
#include "traffic/TrafficRow.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficSaveJob.h"
#include "traffic/TrafficView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

using Row = TrafficRow;

// The rows of a list, kept in a vector; the model shows their texts.
class VectorRows : public TrafficRows
{
public:
    // The vector is the whole list: a row's index is its place in `rows`, and rowAt does not check
    // it, so callers keep it below rowTotal().
    qint64 rowTotal() const override { return qint64(rows.size()); }
    TrafficRow rowAt(qint64 index) const override { return rows[size_t(index)]; }
    std::vector<Row> rows;
};

// As many rows as asked for, made when read (the text is the serial); each
// read may take a while. The oldest rows go when `dropped` grows.
class ManyRows : public TrafficRows
{
public:
    // `total` is how many serials are ever made, from 0; `microsecondsEach` is slept on every
    // read, so a save's length can be set: 30,000 rows at 100 µs is about three seconds of
    // reading.
    explicit ManyRows(qint64 total, int microsecondsEach = 0) : m_total(total), m_wait(microsecondsEach) {}
    // Only the serials from `dropped` up to `total` are still held, so 100,000 rows with 60,000
    // dropped leave 40,000.
    qint64 rowTotal() const override { return m_total - dropped; }
    // An index counts from the oldest row still held: with 60,000 dropped, rowAt(0) is serial
    // 60,000.
    TrafficRow rowAt(qint64 index) const override { return rowAtSerial(dropped + index); }
    // First and end serial bound the held rows as a half-open range. A reader that keeps serials
    // sees rows it has not reached leave when firstSerial() passes them.
    qint64 firstSerial() const override { return dropped; }
    qint64 endSerial() const override { return m_total; }
    TrafficRow rowAtSerial(qint64 serial) const override
    {
        // Counted on every read, const or not, so tests can poll it to see that a save has started
        // and how far it has got.
        ++reads;
        if (m_wait > 0)
            QThread::usleep(m_wait);
        // The text is the serial in decimal, so a saved file can be checked row by row against the
        // serials it should hold.
        const QString text = QString::number(serial);
        return Row{1797181445123 + serial, Row::Direction::Sent, Row::Link::Serial, Row::Origin::User,
                   text.toUtf8(), text};
    }

    // Set by the test while a save runs: raising it moves firstSerial() and shrinks rowTotal() at
    // once, as a bounded list dropping its oldest rows would.
    qint64 dropped = 0;
    mutable qint64 reads = 0;

private:
    qint64 m_total;
    int m_wait;
};

// A plain two-column table over any TrafficRows, so the actions can be tried on rows the test
// makes itself rather than on the real traffic model.
class RowsModel : public QAbstractTableModel
{
public:
    explicit RowsModel(const TrafficRows &rows) : m_rows(rows) {}
    // rowTotal() is 64-bit and rowCount() is int, so the count is capped at 2^30; the lists used
    // here stay well under it and show every row.
    int rowCount(const QModelIndex & = {}) const override { return int(qMin<qint64>(m_rows.rowTotal(), 1 << 30)); }
    int columnCount(const QModelIndex & = {}) const override { return 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Both columns show the row's text, and only for the display role; any other role gets an
        // empty QVariant.
        return role == Qt::DisplayRole ? QVariant(m_rows.rowAt(index.row()).text) : QVariant();
    }

private:
    // Held by reference: the rows must outlive the model, as they do in each test, where they are
    // a local declared before the List.
    const TrafficRows &m_rows;
};

// Rows made for the samples are always on the local link and automatic, with their bytes the UTF-8
// of the text.
Row row(Row::Direction direction, const QString &text, qint64 time)
{
    return Row{time, direction, Row::Link::Local, Row::Origin::Auto, text.toUtf8(), text};
}

std::vector<Row> sampleRows()
{
    // One row of each direction, plus a text with a newline, a backslash and a tab. The log format
    // must escape these for a row to stay on one line, which is why copyAll expects exactly one
    // '\n' per row.
    return {row(Row::Direction::Received, QStringLiteral("{PalmSprings}"), 1797181445123),
            row(Row::Direction::Sent, QStringLiteral("H"), 1797181445200),
            row(Row::Direction::Received, QStringLiteral("line\nend\\ and\ttab"), 1797181445300),
            row(Row::Direction::Notice, QStringLiteral("3 messages dropped"), 1797181445400)};
}

// Taken by value because QBuffer needs a non-const array. Reading stops at the first status that
// is not a row, so at the end or at anything the reader cannot parse.
QList<Row> readRows(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TrafficLogReader reader(buffer);
    QList<Row> rows;
    Row next;
    while (reader.next(&next) == TrafficLogReader::Status::Row)
        rows << next;
    return rows;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a missing file compares as no contents
    // rather than failing here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A list view on the rows, with a context menu of its own.
struct List {
    // Members are built in declaration order, and `actions` is declared last, so the view it is
    // given and the fields its three callbacks use (get the time column, set it, count clears)
    // already exist when it is built.
    explicit List(const TrafficRows &rows)
        : model(rows),
          actions(&view, rows,
                  {[this] { return timeColumn; }, [this](bool shown) { timeColumn = shown; }, [this] { ++cleared; }})
    {
        view.setModel(&model);
        // One whole row at most is selected, so copySelected always has a single row to take.
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.resize(300, 200);
        // Shown so that the view has a window for the message boxes and progress dialogs the
        // actions parent to it.
        view.show();
    }
    // Actions are found by object name. A name the menu does not have gives null, and the test
    // using it then crashes rather than failing cleanly.
    QAction *item(QMenu *menu, const char *name) { return menu->findChild<QAction *>(QString::fromLatin1(name)); }

    RowsModel model;
    QTableView view;
    bool timeColumn = false;
    int cleared = 0;
    // Last in the struct, so it is destroyed first, before the view and fields its callbacks
    // reach.
    TrafficActions actions;
};

// Only text, time and direction are compared. Link, origin and bytes may differ after a round trip
// through the log format without failing the test.
bool sameTexts(const QList<Row> &read, const std::vector<Row> &rows)
{
    if (read.size() != qsizetype(rows.size()))
        return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (read[qsizetype(i)].text != rows[i].text || read[qsizetype(i)].time != rows[i].time ||
            read[qsizetype(i)].direction != rows[i].direction)
            return false;
    }
    return true;
}

} // namespace

class tst_TrafficActions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void menuItems();
    void copyTakesTheSelectedRowWhole();
    void copyAllTakesEveryRow();
    void copyAllBeyondAMillionSaysToSave();
    void saveWritesTheLogFormat();
    void saveThroughTheFileDialog();
    void saveThatFailsSaysWhy();
    void saveThatCannotOpenItsFileStopsAtOnce();
    void jobCancelledAsItEndsDoesNotFinish();
    void copyAllPastItsSizeSaysWhy();
    void clearDuringASaveKeepsTheOldFile();
    void longSaveShowsItsProgress();
    void rowsThatLeaveDuringASaveAreCounted();
    void contextMenuOfTheListChoosesTheRowsShown();

private:
    // Made anew in init() for each test, so files one test leaves cannot change what another
    // finds.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_TrafficActions::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Cleared before each test, so a copy test that copies nothing reads an empty clipboard, not
    // an earlier test's text.
    QGuiApplication::clipboard()->clear();
}

void tst_TrafficActions::menuItems()
{
    VectorRows rows;
    rows.rows = sampleRows();
    List list(rows);
    std::unique_ptr<QMenu> menu(list.actions.buildMenu(nullptr));
    QStringList captions;
    for (QAction *action : menu->actions())
        captions << action->text();
    // The empty captions are the two separators.
    QCOMPARE(captions, (QStringList{"Copy", "Copy all", "Save traffic as...", "", "Time column", "", "Clear"}));
    // No row is selected yet, so Copy starts disabled while Copy all, with rows present, is
    // enabled.
    QVERIFY(!list.item(menu.get(), "trafficCopy")->isEnabled());
    QVERIFY(list.item(menu.get(), "trafficCopyAll")->isEnabled());

    QAction *timeColumn = list.item(menu.get(), "trafficTimeColumn");
    QVERIFY(timeColumn->isCheckable());
    QVERIFY(!timeColumn->isChecked());
    // Triggering runs the setter callback given to the actions. The menu holds no state of its
    // own.
    timeColumn->trigger();
    QVERIFY(list.timeColumn);
    list.item(menu.get(), "trafficClear")->trigger();
    QCOMPARE(list.cleared, 1);

    list.view.selectRow(1);
    // A rebuilt menu reads the state again: Copy is now enabled by the selection, and Time column
    // is checked through the getter.
    menu.reset(list.actions.buildMenu(nullptr));
    QVERIFY(list.item(menu.get(), "trafficCopy")->isEnabled());
    QVERIFY(list.item(menu.get(), "trafficTimeColumn")->isChecked());
}

void tst_TrafficActions::copyTakesTheSelectedRowWhole()
{
    VectorRows rows;
    rows.rows = sampleRows();
    rows.rows[2].text = QString(5000, u'x');
    List list(rows);
    // With no row selected nothing is copied, and the clipboard stays as init() left it.
    list.actions.copySelected();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    list.view.selectRow(2);
    list.actions.copySelected();
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, QString::fromUtf8(TrafficLogFormat().line(rows.rows[2])));
    // A 5000-character text comes through whole, not cut short, as the same line the log format
    // writes.
    QVERIFY(copied.endsWith(QString(5000, u'x')));
}

void tst_TrafficActions::copyAllTakesEveryRow()
{
    VectorRows rows;
    rows.rows = sampleRows();
    List list(rows);
    QSignalSpy copied(&list.actions, &TrafficActions::copied);
    std::unique_ptr<QMenu> menu(list.actions.buildMenu(nullptr));
    list.item(menu.get(), "trafficCopyAll")->trigger();
    // Copy all runs in the background and reports the row count through `copied`, so the test
    // waits for the signal.
    QVERIFY(copied.wait(5000));
    QCOMPARE(copied.at(0).at(0).toLongLong(), 4);
    const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
    // Four rows give exactly four newlines: the newline inside the third sample was escaped.
    QCOMPARE(text.count('\n'), 4);
    QVERIFY(sameTexts(readRows(text), rows.rows));
}

void tst_TrafficActions::copyAllBeyondAMillionSaysToSave()
{
    // One row past the limit disables Copy all and changes its caption. Calling copyAll() directly
    // is refused too, with no job started.
    ManyRows rows(TrafficActions::kCopyAllLimit + 1);
    List list(rows);
    std::unique_ptr<QMenu> menu(list.actions.buildMenu(nullptr));
    QAction *copyAll = list.item(menu.get(), "trafficCopyAll");
    QVERIFY(!copyAll->isEnabled());
    QCOMPARE(copyAll->text(), QStringLiteral("Copy all: over a million rows, use Save traffic as..."));
    list.actions.copyAll();
    QVERIFY(!list.actions.isBusy());

    // Exactly at the limit, Copy all keeps its plain caption, so the limit itself is still
    // allowed.
    ManyRows million(TrafficActions::kCopyAllLimit);
    List atTheLimit(million);
    menu.reset(atTheLimit.actions.buildMenu(nullptr));
    QCOMPARE(atTheLimit.item(menu.get(), "trafficCopyAll")->text(), QStringLiteral("Copy all"));
}

void tst_TrafficActions::saveWritesTheLogFormat()
{
    VectorRows rows;
    rows.rows = sampleRows();
    List list(rows);
    QSignalSpy saved(&list.actions, &TrafficActions::saved);
    const QString path = m_dir->filePath(QStringLiteral("saved.log"));
    list.actions.saveTo(path);
    // `saved` carries the path and an error text, which is empty when the save worked.
    QVERIFY(saved.wait(5000));
    QCOMPARE(saved.at(0).at(0).toString(), path);
    QCOMPARE(saved.at(0).at(1).toString(), QString());
    QVERIFY(sameTexts(readRows(contents(path)), rows.rows));
}

void tst_TrafficActions::saveThroughTheFileDialog()
{
    VectorRows rows;
    rows.rows = sampleRows();
    List list(rows);
    QSignalSpy saved(&list.actions, &TrafficActions::saved);
    const QString path = m_dir->filePath(QStringLiteral("chosen.log"));
    // Triggering Save opens a modal dialog whose event loop blocks trigger(). A zero timer runs
    // inside that loop, so it can pick the file and accept.
    QTimer::singleShot(0, this, [path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save traffic as"));
        QVERIFY(dialog->selectedFiles().value(0).endsWith(QStringLiteral(".log")));
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::unique_ptr<QMenu> menu(list.actions.buildMenu(nullptr));
    list.item(menu.get(), "trafficSave")->trigger();
    // The save may already have ended inside trigger(), while the dialog's loop ran, so a signal
    // already counted is taken before waiting.
    QVERIFY(saved.count() == 1 || saved.wait(5000));
    QCOMPARE(saved.at(0).at(0).toString(), path);
    QVERIFY(sameTexts(readRows(contents(path)), rows.rows));
}

void tst_TrafficActions::saveThatFailsSaysWhy()
{
    VectorRows rows;
    rows.rows = sampleRows();
    List list(rows);
    // A plain file named "file" makes "file/saved.log" a path under a file, which cannot be
    // created, so the save is made to fail.
    QFile blocker(m_dir->filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSignalSpy saved(&list.actions, &TrafficActions::saved);
    const QString path = m_dir->filePath(QStringLiteral("file/saved.log"));
    list.actions.saveTo(path);
    QVERIFY(saved.wait(5000));
    QVERIFY(!saved.at(0).at(1).toString().isEmpty());
    QMessageBox *box = list.view.window()->findChild<QMessageBox *>();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    // The failure is shown to the user in a message box on the view's window, beginning with the
    // path.
    QVERIFY2(box->text().startsWith(QStringLiteral("The traffic could not be saved to %1: ").arg(path)),
             qPrintable(box->text()));
}

void tst_TrafficActions::saveThatCannotOpenItsFileStopsAtOnce()
{
    // Five million rows make it plain whether the job read everything before noticing that it
    // could not open its file.
    ManyRows rows(5'000'000);
    QFile blocker(m_dir->filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TrafficSaveJob job(rows, m_dir->filePath(QStringLiteral("file/saved.log")));
    QSignalSpy finished(&job, &TrafficSaveJob::finished);
    job.start();
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!finished.at(0).at(1).toString().isEmpty());
    // Not the whole list taken for a file that was never there.
    QVERIFY2(rows.reads < 1'000'000, qPrintable(QString::number(rows.reads)));
}

void tst_TrafficActions::jobCancelledAsItEndsDoesNotFinish()
{
    VectorRows rows;
    rows.rows = sampleRows();
    TrafficSaveJob job(rows, m_dir->filePath(QStringLiteral("saved.log")));
    QSignalSpy finished(&job, &TrafficSaveJob::finished);
    // What a Cancel click does when the progress bar handles it as it takes the last value.
    connect(&job, &TrafficSaveJob::progressed, &job, [&job](qint64 written, qint64 total) {
        if (written == total)
            job.cancel();
    });
    job.start();
    QVERIFY(!finished.wait(1000));
}

void tst_TrafficActions::copyAllPastItsSizeSaysWhy()
{
    // In memory, with 1000 passed last to the writer. A hundred 20-character rows are at least
    // 2000 characters, past it, so the copy must fail, say to use Save, and hand back nothing.
    TrafficLogWriter copy(QString(), TrafficLogWriter::Target::Memory, TrafficLogWriter::kMaxPendingRows, 1000);
    std::vector<Row> many;
    for (int i = 0; i < 100; ++i)
        many.push_back(row(Row::Direction::Received, QString(20, u'x'), 1797181445123 + i));
    copy.append(std::move(many));
    QVERIFY(copy.finishAndWait(std::chrono::seconds(5)));
    QVERIFY2(copy.error().contains(QStringLiteral("use Save traffic as")), qPrintable(copy.error()));
    QVERIFY(copy.takeMemory().isEmpty());
}

void tst_TrafficActions::clearDuringASaveKeepsTheOldFile()
{
    ManyRows rows(2'000'000);
    List list(rows);
    const QString path = m_dir->filePath(QStringLiteral("saved.log"));
    // A file already at the path, to see whether clearing mid-save leaves it as it was.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old\n");
    old.close();
    QSignalSpy saved(&list.actions, &TrafficActions::saved);
    list.actions.saveTo(path);
    QVERIFY(list.actions.isBusy());
    // Under way: rows are being taken.
    QTRY_VERIFY(rows.reads > 0);
    // Clearing runs the list's clear callback and stops the save at once; isBusy() is false
    // straight away.
    list.actions.clear();
    QCOMPARE(list.cleared, 1);
    QVERIFY(!list.actions.isBusy());
    // The file being written goes; the old one stays as it was, and no save is told.
    QTRY_COMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"saved.log"});
    // The old contents survive, so the save had not written into the path itself before it was
    // stopped.
    QCOMPARE(contents(path), QByteArray("old\n"));
    QCOMPARE(saved.count(), 0);
}

void tst_TrafficActions::longSaveShowsItsProgress()
{
    // About three seconds of rows to read.
    ManyRows rows(30'000, 100);
    List list(rows);
    QSignalSpy saved(&list.actions, &TrafficActions::saved);
    list.actions.saveTo(m_dir->filePath(QStringLiteral("saved.log")));
    const auto progressShown = [&list] {
        auto *progress = list.view.window()->findChild<QProgressDialog *>();
        return progress && progress->isVisible();
    };
    // No progress dialog the moment the save starts; it appears only later.
    QVERIFY(!progressShown());
    QTRY_VERIFY_WITH_TIMEOUT(progressShown() || saved.count() > 0, 30000);
    // The dialog must appear before the save ends. The save then still finishes with no error, and
    // the dialog goes away.
    QVERIFY2(saved.count() == 0, "finished before a progress bar was shown");
    QVERIFY(saved.wait(60000));
    QCOMPARE(saved.at(0).at(1).toString(), QString());
    QTRY_VERIFY(!progressShown());
}

// The list's bound drops old rows while a save runs: the file says how many
// went before they were saved, and goes on with the next row that is there.
void tst_TrafficActions::rowsThatLeaveDuringASaveAreCounted()
{
    // 100,000 rows at 10 µs each. Dropping 60,000 while fewer than 60,000 are read makes sure rows
    // leave before the save gets to them.
    ManyRows rows(100'000, 10);
    List list(rows);
    QSignalSpy saved(&list.actions, &TrafficActions::saved);
    const QString path = m_dir->filePath(QStringLiteral("saved.log"));
    list.actions.saveTo(path);
    // Under way, well before the rows that will go.
    QTRY_VERIFY(rows.reads > 0);
    QVERIFY(rows.reads < 60'000);
    rows.dropped = 60'000;
    QVERIFY(saved.wait(60000));
    const QList<Row> read = readRows(contents(path));
    qsizetype notice = -1;
    for (qsizetype i = 0; i < read.size(); ++i) {
        if (read[i].direction == Row::Direction::Notice)
            notice = i;
    }
    // The notice's index is how many rows were saved before it. If 12,345 were saved, it is at
    // index 12,345 and says 47,655 rows left, then serials 60,000 to 99,999 follow: 12,345 + 1 +
    // 40,000 rows in all.
    QVERIFY2(notice > 0 && notice < 60'000, qPrintable(QString::number(notice)));
    QCOMPARE(read[notice].text, QStringLiteral("%1 rows left the list before they were saved").arg(60'000 - notice));
    for (qsizetype i = 0; i < notice; ++i)
        QCOMPARE(read[i].text, QString::number(i));
    QCOMPARE(read.size(), notice + 1 + 40'000);
    QCOMPARE(read[notice + 1].text, QStringLiteral("60000"));
    QCOMPARE(read.last().text, QStringLiteral("99999"));
}

// The traffic list's own context menu, opened as the user opens it: its Show
// menu filters the list, and Copy all and Save then say that they take the
// rows shown, and take them.
void tst_TrafficActions::contextMenuOfTheListChoosesTheRowsShown()
{
    TrafficModel model;
    QWidget window;
    window.resize(400, 300);
    auto *view = new TrafficView(&window);
    view->setGeometry(10, 10, 355, 203);
    view->setModel(&model);
    // Built on the real TrafficView and TrafficModel, with callbacks that do nothing, so the menu
    // comes from the list's own context-menu handling.
    TrafficActions actions(view, {[] { return false; }, [](bool) {}, [] {}});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    model.addReceived(QStringLiteral("q"));
    model.addSent(QStringLiteral("H"));
    model.addReceived(QStringLiteral("7"));
    // The three rows are added and then published. The model only shows rows once publish() is
    // called.
    model.publish();

    const auto openMenu = [&] {
        // The event is sent to the viewport at the first row's centre, as a right-click would be,
        // and the menu is looked for as the active popup.
        const QPoint at = view->visualRect(model.index(0, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        QMenu *menu = nullptr;
        // QTRY_VERIFY returns on failure, which only compiles in a void function. The inner lambda
        // gives it one and leaves `menu` null if no popup came.
        [&] { QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))); }();
        return menu;
    };
    QMenu *menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(menu->findChild<QAction *>(QStringLiteral("trafficCopyAll"))->text(), QStringLiteral("Copy all"));
    QAction *received = menu->findChild<QAction *>(QStringLiteral("trafficShowReceived"));
    QVERIFY(received);
    QVERIFY(menu->findChild<QAction *>(QStringLiteral("trafficShowAll"))->isChecked());
    // Nothing typed to find yet.
    QVERIFY(!menu->findChild<QAction *>(QStringLiteral("trafficShowMatching"))->isEnabled());
    QSignalSpy changed(&model, &TrafficModel::filterChanged);
    received->trigger();
    menu->close();
    // The filter is applied in the background, so the test waits for filterChanged. Then only the
    // two received rows, "q" and "7", are shown.
    QVERIFY(changed.wait(5000));
    QCOMPARE(model.rowCount(), 2);

    menu = openMenu();
    QVERIFY(menu->findChild<QAction *>(QStringLiteral("trafficShowReceived"))->isChecked());
    // With a filter set, the captions say they take the shown rows.
    QCOMPARE(menu->findChild<QAction *>(QStringLiteral("trafficCopy"))->text(), QStringLiteral("Copy shown row"));
    QCOMPARE(menu->findChild<QAction *>(QStringLiteral("trafficCopyAll"))->text(),
             QStringLiteral("Copy all shown rows"));
    QCOMPARE(menu->findChild<QAction *>(QStringLiteral("trafficSave"))->text(),
             QStringLiteral("Save shown rows as..."));
    QSignalSpy copied(&actions, &TrafficActions::copied);
    menu->findChild<QAction *>(QStringLiteral("trafficCopyAll"))->trigger();
    menu->close();
    QVERIFY(copied.wait(5000));
    // Copy all takes only the two shown rows, in list order.
    QCOMPARE(copied.at(0).at(0).toLongLong(), 2);
    const QList<Row> rows = readRows(QGuiApplication::clipboard()->text().toUtf8());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].text, QStringLiteral("q"));
    QCOMPARE(rows[1].text, QStringLiteral("7"));

    // Find... opens the find bar under the rows.
    menu = openMenu();
    menu->findChild<QAction *>(QStringLiteral("trafficFind"))->trigger();
    menu->close();
    // Find… shows the view's find bar.
    QVERIFY(view->findBar()->isVisible());
}

QTEST_MAIN(tst_TrafficActions)
#include "tst_TrafficActions.moc"
