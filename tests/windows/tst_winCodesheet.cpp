// SPDX-License-Identifier: MIT
#include "layout/CodePictures.h"
#include "layout/KeyboardLayout.h"
#include "windows/CodesheetSwitch.h"
#include "windows/CodesheetView.h"
#include "windows/Pictures.h"
#include "windows/winCodesheet.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMap>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Stands in for the preferences store's window entries.
struct FakeStore {
    QMap<QString, QRect> entries;
    QStringList calls;

    winCodesheet::Placement placement()
    {
        return {[this](const QString &key, QWidget *w) {
                    calls << QStringLiteral("restore ") + key;
                    if (entries.contains(key)) {
                        w->move(entries[key].topLeft());
                        w->resize(entries[key].size());
                    }
                },
                [this](const QString &key, QWidget *w) {
                    calls << QStringLiteral("store ") + key;
                    entries[key] = QRect(w->pos(), w->size());
                }};
    }
};

} // namespace

class tst_winCodesheet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pictureSizeAndSavedPosition();
    void sheetDrawnForTheWindowsRatio();
    void checkMarkFollowsThePicks();
    void staysAboveItsOwnerUntilReleased();
    void keepsTheProgramRunningAfterTheMainWindow();
    void fittedToTheRoom_data();
    void fittedToTheRoom();
    void escapeAndCtrlWCloseAndGiveTheKeysBack_data();
    void escapeAndCtrlWCloseAndGiveTheKeysBack();
    void readByAScreenReaderAsATable();

private:
    QAction m_item;
};

void tst_winCodesheet::init()
{
    m_item.setCheckable(true);
    m_item.setChecked(false);
}

// A sheet left open by a failed test would keep the next one's event loop running.
void tst_winCodesheet::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<winCodesheet *>(w))
            delete w;
    }
}

void tst_winCodesheet::pictureSizeAndSavedPosition()
{
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    FakeStore store;
    store.entries["winCodesheet"] = QRect(140, 90, 800, 30);
    CodesheetSwitch sheet(&m_item, pictures, store.placement());
    sheet.toggle();
    winCodesheet *window = sheet.window();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Codesheet"));
    // The saved size gives way to the picture's; the saved place is kept.
    QCOMPARE(window->size(), QSize(517, 498));
    QCOMPARE(window->pos(), QPoint(140, 90));
    QCOMPARE(store.calls, QStringList{"restore winCodesheet"});

    window->move(200, 120);
    QVERIFY(window->close());
    QCOMPARE(store.calls, (QStringList{"restore winCodesheet", "store winCodesheet"}));
    QCOMPARE(store.entries["winCodesheet"], QRect(200, 120, 517, 498));
    QTRY_VERIFY(!sheet.window()); // destroyed when closed

    // Shown again: a new window at the stored place.
    sheet.toggle(); // removes the mark left on by the close
    sheet.toggle();
    QVERIFY(sheet.window());
    QCOMPARE(sheet.window()->pos(), QPoint(200, 120));
    sheet.window()->close();
}

void tst_winCodesheet::sheetDrawnForTheWindowsRatio()
{
    // The sheet is asked of its source for the ratio of the screen the window is on.
    QList<qreal> asked;
    auto *window = new winCodesheet(
        [&asked](qreal ratio) {
            asked << ratio;
            QPixmap picture((QSizeF(300, 200) * ratio).toSize());
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::darkBlue);
            return picture;
        },
        QSize(300, 200), {});
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->size(), QSize(300, 200));
    QTRY_VERIFY(!asked.isEmpty());
    QCOMPARE(asked.last(), window->devicePixelRatioF());
    const QImage shown = window->grab().toImage();
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::darkBlue));
    // Painted again at the same ratio, the picture is not asked for again.
    const qsizetype times = asked.size();
    window->repaint();
    QCOMPARE(asked.size(), times);
    window->close();
}

void tst_winCodesheet::checkMarkFollowsThePicks()
{
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    CodesheetSwitch sheet(&m_item, pictures, {});
    connect(&m_item, &QAction::triggered, this, [&sheet] { sheet.toggle(); });
    const auto open = [&sheet] { return sheet.window() && sheet.window()->isVisible(); };

    m_item.trigger();
    QVERIFY(m_item.isChecked());
    QVERIFY(open());
    m_item.trigger();
    QVERIFY(!m_item.isChecked());
    QVERIFY(!open());

    // Closed by its own close button: the mark stays, the next pick only
    // removes it, and the pick after that shows the window again.
    m_item.trigger();
    QVERIFY(open());
    sheet.window()->close();
    QVERIFY(m_item.isChecked());
    m_item.trigger();
    QVERIFY(!m_item.isChecked());
    QVERIFY(!open());
    m_item.trigger();
    QVERIFY(m_item.isChecked());
    QVERIFY(open());
    sheet.window()->close();
    disconnect(&m_item, nullptr, this, nullptr);
}

// The sheet is transient for the main window's own window, which window
// managers keep it above, until the main window lets it go at its closing.
void tst_winCodesheet::staysAboveItsOwnerUntilReleased()
{
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    CodesheetSwitch sheet(&m_item, pictures, {}, &mainWindow);
    sheet.toggle();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.window()));
    QCOMPARE(sheet.window()->windowHandle()->transientParent(), mainWindow.windowHandle());
    sheet.window()->move(70, 80);

    sheet.releaseOwner();
    QVERIFY(!sheet.window()->windowHandle()->transientParent());
    QVERIFY(sheet.window()->isVisible());
    QCOMPARE(sheet.window()->pos(), QPoint(70, 80));
    // Shown again later, it has no owner to stay above.
    sheet.toggle();
    sheet.toggle();
    QVERIFY(sheet.window());
    QVERIFY(!sheet.window()->windowHandle()->transientParent());
    sheet.window()->close();
}

