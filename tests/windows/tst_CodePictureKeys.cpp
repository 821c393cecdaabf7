// SPDX-License-Identifier: MIT
#include "CodePictures.h"

#include "panel/PanelKeys.h"
#include "panel/PanelLayout.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Mean difference in brightness between a part of a generated picture and a
// key cap drawn on its own, its outermost pixels left out (compression blurs
// them with what lies beside the cap).
double difference(const char *file, const QRect &rect, const QString &legend)
{
    const QImage picture =
        QImage(QDir(QStringLiteral(MARQUELLE_TEST_RESOURCES)).filePath(QString::fromLatin1(file)))
            .convertToFormat(QImage::Format_RGB32);
    QImage expected(rect.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        CodePictures::paintKeyCap(painter, QRect(QPoint(0, 0), rect.size()), legend);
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

QRect inPicture(const char *control)
{
    return PanelLayout::find(control)->geometry.translated(-CodePictures::kCanvasOrigin);
}

} // namespace

// The keys of the key map on the code overlay: each inside its control, or
// beside it or its code where the control is too small or lies above the overlay.
class tst_CodePictureKeys : public QObject
{
    Q_OBJECT
private slots:
    void everyKeyHasItsCap();
    void capDrawnWhereItBelongs_data();
    void capDrawnWhereItBelongs();
};

void tst_CodePictureKeys::everyKeyHasItsCap()
{
    for (auto form : {CodePictures::Form::Characters, CodePictures::Form::Hex}) {
        const auto caps = CodePictures::overlayKeys(form);
        const auto labels = CodePictures::overlayLabels(form);
        QCOMPARE(caps.size(), PanelKeys::keys().size());
        for (size_t i = 0; i < caps.size(); ++i) {
            const auto &cap = caps[i];
            QVERIFY2(QRect(QPoint(0, 0), CodePictures::kOverlaySize).contains(cap.rect), qPrintable(cap.control));
            const QRect control = inPicture(cap.control.toLatin1().constData());
            const auto label = std::find_if(labels.begin(), labels.end(),
                                            [&](const CodePictures::Label &l) { return l.control == cap.control; });
            // Never over a code; inside the control, just left of a control
            // smaller than a cap, or on the code's line just after it.
            QVERIFY2(!cap.rect.intersects(label->rect), qPrintable(cap.control));
            const bool inside = control.contains(cap.rect);
            const bool leftOfSmall = control.width() < cap.rect.width() + 2 && control.left() - cap.rect.right() <= 3;
            const bool besideCode = cap.rect.top() == label->rect.top() && cap.rect.left() - label->rect.right() <= 3;
            QVERIFY2(inside || leftOfSmall || besideCode, qPrintable(cap.control));
            for (size_t j = 0; j < i; ++j)
                QVERIFY2(!cap.rect.intersects(caps[j].rect), qPrintable(cap.control + QLatin1Char(' ') + caps[j].control));
        }
    }
}

void tst_CodePictureKeys::capDrawnWhereItBelongs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("legend");
    QTest::addColumn<QString>("wrongLegend");
    const int chars = int(CodePictures::Form::Characters);
    const int hex = int(CodePictures::Form::Hex);
    QTest::newRow("hole 8, inside the 30 x 30 hole") << "codepict.jpg" << chars << "btnHole(8)" << "E" << "F";
    QTest::newRow("hole 25, hex") << "codepict_hex.jpg" << hex << "btnHole(25)" << "/" << ".";
    QTest::newRow("knob, left half") << "codepict.jpg" << chars << "ovTurningKnop" << "\u2190" << "\u2192";
    QTest::newRow("feature A, above the rail") << "codepict_hex.jpg" << hex << "btnFeatureA" << "Y" << "U";
    QTest::newRow("reset") << "codepict.jpg" << chars << "btnReset" << "F2" << "F3";
}

void tst_CodePictureKeys::capDrawnWhereItBelongs()
{
    QFETCH(QString, file);
    QFETCH(int, form);
    QFETCH(QString, control);
    QFETCH(QString, legend);
    QFETCH(QString, wrongLegend);

    QRect rect;
    for (const auto &cap : CodePictures::overlayKeys(CodePictures::Form(form))) {
        if (cap.control == control && cap.legend == legend)
            rect = cap.rect;
    }
    QVERIFY(!rect.isEmpty());
    const double right = difference(file.toLatin1().constData(), rect, legend);
    const double wrong = difference(file.toLatin1().constData(), rect, wrongLegend);
    qInfo("%s: %.2f for its key, %.2f for another", qPrintable(control), right, wrong);
    QVERIFY2(right < 8.0, qPrintable(QString::number(right)));
    QVERIFY2(wrong > right + 4.0, qPrintable(QStringLiteral("%1 vs %2").arg(wrong).arg(right)));
}

QTEST_MAIN(tst_CodePictureKeys)
#include "tst_CodePictureKeys.moc"
