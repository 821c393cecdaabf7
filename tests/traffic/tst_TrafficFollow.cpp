// SPDX-License-Identifier: MIT
// Following the newest row, as a person debugging a live controller meets it:
// a real window on an X server, the real wheel, clicks and keys (xdotool),
// while rows stream in as fast as a saturated serial line brings them.
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// xdotool with these words; true when it ran.
bool xdotool(const QStringList &words)
{
    return QProcess::execute(QStringLiteral("xdotool"), words) == 0;
}

} // namespace

class tst_TrafficFollow : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void wheelUpStopsFollowingWhileRowsStream();
    void clickedRowStaysWhereItIs();
    void endKeyFollowsAgain();

private:
    // The window's X id, for xdotool.
    QString window() const { return QString::number(m_window->winId()); }
    // A point of the view's viewport, in the window.
    QPoint inWindow(const QPoint &viewportPoint) const
    {
        return m_view->viewport()->mapTo(m_window, viewportPoint);
    }
    void moveTo(const QPoint &viewportPoint)
    {
        const QPoint at = inWindow(viewportPoint);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window(), QString::number(at.x()),
                         QString::number(at.y())}));
    }
    bool newestInSight() const
    {
        const QRect last = m_view->visualRect(m_model->index(m_model->rowCount() - 1, 0));
        return m_view->viewport()->rect().contains(last);
    }

    QWidget *m_window = nullptr;
    TrafficModel *m_model = nullptr;
    TrafficView *m_view = nullptr;
    // The stream: a few rows every few milliseconds, as a 115,200-baud line.
    QTimer m_stream;
};

void tst_TrafficFollow::init()
{
    m_window = new QWidget;
    m_window->setWindowTitle(QStringLiteral("tst_TrafficFollow"));
    m_window->resize(500, 400);
    m_model = new TrafficModel(m_window);
    m_view = new TrafficView(m_window);
    m_view->setGeometry(20, 20, 355, 300);
    m_view->setModel(m_model);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window()}));
    QTRY_VERIFY(m_window->isActiveWindow());
    for (int i = 0; i < 500; ++i)
        m_model->addReceived(QStringLiteral("row %1").arg(i));
    QTRY_VERIFY(newestInSight());
    m_stream.setInterval(5);
    connect(&m_stream, &QTimer::timeout, this, [this] {
        for (int i = 0; i < 50; ++i)
            m_model->addReceived(QStringLiteral("q"));
    });
    m_stream.start();
}

void tst_TrafficFollow::cleanup()
{
    m_stream.stop();
    delete m_window;
}

// Fifteen notches up: the list stays where the wheel put it, however many
// rows come, and a bar over it counts them; a click on the bar follows again.
void tst_TrafficFollow::wheelUpStopsFollowingWhileRowsStream()
{
    moveTo(m_view->viewport()->rect().center());
    for (int notch = 0; notch < 15; ++notch)
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("4")}));
    QTRY_VERIFY(!m_view->isFollowing());
    const int top = m_view->topRow();
    const QString topText = m_model->rowAt(top).text;
    const qint64 rowsBefore = m_model->rowCount();
    QTRY_VERIFY_WITH_TIMEOUT(m_model->rowCount() > rowsBefore + 2000, 20000);
    QCOMPARE(m_view->topRow(), top);
    QCOMPARE(m_model->rowAt(m_view->topRow()).text, topText);
    QVERIFY(!newestInSight());
    auto *bar = m_view->findChild<QPushButton *>(QStringLiteral("trafficNewRows"));
    QTRY_VERIFY(bar->isVisible() && bar->text().endsWith(QStringLiteral(" new rows")));

    const QPoint click = bar->mapTo(m_window, bar->rect().center());
    QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window(), QString::number(click.x()),
                     QString::number(click.y()), QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_VERIFY(m_view->isFollowing());
    QTRY_VERIFY(!bar->isVisible());
    QTRY_VERIFY(m_view->topRow() > top);
}

// A clicked row stays selected and on the same pixels while rows stream.
void tst_TrafficFollow::clickedRowStaysWhereItIs()
{
    const QPoint at = m_view->visualRect(m_model->index(m_view->topRow() + 4, 0)).center();
    moveTo(at);
    QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QTRY_COMPARE(m_view->selectionModel()->selectedRows().size(), 1);
    QVERIFY(!m_view->isFollowing());
    const QModelIndex picked = m_view->selectionModel()->selectedRows().first();
    const QString text = m_model->rowAt(picked.row()).text;
    const int y = m_view->visualRect(picked).top();
    const qint64 rowsBefore = m_model->rowCount();
    QTRY_VERIFY_WITH_TIMEOUT(m_model->rowCount() > rowsBefore + 2000, 20000);
    const QModelIndex still = m_view->selectionModel()->selectedRows().value(0);
    QCOMPARE(m_model->rowAt(still.row()).text, text);
    QCOMPARE(m_view->visualRect(still).top(), y);

    // A key that moves the selection keeps the list where it is too.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Up")}));
    QTRY_COMPARE(m_view->selectionModel()->selectedRows().value(0).row(), still.row() - 1);
    QVERIFY(!m_view->isFollowing());
}

// End, and the scroll bar dragged to its bottom, follow the newest row again.
void tst_TrafficFollow::endKeyFollowsAgain()
{
    moveTo(m_view->viewport()->rect().center());
    for (int notch = 0; notch < 5; ++notch)
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("4")}));
    QTRY_VERIFY(!m_view->isFollowing());
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("End")}));
    QTRY_VERIFY(m_view->isFollowing());
    const qint64 rowsBefore = m_model->rowCount();
    QTRY_VERIFY(m_model->rowCount() > rowsBefore + 500);
    QTRY_VERIFY(newestInSight());

    // Wheel up, then down to the bottom (the rows that came meanwhile too).
    m_stream.stop();
    for (int notch = 0; notch < 3; ++notch)
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("4")}));
    QTRY_VERIFY(!m_view->isFollowing());
    for (int notch = 0; notch < 6; ++notch)
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("5")}));
    QTRY_VERIFY2(m_view->isFollowing(), qPrintable(QStringLiteral("value %1 of %2, top %3 of %4 rows")
                                                       .arg(m_view->verticalScrollBar()->value())
                                                       .arg(m_view->verticalScrollBar()->maximum())
                                                       .arg(m_view->topRow())
                                                       .arg(m_model->rowCount())));
}

QTEST_MAIN(tst_TrafficFollow)
#include "tst_TrafficFollow.moc"
