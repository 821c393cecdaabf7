// SPDX-License-Identifier: MIT
#include "panel/FramePacer.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QWidget>

// A window whose widgets change in every event-loop turn paints once a frame.
class tst_FramePacer : public QObject
{
    Q_OBJECT
private slots:
    void paintsAtMostOncePerFrame();
};

namespace {

class Lamp : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

void tst_FramePacer::paintsAtMostOncePerFrame()
{
    QWidget window;
    window.resize(200, 100);
    auto *lamp = new Lamp(&window);
    lamp->setGeometry(10, 10, 20, 20);
    FramePacer pacer(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(lamp->paints > 0);

    const int first = lamp->paints;
    QElapsedTimer elapsed;
    elapsed.start();
    constexpr int kTurns = 300;
    for (int turn = 0; turn < kTurns; ++turn) {
        lamp->update();
        QCoreApplication::processEvents();
    }
    const qreal frameMs = 1000.0 / window.screen()->refreshRate();
    const int frames = int(elapsed.elapsed() / frameMs) + 2;
    const int paints = lamp->paints - first;
    QVERIFY2(paints <= frames,
             qPrintable(QStringLiteral("%1 paints in %2 turns, %3 frames").arg(paints).arg(kTurns).arg(frames)));

    // What changed last is painted when its frame comes, a repaint asked for at once too.
    int before = lamp->paints;
    lamp->update();
    QTRY_VERIFY(lamp->paints > before);
    before = lamp->paints;
    lamp->repaint();
    QTRY_VERIFY(lamp->paints > before);
}

QTEST_MAIN(tst_FramePacer)
#include "tst_FramePacer.moc"
