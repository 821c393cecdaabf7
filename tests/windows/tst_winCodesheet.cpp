// SPDX-License-Identifier: MIT
#include "windows/CodesheetSwitch.h"
#include "windows/Pictures.h"
#include "windows/winCodesheet.h"

#include <QAction>
#include <QApplication>
#include <QMap>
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

QTEST_MAIN(tst_winCodesheet)
#include "tst_winCodesheet.moc"
