// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "base/UserFolders.h"
#include "panel/winMain.h"
#include "prefs/PrefDictionary.h"
#include "prefs/XMLDictionary.h"
#include "prefs/XMLPreferences.h"
#include "windows/ScreenFit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QTest>

// The main window in a Wayland session on a 7-inch screen (weston, 800 x 480,
// its panel at the top): Wayland tells a program neither the desktop's panels
// nor where its window is.
class tst_WaylandWindow : public QObject
{
    Q_OBJECT
private slots:
    void fitsBesideTheDesktopsPanel();
    void closingKeepsThePlaceKeptBefore();

private:
    static QString prefFile() { return QDir(UserFolders::preferences()).filePath(XMLPreferences::defaultFileName()); }
};

void tst_WaylandWindow::fitsBesideTheDesktopsPanel()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->size(), QSize(800, 480));
    // What Qt knows of the screen: all of it is free.
    QCOMPARE(screen->availableGeometry(), screen->geometry());
    QFile::remove(prefFile());
    winMain window;
    window.opening();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Title bar and all, the window leaves weston's panel (32 pixels) its room.
    QTRY_VERIFY2(window.frameGeometry().height() <= 480 - 32,
                 qPrintable(QString::number(window.frameGeometry().height())));
    QVERIFY(window.frameGeometry().height() <= 480 - ScreenFit::kUntoldPanels);
}

void tst_WaylandWindow::closingKeepsThePlaceKeptBefore()
{
    QFile::remove(prefFile());
    QVERIFY(QDir().mkpath(UserFolders::preferences()));
    QFile file(prefFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><xmldict version=\"1.0\"><key>winMain</key><dict>"
               "<key>winMain_WindowTop</key><integer>100</integer><key>winMain_WindowLeft</key><integer>50</integer>"
               "<key>winMain_WindowWidth</key><integer>500</integer><key>winMain_WindowHeight</key>"
               "<integer>300</integer></dict></xmldict>");
    file.close();
    {
        winMain window;
        window.opening();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.height(), 300);
        QVERIFY(window.close());
    }
    auto stored = PrefDictionary::create();
    QVERIFY(XMLDictionary::LoadXML(stored, QFileInfo(prefFile())));
    const PrefDictionaryPtr place = stored->value(QStringLiteral("winMain")).toDictionary();
    QVERIFY(place);
    QCOMPARE(place->value(QStringLiteral("winMain_WindowTop")).toInt64(), 100);
    QCOMPARE(place->value(QStringLiteral("winMain_WindowLeft")).toInt64(), 50);
    QCOMPARE(place->value(QStringLiteral("winMain_WindowHeight")).toInt64(), 300);
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_WaylandWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_WaylandWindow.moc"
