// SPDX-License-Identifier: MIT
#include "layout/CodePictures.h"

#include "link/LinkProtocol.h"
#include "layout/KeyboardLayout.h"
#include "layout/PanelKeys.h"
#include "layout/PanelLayout.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// The picture the program draws for a screen of ratio 1, named by its old file name.
QImage drawn(const char *name, const KeyboardLayout &layout = KeyboardLayout())
{
    // Picks the picture by name at ratio 1: "Codesheet" draws the code sheet, "codepict" the
    // overlay in character form, and any other name falls through to the hexadecimal overlay.
    const QString file = QString::fromLatin1(name);
    const QImage image = file == QLatin1String("Codesheet") ? CodePictures::codesheet(1, layout)
                         : CodePictures::overlay(file == QLatin1String("codepict") ? CodePictures::Form::Characters
                                                                                  : CodePictures::Form::Hex,
                                                 1, layout);
    // Converted so that pixel() and qGray read it the same way as the RGB32 image that difference
    // paints for comparison.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Mean difference in brightness between a part of the picture and a label (or
// a key cap) drawn on its own. The outermost pixels are left out: they blend
// with the panel beside the label.
double difference(const QImage &picture, const QRect &rect, const QString &text,
                  void (*paint)(QPainter &, const QRect &, const QString &) = CodePictures::paintLabel)
{
    // The reference is the same size as the compared part, painted from its own origin on white,
    // so pixel (x, y) of both images covers the same spot.
    QImage expected(rect.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        paint(painter, QRect(QPoint(0, 0), rect.size()), text);
    }
    const QImage actual = picture.copy(rect);
    double sum = 0;
    int count = 0;
    // Skips the first and last row and column; for a 20 x 12 part it compares 18 x 10 = 180 pixels
    // and returns their mean grey difference, between 0 and 255.
    for (int y = 1; y < rect.height() - 1; ++y) {
        for (int x = 1; x < rect.width() - 1; ++x) {
            sum += std::abs(qGray(actual.pixel(x, y)) - qGray(expected.pixel(x, y)));
            ++count;
        }
    }
    return sum / count;
}

// Returns the first label for the control in that form, or a default Label; callers such as
// railCodesStandOutsideTheRail treat its empty rect as not found.
CodePictures::Label labelOf(CodePictures::Form form, const QString &control)
{
    for (const CodePictures::Label &label : CodePictures::overlayLabels(form)) {
        if (label.control == control)
            return label;
    }
    return {};
}

} // namespace

// Checks the overlay and code sheet pictures the program draws: their sizes, where each code label
// and key cap goes, and that the drawn pixels match the text expected there.
class tst_CodePictures : public QObject
{
    Q_OBJECT
private slots:
    void sizes();
    void labelDrawnBesideItsControl_data();
    void labelDrawnBesideItsControl();
    void railCodesStandOutsideTheRail();
    void everyCodedControlHasALabel();
    void everyKeyHasItsCap();
    void capDrawnWhereItBelongs_data();
    void capDrawnWhereItBelongs();
    void legendsInkedInsideTheirCaps_data();
    void legendsInkedInsideTheirCaps();
};

void tst_CodePictures::sizes()
{
    // Both overlay forms share one size, the size the overlay's canvas takes on screen.
    QCOMPARE(drawn("codepict").size(), QSize(504, 484));
    QCOMPARE(drawn("codepict_hex").size(), QSize(504, 484));
    QCOMPARE(drawn("Codesheet").size(), QSize(517, 498));
    // The close button comes from the test resources rather than being drawn, and must keep
    // transparency to sit over the panel.
    const QImage close(QStringLiteral(MARQUELLE_TEST_RESOURCES "/closeWindow.png"));
    QCOMPARE(close.size(), QSize(25, 25));
    QVERIFY(close.hasAlphaChannel());
}

