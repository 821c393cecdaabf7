// SPDX-License-Identifier: MIT
#include "panel/FramePacer.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QWidget>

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

// A window whose widgets change in every event-loop turn paints once a frame,
// and every other frame once that has gone on for half a second.
class tst_FramePacer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void paintsAtMostOncePerFrame();
    void aLongBusySpellPaintsEveryOtherFrame();

private:
    QWidget *m_window = nullptr;
    Lamp *m_lamp = nullptr;
};

void tst_FramePacer::init()
{
    m_window = new QWidget;
    m_window->resize(200, 100);
    m_lamp = new Lamp(m_window);
    m_lamp->setGeometry(10, 10, 20, 20);
    new FramePacer(m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTRY_VERIFY(m_lamp->paints > 0);
}

void tst_FramePacer::cleanup()
{
    delete m_window;
}

void tst_FramePacer::paintsAtMostOncePerFrame()
{
    QWidget &window = *m_window;
    Lamp *lamp = m_lamp;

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

void tst_FramePacer::aLongBusySpellPaintsEveryOtherFrame()
{
    QWidget &window = *m_window;
    Lamp *lamp = m_lamp;

    const qreal frameMs = 1000.0 / window.screen()->refreshRate();
    const auto changeEveryTurn = [&](int ms) {
        QElapsedTimer elapsed;
        elapsed.start();
        const int before = lamp->paints;
        while (elapsed.elapsed() < ms) {
            lamp->update();
            QCoreApplication::processEvents();
        }
        return std::pair{lamp->paints - before, elapsed.elapsed() / frameMs};
    };
    // Half a second to settle into the spell, then every other frame.
    const auto [settling, settlingFrames] = changeEveryTurn(int(40 * frameMs));
    QVERIFY2(settling > settlingFrames / 2 + 2, "the spell starts at the full rate");
    // Every other frame makes half as many paints as frames; a stall of the
    // machine that looks like a rest may start a spell anew, hence the margin.
    const auto [busy, busyFrames] = changeEveryTurn(int(60 * frameMs));
    QVERIFY2(busy <= busyFrames * 0.8, qPrintable(QStringLiteral("%1 paints in %2 frames").arg(busy).arg(busyFrames)));

    // After a rest the next change is painted at once, without waiting for a frame.
    QTest::qWait(int(4 * frameMs));
    const int before = lamp->paints;
    lamp->update();
    QCoreApplication::processEvents();
    QCOMPARE(lamp->paints, before + 1);
}

QTEST_MAIN(tst_FramePacer)
#include "tst_FramePacer.moc"
