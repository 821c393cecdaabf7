// SPDX-License-Identifier: MIT
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QScreen>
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
    void columnsShareTheVisibleWidth();
    void aFloodIsPaintedAtMostOncePerFrame();
    void oneRowIsSelected();
    void cellsShowTheirTextAndTheSelection();
    void scrollBarRepaintsOnlyWhenItsHandleMoves();

private:
    bool newestInSight() const
    {
        const QRect last = m_view->visualRect(m_model->index(m_model->rowCount() - 1, 0));
        return m_view->viewport()->rect().contains(last);
    }
    // Counts the paint events a widget gets.
    struct PaintCounter : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::Paint;
            return false;
        }
    };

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
        QVERIFY(newestInSight());
        // The scroll bar has followed by the time the window paints.
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(m_window, &request);
        QVERIFY2(m_view->verticalScrollBar()->maximum() > 0, "the list must be longer than the view");
        QCOMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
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

void tst_TrafficView::columnsShareTheVisibleWidth()
{
    QHeaderView *header = m_view->horizontalHeader();
    const auto shared = [&] {
        return header->sectionSize(0) + header->sectionSize(1) == m_view->viewport()->width() &&
               header->sectionViewportPosition(1) + header->sectionSize(1) <= m_view->viewport()->width();
    };
    m_model->addSent(QStringLiteral("a"));
    QCoreApplication::processEvents();
    QVERIFY(!m_view->verticalScrollBar()->isVisible());
    QVERIFY(shared());
    QVERIFY(qAbs(header->sectionSize(0) - header->sectionSize(1)) <= 1);

    // Once the scroll bar takes its part, the second column still ends in sight.
    for (int i = 0; i < 100; ++i)
        m_model->addSent(QStringLiteral("a"));
    QTRY_VERIFY(m_view->verticalScrollBar()->isVisible());
    QCoreApplication::processEvents();
    QVERIFY2(shared(), qPrintable(QStringLiteral("columns %1 + %2, visible width %3")
                                      .arg(header->sectionSize(0))
                                      .arg(header->sectionSize(1))
                                      .arg(m_view->viewport()->width())));
    QVERIFY(qAbs(header->sectionSize(0) - header->sectionSize(1)) <= 1);

    // A width the user gave keeps its share.
    header->resizeSection(0, m_view->viewport()->width() / 4);
    QVERIFY(shared());
    m_view->resize(m_view->width() - 40, m_view->height());
    QCoreApplication::processEvents();
    QVERIFY(shared());
    QVERIFY(qAbs(header->sectionSize(0) - m_view->viewport()->width() / 4) <= 1);
}

void tst_TrafficView::aFloodIsPaintedAtMostOncePerFrame()
{
    PaintCounter counter;
    int &paints = counter.count;
    m_view->viewport()->installEventFilter(&counter);

    QElapsedTimer elapsed;
    elapsed.start();
    constexpr int kTurns = 300;
    for (int turn = 0; turn < kTurns; ++turn) {
        for (int i = 0; i < 50; ++i)
            m_model->addReceived(QStringLiteral("q"));
        QCoreApplication::processEvents();
    }
    const qreal frameMs = 1000.0 / m_view->screen()->refreshRate();
    const int frames = int(elapsed.elapsed() / frameMs) + 2;
    QVERIFY2(paints <= frames, qPrintable(QStringLiteral("%1 paints in %2 turns, %3 frames")
                                              .arg(paints)
                                              .arg(kTurns)
                                              .arg(frames)));
    // And the last rows are painted in the end.
    const int before = paints;
    QTRY_VERIFY(paints > before);
    QVERIFY(newestInSight());
}

