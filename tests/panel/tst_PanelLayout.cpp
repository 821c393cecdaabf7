// SPDX-License-Identifier: MIT
#include "app/App.h"
#include "panel/PanelAccessible.h"
#include "panel/PanelFit.h"
#include "layout/PanelLayout.h"
#include "panel/PanelLook.h"
#include "panel/winMain.h"
#include "traffic/TrafficView.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// The panel checked against the layout as the design gives it, written out
// here a second time so that a slip in the program's own table shows.
namespace {

struct Expected {
    const char *name;
    // The position is taken relative to the panel widget through windowGeometry, not to the
    // top-level window, so a negative x such as Rectangle1's -18 means the control starts left of
    // the panel's edge.
    QRect geometry; // window coordinates
    const char *text;
    const char *tooltip;
    // Zero is compared with PanelLook::kStandardPixels, -1 compares the point size with
    // QApplication's font instead of a pixel size, and any other value must equal the font's
    // pixelSize exactly.
    int fontPixels; // 0: the standard size; -1: the desktop's font
    bool bold;
};

// Each row names one control, which also becomes the data row's name, so a failure says which
// control moved. The hole buttons are checked in holeGrid instead. The geometries of lbComm and
// stVersioninfo hold only at the panel's start height of 756: onlyTheHeightChanges gives the list
// 756 - 11 - 542 = 203 and the label a top of 756 - 4 - 20 = 732.
const Expected kExpected[] = {
    {"Rectangle1", {-18, 0, 527, 484}, "", "", 0, false},
    {"StaticText3", {16, 3, 176, 37}, "Backglass", "", 24, true},
    {"btnReset", {208, 15, 120, 24}, "Reset", "Request to reset Playfield", 11, false},
    {"btnLiftBall", {208, 43, 120, 24}, "Lift Ball", "Request to lift next Ball", 11, false},
    {"btnBallboardOpen", {208, 71, 120, 24}, "Open Ballboard", "Request to open Ballboard (New Game)", 11, false},
    {"btnBallboardClose", {208, 99, 120, 24}, "Close Ballboard", "Request to close Ballboard", 11, false},
    {"btnYellowROon", {349, 15, 120, 24}, "Yellow RO light On", "Request to turn Yellow Rollover light ON", 11, false},
    {"btnYellowROoff", {349, 43, 120, 24}, "Yellow RO light Off", "Request to turn Yellow Rollover light OFF", 11, false},
    {"btnRedROon", {349, 71, 120, 24}, "Red RO light On", "Request to turn Red Rollover light ON", 11, false},
    {"btnRedROoff", {349, 99, 120, 24}, "Red RO light Off", "Request to turn Red Rollover light OFF", 11, false},
    {"btnBump", {15, 43, 120, 24}, "Bump", "Bump the ballboard", 11, false},
    {"btnBallboardOpenOdd", {16, 71, 163, 24}, "Open Ballboard keep Odd", "Request to open Ballboard but keep odd numbers", 11, false},
    {"btnBallboardOpenEven", {16, 99, 163, 24}, "Open Ballboard keep Even", "Request to open Ballboard but keep even numbers", 11, false},
    {"cnvCodepict", {-4, 0, 100, 37}, "", "", 0, false},
    {"rectPF", {-18, 131, 527, 283}, "", "Cabinet Front", 0, false},
    {"StaticText4", {16, 140, 112, 32}, "Cabinet", "", 24, true},
    {"StaticText5", {351, 160, 109, 20}, "Balls in Playfield", "", 0, false},
    {"stBalnr", {463, 158, 37, 20}, "0", "Balls in Playfield", 18, true},
    {"btnThroughGate", {349, 186, 130, 24}, "Launch ball", "Notify Ball through Gate", 0, false},
    {"ovYellowROlight", {357, 233, 30, 30}, "", "Yellow Rollover Light", 0, false},
    {"ovRedROlight", {435, 233, 30, 30}, "", "Red Rollover Light", 0, false},
    {"btnYellowRO", {349, 272, 47, 24}, "Y.RO", "Yellow Rollover hit button", 0, false},
    {"btnRedRO", {427, 272, 47, 24}, "R.RO", "Red Rollover hit button", 0, false},
    {"btnBallReturn", {179, 347, 109, 30}, "Ball Return", "Notify Ball Return", 11, false},
    {"PushButton1", {349, 353, 130, 24}, "TILT", "Tilt game", 0, false},
    {"Rectangle2", {-18, 392, 527, 42}, "", "Buttonrail", 0, false},
    {"btnFeatureA", {26, 402, 30, 24}, "A", "Feature Button A", 12, true},
    {"btnFeatureB", {67, 402, 30, 24}, "B", "Feature Button B", 12, true},
    {"btnFeatureC", {108, 402, 30, 24}, "C", "Feature Button C", 12, true},
    {"btnFeatureD", {150, 402, 30, 24}, "D", "Feature Button D", 12, true},
    {"btnFeatureE", {191, 402, 30, 24}, "E", "Button E / Left", 12, true},
    {"btnFeatureF", {233, 402, 30, 24}, "F", "Button F / Right", 12, true},
    {"btnCoinIn", {296, 402, 30, 24}, "\u2013", "Coin In", 12, true},
    {"btnCoinIn10", {337, 402, 30, 24}, "10", "10 Credits", 12, true},
    {"btnGold", {418, 404, 22, 22}, "", "Golden Button", 0, false},
    {"btnR", {450, 402, 30, 24}, "R", "R button", 12, true},
    {"ovBtnWhite", {87, 443, 30, 30}, "", "White Button", 0, false},
    {"ovBtnBlue", {129, 443, 30, 30}, "", "Blue Button", 0, false},
    {"ovBtnGreen", {172, 443, 30, 30}, "", "Green Button", 0, false},
    {"ovBtnRed", {215, 443, 30, 30}, "", "Red Button", 0, false},
    {"ovBtnYellow", {286, 443, 30, 30}, "", "Yellow Button (Extra Balls)", 0, false},
    {"ovTurningKnop", {373, 438, 40, 40}, "", "Turning Knob", 0, false},
    {"Oval1", {461, 447, 14, 14}, "", "Lift ball button", 0, false},
    {"pumPoort", {108, 493, 114, 20}, "", "", 11, false},
    {"pumBaud", {234, 493, 80, 20}, "", "", 11, false},
    {"pumParity", {331, 495, 60, 20}, "", "", 11, false},
    {"pumStopbits", {403, 493, 60, 20}, "", "", 11, false},
    {"stConnected1", {112, 515, 92, 20}, "Serial port", "", 11, false},
    {"stConnected11", {239, 515, 52, 20}, "Baudrate", "", 11, false},
    {"stConnected111", {331, 515, 44, 20}, "Parity", "", 11, false},
    {"stConnected1111", {408, 515, 66, 20}, "Stopbits", "", 11, false},
    {"btnClear", {20, 542, 60, 20}, "Clear", "Delete all info from listbox", 11, false},
    {"btnAsciiHex", {20, 573, 60, 22}, "ASCII", "Toggles ASCII / HEX view", 11, false},
    // The traffic list's text follows the desktop's font size (and its zoom).
    // The traffic list's text follows the desktop's font size (and its zoom).
    {"lbComm", {108, 542, 355, 203}, "", "", -1, false},
    {"stVersioninfo", {16, 732, 92, 20}, "QMX v2.0", "", 11, false},
};

// One hole button of the cabinet front: its number, which is also its caption, and its top-left in
// panel coordinates. holeGrid checks each hole as a 30 x 30 square.
struct Hole {
    int index;
    QPoint topLeft;
};

// Five rows of five holes, rows about 40 pixels apart, counted left to right and top to bottom.
const Hole kHoles[] = {
    {1, {140, 144}},  {2, {179, 144}},  {3, {219, 144}},  {4, {258, 144}},  {5, {298, 144}},
    {6, {141, 184}},  {7, {180, 184}},  {8, {220, 184}},  {9, {259, 184}},  {10, {299, 184}},
    {11, {140, 225}}, {12, {179, 225}}, {13, {219, 225}}, {14, {258, 225}}, {15, {298, 225}},
    {16, {140, 265}}, {17, {179, 265}}, {18, {219, 265}}, {19, {258, 265}}, {20, {298, 265}},
    {21, {140, 306}}, {22, {179, 306}}, {23, {219, 306}}, {24, {258, 306}}, {25, {298, 306}},
};

// Creation order: a later control is drawn above an earlier one.
const char *const kStacking =
    "Rectangle1 StaticText3 ovBtnBlue Oval1 ovTurningKnop ovBtnYellow ovBtnRed ovBtnGreen ovBtnWhite rectPF "
    "btnHole(1) btnHole(2) btnHole(3) btnHole(4) btnHole(5) btnHole(6) btnHole(7) btnHole(8) btnHole(9) "
    "btnHole(10) btnHole(11) btnHole(12) btnHole(13) btnHole(14) btnHole(15) btnHole(20) btnHole(19) "
    "btnHole(18) btnHole(17) btnHole(16) btnHole(21) btnHole(22) btnHole(23) btnHole(24) btnHole(25) "
    "btnBallReturn btnThroughGate ovYellowROlight ovRedROlight btnYellowRO btnRedRO PushButton1 StaticText5 "
    "stBalnr StaticText4 btnClear lbComm pumPoort pumBaud pumParity pumStopbits stConnected1 stConnected11 "
    "stConnected111 stConnected1111 btnLiftBall btnRedROoff btnRedROon btnYellowROon btnYellowROoff "
    "btnBallboardClose btnBallboardOpen btnReset btnAsciiHex btnBallboardOpenOdd btnBallboardOpenEven "
    "cnvCodepict Rectangle2 btnFeatureA btnFeatureB btnFeatureC btnFeatureD btnFeatureE btnFeatureF btnCoinIn "
    "btnCoinIn10 btnR btnGold btnBump stVersioninfo";

} // namespace

