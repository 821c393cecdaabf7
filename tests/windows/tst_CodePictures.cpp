// SPDX-License-Identifier: MIT
#include "CodePictures.h"

#include "link/LinkProtocol.h"
#include "panel/PanelLayout.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

QImage generated(const char *file)
{
    QImage image(QDir(QStringLiteral(MARQUELLE_TEST_RESOURCES)).filePath(QString::fromLatin1(file)));
    return image.convertToFormat(QImage::Format_RGB32);
}

// Mean difference in brightness between a part of the picture and a label
// drawn on its own. The outermost pixels are left out: compression blurs them
// with the panel beside the label.
double difference(const QImage &picture, const QRect &rect, const QString &text)
{
    QImage expected(rect.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        CodePictures::paintLabel(painter, QRect(QPoint(0, 0), rect.size()), text);
    }
    const QImage actual = picture.copy(rect);
    double sum = 0;
    int count = 0;
    for (int y = 1; y < rect.height() - 1; ++y) {
        for (int x = 1; x < rect.width() - 1; ++x) {
            sum += std::abs(qGray(actual.pixel(x, y)) - qGray(expected.pixel(x, y)));
            ++count;
        }
    }
    return sum / count;
}

CodePictures::Label labelOf(CodePictures::Form form, const QString &control)
{
    for (const CodePictures::Label &label : CodePictures::overlayLabels(form)) {
        if (label.control == control)
            return label;
    }
    return {};
}

} // namespace

class tst_CodePictures : public QObject
{
    Q_OBJECT
private slots:
    void sizes();
    void labelDrawnBesideItsControl_data();
    void labelDrawnBesideItsControl();
    void railCodesStandOutsideTheRail();
    void everyCodedControlHasALabel();
};

void tst_CodePictures::sizes()
{
    QCOMPARE(generated("codepict.jpg").size(), QSize(504, 484));
    QCOMPARE(generated("codepict_hex.jpg").size(), QSize(504, 484));
    QCOMPARE(generated("Codesheet.jpg").size(), QSize(517, 498));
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
    QTest::newRow("hole 8") << "codepict.jpg" << chars << "btnHole(8)" << "H" << "G";
    QTest::newRow("hole 8, hex") << "codepict_hex.jpg" << hex << "btnHole(8)" << "48" << "47";
    QTest::newRow("lift ball") << "codepict.jpg" << chars << "btnLiftBall" << "l" << "h";
    QTest::newRow("knob, hex") << "codepict_hex.jpg" << hex << "ovTurningKnop" << "3C 3E" << "3E 3C";
    QTest::newRow("bump") << "codepict.jpg" << chars << "btnBump" << "m" << "n";
    QTest::newRow("feature A, hex") << "codepict_hex.jpg" << hex << "btnFeatureA" << "61" << "62";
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
    const QImage picture = generated(file.toLatin1().constData());
    const double right = difference(picture, label.rect, text);
    const double wrong = difference(picture, label.rect, wrongText);
    qInfo("%s: %.2f for the right text, %.2f for another", qPrintable(control), right, wrong);
    QVERIFY2(right < 8.0, qPrintable(QString::number(right)));
    QVERIFY2(wrong > right + 4.0, qPrintable(QStringLiteral("%1 vs %2").arg(wrong).arg(right)));
}

void tst_CodePictures::railCodesStandOutsideTheRail()
{
    // The rail and its buttons are drawn above the canvas: a code on the rail would be covered.
    const QRect rail = PanelLayout::find("Rectangle2")->geometry;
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
        if (*c.command || c.input == PanelLayout::Input::Hole || c.input == PanelLayout::Input::Knob)
            ++coded;
    }
    QCOMPARE(int(labels.size()), coded);
    for (const auto &label : labels)
        QVERIFY2(picture.contains(label.rect), qPrintable(label.control));
    QCOMPARE(labelOf(CodePictures::Form::Characters, "btnHole(25)").text, LinkProtocol::holeCommand(25));
}

QTEST_MAIN(tst_CodePictures)
#include "tst_CodePictures.moc"