void tst_CodePictures::labelDrawnBesideItsControl_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wrongText");
    const int chars = int(CodePictures::Form::Characters);
    const int hex = int(CodePictures::Form::Hex);
    // Each wrong text is a near neighbour of the right one, so the pixel comparison must tell
    // similar glyphs apart, not merely ink from blank.
    QTest::newRow("hole 8") << "codepict" << chars << "btnHole(8)" << "H" << "G";
    QTest::newRow("hole 8, hex") << "codepict_hex" << hex << "btnHole(8)" << "48" << "47";
    QTest::newRow("lift ball") << "codepict" << chars << "btnLiftBall" << "l" << "h";
    QTest::newRow("knob, hex") << "codepict_hex" << hex << "ovTurningKnop" << "3C 3E" << "3E 3C";
    QTest::newRow("bump") << "codepict" << chars << "btnBump" << "m" << "n";
    QTest::newRow("feature A, hex") << "codepict_hex" << hex << "btnFeatureA" << "61" << "62";
}

void tst_CodePictures::labelDrawnBesideItsControl()
{
    QFETCH(QString, file);
    QFETCH(int, form);
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, wrongText);

    const CodePictures::Label label = labelOf(CodePictures::Form(form), control);
    QCOMPARE(label.text, text);
    // Near the control, in picture coordinates (the canvas lies at x = -4).
    const QRect where = PanelLayout::find(control.toLatin1().constData())->geometry.translated(4, 0);
    QVERIFY2(where.adjusted(-12, -12, 12, 12).intersects(label.rect), qPrintable(control));

    // The decoded picture shows that label there, and not another text.
    const QImage picture = drawn(file.toLatin1().constData());
    const double right = difference(picture, label.rect, text);
    const double wrong = difference(picture, label.rect, wrongText);
    qInfo("%s: %.2f for the right text, %.2f for another", qPrintable(control), right, wrong);
    // The right text must match closely, under 8 grey levels on average, and the wrong one must be
    // at least 4 levels worse, so a blank or smeared area cannot pass.
    QVERIFY2(right < 8.0, qPrintable(QString::number(right)));
    QVERIFY2(wrong > right + 4.0, qPrintable(QStringLiteral("%1 vs %2").arg(wrong).arg(right)));
}

void tst_CodePictures::railCodesStandOutsideTheRail()
{
    // The rail and its buttons are drawn above the canvas: a code on the rail would be covered.
    const QRect rail = PanelLayout::find("Rectangle2")->geometry;
    // Only vertical positions are compared against the rail; the canvas sits at y = 0, so panel
    // and picture y agree.
    for (const char *name : {"btnFeatureA", "btnCoinIn", "btnCoinIn10", "btnR", "btnGold"}) {
        for (auto form : {CodePictures::Form::Characters, CodePictures::Form::Hex}) {
            const QRect rect = labelOf(form, QString::fromLatin1(name)).rect;
            QVERIFY2(!rect.isEmpty() && rect.bottom() < rail.top(), name);
        }
    }
}

void tst_CodePictures::everyCodedControlHasALabel()
{
    const auto labels = CodePictures::overlayLabels(CodePictures::Form::Characters);
    const QRect picture(QPoint(0, 0), CodePictures::kOverlaySize);
    int coded = 0;
    for (const PanelLayout::Control &c : PanelLayout::controls()) {
        // A control counts as coded when its command string is not empty or it is a hole or the
        // knob; the character form must have exactly one label for each.
        if (*c.command || c.input == PanelLayout::Input::Hole || c.input == PanelLayout::Input::Knob)
            ++coded;
    }
    QCOMPARE(int(labels.size()), coded);
    for (const auto &label : labels)
        QVERIFY2(picture.contains(label.rect), qPrintable(label.control));
    // Ties the printed code to what the link protocol sends for a hole, so the picture cannot
    // drift from the protocol.
    QCOMPARE(labelOf(CodePictures::Form::Characters, "btnHole(25)").text, LinkProtocol::holeCommand(25));
}

