// SPDX-License-Identifier: MIT
#include "traffic/TrafficAccessible.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QAccessible>
#include <QProcess>
#include <QTest>

namespace {

// The accessibility events the program raises, as a platform bridge gets them.
struct Told
{
    QAccessible::Event type;
    QObject *object;
    int child;
};
QList<Told> told;

void record(QAccessibleEvent *event)
{
    told << Told{event->type(), event->object(), event->child()};
}

} // namespace

// The traffic list as a screen reader reads it: a table with its column
// headers, rows, cells and selected row, which tells of the rows the user
// moves to and never of every row that streams in.
class tst_TrafficAccessible : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aTableOfRowsAndCells();
    void childrenAreTheRowsInSight();
    void streamIsNotToldRowsTheUserMovesToAre();
    void screenReaderReadsARow();
    void descriptionCountsTheRows_data();
    void descriptionCountsTheRows();

private:
    QAccessibleInterface *table() const { return QAccessible::queryAccessibleInterface(m_view); }

    QWidget *m_window = nullptr;
    TrafficModel *m_model = nullptr;
    TrafficView *m_view = nullptr;
};

void tst_TrafficAccessible::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_TrafficAccessible"));
}

void tst_TrafficAccessible::init()
{
    m_window = new QWidget;
    m_window->resize(500, 400);
    m_model = new TrafficModel(m_window);
    m_view = new TrafficView(m_window);
    m_view->setGeometry(20, 20, 355, 203);
    m_view->setModel(m_model);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_model->addReceived(QStringLiteral("{PalmSprings}"));
    m_model->addSent(QStringLiteral("H"));
    m_model->addNotice(QStringLiteral("a notice"));
    m_model->publish();
    told.clear();
}

void tst_TrafficAccessible::cleanup()
{
    delete m_window;
}

