// SPDX-License-Identifier: MIT
#include "base/UserFolders.h"
#include "widgets/PanelCanvas.h"
#include "panel/winMain.h"
#include "tests/support/SerialFakeDevice.h"
#include "tests/support/SerialFakeDeviceList.h"
#include "tests/support/NoLauncher.h"
#include "prefs/PrefDictionary.h"
#include "prefs/XMLDictionary.h"
#include "prefs/XMLPreferences.h"
#include "traffic/TrafficFindBar.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"
#include "windows/GuideWindow.h"
#include "windows/MenuBar1.h"
#include "windows/Pictures.h"
#include "windows/WebPages.h"
#include "windows/winCodesheet.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The menu bar and the help aids on the real main window.
class tst_winMainMenus : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void panelKeepsItsSizeBelowTheMenuBar();
    void f1ShowsAndHidesTheOverlay();
    void menuOpeningAppliesTheRules();
    void ctrlCCopiesTheTrafficRowWhileTheListHasTheFocus();
    void ctrlFOpensFindAndTheZoomIsKept();
    void exitStoresTheCodeSheetBeforeTheFileIsWritten();
    void codeSheetClosedLaterWritesTheFileAgain();
    void helpWithoutLauncherOpensTheGuide();

private:
    // The preferences file the program writes: the default file name inside the user's preferences
    // folder. init() removes it, so each test starts with no stored places or zoom.
    static QString prefFile() { return QDir(UserFolders::preferences()).filePath(XMLPreferences::defaultFileName()); }
    // Reads the code sheet's stored place back from the written file as "left,top", e.g. "123,77".
    // It gives an empty string both when the file cannot be loaded and when it has no
    // "winCodesheet" entry, so an empty result means the sheet's place has not been written yet.
    static QString storedSheet()
    {
        auto d = PrefDictionary::create();
        if (!XMLDictionary::LoadXML(d, QFileInfo(prefFile())) || !d->hasKey(QStringLiteral("winCodesheet")))
            return QString();
        const auto sheet = d->value(QStringLiteral("winCodesheet")).toDictionary();
        return QStringLiteral("%1,%2").arg(sheet->value(QStringLiteral("winCodesheet_WindowLeft")).toInt64())
            .arg(sheet->value(QStringLiteral("winCodesheet_WindowTop")).toInt64());
    }
    // The first visible code sheet among the top-level widgets, or null. A sheet that is closed
    // but not yet deleted counts as gone.
    static winCodesheet *sheet()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *s = qobject_cast<winCodesheet *>(w); s && s->isVisible())
                return s;
        }
        return nullptr;
    }
};

// Runs before each test. Quitting on the last closed window is off, so closing a winMain does not
// end the test's event loop. The pictures variable points the program at the test resources.
void tst_winMainMenus::init()
{
    QFile::remove(prefFile());
    QApplication::setQuitOnLastWindowClosed(false);
    qputenv(Pictures::kVariable, MARQUELLE_TEST_RESOURCES);
}

void tst_winMainMenus::panelKeepsItsSizeBelowTheMenuBar()
{
    // opening() runs before show(), in the order the program uses.
    winMain window;
    window.opening();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The central widget, without the menu bar, must keep this exact size.
    QCOMPARE(window.centralWidget()->size(), QSize(500, 756));
    auto *canvas = window.findChild<PanelCanvas *>("cnvCodepict");
    // The overlay canvas starts hidden. Its size is checked only after the action has shown it.
    QVERIFY(canvas->isHidden());
    // The overlay covers the backglass area once it is shown.
    QVERIFY(window.HelpShowcodeoverlay_Action());
    QCOMPARE(canvas->size(), QSize(504, 484));
}

void tst_winMainMenus::f1ShowsAndHidesTheOverlay()
{
    winMain window;
    window.opening();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *canvas = window.findChild<PanelCanvas *>("cnvCodepict");
    QAction *item = window.findChild<MenuBar1 *>()->item("HelpShowcodeoverlay");
    // Each F1 press flips the overlay. The menu item's check mark and the btnBump button follow it
    // both ways.
    QTest::keyClick(window.windowHandle(), Qt::Key_F1);
    QVERIFY(canvas->isVisible());
    QVERIFY(item->isChecked());
    QVERIFY(window.findChild<QPushButton *>("btnBump")->isVisible());
    QTest::keyClick(window.windowHandle(), Qt::Key_F1);
    QVERIFY(!canvas->isVisible());
    QVERIFY(!item->isChecked());
    QVERIFY(!window.findChild<QPushButton *>("btnBump")->isVisible());
}

void tst_winMainMenus::menuOpeningAppliesTheRules()
{
    // One fake port is plugged in, so index 0 of the port list below has a port to choose.
    auto devices = std::make_unique<SerialFakeDeviceList>();
    devices->plugIn(QStringLiteral("ttyS9"));
    winMain window(std::make_unique<SerialFakeDevice>(), std::move(devices));
    window.opening();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *menuBar = window.findChild<MenuBar1 *>();
    // A port chosen, then given up while another program had the focus.
    window.timWatchdog_Action();
    window.findChild<QComboBox *>("pumPoort")->setCurrentIndex(0);
    window.core().ports().applicationDeactivated();
    // The item is switched off by hand. It can only be on again after hide() if opening the menu
    // recomputed the items' states.
    menuBar->item("FileConnectUSB")->setEnabled(false);
    auto *file = menuBar->findChild<QMenu *>("FileMenu");
    file->popup(QPoint(0, 0));
    // popup() may show the menu later, so the test waits for it.
    QTRY_VERIFY(file->isVisible());
    file->hide();
    QVERIFY(menuBar->item("FileConnectUSB")->isEnabled());
    QVERIFY(menuBar->item("FileConnectlocal")->isEnabled());
    QVERIFY(!menuBar->item("FileDisconnectUSB")->isEnabled());
}

