// SPDX-License-Identifier: MIT
#include "tests/windows/UrlCatcher.h"
#include "windows/GuideWindow.h"
#include "windows/MenuBar1.h"
#include "windows/Pictures.h"
#include "windows/WebPages.h"
#include "windows/winAbout.h"
#include "tests/support/NoLauncher.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Tests of the About window, each opened over a fresh main window: its fixed contents, the ways it
// closes (frame, Escape, Ctrl+W, a press on the close symbol or its accessible press action), the
// HelpAbout check mark that follows it, the busy cursor left by the update check, and where the
// website button sends the page.
class tst_winAbout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void contents();
    void checkMarkWhileOpen_data();
    void checkMarkWhileOpen();
    void closeSymbolClosesOnPress();
    void readByAScreenReader();
    void ctrlWCloses();
    void busyCursorUntilActiveAgain();
    void websiteButton_data();
    void websiteButton();
    void guideInOwnWindowWhenTheDesktopCannot_data();
    void guideInOwnWindowWhenTheDesktopCannot();
    void missingCloseSymbolDoesNotStopTheWindow();

private:
    // Shows the window without waiting for it; callers wait for it to be exposed or active
    // themselves. The window is parented to m_main, so cleanup's delete of m_main also removes any
    // About window a failed check left open.
    winAbout *openAbout(Pictures &pictures);

    // Created anew in init and deleted in cleanup, so no window or check mark carries over from
    // one test to the next.
    QMainWindow *m_main = nullptr;
    // Owned by m_main once set as its menu bar; its "HelpAbout" item is the check mark the tests
    // read.
    MenuBar1 *m_menu = nullptr;
};

void tst_winAbout::init()
{
    // A shown parent gives the modal About window something to sit over and lets it become active.
    m_main = new QMainWindow;
    m_menu = new MenuBar1;
    m_main->setMenuBar(m_menu);
    m_main->resize(500, 300);
    m_main->show();
}

void tst_winAbout::cleanup()
{
    delete m_main;
    // Override cursors stack, and a check that fails in busyCursorUntilActiveAgain returns with
    // the busy cursor still pushed; popping until none is left keeps it from reaching the next
    // test.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

winAbout *tst_winAbout::openAbout(Pictures &pictures)
{
    auto *about = new winAbout(pictures, m_main);
    about->show();
    return about;
}

void tst_winAbout::contents()
{
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    winAbout *about = openAbout(pictures);
    QVERIFY(about->isModal());
    QCOMPARE(about->size(), QSize(420, 219));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(about->minimumSize(), about->maximumSize());
    QCOMPARE(about->findChild<QLabel *>("txtAppName")->text(), QStringLiteral("Marquelle 2.0.b19"));
    // The build gives no real address, so the button offers the guide.
    QCOMPARE(about->findChild<QPushButton *>("btnGotoWebsite")->text(), QStringLiteral("Open the user guide"));
    auto *symbol = about->findChild<QLabel *>("cnvCloseWindow");
    // 420 - (388 + 25) = 7, so the symbol stands as far from the right edge as from the top.
    QCOMPARE(symbol->geometry(), QRect(388, 7, 25, 25));
    QCOMPARE(symbol->pixmap().size(), QSize(25, 25));
    // The pointing hand over the close symbol only.
    QCOMPARE(symbol->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(about->cursor().shape(), Qt::ArrowCursor);
    about->close();
}

void tst_winAbout::checkMarkWhileOpen_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("frame's close button") << "close";
    QTest::newRow("Escape") << "escape";
}

void tst_winAbout::checkMarkWhileOpen()
{
    QFETCH(QString, way);
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    QAction *item = m_menu->item("HelpAbout");
    QVERIFY(!item->isChecked());
    // The item turns checked only once the window is active, and turns unchecked at once on
    // closing, while destruction comes later and is awaited with QTRY.
    QPointer<winAbout> about = openAbout(pictures);
    QVERIFY(QTest::qWaitForWindowActive(about));
    QVERIFY(item->isChecked());
    if (way == QLatin1String("close"))
        about->close();
    else
        QTest::keyClick(about.data(), Qt::Key_Escape);
    QVERIFY(!item->isChecked());
    QTRY_VERIFY(!about); // destroyed when closed
}

void tst_winAbout::closeSymbolClosesOnPress()
{
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    QPointer<winAbout> about = openAbout(pictures);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    auto *symbol = about->findChild<QLabel *>("cnvCloseWindow");
    // A press at the centre of the 25 by 25 symbol, with no release, so closing must happen on the
    // press itself.
    QTest::mousePress(symbol, Qt::LeftButton, {}, QPoint(12, 12));
    // Closed before any release.
    QVERIFY(!about->isVisible());
    QVERIFY(!m_menu->item("HelpAbout")->isChecked());
    QTRY_VERIFY(!about);
}

// The window has no title: it is named all the same, and its close symbol is
// a button whose press closes it, as the mouse's does.
void tst_winAbout::readByAScreenReader()
{
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    QPointer<winAbout> about = openAbout(pictures);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(about.data());
    // A dialog role here, unlike the guide window's Window role.
    QCOMPARE(window->role(), QAccessible::Dialog);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("About Marquelle"));
    QAccessibleInterface *symbol = QAccessible::queryAccessibleInterface(about->findChild<QLabel *>("cnvCloseWindow"));
    QCOMPARE(symbol->role(), QAccessible::Button);
    QCOMPARE(symbol->text(QAccessible::Name), QStringLiteral("Close"));
    QAccessibleActionInterface *actions = symbol->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // The press action closes synchronously, so the check mark is already cleared on the next
    // line.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!m_menu->item("HelpAbout")->isChecked());
    QTRY_VERIFY(!about);
}