// Each test slot gets its own freshly built and shown winMain from init, deleted in cleanup, so a
// slot that enables rectPF, resizes the window or changes the palette leaves nothing behind for
// the next one.
class tst_PanelLayout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyControlAtItsPlace_data();
    void everyControlAtItsPlace();
    void holeGrid();
    void parentsAndStacking();
    void startState();
    void colours();
    void disabledCabinetFrontLooksDisabled();
    // Resizes the window through a table of heights and checks that only the list and the version
    // label follow the height.
    void onlyTheHeightChanges();
    void listKeepsThreeRowsUnderItsFindBar_data();
    void listKeepsThreeRowsUnderItsFindBar();
    void darkDesktopLeavesTheMachineLight();

private:
    // The panel is looked up by object name on every call; all expected geometries are measured
    // from its top-left corner.
    QWidget *panel() const { return m_window->findChild<QWidget *>(QStringLiteral("panel")); }
    // A missing name logs a warning and returns null. Callers that dereference the result without
    // a QVERIFY rely on kExpected or kStacking having checked that name already.
    QWidget *control(const QString &name) const
    {
        // findChild searches recursively, so controls carried by Rectangle1, rectPF or Rectangle2
        // are found as well.
        auto *w = m_window->findChild<QWidget *>(name);
        if (!w)
            qWarning("no control %s", qPrintable(name));
        return w;
    }
    // Maps the control's origin into panel coordinates through all its parents and keeps its size.
    // For example, rectPF sits at (-18, 131), so a hole at panel (140, 144) lies at (158, 13)
    // inside rectPF.
    QRect windowGeometry(QWidget *w) const { return QRect(w->mapTo(panel(), QPoint(0, 0)), w->size()); }

    // Owned by the test; it is null between slots.
    winMain *m_window = nullptr;
};

