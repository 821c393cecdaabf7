// SPDX-License-Identifier: MIT
#include "layout/KeyboardLayout.h"
#include "tests/windows/UrlCatcher.h"
#include "windows/GuideWindow.h"
#include "windows/WebPages.h"

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The help page and the web site: handed to the desktop, or, with no launcher
// to take the guide or an opener that fails, shown in the program's own window.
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
    void guideWindowReadAndClosedFromTheKeyboard_data();
    void guideWindowReadAndClosedFromTheKeyboard();
    void missingGuideSaysSo();
    void guideShowsTheKeysOfTheLayout_data();
    void guideShowsTheKeysOfTheLayout();
    void helpThroughTheOpener_data();
    void helpThroughTheOpener();
    void openerThatCannotStart();
    void askerGoneBeforeTheOpenerFails();
    void busyOpenersGiveWayToTheOwnWindow();

private:
    // Puts a stand-in for xdg-open first on the search path: it notes the
    // page it is given in "asked", waits until the test writes an outcome
    // into "release" (an exit code, or "crash"), and ends with it.
    void installOpener(const QByteArray &interpreter = "/bin/sh");
    void release(const QByteArray &outcome);
    QStringList asked() const;
    QString page() const { return WebPages::helpPage(QStringLiteral(MARQUELLE_TEST_RESOURCES)).toLocalFile(); }

    QTemporaryDir m_emptyPath;
    std::unique_ptr<QTemporaryDir> m_opener;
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
    // An opener a failed check left waiting ends before the next test.
    if (m_opener)
        release("0");
    QTRY_COMPARE(WebPages::openersAtWork(), 0);
    m_opener.reset();
    qputenv("PATH", m_path);
    delete GuideWindow::current();
}