void tst_winAbout::ctrlWCloses()
{
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    QPointer<winAbout> about = openAbout(pictures);
    QVERIFY(QTest::qWaitForWindowActive(about));
    // The key goes to the window handle, so the About window must be the active one first;
    // activation can lag the exposure, hence QTRY.
    QTRY_COMPARE(QApplication::activeWindow(), about.data());
    QTest::keyClick(about->windowHandle(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!m_menu->item("HelpAbout")->isChecked());
    QTRY_VERIFY(!about);
}

void tst_winAbout::busyCursorUntilActiveAgain()
{
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    winAbout *about = openAbout(pictures);
    QVERIFY(QTest::qWaitForWindowActive(about));
    // The busy cursor is set by the click and outlives this window: only an About window becoming
    // active again, here a second instance, removes it.
    QTest::mouseClick(about->findChild<QPushButton *>("btnCheckForUpdates"), Qt::LeftButton);
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);

    // The About window becoming active again ends it.
    about->close();
    QVERIFY(QApplication::overrideCursor());
    winAbout *again = openAbout(pictures);
    QVERIFY(QTest::qWaitForWindowActive(again));
    QTRY_VERIFY(!QApplication::overrideCursor());
    again->close();
}

void tst_winAbout::websiteButton_data()
{
    QTest::addColumn<QUrl>("website");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("opensSite");
    // An empty address and a placeholder both fall back to the guide; with a real address the
    // caption shows only the host, without the path "/start".
    QTest::newRow("no address") << QUrl() << "Open the user guide" << false;
    QTest::newRow("a placeholder") << QUrl("https://marquelle.example.org/") << "Open the user guide" << false;
    QTest::newRow("a real address") << QUrl("https://www.bingo-cabinets.net/start")
                                    << "Visit website www.bingo-cabinets.net" << true;
}

