// SPDX-License-Identifier: MIT
#include "windows/MenuAccess.h"
#include "windows/CodesheetSwitch.h"
#include "windows/MenuBar1.h"
#include "windows/Pictures.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace {

// Stands in for the main window: handlers named after their items.
class Window : public QMainWindow
{
public:
    // Builds the menu bar and binds item names to this window's handlers. HelpUpdates and
    // HelpAbout are both bound to HelpAbout_Action, so triggering either one adds to aboutPicks.
    // handlersBoundByName depends on this and expects a count of 2.
    Window()
    {
        menu = new MenuBar1;
        setMenuBar(menu);
        menu->bind(this, {{"HelpShowcodeoverlay", &Window::HelpShowcodeoverlay_Action},
                          {"HelpAbout", &Window::HelpAbout_Action},
                          {"HelpUpdates", &Window::HelpAbout_Action}});
        resize(300, 200);
    }
    bool HelpShowcodeoverlay_Action()
    {
        ++overlayPicks;
        return true;
    }
    bool HelpAbout_Action()
    {
        ++aboutPicks;
        return true;
    }
    MenuBar1 *menu;
    // These counts are how the tests see which handler an item or a key press reached. Each starts
    // at zero for every new Window.
    int overlayPicks = 0;
    int aboutPicks = 0;
};

// Collects the object names of a menu's actions in their order, separators included. Separators
// carry names such as "UntitledSeparator", so one list comparison checks which items there are,
// where they stand and where the separators fall.
QStringList itemNames(const QMenu *menu)
{
    QStringList names;
    for (const QAction *action : menu->actions())
        names << action->objectName();
    return names;
}

} // namespace

class tst_MenuBar1 : public QObject
{
    Q_OBJECT
private slots:
    void menusAndItemsByName();
    void handlersBoundByName();
    void menuAboutToShowAsksForEnabling();
    void f1WithoutOpeningTheMenu();
    void everyMenuOpensWithAltAndItsLetter_data();
    void everyMenuOpensWithAltAndItsLetter();
    void controlQClosesTheCodeSheetFirst();
    void accessorFindsHelpAbout();
};

void tst_MenuBar1::menusAndItemsByName()
{
    MenuBar1 menu;
    QStringList menus;
    for (const QAction *action : menu.actions())
        menus << action->objectName();
    QCOMPARE(menus, (QStringList{"FileMenu", "EditMenu", "HelpMenu"}));
    QCOMPARE(itemNames(menu.findChild<QMenu *>("FileMenu")),
             (QStringList{"FileConnectlocal", "FileDisconnectlocal", "UntitledSeparator", "FileConnectUSB",
                          "FileDisconnectUSB", "UntitledSeparator0", "FileQuit"}));
    QCOMPARE(itemNames(menu.findChild<QMenu *>("HelpMenu")),
             (QStringList{"HelpHelp", "HelpShowcodesheet", "HelpShowcodeoverlay", "UntitledItem1", "HelpUpdates",
                          "HelpAbout"}));
    QVERIFY(menu.item("UntitledSeparator")->isSeparator());

    // No window offers text editing: every Edit item is shown disabled, but
    // Find, which opens the traffic list's find bar (Ctrl+F).
    const QMenu *edit = menu.findChild<QMenu *>("EditMenu");
    QCOMPARE(itemNames(edit), (QStringList{"EditUndo", "UntitledMenu1", "EditCut", "EditCopy", "EditPaste",
                                           "EditClear", "UntitledMenu0", "EditSelectAll", "UntitledMenu2",
                                           "EditFind"}));
    // Separators are skipped here, and so is EditFind. QVERIFY2 puts the failing item's name in
    // the message.
    for (const QAction *action : edit->actions()) {
        if (!action->isSeparator() && action->objectName() != QLatin1String("EditFind"))
            QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    }
    QVERIFY(menu.item("EditFind")->isEnabled());
    QCOMPARE(menu.item("EditFind")->shortcut(), QKeySequence(QKeySequence::Find));
    // Only the three help aids can carry a check mark.
    QStringList checkable;
    // findChildren searches the whole bar, including the actions inside its menus. The sort makes
    // the comparison independent of the order in which the actions were created.
    for (const QAction *action : menu.findChildren<QAction *>()) {
        if (action->isCheckable())
            checkable << action->objectName();
    }
    checkable.sort();
    QCOMPARE(checkable, (QStringList{"HelpAbout", "HelpShowcodeoverlay", "HelpShowcodesheet"}));
}