// The keys of the key map on the overlay: each inside its control, or beside
// it or its code where the control is too small or lies above the overlay.
void tst_CodePictures::everyKeyHasItsCap()
{
    for (auto form : {CodePictures::Form::Characters, CodePictures::Form::Hex}) {
        // The default KeyboardLayout gives the legends these placement checks are made with.
        const auto caps = CodePictures::overlayKeys(form, KeyboardLayout());
        const auto labels = CodePictures::overlayLabels(form);
        // One cap for each key in the key map.
        QCOMPARE(caps.size(), PanelKeys::keys().size());
        for (size_t i = 0; i < caps.size(); ++i) {
            const auto &cap = caps[i];
            QVERIFY2(QRect(QPoint(0, 0), CodePictures::kOverlaySize).contains(cap.rect), qPrintable(cap.control));
            // Subtracting the canvas origin moves the control's panel geometry into picture
            // coordinates, where the caps are placed.
            const QRect control = PanelLayout::find(cap.control.toLatin1().constData())
                                      ->geometry.translated(-CodePictures::kCanvasOrigin);
            // The result is dereferenced without an end check, so every control that has a key
            // must have a label in both forms.
            const auto label = std::find_if(labels.begin(), labels.end(),
                                            [&](const CodePictures::Label &l) { return l.control == cap.control; });
            // Never over a code; inside the control, just left of a control
            // smaller than a cap, or on the code's line just after it.
            QVERIFY2(!cap.rect.intersects(label->rect), qPrintable(cap.control));
            const bool inside = control.contains(cap.rect);
            // Example: a control 18 pixels wide with a cap 20 wide qualifies when the cap's right
            // edge is at most 3 pixels left of the control's left edge.
            const bool leftOfSmall = control.width() < cap.rect.width() + 2 && control.left() - cap.rect.right() <= 3;
            // The cap shares the label's top line and starts at most 3 pixels after the label's
            // right edge.
            const bool besideCode = cap.rect.top() == label->rect.top() && cap.rect.left() - label->rect.right() <= 3;
            QVERIFY2(inside || leftOfSmall || besideCode, qPrintable(cap.control));
            // Each cap is checked against all earlier ones, so every pair is tested once.
            for (size_t j = 0; j < i; ++j)
                QVERIFY2(!cap.rect.intersects(caps[j].rect), qPrintable(cap.control + QLatin1Char(' ') + caps[j].control));
        }
    }
}

void tst_CodePictures::capDrawnWhereItBelongs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("legend");
    QTest::addColumn<QString>("wrongLegend");
    const int chars = int(CodePictures::Form::Characters);
    const int hex = int(CodePictures::Form::Hex);
    // An empty layout name selects the default KeyboardLayout in capDrawnWhereItBelongs.
    QTest::newRow("hole 8, inside the 30 x 30 hole") << "codepict" << chars << "" << "btnHole(8)" << "E" << "F";
    QTest::newRow("hole 25, hex") << "codepict_hex" << hex << "" << "btnHole(25)" << "/" << ".";
    QTest::newRow("knob, left half") << "codepict" << chars << "" << "ovTurningKnop" << "\u2190" << "\u2192";
    QTest::newRow("feature A, above the rail") << "codepict_hex" << hex << "" << "btnFeatureA" << "Y" << "U";
    QTest::newRow("reset") << "codepict" << chars << "" << "btnReset" << "F2" << "F3";
    // The same places on other layouts show what those layouts print there.
    QTest::newRow("US: hole 6") << "codepict" << chars << "us" << "btnHole(6)" << "Q" << "A";
    QTest::newRow("French: hole 1, the digit needs Shift") << "codepict" << chars << "fr" << "btnHole(1)" << "&" << "1";
    QTest::newRow("French: hole 6") << "codepict" << chars << "fr" << "btnHole(6)" << "A" << "Q";
    QTest::newRow("French: hole 22") << "codepict_hex" << hex << "fr" << "btnHole(22)" << "," << "M";
    QTest::newRow("German: hole 16") << "codepict" << chars << "de" << "btnHole(16)" << "Y" << "Z";
    QTest::newRow("German: feature A") << "codepict" << chars << "de" << "btnFeatureA" << "Z" << "Y";
    QTest::newRow("German: reset keeps its name") << "codepict" << chars << "de" << "btnReset" << "F2" << "F3";
}