void tst_PanelLayout::init()
{
    m_window = new winMain;
    m_window->show();
    // Geometry, grabs and accessibility names are read only after the window is actually exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_PanelLayout::cleanup()
{
    // Deleting the window also deletes every control it carries.
    delete m_window;
    m_window = nullptr;
}

void tst_PanelLayout::everyControlAtItsPlace_data()
{
    QTest::addColumn<int>("row");
    // The row carries only the index into kExpected; the control's name labels the row.
    for (int i = 0; i < int(std::size(kExpected)); ++i)
        QTest::newRow(kExpected[i].name) << i;
}

void tst_PanelLayout::everyControlAtItsPlace()
{
    QFETCH(int, row);
    const Expected &e = kExpected[row];
    QWidget *w = control(QString::fromLatin1(e.name));
    QVERIFY(w);
    QCOMPARE(windowGeometry(w), e.geometry);
    QCOMPARE(w->toolTip(), QString::fromUtf8(e.tooltip));
    // Only labels and buttons have a caption here. Combo boxes, the list and the shapes give an
    // empty string, so their expected text is empty.
    QString text;
    if (auto *label = qobject_cast<QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        text = button->text();
    QCOMPARE(text, QString::fromUtf8(e.text));
    // Fixed sizes whatever the desktop's font: the captions fit their buttons.
    if (e.fontPixels < 0)
        QCOMPARE(w->font().pointSizeF(), QApplication::font().pointSizeF());
    else
        QCOMPARE(w->font().pixelSize(), e.fontPixels > 0 ? e.fontPixels : PanelLook::kStandardPixels);
    QCOMPARE(w->font().bold(), e.bold);
    // Every control can be found by accessibility tools: those that work the
    // panel (and the lamps and the count) by what they do, the others by
    // tooltip or caption.
    const QString spoken = PanelAccessible::spokenName(*PanelLayout::find(e.name));
    // The expected name comes from the first non-empty source: the spoken name, then the tooltip,
    // then the caption. A control with none of them need only have some non-empty name.
    const QString expectedName = !spoken.isEmpty()          ? spoken
                                 : !w->toolTip().isEmpty() ? w->toolTip()
                                                           : text;
    const QString name = QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    // startsWith lets the accessible name carry more text after the expected part.
    if (!expectedName.isEmpty())
        QVERIFY2(name.startsWith(expectedName), qPrintable(name));
    else
        QVERIFY2(!name.isEmpty(), e.name);
}

void tst_PanelLayout::holeGrid()
{
    for (const Hole &h : kHoles) {
        // The name is built as "btnHole(n)" with n taken from the hole's number.
        auto *hole = qobject_cast<QAbstractButton *>(control(QStringLiteral("btnHole(%1)").arg(h.index)));
        QVERIFY(hole);
        QCOMPARE(windowGeometry(hole), QRect(h.topLeft, QSize(30, 30)));
        QCOMPARE(hole->text(), QString::number(h.index));
        // Its own tooltip, not the cabinet front's.
        QCOMPARE(hole->toolTip(), QStringLiteral("Hole %1").arg(h.index));
        // Every hole is checkable and starts unchecked.
        QVERIFY(hole->isCheckable());
        QVERIFY(!hole->isChecked());
        // Holes are carried by rectPF, the cabinet front, rather than by the panel.
        QCOMPARE(hole->parentWidget()->objectName(), QStringLiteral("rectPF"));
    }
}

// Checks each control's carrier by name first, then the drawing order among the children of each
// carrier.
void tst_PanelLayout::parentsAndStacking()
{
    // The controls' carriers.
    const QStringList onRectangle1{"StaticText3", "ovBtnWhite", "ovBtnBlue", "ovBtnGreen",
                                   "ovBtnRed",    "ovBtnYellow", "ovTurningKnop", "Oval1"};
    const QStringList onRectPF{"StaticText4",     "StaticText5", "stBalnr",  "btnThroughGate", "ovYellowROlight",
                               "ovRedROlight",    "btnYellowRO", "btnRedRO", "btnBallReturn",  "PushButton1"};
    const QStringList onRectangle2{"btnFeatureA", "btnFeatureB", "btnFeatureC", "btnFeatureD", "btnFeatureE",
                                   "btnFeatureF", "btnCoinIn",   "btnCoinIn10", "btnGold",     "btnR"};
    // kStacking uses single spaces with none at either end, so the split yields no empty names.
    const QStringList stacking = QString::fromLatin1(kStacking).split(QLatin1Char(' '));
    for (const QString &name : stacking) {
        QWidget *w = control(name);
        QVERIFY(w);
        // Any control not listed for a carrier must sit directly on the panel.
        QString expectedParent = QStringLiteral("panel");
        // The "btnHole(" prefix covers all 25 holes without listing them.
        if (onRectangle1.contains(name))
            expectedParent = QStringLiteral("Rectangle1");
        else if (onRectPF.contains(name) || name.startsWith(QLatin1String("btnHole(")))
            expectedParent = QStringLiteral("rectPF");
        else if (onRectangle2.contains(name))
            expectedParent = QStringLiteral("Rectangle2");
        QCOMPARE(w->parentWidget()->objectName(), expectedParent);
    }

    // Among the children of one carrier, the order of the list is the drawing order.
    for (QWidget *carrier : {panel(), control("Rectangle1"), control("rectPF"), control("Rectangle2")}) {
        QStringList drawn;
        for (QObject *child : carrier->children()) {
            // Non-widget children and widgets not named in kStacking are left out of the
            // comparison.
            if (child->isWidgetType() && stacking.contains(child->objectName()))
                drawn << child->objectName();
        }
        QStringList expected;
        for (const QString &name : stacking) {
            if (control(name)->parentWidget() == carrier)
                expected << name;
        }
        QCOMPARE(drawn, expected);
    }
}

void tst_PanelLayout::startState()
{
    // The title reports the serial connection; no port is open at start.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Not connected"));
    for (const char *hidden : {"btnBump", "btnBallboardOpenOdd", "btnBallboardOpenEven"})
        QVERIFY2(control(hidden)->isHidden(), hidden);

    // The cabinet front is disabled, and with it everything on it.
    QVERIFY(!control("rectPF")->isEnabled());
    // isEnabled is false for any widget whose ancestor is disabled, so the holes and the tilt
    // button on rectPF report disabled too.
    QVERIFY(!control("btnHole(13)")->isEnabled());
    QVERIFY(!control("PushButton1")->isEnabled());
    // The feature buttons sit on Rectangle2, so the disabled cabinet front does not touch them.
    QVERIFY(control("btnFeatureA")->isEnabled());
    // Enabling the carrier enables its children again, as none of them were disabled on their own.
    control("rectPF")->setEnabled(true);
    QVERIFY(control("btnHole(13)")->isEnabled());
    QVERIFY(control("btnBallReturn")->isEnabled());

    auto *port = qobject_cast<QComboBox *>(control("pumPoort"));
    // The port list starts empty and disabled.
    QCOMPARE(port->count(), 0);
    QVERIFY(!port->isEnabled());

    struct Popup {
        const char *name;
        QStringList rows;
        int selected;
    };
    // Rows must appear in exactly this order. The baud selection 8 is "9600" (300 is 0), parity
    // starts at "Even" and stop bits at "1".
    const Popup popups[] = {
        {"pumBaud",
         {"300", "600", "1200", "1800", "2400", "3600", "4800", "7200", "9600", "14400", "19200", "28800", "38400",
          "57600", "115200", "230400"},
         8},
        {"pumParity", {"Even", "Mark", "None", "Odd", "Space"}, 0},
        {"pumStopbits", {"1", "1.5", "2"}, 0},
    };
    for (const Popup &p : popups) {
        auto *popup = qobject_cast<QComboBox *>(control(p.name));
        QStringList rows;
        for (int i = 0; i < popup->count(); ++i)
            rows << popup->itemText(i);
        QCOMPARE(rows, p.rows);
        QCOMPARE(popup->currentIndex(), p.selected);
    }

    auto *list = qobject_cast<TrafficView *>(control("lbComm"));
    QVERIFY(list);
    // The traffic list shows two columns under a visible header. It never scrolls sideways and
    // selects one whole row at a time.
    QCOMPARE(list->model()->columnCount(), 2);
    QVERIFY(!list->horizontalHeader()->isHidden());
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    auto *hex = qobject_cast<QAbstractButton *>(control("btnAsciiHex"));
    QVERIFY(hex->isCheckable());
    // Unchecked means the list starts in the view whose caption kExpected gives as "ASCII".
    QVERIFY(!hex->isChecked());
}

void tst_PanelLayout::colours()
{
    // Samples are taken in panel coordinates. Masking with 0xFFFFFF drops the alpha byte before
    // comparing plain RGB values.
    const QImage image = panel()->grab().toImage();
    struct Sample {
        const char *what;
        QPoint at;
        QRgb colour;
    };
    // Each point lies inside its element's rectangle from kExpected. For example, the blue button
    // covers (129..158, 443..472), which holds (144, 458), and (200, 120) is on Rectangle1 above
    // rectPF, which starts at y 131. The table is reused by darkDesktopLeavesTheMachineLight.
    const Sample samples[] = {
        {"backglass", {200, 120}, 0x929292},   {"cabinet front", {60, 250}, 0x424242},
        {"button rail", {5, 396}, 0x945200},   {"blue player button", {144, 458}, 0x0000FF},
        {"white player button", {102, 458}, 0xFFFFFF}, {"golden button", {429, 415}, 0xF3BC00},
        {"yellow lamp at start", {372, 248}, 0xC9C980}, {"red lamp at start", {450, 248}, 0xA02727},
        {"knob", {393, 458}, 0xCCCCCC},        {"lift-ball button", {468, 454}, 0x000000},
        {"backglass border", {200, 0}, 0x000000},
    };
    for (const Sample &s : samples)
        QVERIFY2((image.pixel(s.at) & 0xFFFFFF) == s.colour,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(s.what), QString::number(image.pixel(s.at) & 0xFFFFFF, 16))));
}

