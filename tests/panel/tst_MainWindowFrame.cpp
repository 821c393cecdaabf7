// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "panel/winMain.h"
#include "tests/X11Window.h"

#include <QProcess>
#include <QTest>

// The main window as the window manager (openbox on a virtual X display)
// sees and treats it: only its height can change, whatever the user does.
class tst_MainWindowFrame : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowManagerGetsAFixedWidth();
    void windowManagerGetsTheIcon();
    void resizingAndMaximisingKeepTheLimits_data();
    void resizingAndMaximisingKeepTheLimits();

private:
    int menuHeight() const { return m_window->height() - m_window->centralWidget()->height(); }

    winMain *m_window = nullptr;
};

void tst_MainWindowFrame::init()
{
    m_window = new winMain;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QCOMPARE(m_window->centralWidget()->size(), QSize(500, 756));
}

void tst_MainWindowFrame::windowManagerGetsTheIcon()
{
    // Task bars that match no desktop entry show the icon the window carries.
    QTRY_VERIFY(X11Window::property(m_window, "_NET_WM_ICON").contains(QLatin1String("Icon (")));
}

void tst_MainWindowFrame::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void tst_MainWindowFrame::windowManagerGetsAFixedWidth()
{
    QCOMPARE(X11Window::normalHintsSize(m_window, "minimum"), QSize(500, 64 + menuHeight()));
    QCOMPARE(X11Window::normalHintsSize(m_window, "maximum"), QSize(500, 1200 + menuHeight()));
}

void tst_MainWindowFrame::resizingAndMaximisingKeepTheLimits_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QSize>("asked");
    // A resize asked of the window manager from outside, as a drag of the border is.
    QTest::newRow("wider and taller") << "resize" << QSize(800, 1300);
    QTest::newRow("narrower and lower") << "resize" << QSize(300, 40);
    QTest::newRow("maximised") << "maximise" << QSize();
    QTest::newRow("full screen") << "fullscreen" << QSize();
}

void tst_MainWindowFrame::resizingAndMaximisingKeepTheLimits()
{
    QFETCH(QString, how);
    QFETCH(QSize, asked);
    QWidget *central = m_window->centralWidget();
    if (how == QLatin1String("resize")) {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"),
                                   {QStringLiteral("windowsize"), QString::number(m_window->winId()),
                                    QString::number(asked.width()), QString::number(asked.height())}),
                 0);
        // The screen is 1024 high: the window manager may keep the window within it.
        const int expected = qBound(64, asked.height() - menuHeight(), 1200);
        QTRY_VERIFY2(central->height() != 756, "the window manager did not resize the window");
        QVERIFY2(central->height() == expected || (expected > 756 && central->height() > 756),
                 qPrintable(QString::number(central->height())));
    } else {
        if (how == QLatin1String("maximise"))
            m_window->showMaximized();
        else
            m_window->showFullScreen();
        // The window manager handles requests in the order they come: once it
        // has put a window shown after the request on the screen, it has
        // answered the request too, whether it acted on it or not.
        QWidget probe;
        probe.resize(50, 50);
        probe.show();
        QTRY_VERIFY(X11Window::isShownByWindowManager(&probe));
        QCoreApplication::processEvents();
    }
    QCOMPARE(m_window->width(), 500);
    QCOMPARE(central->width(), 500);
    QVERIFY2(central->height() >= 64 && central->height() <= 1200, qPrintable(QString::number(central->height())));
}

int main(int argc, char *argv[])
{
    App::prepareProcess();
    App app(argc, argv);
    tst_MainWindowFrame test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_MainWindowFrame.moc"
