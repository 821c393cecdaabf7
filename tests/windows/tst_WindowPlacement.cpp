// SPDX-License-Identifier: MIT
#include "windows/WindowPlacement.h"

#include <QTest>

// Where the main window goes on a screen: inside the available area with its
// title bar on it, no taller than the area. Places are Qt's: the frame's
// top-left corner and the content's size.
class tst_WindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void fit_data();
    void fit();
    void centred_data();
    void centred();
};

namespace {
// A title bar of 20 pixels and borders of 1 (5 at the bottom), as openbox frames a window.
const QMargins kFrame(1, 20, 1, 5);
// A netbook's screen, and a laptop's with a task bar of 30 pixels at the top.
const QRect kNetbook(0, 0, 1024, 600);
const QRect kLaptop(0, 30, 1366, 738);
} // namespace

void tst_WindowPlacement::fit_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("fits: unchanged") << QRect(100, 60, 500, 500) << kNetbook << QRect(100, 60, 500, 500);
    QTest::newRow("the whole panel on a netbook: moved up, no taller than the screen")
        << QRect(262, -88, 500, 780) << kNetbook << QRect(262, 0, 500, 575);
    QTest::newRow("saved low on a bigger screen") << QRect(200, 400, 500, 780) << kNetbook << QRect(200, 0, 500, 575);
    QTest::newRow("saved lower than the screen's end") << QRect(200, 700, 500, 300) << kNetbook
                                                       << QRect(200, 600 - 325, 500, 300);
    QTest::newRow("saved right of the screen") << QRect(900, 50, 500, 300) << kNetbook
                                               << QRect(1024 - 502, 50, 500, 300);
    QTest::newRow("saved left of the screen") << QRect(-300, 50, 500, 300) << kNetbook << QRect(0, 50, 500, 300);
    QTest::newRow("under the task bar") << QRect(100, 0, 500, 780) << kLaptop << QRect(100, 30, 500, 713);
    QTest::newRow("a screen narrower than the window: at its left edge")
        << QRect(50, 10, 500, 300) << QRect(0, 0, 400, 600) << QRect(0, 10, 500, 300);
}

void tst_WindowPlacement::fit()
{
    QFETCH(QRect, wanted);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    const QRect place = WindowPlacement::fit(wanted, kFrame, available);
    QCOMPARE(place, expected);
    // The title bar is on the screen, and the frame no lower than its end.
    QVERIFY(place.top() >= available.top());
    QVERIFY(place.top() + kFrame.top() + place.height() + kFrame.bottom() <= available.bottom() + 1);
}

void tst_WindowPlacement::centred_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("a big screen") << QSize(500, 780) << QRect(0, 0, 1280, 1024) << QRect(389, 110, 500, 780);
    QTest::newRow("a netbook: at the top, as high as the screen allows")
        << QSize(500, 780) << kNetbook << QRect(261, 0, 500, 575);
    QTest::newRow("a laptop with its task bar") << QSize(500, 780) << kLaptop << QRect(432, 30, 500, 713);
}

void tst_WindowPlacement::centred()
{
    QFETCH(QSize, size);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(WindowPlacement::centred(size, kFrame, available), expected);
}

QTEST_GUILESS_MAIN(tst_WindowPlacement)
#include "tst_WindowPlacement.moc"