// The labels on the disabled cabinet front are drawn in the style's disabled
// colour, as its buttons are; enabled, they are white again.
void tst_PanelLayout::disabledCabinetFrontLooksDisabled()
{
    // Counts pixels that are exactly white, ignoring alpha. The disabled labels must have none,
    // and the enabled ones must have some.
    const auto whitePixels = [](QWidget *label) {
        const QImage image = label->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
        }
        return count;
    };
    for (const char *name : {"StaticText4", "StaticText5", "stBalnr"}) {
        QWidget *label = control(name);
        QVERIFY(!label->isEnabled());
        // The disabled text colour must differ from white; otherwise the zero-pixel check would
        // fail for the wrong reason.
        QVERIFY2(label->palette().color(QPalette::Disabled, QPalette::WindowText) != Qt::white, name);
        QVERIFY2(whitePixels(label) == 0, name);
    }
    // Enabling the carrier re-enables its labels, which must then draw white text again.
    control("rectPF")->setEnabled(true);
    for (const char *name : {"StaticText4", "StaticText5", "stBalnr"}) {
        QCOMPARE(control(name)->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::white));
        QVERIFY2(whitePixels(control(name)) > 0, name);
    }
}

void tst_PanelLayout::onlyTheHeightChanges()
{
    // The central widget is the scroll area holding the panel: its width is fixed at 500 and its
    // height can range from 64 to 1200.
    QWidget *scroller = m_window->centralWidget();
    auto *list = qobject_cast<QAbstractItemView *>(control("lbComm"));
    QCOMPARE(scroller->minimumSize(), QSize(500, 64));
    QCOMPARE(scroller->maximumSize(), QSize(500, 1200));
    QCOMPARE(panel()->size(), QSize(500, 756));
    // The least height of the panel leaves the list three rows.
    const int least = panel()->minimumHeight();
    // The panel's least height is derived from the list's least height, which PanelFit gives as
    // three rows.
    QCOMPARE(least, PanelFit::minimumHeight(PanelFit::listMinimumHeight(list)));
    // The list starts at y 542 and keeps an 11-pixel bottom margin, so the least height is at
    // least 542 + list minimum + 11. At the start height this gives 542 + 203 + 11 = 756.
    QVERIFY2(least < 756 && least >= 542 + PanelFit::listMinimumHeight(list) + 11, qPrintable(QString::number(least)));

    QMap<QString, QRect> before;
    for (const QString &name : QString::fromLatin1(kStacking).split(QLatin1Char(' ')))
        before.insert(name, windowGeometry(control(name)));
    // Chrome is the part of the window's height outside the scroll area; it is added back when
    // sizing the window.
    const int chrome = m_window->height() - scroller->height();
    // The window itself, not only the panel, keeps its width and height limits.
    QCOMPARE(m_window->minimumSize(), QSize(500, 64 + chrome));
    QCOMPARE(m_window->maximumSize(), QSize(500, 1200 + chrome));

    // The height asked for the panel's room, the room it gets, and the panel's height in it.
    const int heights[][3] = {{900, 900, 900}, {least, least, least}, {least - 1, least - 1, least},
                              {64, 64, least}, {20, 64, least}, {1500, 1200, 1200}, {756, 756, 756}};
    for (const auto &[asked, room, height] : heights) {
        // The 800 width is asked for on purpose; the window must still come out 500 wide.
        m_window->resize(800, asked + chrome);
        // QTRY is used because the resize and the layout settle asynchronously.
        QTRY_COMPARE(scroller->height(), room);
        QTRY_COMPARE(panel()->height(), height);
        QCOMPARE(m_window->size(), QSize(500, room + chrome));
        QCOMPARE(panel()->width(), 500);
        // Scrolled only when the panel's room is shorter than its least height.
        QTRY_COMPARE(m_window->findChild<QScrollArea *>()->verticalScrollBar()->isVisible(), room < least);
        // The list fills from y 542 down to 11 pixels above the panel's bottom. At a height of 900
        // it is 900 - 11 - 542 = 347 tall.
        QCOMPARE(windowGeometry(control("lbComm")), QRect(108, 542, 355, height - 11 - 542));
        QVERIFY(control("lbComm")->height() >= PanelFit::listMinimumHeight(list));
        // The label stays 4 pixels above the panel's bottom: at 756 its top is 756 - 4 - 20 = 732.
        QCOMPARE(windowGeometry(control("stVersioninfo")), QRect(16, height - 4 - 20, 92, 20));
        // The version label never comes over the buttons above it.
        QVERIFY(windowGeometry(control("stVersioninfo")).top() > windowGeometry(control("btnAsciiHex")).bottom());
        // Every other control keeps the position it had before resizing.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() == QLatin1String("lbComm") || it.key() == QLatin1String("stVersioninfo"))
                continue;
            QCOMPARE(windowGeometry(control(it.key())), it.value());
        }
    }
}

