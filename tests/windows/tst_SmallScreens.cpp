// SPDX-License-Identifier: MIT
#include "panel/winMain.h"
#include "windows/CodesheetSwitch.h"
#include "windows/CodesheetView.h"
#include "windows/GuideWindow.h"
#include "windows/MenuBar1.h"
#include "windows/Pictures.h"
#include "windows/WebPages.h"
#include "windows/winAbout.h"
#include "windows/winCodesheet.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

// Every window of the program on the 7-inch screens many cabinets use (800 x
// 480, here an offscreen screen of that size, its windows framed): each fits
// the screen, title bar and all, or scrolls what does not fit.
class tst_SmallScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void codeSheetFitsAndScrollsToItsLastLine_data();
    void codeSheetFitsAndScrollsToItsLastLine();
    void guideAndAboutFit();
    void mainWindowFits();

private:
    // Uses the primary screen's available geometry, which is the 800×480 screen set up in main().
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // Uses frameGeometry, so the title bar and frame count too. The whole frame must lie inside
    // the available area.
    static bool fits(const QWidget *window) { return available().contains(window->frameGeometry()); }
    // Formats the frame as "x,y WxH" for failure messages.
    static QString where(const QWidget *window)
    {
        const QRect f = window->frameGeometry();
        return QStringLiteral("%1,%2 %3x%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height());
    }

    // The sheet item is shared by all the tests. It is made checkable once and unchecked before
    // each sheet row, so every row starts from the same state.
    QAction m_item;
};

void tst_SmallScreens::initTestCase()
{
    // Fails at once if main() did not set up the seven-inch screen.
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(800, 480));
    m_item.setCheckable(true);
}

void tst_SmallScreens::cleanup()
{
    // After each test, every top-level window except menus is scheduled for deletion. qWait(0)
    // runs the event loop, so those deletions happen before the next test starts.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isWindow() && !qobject_cast<QMenu *>(w))
            w->deleteLater();
    }
    QTest::qWait(0);
}

void tst_SmallScreens::codeSheetFitsAndScrollsToItsLastLine_data()
{
    QTest::addColumn<QPoint>("kept");
    QTest::addColumn<bool>("keptFits");
    // A kept place of (-1,-1) means none, because the placement only moves the window when x is 0
    // or more. At (100,200), a sheet up to 480 high reaches past the bottom edge, which is why
    // that row expects no fit.
    QTest::newRow("no kept place") << QPoint(-1, -1) << true;
    QTest::newRow("kept at the top left") << QPoint(0, 0) << true;
    QTest::newRow("kept to the right") << QPoint(250, 0) << true;
    // A place partly off the screen stays where the user put it.
    QTest::newRow("kept low") << QPoint(100, 200) << false;
}

void tst_SmallScreens::codeSheetFitsAndScrollsToItsLastLine()
{
    QFETCH(QPoint, kept);
    QFETCH(bool, keptFits);
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    // The first function restores a kept position. The second, which would store one, is left
    // empty.
    const winCodesheet::Placement placement{[kept](const QString &, QWidget *w) {
                                                if (kept.x() >= 0)
                                                    w->move(kept);
                                            },
                                            {}};
    m_item.setChecked(false);
    CodesheetSwitch sheet(&m_item, pictures, placement);
    sheet.toggle();
    QPointer<winCodesheet> window = sheet.window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // No larger than the screen's room, wherever it stands.
    QTRY_VERIFY2(window->frameGeometry().height() <= available().height(), qPrintable(where(window)));
    QVERIFY2(window->frameGeometry().width() <= available().width(), qPrintable(where(window)));
    if (kept.x() >= 0)
        QCOMPARE(window->pos(), kept);
    if (keptFits)
        QVERIFY2(fits(window), qPrintable(where(window)));

    // The sheet scrolls: its last line can be brought into sight.
    auto *scroller = window->findChild<QScrollArea *>();
    auto *view = window->findChild<CodesheetView *>();
    // The view keeps the picture's full logical size of 517×498. Since 498 is more than the
    // screen's 480, the vertical scroll bar must have a range.
    QCOMPARE(view->size(), pictures.size(Pictures::Codesheet));
    QScrollBar *down = scroller->verticalScrollBar();
    QVERIFY(down->maximum() > 0);
    down->setValue(down->maximum());
    // Once scrolled to the bottom, the last line's rectangle is mapped into viewport coordinates
    // and must lie wholly inside the viewport.
    const QRect last = view->lines().back().rect;
    const QRect shown(view->mapTo(scroller->viewport(), last.topLeft()), last.size());
    QVERIFY2(scroller->viewport()->rect().contains(shown), qPrintable(QString::number(shown.bottom())));
    // Nothing is cut across: the sheet's whole width is in sight.
    QCOMPARE(scroller->horizontalScrollBar()->maximum(), 0);
    window->close();
}

void tst_SmallScreens::guideAndAboutFit()
{
    // Shows the guide that is installed in the test resource folder. Only its size is checked, not
    // its position.
    GuideWindow *guide = GuideWindow::showGuide(WebPages::installedGuide(QStringLiteral(MARQUELLE_TEST_RESOURCES)));
    QVERIFY(QTest::qWaitForWindowExposed(guide));
    QTRY_VERIFY2(guide->frameGeometry().height() <= available().height(), qPrintable(where(guide)));
    QVERIFY2(guide->frameGeometry().width() <= available().width(), qPrintable(where(guide)));
    guide->close();

    QMainWindow owner;
    auto *menu = new MenuBar1;
    owner.setMenuBar(menu);
    owner.show();
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    // The About window gets a main window with a menu bar as its owner. Only its height is checked
    // against the screen.
    auto *about = new winAbout(pictures, &owner);
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QVERIFY2(about->frameGeometry().height() <= available().height(), qPrintable(where(about)));
    about->close();
}

void tst_SmallScreens::mainWindowFits()
{
    winMain window;
    // opening() is called before show(), and the whole frame must end up inside the screen.
    window.opening();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY2(fits(&window), qPrintable(where(&window)));
}

// A custom main is needed because the platform must be chosen before QApplication exists. The
// temporary folder holding the config lasts for the whole run.
int main(int argc, char *argv[])
{
    // An offscreen screen of 800 x 480 that frames its windows.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    // write returns a negative value on failure, and then the run ends with exit code 1. Since dpr
    // is 1, pixels equal logical sizes.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"windowFrameMargins": true, "screens": [{"name": "seven-inch", "x": 0, "y": 0,
                      "width": 800, "height": 480, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    tst_SmallScreens test;
    // Runs every private slot of the test with the given arguments and returns the number of
    // failures as the exit code.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_SmallScreens.moc"