void tst_winMainMenus::ctrlCCopiesTheTrafficRowWhileTheListHasTheFocus()
{
    winMain window;
    window.opening();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The two characters reach the model's rows only once publish() runs.
    window.handleReceived(QStringLiteral("q"));
    window.handleReceived(QStringLiteral("7"));
    window.trafficModel()->publish();
    QAction *copy = window.findChild<MenuBar1 *>()->item("EditCopy");
    // While the list lacks the focus, Copy stays off.
    QVERIFY(!copy->isEnabled());

    QAbstractItemView *list = window.findChild<QAbstractItemView *>("lbComm");
    list->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(list->hasFocus());
    QVERIFY(copy->isEnabled());
    // The received "7" (the link's probe may have come first, its echo comes after it).
    list->setCurrentIndex(window.trafficModel()->index(window.trafficModel()->rowCount() - 2, 0));
    QGuiApplication::clipboard()->clear();
    // The row count is kept to prove that copying adds no row to the traffic.
    const int rows = window.trafficModel()->rowCount();
    QTest::keyClick(window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    // The whole row in the log's format; C, hole 23's key, is not played.
    QVERIFY2(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("\t<\tlocal\t\t37\t7")),
             qPrintable(QGuiApplication::clipboard()->text()));
    QCOMPARE(window.trafficModel()->rowCount(), rows);

    // Away from the list, Copy is off again.
    window.findChild<QComboBox *>("pumBaud")->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!copy->isEnabled());
}

// Ctrl+F opens the list's find bar from anywhere in the window, and the
// list's zoom is the one of the last session.
void tst_winMainMenus::ctrlFOpensFindAndTheZoomIsKept()
{
    {
        // The first window lives in its own scope, so it is closed and destroyed before the second
        // one reads the stored zoom.
        winMain window;
        window.opening();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *list = window.findChild<TrafficView *>("lbComm");
        QVERIFY(!list->findBar()->isVisible());
        // The focus is moved off the list to show that Ctrl+F works from another widget.
        window.findChild<QComboBox *>("pumBaud")->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(!list->hasFocus());
        QTest::keyClick(window.windowHandle(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(list->findBar()->isVisible());
        QVERIFY(list->findBar()->findChild<QWidget *>("trafficFindTerm")->hasFocus());
        QTest::keyClick(window.windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(!list->findBar()->isVisible());

        list->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->zoom(), TrafficView::kZoomDefault);
        // Two Ctrl++ presses while the list has the focus raise the zoom by two steps:
        // kZoomDefault + 2 * kZoomStep.
        QTest::keyClick(window.windowHandle(), Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(window.windowHandle(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(list->zoom(), TrafficView::kZoomDefault + 2 * TrafficView::kZoomStep);
        window.close();
    }
    // This window is never shown. opening() alone must load the zoom from the last session.
    winMain again;
    again.opening();
    QCOMPARE(again.findChild<TrafficView *>("lbComm")->zoom(), TrafficView::kZoomDefault + 2 * TrafficView::kZoomStep);
}

void tst_winMainMenus::exitStoresTheCodeSheetBeforeTheFileIsWritten()
{
    winMain window;
    window.opening();
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The sheet is opened through the menu item, as a user would.
    window.findChild<MenuBar1 *>()->item("HelpShowcodesheet")->trigger();
    QVERIFY(sheet());
    sheet()->move(123, 77);
    // Ctrl+Q must hide the main window and remove the sheet. By the time the file is read back, it
    // already holds the sheet's new place.
    QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
    QVERIFY(!sheet());
    QCOMPARE(storedSheet(), QStringLiteral("123,77"));
}

void tst_winMainMenus::codeSheetClosedLaterWritesTheFileAgain()
{
    winMain window;
    window.opening();
    window.show();
    window.findChild<MenuBar1 *>()->item("HelpShowcodesheet")->trigger();
    QVERIFY(sheet());
    sheet()->move(60, 90);
    // Only the main window closes here; the sheet stays open. So far the file holds no sheet
    // entry.
    QVERIFY(window.close());
    QCOMPARE(storedSheet(), QString());
    // Closing the sheet afterwards writes the file again, this time with 60,90.
    sheet()->close();
    QCOMPARE(storedSheet(), QStringLiteral("60,90"));
}

// Help > Help on a desktop with no launcher (nothing found on an empty search
// path): the installed guide in a window of the program's own.
void tst_winMainMenus::helpWithoutLauncherOpensTheGuide()
{
    winMain window;
    window.opening();
    window.show();
    // NoLauncher is held while the item is triggered. With no launcher found, Help must open the
    // guide in the program's own window.
    const NoLauncher noLauncher;
    window.findChild<MenuBar1 *>()->item("HelpHelp")->trigger();
    // A QPointer tracks the guide window.
    QPointer<GuideWindow> guide = GuideWindow::current();
    QVERIFY(guide);
    QVERIFY(guide->isVisible());
    // The guide must be the installed copy from the test resources.
    QCOMPARE(guide->source(), WebPages::installedGuide(QStringLiteral(MARQUELLE_TEST_RESOURCES)));
    // The guide is a top-level window that no test owns, so it is deleted here rather than left
    // for the next test.
    delete guide;
}

// QTEST_MAIN creates the application and runs every private slot as a test, with init() before
// each.
QTEST_MAIN(tst_winMainMenus)
#include "tst_winMainMenus.moc"
