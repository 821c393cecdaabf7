// SPDX-License-Identifier: MIT
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QScrollBar>
#include <QTest>

// The newest row is in sight after every added row, and the scroll that
// brings it there is done before the window next paints.
class tst_TrafficView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newestRowInSightAfterEveryEventLoopTurn();
    void scrollDoneBeforeThePaint();

private:
    bool newestInSight() const
    {
        const int last = m_model->rowCount() - 1;
        return m_view->rowAt(m_view->viewport()->height() - 1) == last ||
               (m_view->rowAt(m_view->viewport()->height() - 1) == -1 &&
                m_view->verticalScrollBar()->value() == m_view->verticalScrollBar()->maximum());
    }

    QWidget *m_window = nullptr;
    TrafficModel *m_model = nullptr;
    TrafficView *m_view = nullptr;
};

void tst_TrafficView::init()
{
    m_window = new QWidget;
    m_window->resize(500, 756);
    m_model = new TrafficModel(m_window);
    m_view = new TrafficView(m_window);
    m_view->setGeometry(108, 542, 355, 203);
    m_view->setModel(m_model);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_TrafficView::cleanup()
{
    delete m_window;
}

void tst_TrafficView::newestRowInSightAfterEveryEventLoopTurn()
{
    for (int burst = 0; burst < 5; ++burst) {
        for (int i = 0; i < 40 + burst * 100; ++i) {
            m_model->addSent(QStringLiteral("v"));
        }
        QCoreApplication::processEvents();
        QVERIFY2(m_view->verticalScrollBar()->maximum() > 0, "the list must be longer than the view");
        QCOMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
        QVERIFY(newestInSight());
    }
}

void tst_TrafficView::scrollDoneBeforeThePaint()
{
    for (int i = 0; i < 200; ++i)
        m_model->addReceived(QStringLiteral("q"));
    // The window's update request comes before the queued scroll has run.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    QCOMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
    QVERIFY(m_view->verticalScrollBar()->maximum() > 0);
}

QTEST_MAIN(tst_TrafficView)
#include "tst_TrafficView.moc"
