// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "link/clsQMXlocalControl.h"
#include "panel/winMain.h"

#include <QTest>

// A desktop that gives a new window no focus (focus-stealing prevention, a
// compositor that activates nothing until clicked): here an X server with no
// window manager, where a shown window stays inactive.
class tst_MainWindowUnfocused : public QObject
{
    Q_OBJECT
private slots:
    void localLinkStartsWhenTheWindowIsShown();
};

void tst_MainWindowUnfocused::localLinkStartsWhenTheWindowIsShown()
{
    winMain window;
    window.opening();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.isActiveWindow());
    clsQMXlocalControl *local = window.core().router().link().QMXlocalControl.get();
    QVERIFY(local->isActive);
    QVERIFY(local->timSyncLocalCommands.isActive());
    QTRY_COMPARE(window.windowTitle(), QStringLiteral("Ready for local communication"));
    QCOMPARE(local->commandsToSend, QStringList{"?"});
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_MainWindowUnfocused test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_MainWindowUnfocused.moc"