void tst_TrafficView::oneRowIsSelected()
{
    m_model->setMaxRows(8);
    for (const char *message : {"a", "b", "c", "d", "e"})
        m_model->addSent(QString::fromLatin1(message));
    QCoreApplication::processEvents();
    const auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex &index : m_view->selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    };
    // Rows of one height, at least 14 pixels, as high as the text needs.
    const int height = m_view->rowHeight();
    QVERIFY(height >= 14 && height >= m_view->fontMetrics().height());
    QCOMPARE(m_view->visualRect(m_model->index(1, 0)).height(), height);
    QCOMPARE(m_view->visualRect(m_model->index(1, 0)).top() - m_view->visualRect(m_model->index(0, 0)).top(), height);
    const auto click = [&](int row) {
        QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                          m_view->visualRect(m_model->index(row, TrafficModel::SentColumn)).center());
    };
    click(1);
    QCOMPARE(selectedRows(), QList<int>{1});
    click(3);
    QCOMPARE(selectedRows(), QList<int>{3});
    QTest::keyClick(m_view, Qt::Key_Down);
    QCOMPARE(selectedRows(), QList<int>{4});

    // A selected row that the bound drops takes the selection with it.
    click(1);
    for (int i = 0; i < 8; ++i)
        m_model->addSent(QStringLiteral("f"));
    QCoreApplication::processEvents();
    QCOMPARE(m_model->rowCount(), 9);
    QVERIFY(m_model->data(m_model->index(0, 0), TrafficModel::NoticeRole).toBool());
    QCOMPARE(selectedRows(), QList<int>{});
}

void tst_TrafficView::cellsShowTheirTextAndTheSelection()
{
    m_model->addReceived(QStringLiteral("WWW"));
    m_model->addSent(QStringLiteral("MMM"));
    m_model->addNotice(QStringLiteral("a notice"));
    QCoreApplication::processEvents();
    m_view->selectionModel()->select(m_model->index(1, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTRY_VERIFY(m_view->selectionModel()->isRowSelected(1, {}));

    const QImage image = m_view->viewport()->grab().toImage();
    const QPalette::ColorGroup group = m_view->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QRgb base = m_view->palette().color(group, QPalette::Base).rgb();
    const QRgb highlight = m_view->palette().color(group, QPalette::Highlight).rgb();
    // How many pixels of a cell differ from a colour, and how many equal it.
    const auto pixels = [&](int row, int column, QRgb colour) {
        const QRect cell = m_view->visualRect(m_model->index(row, column)) & image.rect();
        int other = 0;
        int same = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                (image.pixel(x, y) == colour ? same : other)++;
        return std::pair{other, same};
    };
    const auto [receivedText, receivedBase] = pixels(0, TrafficModel::ReceivedColumn, base);
    QVERIFY2(receivedText > 0 && receivedBase > 0, "a received message is written in its column");
    QCOMPARE(pixels(0, TrafficModel::SentColumn, base).first, 0);
    const auto [sentText, sentHighlight] = pixels(1, TrafficModel::SentColumn, highlight);
    QVERIFY2(sentText > 0 && sentHighlight > 0, "the selected row is highlighted, with its text on it");
    QCOMPARE(pixels(1, TrafficModel::ReceivedColumn, highlight).first, 0);
    QVERIFY(pixels(2, TrafficModel::ReceivedColumn, base).first > 0);
}

void tst_TrafficView::scrollBarRepaintsOnlyWhenItsHandleMoves()
{
    PaintCounter counter;
    m_view->verticalScrollBar()->installEventFilter(&counter);
    const auto stream = [&](int turns, int rowsATurn) {
        for (int turn = 0; turn < turns; ++turn) {
            for (int i = 0; i < rowsATurn; ++i)
                m_model->addReceived(QStringLiteral("q"));
            // A frame or so between turns.
            QTest::qWait(20);
        }
    };
    for (int i = 0; i < 20; ++i)
        m_model->addReceived(QStringLiteral("q"));
    QTRY_VERIFY(m_view->verticalScrollBar()->isVisible());
    QTest::qWait(50);

    // A list a little longer than the view: the handle shrinks with every frame.
    counter.count = 0;
    stream(10, 5);
    QVERIFY(counter.count > 0);

    // A long list: the handle stands still, at its least size at the bottom.
    for (int i = 0; i < 200'000; ++i)
        m_model->addReceived(QStringLiteral("q"));
    QTest::qWait(50);
    counter.count = 0;
    stream(20, 50);
    QCOMPARE(counter.count, 0);
    QTRY_COMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
    QVERIFY(newestInSight());
}

QTEST_MAIN(tst_TrafficView)
#include "tst_TrafficView.moc"
