// SPDX-License-Identifier: MIT
#include "widgets/PanelCanvas.h"
#include "panel/CodeOverlay.h"
#include "windows/Pictures.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

// Bare widgets standing in for the main window's controls.
struct Panel {
    QWidget window;
    PanelCanvas *canvas = new PanelCanvas(&window);
    QPushButton *asciiHex = new QPushButton(QStringLiteral("ASCII"), &window);
    QPushButton *bump = new QPushButton(&window);
    QPushButton *even = new QPushButton(&window);
    QPushButton *odd = new QPushButton(&window);
    QAction item;
    bool onthBtnBump = false;
    bool onthEvenOdd = false;

    Panel()
    {
        canvas->setGeometry(-4, 0, 100, 37);
        item.setCheckable(true);
    }
    CodeOverlay::Controls controls()
    {
        return {canvas, asciiHex, bump, even, odd, &item, &onthBtnBump, &onthEvenOdd};
    }
};

} // namespace

class tst_CodeOverlay : public QObject
{
    Q_OBJECT
private slots:
    void canvasHiddenAtOpeningAndSizedToThePicture();
    void pictureDrawnForTheCanvasRatio();
    void pictureFollowsTheTrafficMode_data();
    void pictureFollowsTheTrafficMode();
    void gameButtonsGetTheirVisibilityBack_data();
    void gameButtonsGetTheirVisibilityBack();
    void checkMarkFollowsEveryPick();
};

void tst_CodeOverlay::canvasHiddenAtOpeningAndSizedToThePicture()
{
    Panel panel;
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    CodeOverlay overlay(panel.controls(), pictures);
    panel.window.show();
    overlay.prepare();
    QVERIFY(panel.canvas->isHidden());
    overlay.toggle();
    QCOMPARE(panel.canvas->size(), QSize(504, 484));
    QCOMPARE(panel.canvas->pos(), QPoint(-4, 0));
    // Shown in the hexadecimal form, it has the same size.
    overlay.toggle();
    panel.asciiHex->setText(QStringLiteral("Hex"));
    overlay.toggle();
    QCOMPARE(panel.canvas->size(), QSize(504, 484));
}

void tst_CodeOverlay::pictureDrawnForTheCanvasRatio()
{
    // This test runs at a scale of 1.5 (see main).
    Panel panel;
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    CodeOverlay overlay(panel.controls(), pictures);
    panel.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel.window));
    QCOMPARE(panel.canvas->devicePixelRatioF(), 1.5);
    overlay.toggle();
    QCOMPARE(panel.canvas->backdrop().devicePixelRatio(), 1.5);
    QCOMPARE(panel.canvas->backdrop().size(), QSize(756, 726));
    QCOMPARE(panel.canvas->size(), QSize(504, 484));
}

void tst_CodeOverlay::pictureFollowsTheTrafficMode_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("picture");
    QTest::newRow("ASCII") << "ASCII" << int(Pictures::codepict);
    QTest::newRow("Hex") << "Hex" << int(Pictures::codepict_hex);
}

void tst_CodeOverlay::pictureFollowsTheTrafficMode()
{
    QFETCH(QString, caption);
    QFETCH(int, picture);
    Panel panel;
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    CodeOverlay overlay(panel.controls(), pictures);
    overlay.prepare();
    panel.asciiHex->setText(caption);
    overlay.toggle();
    const QPixmap expected = pictures.picture(Pictures::Name(picture), panel.canvas->devicePixelRatioF());
    QVERIFY(!expected.isNull());
    QCOMPARE(panel.canvas->backdrop().cacheKey(), expected.cacheKey());
    // The size is the character picture's, also when the overlay first shows the other.
    QCOMPARE(panel.canvas->size(), QSize(504, 484));

    // Switching the traffic list's mode while the overlay is up keeps the
    // picture until the overlay is shown again.
    const QString other = caption == QLatin1String("ASCII") ? QStringLiteral("Hex") : QStringLiteral("ASCII");
    panel.asciiHex->setText(other);
    QCOMPARE(panel.canvas->backdrop().cacheKey(), expected.cacheKey());
    overlay.toggle();
    overlay.toggle();
    QVERIFY(panel.canvas->backdrop().cacheKey() != expected.cacheKey());
}

void tst_CodeOverlay::gameButtonsGetTheirVisibilityBack_data()
{
    QTest::addColumn<bool>("bumpBefore");
    QTest::addColumn<bool>("evenOddBefore");
    QTest::addColumn<bool>("hideBumpWhileShown");
    QTest::addColumn<bool>("bumpAfter");
    QTest::newRow("all hidden") << false << false << false << false;
    QTest::newRow("bump shown") << true << false << false << true;
    QTest::newRow("odd and even shown") << false << true << false << false;
    // The remembered visibility wins over a change made while the overlay is up.
    QTest::newRow("bump hidden by a game while shown") << true << false << true << true;
}

void tst_CodeOverlay::gameButtonsGetTheirVisibilityBack()
{
    QFETCH(bool, bumpBefore);
    QFETCH(bool, evenOddBefore);
    QFETCH(bool, hideBumpWhileShown);
    QFETCH(bool, bumpAfter);
    Panel panel;
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    CodeOverlay overlay(panel.controls(), pictures);
    panel.bump->setVisible(bumpBefore);
    panel.even->setVisible(evenOddBefore);
    panel.odd->setVisible(evenOddBefore);

    overlay.toggle();
    // Every labelled control is on screen while the overlay is up.
    QVERIFY(!panel.bump->isHidden());
    QVERIFY(!panel.even->isHidden());
    QVERIFY(!panel.odd->isHidden());
    QCOMPARE(panel.onthBtnBump, bumpBefore);
    QCOMPARE(panel.onthEvenOdd, evenOddBefore);
    if (hideBumpWhileShown)
        panel.bump->hide();

    overlay.toggle();
    QVERIFY(panel.canvas->isHidden());
    QCOMPARE(!panel.bump->isHidden(), bumpAfter);
    QCOMPARE(!panel.even->isHidden(), evenOddBefore);
    QCOMPARE(!panel.odd->isHidden(), evenOddBefore);
}

void tst_CodeOverlay::checkMarkFollowsEveryPick()
{
    Panel panel;
    Pictures pictures(QStringLiteral(MARQUELLE_TEST_RESOURCES));
    CodeOverlay overlay(panel.controls(), pictures);
    QObject::connect(&panel.item, &QAction::triggered, [&overlay] { overlay.toggle(); });
    overlay.prepare();
    // The menu's own pick: Qt flips a checkable item before its handler runs.
    for (bool shown : {true, false, true, false}) {
        panel.item.trigger();
        QCOMPARE(panel.item.isChecked(), shown);
        QCOMPARE(!panel.canvas->isHidden(), shown);
    }
}

int main(int argc, char *argv[])
{
    // Every case at a fractional scale, where a picture drawn at 1 would blur.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    tst_CodeOverlay test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_CodeOverlay.moc"