// On a 7-inch screen (800 x 480) the panel has about 400 pixels; the find bar
// under the list takes rows from it, and the list still shows three, the panel
// scrolling instead. The find bar opened from the keyboard is brought into sight.
void tst_PanelLayout::listKeepsThreeRowsUnderItsFindBar_data()
{
    // Runs once at the list's default zoom and once at 200, where rows are taller and fewer fit.
    QTest::addColumn<int>("zoom");
    QTest::newRow("the desktop's size") << TrafficView::kZoomDefault;
    QTest::newRow("zoomed in") << 200;
}

void tst_PanelLayout::listKeepsThreeRowsUnderItsFindBar()
{
    QFETCH(int, zoom);
    auto *list = qobject_cast<TrafficView *>(control("lbComm"));
    auto *scroller = m_window->findChild<QScrollArea *>();
    // The zoom is set before resizing, so the row count is measured at that zoom.
    list->setZoom(zoom);
    const int chrome = m_window->height() - scroller->height();
    // The room is 400 pixels; the window's width is fixed anyway.
    m_window->resize(500, 400 + chrome);
    QTRY_COMPARE(scroller->height(), 400);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY2(list->rowsInSight() >= 3, qPrintable(QString::number(list->rowsInSight())));

    // Opening the find bar from the menu action must move the keyboard focus to its input field,
    // which lives inside the list.
    m_window->EditFind_Action();
    QWidget *typing = QApplication::focusWidget();
    QVERIFY(typing && list->isAncestorOf(typing));
    QTRY_VERIFY2(list->rowsInSight() >= 3, qPrintable(QString::number(list->rowsInSight())));
    // The list keeps three rows only because the panel grows past 400 and scrolls.
    QTRY_VERIFY(scroller->verticalScrollBar()->isVisible());
    // Where the user types the term is in sight, not below the window's edge.
    const QRect shown(typing->mapTo(scroller->viewport(), QPoint(0, 0)), typing->size());
    QTRY_VERIFY2(
        scroller->viewport()->rect().contains(shown),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
}

// A dark desktop darkens the desk below the machine, readable, and leaves the machine's colours alone.
void tst_PanelLayout::darkDesktopLeavesTheMachineLight()
{
    // The light palette is kept so it can be restored at the end.
    const QPalette light = QApplication::palette();
    // The two-colour QPalette constructor takes the button colour first, then the window colour:
    // buttons 0x303030, window 0x202020.
    QPalette dark(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Base, QColor(0x18, 0x18, 0x18));
    // The palette has to be set before the window is built, so the old window is replaced by one
    // created under the dark palette.
    QApplication::setPalette(dark);
    delete m_window;
    m_window = new winMain;
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The machine's sampled colours must be exactly those of the light desktop.
    colours();
    // The machine's buttons keep light faces and black captions.
    QCOMPARE(control("btnReset")->palette().color(QPalette::Button), QColor(0xEF, 0xEF, 0xEF));
    QCOMPARE(control("btnFeatureA")->palette().color(QPalette::ButtonText), QColor(Qt::black));
    QCOMPARE(control("btnHole(8)")->palette().color(QPalette::Button), QColor(0xEF, 0xEF, 0xEF));
    // The desk follows the desktop: light text on dark, the labels and the buttons alike.
    for (const char *name : {"stConnected1", "stConnected11", "btnAsciiHex", "btnClear", "pumBaud"}) {
        const QPalette p = control(name)->palette();
        QVERIFY2(p.color(QPalette::WindowText) == dark.color(QPalette::WindowText), name);
        QVERIFY2(p.color(QPalette::ButtonText) == dark.color(QPalette::ButtonText), name);
        QVERIFY2(p.color(QPalette::Button) == dark.color(QPalette::Button), name);
    }
    // Pixel (2, 2) of this grab is panel point (102, 502), left of pumPoort, which starts at x
    // 108. That point shows the desk's background, which must be the dark window colour.
    const QImage desk = m_window->grab(QRect(panel()->mapTo(m_window, QPoint(100, 500)), QSize(400, 40))).toImage();
    QCOMPARE(desk.pixelColor(2, 2), dark.color(QPalette::Window));
    QApplication::setPalette(light);
}

int main(int argc, char *argv[])
{
    // prepareProcess runs before the App object exists. The App is built by hand instead of
    // through QTEST_MAIN, so its own setup applies to the panel under test.
    App::prepareProcess();
    App app(argc, argv);
    tst_PanelLayout test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_PanelLayout.moc"