void tst_WebPages::installOpener(const QByteArray &interpreter)
{
    m_opener = std::make_unique<QTemporaryDir>();
    QVERIFY(m_opener->isValid());
    const QByteArray here = m_opener->path().toLocal8Bit();
    QFile script(m_opener->filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!" + interpreter + "\n"
                 "printf '%s\\n' \"$1\" >>'" + here + "/asked'\n"
                 "while [ ! -s '" + here + "/release' ]; do sleep 0.02; done\n"
                 "outcome=$(cat '" + here + "/release')\n"
                 "[ \"$outcome\" = crash ] && kill -SEGV $$\n"
                 "exit \"$outcome\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The stand-in's own tools (sleep, cat) come from the real search path.
    qputenv("PATH", here + ':' + m_path);
    QCOMPARE(WebPages::desktopOpener(), script.fileName());
}

void tst_WebPages::release(const QByteArray &outcome)
{
    QSaveFile file(m_opener->filePath(QStringLiteral("release")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(outcome);
    QVERIFY(file.commit());
}

QStringList tst_WebPages::asked() const
{
    QFile file(m_opener->filePath(QStringLiteral("asked")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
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

// Without the desktop's opener on the search path (and on other platforms),
// Qt's desktop services take the page: here a handler stands in for them.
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
    // The asker hears of the own window before it opens.
    QObject asker;
    int guidesBefore = -1;
    QCOMPARE(WebPages::openHelpPage(folder, &asker, [&] { guidesBefore = GuideWindow::current() ? 1 : 0; }),
             WebPages::Shown::InOwnWindow);
    QCOMPARE(guidesBefore, 0);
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

// A screen reader finds the guide as a window named as the guide, holding its
// text; Escape and Ctrl+W close it.
void tst_WebPages::guideWindowReadAndClosedFromTheKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
}

void tst_WebPages::guideWindowReadAndClosedFromTheKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QCOMPARE(WebPages::openHelpPage(QStringLiteral(MARQUELLE_TEST_RESOURCES)), WebPages::Shown::InOwnWindow);
    QPointer<GuideWindow> guide = GuideWindow::current();
    QVERIFY(QTest::qWaitForWindowActive(guide));
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(guide.data());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Marquelle user guide"));
    bool textFound = false;
    for (int i = 0; i < window->childCount(); ++i) {
        QAccessibleInterface *child = window->child(i);
        QAccessibleTextInterface *text = child->textInterface();
        if (text && text->text(0, text->characterCount()).contains(QStringLiteral("Code sheet and code overlay")))
            textFound = true;
    }
    QVERIFY(textFound);

    QTRY_COMPARE(QApplication::activeWindow(), guide.data());
    QTest::keyClick(guide->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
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

// On Linux the page goes to the desktop's opener, run as a process of its own;
// its exit code says whether a browser took the page. The call returns while
// the opener is still at work, so the window never waits for it.
void tst_WebPages::helpThroughTheOpener_data()
{
    QTest::addColumn<QByteArray>("outcome");
    QTest::addColumn<bool>("ownWindow");
    QTest::newRow("a browser took the page") << QByteArray("0") << false;
    QTest::newRow("no method available (3)") << QByteArray("3") << true;
    QTest::newRow("the browser failed (4)") << QByteArray("4") << true;
    QTest::newRow("the opener crashed") << QByteArray("crash") << true;
}

void tst_WebPages::helpThroughTheOpener()
{
#ifndef Q_OS_LINUX
    QSKIP("the desktop's opener is run on Linux only");
#endif
    QFETCH(QByteArray, outcome);
    QFETCH(bool, ownWindow);
    installOpener();
    QObject asker;
    int guidesBefore = -1;
    QCOMPARE(WebPages::openHelpPage(QStringLiteral(MARQUELLE_TEST_RESOURCES), &asker,
                                    [&] { guidesBefore = GuideWindow::current() ? 1 : 0; }),
             WebPages::Shown::ToOpener);
    QTRY_COMPARE(asked(), QStringList{page()});
    QCOMPARE(WebPages::openersAtWork(), 1);
    QVERIFY(!GuideWindow::current());

    release(outcome);
    QTRY_COMPARE(WebPages::openersAtWork(), 0);
    if (ownWindow) {
        QPointer<GuideWindow> guide = GuideWindow::current();
        QVERIFY(guide);
        QCOMPARE(guidesBefore, 0);
        QVERIFY(QTest::qWaitForWindowExposed(guide));
        QCOMPARE(guide->source(), WebPages::installedGuide(QStringLiteral(MARQUELLE_TEST_RESOURCES)));
    } else {
        QVERIFY(!GuideWindow::current());
        QCOMPARE(guidesBefore, -1);
    }
}

void tst_WebPages::openerThatCannotStart()
{
#ifndef Q_OS_LINUX
    QSKIP("the desktop's opener is run on Linux only");
#endif
    installOpener("/nonexistent/interpreter");
    WebPages::openHelpPage(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    QTRY_VERIFY(GuideWindow::current());
    QTRY_COMPARE(WebPages::openersAtWork(), 0);
    QVERIFY(asked().isEmpty());
}

// The About window asks and may be closed before the opener fails: the guide
// still opens, and nothing is asked of the window that is gone.
void tst_WebPages::askerGoneBeforeTheOpenerFails()
{
#ifndef Q_OS_LINUX
    QSKIP("the desktop's opener is run on Linux only");
#endif
    installOpener();
    auto *asker = new QObject;
    bool told = false;
    QCOMPARE(WebPages::openHelpPage(QStringLiteral(MARQUELLE_TEST_RESOURCES), asker, [&] { told = true; }),
             WebPages::Shown::ToOpener);
    QTRY_COMPARE(asked().size(), 1);
    delete asker;
    release("3");
    QTRY_VERIFY(GuideWindow::current());
    QVERIFY(!told);
}

// Openers that never end (a desktop that does not answer) are not piled up:
// past a few the guide opens in the program's own window at once.
void tst_WebPages::busyOpenersGiveWayToTheOwnWindow()
{
#ifndef Q_OS_LINUX
    QSKIP("the desktop's opener is run on Linux only");
#endif
    installOpener();
    const QString folder = QStringLiteral(MARQUELLE_TEST_RESOURCES);
    for (int i = 0; i < WebPages::kOpenersAtOnce; ++i)
        QCOMPARE(WebPages::openHelpPage(folder), WebPages::Shown::ToOpener);
    QTRY_COMPARE(asked().size(), WebPages::kOpenersAtOnce);
    QCOMPARE(WebPages::openHelpPage(folder), WebPages::Shown::InOwnWindow);
    QVERIFY(GuideWindow::current());
    QCOMPARE(asked().size(), WebPages::kOpenersAtOnce);

    // Once they have ended, the next request goes to the opener again.
    release("0");
    QTRY_COMPARE(WebPages::openersAtWork(), 0);
    QFile::remove(m_opener->filePath(QStringLiteral("release")));
    QCOMPARE(WebPages::openHelpPage(folder), WebPages::Shown::ToOpener);
    QTRY_COMPARE(asked().size(), WebPages::kOpenersAtOnce + 1);
}

QTEST_MAIN(tst_WebPages)
#include "tst_WebPages.moc"
