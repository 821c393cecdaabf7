// SPDX-License-Identifier: MIT
#include "tests/windows/UrlCatcher.h"
#include "windows/GuideWindow.h"
#include "windows/WebPages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

// The help page and the web site: handed to the desktop, or, with no launcher
// to take the guide, shown in the program's own window.
class tst_WebPages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void realAddresses_data();
    void realAddresses();
    void helpGoesToTheDesktop();
    void helpWithoutLauncherOpensTheGuideWindow();
    void missingGuideSaysSo();

private:
    QTemporaryDir m_emptyPath;
    QByteArray m_path;
};

void tst_WebPages::init()
{
    // No launcher or browser can be found on an empty search path.
    m_path = qgetenv("PATH");
    qputenv("PATH", m_emptyPath.path().toLocal8Bit());
    qunsetenv("BROWSER");
    qunsetenv("DEFAULT_BROWSER");
}

void tst_WebPages::cleanup()
{
    qputenv("PATH", m_path);
    delete GuideWindow::current();
}

void tst_WebPages::realAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("real");
    QTest::newRow("a web site") << "https://www.bingo-cabinets.net/" << true;
    QTest::newRow("plain http, with a path") << "http://shop.hathergrove.co.uk/panel" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no scheme") << "www.bingo-cabinets.net" << false;
    QTest::newRow("another scheme") << "ftp://www.bingo-cabinets.net/" << false;
    QTest::newRow("a file") << "file:///usr/share/doc" << false;
    QTest::newRow("example.org") << "https://marquelle.example.org/" << false;
    QTest::newRow("example.com itself") << "https://EXAMPLE.com" << false;
    QTest::newRow("a .test name") << "https://panel.test/" << false;
    QTest::newRow("an .invalid name") << "https://panel.invalid/" << false;
    QTest::newRow("localhost") << "http://localhost:8080/" << false;
    QTest::newRow("a name ending like example.org") << "https://myexample.org/" << true;
}

void tst_WebPages::realAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, real);
    QCOMPARE(WebPages::isRealAddress(QUrl(address)), real);
}

void tst_WebPages::helpGoesToTheDesktop()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const WebPages::Shown shown = WebPages::openHelpPage(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(shown, WebPages::Shown::ByDesktop);
    QCOMPARE(catcher.urls, QList<QUrl>{WebPages::helpPage(QStringLiteral(MARQUELLE_TEST_RESOURCES))});
    QVERIFY(!GuideWindow::current());
}

void tst_WebPages::helpWithoutLauncherOpensTheGuideWindow()
{
    const QString folder = QStringLiteral(MARQUELLE_TEST_RESOURCES);
    QCOMPARE(WebPages::openHelpPage(folder), WebPages::Shown::InOwnWindow);
    QPointer<GuideWindow> guide = GuideWindow::current();
    QVERIFY(guide);
    QVERIFY(QTest::qWaitForWindowExposed(guide));
    QCOMPARE(guide->source(), WebPages::installedGuide(folder));
    QCOMPARE(guide->windowTitle(), QStringLiteral("Marquelle user guide"));
    QVERIFY(guide->toPlainText().contains(QStringLiteral("Code sheet and code overlay")));

    // Asked again: the same window, not a second one.
    QCOMPARE(WebPages::openHelpPage(folder), WebPages::Shown::InOwnWindow);
    QCOMPARE(GuideWindow::current(), guide.data());
    int guides = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        guides += qobject_cast<GuideWindow *>(w) != nullptr;
    QCOMPARE(guides, 1);

    // Destroyed when closed.
    guide->close();
    QTRY_VERIFY(!guide);
}

void tst_WebPages::missingGuideSaysSo()
{
    QTemporaryDir empty;
    QCOMPARE(WebPages::openHelpPage(empty.path()), WebPages::Shown::InOwnWindow);
    QVERIFY(GuideWindow::current());
    QVERIFY(GuideWindow::current()->toPlainText().startsWith(QStringLiteral("The user guide was not found")));
}

QTEST_MAIN(tst_WebPages)
#include "tst_WebPages.moc"