void tst_MenuBar1::handlersBoundByName()
{
    Window window;
    // HelpUpdates goes first. Both triggers reach the same handler, which gives 2, and the overlay
    // handler must not be touched.
    window.menu->item("HelpUpdates")->trigger();
    window.menu->item("HelpAbout")->trigger();
    QCOMPARE(window.aboutPicks, 2);
    QCOMPARE(window.overlayPicks, 0);
}

void tst_MenuBar1::menuAboutToShowAsksForEnabling()
{
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The spy is set up after the window is shown, so it only counts emissions from the single
    // popup below. The test expects one aboutToUse for one opening of a menu.
    QSignalSpy spy(window.menu, &MenuBar1::aboutToUse);
    auto *file = window.menu->findChild<QMenu *>("FileMenu");
    file->popup(QPoint(0, 0));
    QTRY_VERIFY(file->isVisible());
    file->hide();
    QCOMPARE(spy.count(), 1);
}

void tst_MenuBar1::everyMenuOpensWithAltAndItsLetter_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("key");
    QTest::newRow("File") << "FileMenu" << int(Qt::Key_F);
    QTest::newRow("Edit") << "EditMenu" << int(Qt::Key_E);
    QTest::newRow("Help") << "HelpMenu" << int(Qt::Key_H);
}

void tst_MenuBar1::everyMenuOpensWithAltAndItsLetter()
{
    QFETCH(QString, menu);
    QFETCH(int, key);
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *opened = window.menu->findChild<QMenu *>(menu);
    // First this checks that the menu title's mnemonic is Alt plus the row's letter. Then it sends
    // that key to the window's QWindow, and QTRY_VERIFY polls until the menu is visible.
    QCOMPARE(QKeySequence::mnemonic(opened->menuAction()->text()), QKeySequence(Qt::ALT | Qt::Key(key)));
    QTest::keyClick(window.windowHandle(), Qt::Key(key), Qt::AltModifier);
    QTRY_VERIFY(opened->isVisible());
    opened->hide();
}

void tst_MenuBar1::f1WithoutOpeningTheMenu()
{
    Window window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // F1 goes to the main window while no menu is open, and the overlay handler must run exactly
    // once.
    QTest::keyClick(window.windowHandle(), Qt::Key_F1);
    QCOMPARE(window.overlayPicks, 1);

    // Also from the code sheet, a window of its own without a menu bar.
    QAction sheetItem;
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    // The placement is empty, so the sheet neither restores nor stores a position. toggle() is
    // what shows its window.
    CodesheetSwitch sheet(&sheetItem, pictures, {});
    sheet.toggle();
    QVERIFY(QTest::qWaitForWindowExposed(sheet.window()));
    sheet.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(sheet.window()));
    // F1 on the sheet's own window must still reach the main window's overlay handler, which
    // brings the count from 1 to 2.
    QTest::keyClick(sheet.window()->windowHandle(), Qt::Key_F1);
    QCOMPARE(window.overlayPicks, 2);
    sheet.window()->close();
}

void tst_MenuBar1::controlQClosesTheCodeSheetFirst()
{
    QStringList closed;
    // Records the object name of each window that receives a Close event. It returns false so the
    // close goes ahead.
    struct CloseWatch : QObject {
        QStringList *log;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Close)
                *log << o->objectName();
            return false;
        }
    } watch;
    watch.log = &closed;

    Window window;
    window.setObjectName("main");
    window.installEventFilter(&watch);
    QAction sheetItem;
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    // The placement's second function records "stored". The expected log therefore shows the sheet
    // closing, then its place being stored, then the main window closing.
    CodesheetSwitch sheet(&sheetItem, pictures,
                          {{}, [&closed](const QString &, QWidget *) { closed << QStringLiteral("stored"); }});
    // The code sheet is created after the main window, but a window list in
    // any order must still close it first.
    sheet.toggle();
    // The filter can only go on here, because the sheet's window exists only after toggle().
    sheet.window()->installEventFilter(&watch);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(window.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(closed, (QStringList{"winCodesheet", "stored", "main"}));
    QVERIFY(!window.isVisible());
}

void tst_MenuBar1::accessorFindsHelpAbout()
{
    // No MenuBar1 is alive at this point, since every earlier test's Window was a local that is
    // gone by now, so the accessor returns nullptr. Once one is created, the accessor returns that
    // bar's item.
    QCOMPARE(MenuAccess::HelpAbout(), nullptr);
    Window window;
    QCOMPARE(MenuAccess::HelpAbout(), window.menu->item("HelpAbout"));
}

QTEST_MAIN(tst_MenuBar1)
#include "tst_MenuBar1.moc"