// Runs the application's own event loop: it must end only when the code sheet
// closes, not when the main window does.
void tst_winCodesheet::keepsTheProgramRunningAfterTheMainWindow()
{
    QApplication::setQuitOnLastWindowClosed(true);
    QWidget mainWindow;
    mainWindow.show();
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    bool sheetClosed = false;
    CodesheetSwitch sheet(&m_item, pictures, {{}, [&sheetClosed](const QString &, QWidget *) { sheetClosed = true; }},
                          &mainWindow);
    sheet.toggle();

    bool sheetOpenAfterMain = false;
    QTimer::singleShot(0, &mainWindow, [&] {
        // As the main window's closing does.
        sheet.releaseOwner();
        mainWindow.close();
        // Runs only if closing the main window did not end the program.
        QTimer::singleShot(0, qApp, [&] {
            sheetOpenAfterMain = sheet.window() && sheet.window()->isVisible();
            if (sheet.window())
                sheet.window()->close();
        });
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(sheetOpenAfterMain);
    QVERIFY(sheetClosed);
}

// The window on screens with less room than the sheet: as large as the room,
// with scroll bars (whose room is taken from the other direction).
void tst_winCodesheet::fittedToTheRoom_data()
{
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("window");
    const int bar = 15;
    QTest::newRow("room for the sheet") << QSize(1280, 990) << QSize(517, 498);
    QTest::newRow("exactly the sheet") << QSize(517, 498) << QSize(517, 498);
    QTest::newRow("7-inch screen, 800 x 480") << QSize(800, 420) << QSize(517 + bar, 420);
    QTest::newRow("short, and too narrow for the scroll bar") << QSize(520, 420) << QSize(520, 420);
    QTest::newRow("narrow") << QSize(400, 900) << QSize(400, 498 + bar);
    QTest::newRow("small both ways") << QSize(320, 200) << QSize(320, 200);
}

void tst_winCodesheet::fittedToTheRoom()
{
    QFETCH(QSize, room);
    QFETCH(QSize, window);
    QCOMPARE(winCodesheet::fitted(QSize(517, 498), room, 15), window);
}

// With the keyboard alone: Escape or Ctrl+W closes the sheet, and the keys go
// back to the window it was opened from.
void tst_winCodesheet::escapeAndCtrlWCloseAndGiveTheKeysBack_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
}

void tst_winCodesheet::escapeAndCtrlWCloseAndGiveTheKeysBack()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QWidget mainWindow;
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    FakeStore store;
    CodesheetSwitch sheet(&m_item, pictures, store.placement(), &mainWindow);
    sheet.toggle();
    QPointer<winCodesheet> window = sheet.window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QTRY_COMPARE(QApplication::activeWindow(), window.data());
    QTest::keyClick(window->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!window);
    // Closed as by its close button: its place is kept and the mark stays.
    QCOMPARE(store.calls, (QStringList{"restore winCodesheet", "store winCodesheet"}));
    QVERIFY(m_item.isChecked());
    QTRY_VERIFY(mainWindow.isActiveWindow());
}

// A screen reader finds the sheet's lines as a table with its headings.
void tst_winCodesheet::readByAScreenReaderAsATable()
{
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    CodesheetSwitch sheet(&m_item, pictures, {});
    sheet.toggle();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.window()));
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(sheet.window());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Codesheet"));

    auto *view = sheet.window()->findChild<CodesheetView *>();
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(view);
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Marquelle command codes"));
    QVERIFY(table->text(QAccessible::Description).contains(QStringLiteral("on press and \"^\" on release")));
    QAccessibleTableInterface *cells = table->tableInterface();
    QVERIFY(cells);
    const auto lines = CodePictures::sheetLines(KeyboardLayout::current());
    QCOMPARE(cells->rowCount(), int(lines.size()));
    QCOMPARE(cells->columnCount(), 4);
    QCOMPARE(cells->columnDescription(2), QStringLiteral("Key"));
    // Every line, cell by cell, as the picture shows it.
    for (int row = 0; row < cells->rowCount(); ++row) {
        const auto &line = lines[size_t(row)];
        const QStringList expected{line.code, line.hex, line.key, line.meaning};
        for (int column = 0; column < 4; ++column) {
            QAccessibleInterface *cell = cells->cellAt(row, column);
            QCOMPARE(cell->text(QAccessible::Name), expected[column]);
            QCOMPARE(cell->parent(), table);
            QCOMPARE(table->indexOfChild(cell), (row + 1) * 4 + column);
            QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
            QCOMPARE(cell->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
                     cells->columnDescription(column));
        }
    }
    // The hole 8 line, and a cell found where it is drawn.
    const auto hole8 = std::find_if(lines.begin(), lines.end(),
                                    [](const auto &l) { return l.meaning == QLatin1String("hole 8 down"); });
    QVERIFY(hole8 != lines.end());
    QCOMPARE(hole8->code, QStringLiteral("H"));
    const int row = int(hole8 - lines.begin());
    const QPoint at = view->mapToGlobal(CodePictures::sheetCell(hole8->rect, 0).center());
    QCOMPARE(table->childAt(at.x(), at.y()), cells->cellAt(row, 0));
    sheet.window()->close();
}

QTEST_MAIN(tst_winCodesheet)
#include "tst_winCodesheet.moc"
