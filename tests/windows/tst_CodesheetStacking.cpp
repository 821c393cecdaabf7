// SPDX-License-Identifier: MIT
#include "panel/winMain.h"
#include "tests/X11Window.h"
#include "windows/Pictures.h"
#include "windows/winCodesheet.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

// The code sheet and the main window as openbox, on a virtual X display,
// stacks and keeps them.
class tst_CodesheetStacking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void staysAboveTheMainWindow();
    void keepsTheProgramRunningAfterTheMainWindowCloses();

private:
    static winCodesheet *sheet()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *s = qobject_cast<winCodesheet *>(w); s && s->isVisible())
                return s;
        }
        return nullptr;
    }
    // The main window, and on it the code sheet over the lower part of the panel.
    static void openBoth(winMain &window)
    {
        window.opening();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.HelpShowcodesheet_Action();
        QVERIFY(sheet());
        sheet()->move(window.x() + 100, window.y() + 300);
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
        QTRY_VERIFY(X11Window::isAbove(sheet(), &window));
    }
};

void tst_CodesheetStacking::initTestCase()
{
    qputenv(Pictures::kVariable, MARQUELLE_TEST_RESOURCES);
}

void tst_CodesheetStacking::staysAboveTheMainWindow()
{
    QApplication::setQuitOnLastWindowClosed(false);
    winMain window;
    openBoth(window);
    // Another window over the main window, so that the window manager's
    // raising of the main window can be seen.
    QWidget other;
    other.setGeometry(window.geometry().adjusted(20, 20, -20, -300));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    QTRY_VERIFY(X11Window::isAbove(&other, &window));
    sheet()->activateWindow();
    QTRY_VERIFY(sheet()->isActiveWindow());

    // A click on the panel's backglass, beside the sheet and the other window,
    // with the real mouse: the main window becomes active and is raised, and
    // the sheet stays on top of it.
    QWidget *panel = window.findChild<QWidget *>(QStringLiteral("panel"));
    QVERIFY(X11Window::click(&window, panel->mapTo(&window, QPoint(8, 60))));
    QTRY_VERIFY(window.isActiveWindow());
    QTRY_VERIFY(X11Window::isAbove(&window, &other));
    QVERIFY(X11Window::isAbove(sheet(), &window));
    QVERIFY(X11Window::isShownByWindowManager(sheet()));
    sheet()->close();
}

// Runs the application's own event loop: it ends only when the sheet closes.
void tst_CodesheetStacking::keepsTheProgramRunningAfterTheMainWindowCloses()
{
    QApplication::setQuitOnLastWindowClosed(true);
    winMain window;
    openBoth(window);
    QPointer<winCodesheet> open = sheet();

    bool shownAfterMain = false;
    QTimer::singleShot(0, &window, [&] {
        window.close();
        // Runs only if closing the main window did not end the program; the
        // window manager is given time to act on the closing.
        QTimer::singleShot(1000, qApp, [&] {
            shownAfterMain = open && open->isVisible() && X11Window::isShownByWindowManager(open);
            if (open)
                open->close();
        });
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!window.isVisible());
    QVERIFY(shownAfterMain);
}

QTEST_MAIN(tst_CodesheetStacking)
#include "tst_CodesheetStacking.moc"
