// SPDX-License-Identifier: MIT
#include "panel/FramePacer.h"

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
// and every other frame once that has gone on for half a second. The pacer's
// clock is the test's: time passes only when the test says so.
class tst_FramePacer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void paintsAtMostOncePerFrame();
    void aLongBusySpellPaintsEveryOtherFrame();

private:
    // A change of the lamp and the window's request to paint it, now.
    bool changeAndRequest()
    {
        const int before = m_lamp->paints;
        m_lamp->update();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(m_window, &request);
        return m_lamp->paints > before;
    }
    qint64 frame() const { return qint64(1e9 / m_window->screen()->refreshRate()); }

    QWidget *m_window = nullptr;
    Lamp *m_lamp = nullptr;
    qint64 m_now = 0;
};

void tst_FramePacer::init()
{
    m_window = new QWidget;
    m_window->resize(200, 100);
    m_lamp = new Lamp(m_window);
    m_lamp->setGeometry(10, 10, 20, 20);
    m_now = 1'000'000'000;
    new FramePacer(m_window, [this] { return m_now; });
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
    m_now += 10 * frame();
    // After a rest the first change is painted at once.
    QVERIFY(changeAndRequest());
    // Changes within the same frame wait for the next one, however many.
    m_now += frame() / 4;
    QVERIFY(!changeAndRequest());
    m_now += frame() / 4;
    QVERIFY(!changeAndRequest());
    // What changed meanwhile is painted when its frame is due.
    const int held = m_lamp->paints;
    QTRY_VERIFY(m_lamp->paints > held);
    // A frame after the last paint, a change is painted at once again.
    m_now += frame() + 1;
    QVERIFY(changeAndRequest());
    // A repaint asked for at once in the same frame is painted when the frame comes.
    const int before = m_lamp->paints;
    m_lamp->repaint();
    QTRY_VERIFY(m_lamp->paints > before);
}

void tst_FramePacer::aLongBusySpellPaintsEveryOtherFrame()
{
    m_now += 10 * frame();
    QVERIFY(changeAndRequest());
    // A change in every frame, each soon after the last paint: half a second of frames at 60 a second.
    for (int i = 0; i < 30; ++i) {
        m_now += frame() / 8;
        QVERIFY2(!changeAndRequest(), qPrintable(QString::number(i)));
        const int held = m_lamp->paints;
        QTRY_VERIFY(m_lamp->paints > held);
    }
    // Now busy: a change a whole frame after the last paint still waits for the second frame.
    m_now += frame() + frame() / 4;
    QVERIFY(!changeAndRequest());
    const int held = m_lamp->paints;
    QTRY_VERIFY(m_lamp->paints > held);
    m_now += 2 * frame() + 1;
    QVERIFY(changeAndRequest());
    // After a rest of more than a frame beyond, the next change is painted at once.
    m_now += 4 * frame();
    QVERIFY(changeAndRequest());
    m_now += frame() + 1;
    QVERIFY(changeAndRequest());
}

QTEST_MAIN(tst_FramePacer)
#include "tst_FramePacer.moc"