void tst_CodePictures::capDrawnWhereItBelongs()
{
    QFETCH(QString, file);
    QFETCH(int, form);
    QFETCH(QString, layout);
    QFETCH(QString, control);
    QFETCH(QString, legend);
    QFETCH(QString, wrongLegend);

    // Any other name must be one fromNames knows; the check below keeps an unknown name from
    // passing with some other layout's legends.
    const KeyboardLayout keyboard = layout.isEmpty() ? KeyboardLayout() : KeyboardLayout::fromNames(layout);
    QVERIFY(layout.isEmpty() || keyboard.isKnown());
    QRect rect;
    // Both control and legend must match, so a layout that prints another legend there leaves rect
    // empty and fails the next check; with several matches the last one wins.
    for (const auto &cap : CodePictures::overlayKeys(CodePictures::Form(form), keyboard)) {
        if (cap.control == control && cap.legend == legend)
            rect = cap.rect;
    }
    QVERIFY2(!rect.isEmpty(), qPrintable(control));
    // The picture is drawn with the same layout, so its caps carry that layout's legends.
    const QImage picture = drawn(file.toLatin1().constData(), keyboard);
    // Compares against a key cap drawn on its own rather than the default label painter.
    const double right = difference(picture, rect, legend, CodePictures::paintKeyCap);
    const double wrong = difference(picture, rect, wrongLegend, CodePictures::paintKeyCap);
    qInfo("%s: %.2f for its key, %.2f for another", qPrintable(control), right, wrong);
    QVERIFY2(right < 8.0, qPrintable(QString::number(right)));
    QVERIFY2(wrong > right + 4.0, qPrintable(QStringLiteral("%1 vs %2").arg(wrong).arg(right)));
}

// Every legend the layouts print on the panel's keys shows inside its cap, at
// every ratio the pictures are drawn for: a glyph that falls below the cap's
// line (the underscore) or on its frame would leave an empty box.
void tst_CodePictures::legendsInkedInsideTheirCaps_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<qreal>("ratio");
    // Eight layouts at three ratios give 24 rows.
    for (const char *layout : {"us", "fr", "de", "gb", "es", "it", "ch", "be"}) {
        for (const qreal ratio : {1.0, 1.5, 2.0})
            QTest::addRow("%s at %.1f", layout, ratio) << QString::fromLatin1(layout) << ratio;
    }
}

void tst_CodePictures::legendsInkedInsideTheirCaps()
{
    QFETCH(QString, layout);
    QFETCH(qreal, ratio);
    const KeyboardLayout keyboard = KeyboardLayout::fromNames(layout);
    QVERIFY(keyboard.isKnown());
    const auto capImage = [ratio](const QRect &rect, const QString &legend) {
        // A cap of 20 x 14 at ratio 1.5 becomes a 30 x 21 image; with the device pixel ratio set,
        // paintKeyCap still works in the logical 20 x 14 rect, as on a scaled screen.
        QImage image((QSizeF(rect.size()) * ratio).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        CodePictures::paintKeyCap(painter, QRect(QPoint(0, 0), rect.size()), legend);
        return image;
    };
    for (const auto &cap : CodePictures::overlayKeys(CodePictures::Form::Characters, keyboard)) {
        const QImage inked = capImage(cap.rect, cap.legend);
        // A cap with no legend gives the frame alone, the reference for the border pixels.
        const QImage empty = capImage(cap.rect, QString());
        // The frame as an empty cap has it, and ink within it.
        int inkInside = 0;
        for (int y = 0; y < inked.height(); ++y) {
            for (int x = 0; x < inked.width(); ++x) {
                // The border band is one device pixel wide at ratio 1 and two at 1.5 and 2,
                // covering the frame's full width once scaled.
                const int margin = int(std::ceil(ratio));
                const bool frame =
                    x < margin || y < margin || x >= inked.width() - margin || y >= inked.height() - margin;
                // Any legend ink that reaches the frame band makes it differ from the empty cap
                // and fails here.
                if (frame)
                    QVERIFY2(inked.pixel(x, y) == empty.pixel(x, y),
                             qPrintable(cap.control + QStringLiteral(": ") + cap.legend));
                else if (qGray(inked.pixel(x, y)) < 128)
                    ++inkInside;
            }
        }
        // Without dark ink (grey below 128) inside the frame, the glyph fell outside the cap or
        // was clipped away, leaving an empty box.
        QVERIFY2(inkInside > 0, qPrintable(cap.control + QStringLiteral(": ") + cap.legend));
    }
}

QTEST_MAIN(tst_CodePictures)
#include "tst_CodePictures.moc"