// With a real address the button opens the site; without one it never shows
// or opens a placeholder, but the user guide installed with the program.
void tst_winAbout::websiteButton()
{
    QFETCH(QUrl, website);
    QFETCH(QString, caption);
    QFETCH(bool, opensSite);
    // Without the desktop's opener on the search path, Qt's desktop services
    // take the pages: the catcher stands in for them.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    // With an empty search path no xdg-open is found, so the pages go to Qt's desktop services.
    qputenv("PATH", empty.path().toLocal8Bit());
    UrlCatcher catcher;
    // The guide is a file: URL and the site is http or https, so all three schemes are caught.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    auto *about = new winAbout(pictures, m_main, website);
    about->show();
    auto *button = about->findChild<QPushButton *>("btnGotoWebsite");
    QCOMPARE(button->text(), caption);
    QTest::mouseClick(button, Qt::LeftButton);
    // Handlers and PATH are restored before any check, so a failing comparison cannot leave them
    // set for later tests.
    for (const char *scheme : {"file", "http", "https"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    qputenv("PATH", path);
    QCOMPARE(catcher.urls,
             QList<QUrl>{opensSite ? website : WebPages::installedGuide(QStringLiteral(MARQUELLE_TEST_RESOURCES))});
    // Handing a page to the desktop leaves the About window open.
    QVERIFY(about->isVisible());
    about->close();
}

void tst_winAbout::guideInOwnWindowWhenTheDesktopCannot_data()
{
    // The desktop's opener on the search path (xdg-open), or none at all.
    QTest::addColumn<QByteArray>("opener");
    QTest::addColumn<bool>("ownWindow");
    QTest::newRow("no launcher") << QByteArray() << true;
    QTest::newRow("an opener without a browser") << QByteArray("exit 3") << true;
    QTest::newRow("an opener that shows the guide") << QByteArray("exit 0") << false;
}

void tst_winAbout::guideInOwnWindowWhenTheDesktopCannot()
{
    QFETCH(QByteArray, opener);
    QFETCH(bool, ownWindow);
#ifndef Q_OS_LINUX
    // Elsewhere only the row without a launcher runs.
    if (!opener.isEmpty())
        QSKIP("the desktop's opener is run on Linux only");
#endif
    // Nothing else can be found on this search path.
    NoLauncher launcher;
    if (!opener.isEmpty())
        QVERIFY(launcher.standIn(QStringLiteral("xdg-open"), opener));
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    QPointer<winAbout> about = openAbout(pictures);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QTest::mouseClick(about->findChild<QPushButton *>("btnGotoWebsite"), Qt::LeftButton);
    // The guide window opens only after the opener ends and fails, so the check waits for every
    // opener to finish first.
    QTRY_COMPARE(WebPages::openersAtWork(), 0);
    QPointer<GuideWindow> guide = GuideWindow::current();
    if (!ownWindow) {
        QVERIFY(!guide);
        // Both the pointer and visibility are checked, since a window that closed would also leave
        // it null.
        QVERIFY(about && about->isVisible());
        about->close();
        return;
    }
    QVERIFY(guide);
    QCOMPARE(guide->source(), WebPages::installedGuide(QStringLiteral(MARQUELLE_TEST_RESOURCES)));
    // The About window, being modal, would keep the guide from taking any
    // input: it closes, also when the opener fails only after the click.
    QVERIFY(!about || !about->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(QTest::qWaitForWindowExposed(guide));
    // Cleanup here deletes only the main window, so the top-level guide window is removed before
    // the next test.
    delete guide;
}

void tst_winAbout::missingCloseSymbolDoesNotStopTheWindow()
{
    QTemporaryDir empty;
    // An empty folder leaves the close symbol without its picture; the press must still close the
    // window.
    Pictures pictures(empty.path());
    QPointer<winAbout> about = openAbout(pictures);
    QVERIFY(QTest::qWaitForWindowExposed(about));
    QTest::mousePress(about->findChild<QLabel *>("cnvCloseWindow"), Qt::LeftButton, {}, QPoint(12, 12));
    QVERIFY(!about->isVisible());
}

QTEST_MAIN(tst_winAbout)
#include "tst_winAbout.moc"