void tst_TrafficAccessible::aTableOfRowsAndCells()
{
    QAccessibleInterface *list = table();
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::Table);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Traffic"));
    QAccessibleTableInterface *rows = list->tableInterface();
    QVERIFY(rows);
    QCOMPARE(rows->rowCount(), 3);
    QCOMPARE(rows->columnCount(), 2);
    QCOMPARE(rows->columnDescription(0), QStringLiteral("Backglass -> Playfield"));
    QCOMPARE(rows->columnDescription(1), QStringLiteral("Playfield -> Backglass"));

    // The column headers come first among the children.
    QCOMPARE(list->child(0)->role(), QAccessible::ColumnHeader);
    QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("Playfield -> Backglass"));

    QAccessibleInterface *received = rows->cellAt(0, 0);
    QVERIFY(received);
    QCOMPARE(received->role(), QAccessible::Cell);
    QCOMPARE(received->text(QAccessible::Name), QStringLiteral("{PalmSprings}"));
    // The row tells what it means, as its tooltip does.
    QVERIFY2(received->text(QAccessible::Description).contains(QStringLiteral("controller identified")),
             qPrintable(received->text(QAccessible::Description)));
    QCOMPARE(rows->cellAt(0, 1)->text(QAccessible::Name), QString());
    QCOMPARE(rows->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("H"));
    QVERIFY(rows->cellAt(2, 0)->text(QAccessible::Name).contains(QStringLiteral("a notice")));
    QCOMPARE(rows->cellAt(1, 1)->tableCellInterface()->rowIndex(), 1);
    QCOMPARE(rows->cellAt(1, 1)->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
             QStringLiteral("Playfield -> Backglass"));
    QCOMPARE(list->indexOfChild(rows->cellAt(1, 1)), 2 + 1 * 2 + 1);
    QCOMPARE(rows->cellAt(1, 1)->parent(), list);
    // The same cell, asked for twice, is one object to the reader.
    QCOMPARE(rows->cellAt(1, 1), rows->cellAt(1, 1));

    // The selected row.
    QCOMPARE(rows->selectedRowCount(), 0);
    m_view->selectionModel()->select(m_model->index(1, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCOMPARE(rows->selectedRows(), QList<int>{1});
    QVERIFY(rows->cellAt(1, 0)->state().selected);
    QVERIFY(!rows->cellAt(0, 0)->state().selected);
    // A reader can select too.
    QVERIFY(rows->selectRow(2));
    QCOMPARE(m_view->selectionModel()->selectedRows().value(0).row(), 2);

    // Asked for, the table says how many rows and which is the newest.
    QCOMPARE(list->text(QAccessible::Description),
             QStringLiteral("3 rows; the newest: Backglass -> Playfield: \u00ABa notice\u00BB"));

    // In hex mode a row's description reads its message as the list shows it:
    // in hex for the rows listed before the switch, as text for later ones.
    m_model->setHexMode(true);
    m_model->addReceived(QStringLiteral("q"));
    m_model->publish();
    // Its third line is the message.
    const auto message = [rows](int row, int column) {
        return rows->cellAt(row, column)->text(QAccessible::Description).split(u'\n').value(2);
    };
    QCOMPARE(message(1, 1), QStringLiteral("48"));
    QCOMPARE(rows->cellAt(3, 0)->text(QAccessible::Name), QStringLiteral("q"));
    QCOMPARE(message(3, 0), QStringLiteral("q"));
}

void tst_TrafficAccessible::childrenAreTheRowsInSight()
{
    for (int i = 0; i < 100'000; ++i)
        m_model->addReceived(QStringLiteral("q"));
    m_model->publish();
    QAccessibleInterface *list = table();
    QCOMPARE(list->tableInterface()->rowCount(), 100'003);
    // A reader walking the children meets the headers and the rows in sight,
    // not a hundred thousand rows.
    QCOMPARE(list->childCount(), 2 * (1 + m_view->rowsInSight()));
    QAccessibleInterface *first = list->child(2);
    QCOMPARE(first->tableCellInterface()->rowIndex(), m_view->topRow());
    // A far row is there through the table, out of sight.
    QAccessibleInterface *far = list->tableInterface()->cellAt(5, 0);
    QVERIFY(far->state().offscreen);
    QCOMPARE(list->indexOfChild(far), -1);
    // The find bar, once open, is a child too.
    m_view->showFindBar();
    QCOMPARE(list->childCount(), 2 * (1 + m_view->rowsInSight()) + 1);
    QAccessibleInterface *bar = list->child(list->childCount() - 1);
    QCOMPARE(bar->object()->objectName(), QStringLiteral("trafficFindBar"));
    QCOMPARE(list->indexOfChild(bar), list->childCount() - 1);
}

void tst_TrafficAccessible::streamIsNotToldRowsTheUserMovesToAre()
{
    QTRY_VERIFY(QAccessible::isActive());
    // What would go to the bus is kept here instead.
    const QAccessible::UpdateHandler bridge = QAccessible::installUpdateHandler(record);
    const auto restore = qScopeGuard([bridge] { QAccessible::installUpdateHandler(bridge); });
    const auto aboutTheList = [this] {
        int count = 0;
        for (const Told &event : std::as_const(told))
            count += event.object == m_view;
        return count;
    };
    for (int turn = 0; turn < 50; ++turn) {
        for (int i = 0; i < 20; ++i)
            m_model->addReceived(QStringLiteral("q"));
        QCoreApplication::processEvents();
    }
    QCOMPARE(aboutTheList(), 0);

    // End: the newest row, told as the one the user is on.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_view->setFocus();
    QTRY_VERIFY(m_view->hasFocus());
    told.clear();
    QTest::keyClick(m_view, Qt::Key_End);
    QList<Told> focus;
    for (const Told &event : std::as_const(told)) {
        if (event.object == m_view && event.type == QAccessible::Focus)
            focus << event;
    }
    QCOMPARE(focus.size(), 1);
    QAccessibleInterface *cell = table()->child(focus.first().child);
    QVERIFY(cell);
    QCOMPARE(cell->tableCellInterface()->rowIndex(), m_model->rowCount() - 1);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("q"));
}

// Over the accessibility bus, as Orca reads it.
void tst_TrafficAccessible::screenReaderReadsARow()
{
    m_view->selectionModel()->select(m_model->index(1, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(SCREEN_READER), QCoreApplication::applicationName(), QStringLiteral("1")});
    // The program answers the reader from its event loop meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 30000);
    const QString read = QString::fromUtf8(reader.readAllStandardOutput());
    QVERIFY2(reader.exitCode() == 0, qPrintable(read + QString::fromUtf8(reader.readAllStandardError())));
    const QStringList lines = read.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList{"rows 3", "columns 2", "header 0 Backglass -> Playfield",
                                 "header 1 Playfield -> Backglass", "cell 1 0 ", "cell 1 1 H", "selected 1",
                                 QStringLiteral("children %1").arg(2 * (1 + 3))}));
}

void tst_TrafficAccessible::descriptionCountsTheRows_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("description");
    QTest::newRow("none") << 0 << "No rows";
    QTest::newRow("one") << 1 << "1 row; the newest: Playfield -> Backglass: H";
    QTest::newRow("two") << 2 << "2 rows; the newest: Playfield -> Backglass: H";
}

void tst_TrafficAccessible::descriptionCountsTheRows()
{
    QFETCH(int, rows);
    QFETCH(QString, description);
    m_model->clear();
    for (int i = 0; i < rows; ++i)
        m_model->addSent(QStringLiteral("H"));
    m_model->publish();
    QCOMPARE(table()->text(QAccessible::Description), description);
}

QTEST_MAIN(tst_TrafficAccessible)
#include "tst_TrafficAccessible.moc"
