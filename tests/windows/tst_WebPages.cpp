// SPDX-License-Identifier: MIT
#include "layout/KeyboardLayout.h"
#include "tests/windows/UrlCatcher.h"
#include "windows/GuideWindow.h"
#include "windows/WebPages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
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
    void guideShowsTheKeysOfTheLayout_data();
    void guideShowsTheKeysOfTheLayout();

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

void tst_WebPages::guideShowsTheKeysOfTheLayout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("cell");
    QTest::newRow("French: hole 1") << "fr" << "<td data-key=\"btnHole(1)\"><kbd>&amp;</kbd> Hole 1</td>";
    QTest::newRow("French: hole 6") << "fr" << "<td data-key=\"btnHole(6)\"><kbd>A</kbd> Hole 6</td>";
    QTest::newRow("German: hole 16") << "de" << "<td data-key=\"btnHole(16)\"><kbd>Y</kbd> Hole 16</td>";
    QTest::newRow("German: the knob keeps its arrow")
        << "de" << "<td data-key=\"ovTurningKnop:left\"><kbd>\u2190</kbd> Turning knob, left</td>";
}

void tst_WebPages::guideShowsTheKeysOfTheLayout()
{
    QFETCH(QString, layout);
    QFETCH(QString, cell);
    const QUrl guide = WebPages::installedGuide(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    QTemporaryDir cache;
    const QUrl written = WebPages::pageWithKeys(guide, KeyboardLayout::fromNames(layout), cache.path());
    QVERIFY(written != guide);
    QVERIFY(written.toLocalFile().startsWith(cache.path()));
    QFile page(written.toLocalFile());
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    QVERIFY2(html.contains(cell), qPrintable(cell));
    // The rest of the guide is the installed one.
    QFile installed(guide.toLocalFile());
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QCOMPARE(html.size() > installed.size() / 2, true);
    QVERIFY(html.contains(QStringLiteral("<h2 id=\"menus\">Menus and shortcuts</h2>")));

    // Without a known layout, and for the US one, the installed guide itself.
    QCOMPARE(WebPages::pageWithKeys(guide, KeyboardLayout(), cache.path()), guide);
    QCOMPARE(WebPages::pageWithKeys(guide, KeyboardLayout::fromNames(QStringLiteral("us")), cache.path()), guide);
}

QTEST_MAIN(tst_WebPages)
#include "tst_WebPages.moc"
