// SPDX-License-Identifier: MIT
#include "traffic/TrafficFindBar.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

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
    void scrolledUpListStaysAndCountsNewRows();
    void selectedRowStaysInPlaceWhileOldRowsGo();
    void tooltipFollowsTheRowUnderThePointer();
    void findBarFindsAndWraps();
    void textFollowsTheDesktopAndZooms();
    void darkPaletteIsReadable();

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
    // Everything of the rows so far has been painted.
    QTRY_VERIFY(!m_view->isFramePending());
    m_window->repaint();

    // A list a little longer than the view: the handle shrinks with every frame.
    counter.count = 0;
    stream(10, 5);
    QVERIFY(counter.count > 0);

    // A long list: the handle stands still, at its least size at the bottom.
    for (int i = 0; i < 200'000; ++i)
        m_model->addReceived(QStringLiteral("q"));
    QTRY_VERIFY(!m_view->isFramePending());
    m_window->repaint();
    counter.count = 0;
    stream(20, 50);
    QCOMPARE(counter.count, 0);
    QTRY_COMPARE(m_view->verticalScrollBar()->value(), m_view->verticalScrollBar()->maximum());
    QVERIFY(newestInSight());
}

// Scrolled up, the list stays where the user put it while rows come; a bar
// counts them, and takes the list back to the newest row when clicked.
void tst_TrafficView::scrolledUpListStaysAndCountsNewRows()
{
    for (int i = 0; i < 300; ++i)
        m_model->addReceived(QString::number(i));
    QTRY_VERIFY(!m_view->isFramePending());
    QVERIFY(m_view->isFollowing());
    auto *bar = m_view->findChild<QPushButton *>(QStringLiteral("trafficNewRows"));
    QVERIFY(bar && !bar->isVisible());

    // As the wheel scrolls: through the scroll bar.
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value() - 15 * 3);
    QVERIFY(!m_view->isFollowing());
    const int top = m_view->topRow();
    for (int turn = 0; turn < 20; ++turn) {
        for (int i = 0; i < 50; ++i)
            m_model->addReceived(QStringLiteral("q"));
        QCoreApplication::processEvents();
    }
    QCOMPARE(m_view->topRow(), top);
    QCOMPARE(m_view->newRows(), 1000);
    // Counted once per insertion, shown a few times a second.
    QTRY_COMPARE(bar->text(), QStringLiteral("1,000 new rows"));
    QVERIFY(bar->isVisible());
    // Over the rows, at their bottom.
    QVERIFY(m_view->viewport()->geometry().contains(bar->geometry().center()));

    QTest::mouseClick(bar, Qt::LeftButton);
    QVERIFY(m_view->isFollowing());
    QVERIFY(!bar->isVisible());
    QVERIFY(newestInSight());

    // Scrolling to the bottom follows again, as End does.
    m_view->verticalScrollBar()->setValue(0);
    QVERIFY(!m_view->isFollowing());
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
    QVERIFY(m_view->isFollowing());
    m_view->verticalScrollBar()->setValue(0);
    m_view->setFocus();
    QTest::keyClick(m_view, Qt::Key_End);
    QVERIFY(m_view->isFollowing());
    m_model->addReceived(QStringLiteral("newest"));
    QTRY_VERIFY(newestInSight());
}

// A row the user picks stays selected and where it is while rows come and
// while the bound drops old ones; when it goes itself, the selection ends and
// the oldest kept row stands at the top.
void tst_TrafficView::selectedRowStaysInPlaceWhileOldRowsGo()
{
    m_model->setMaxRows(800);
    for (int i = 0; i < 600; ++i)
        m_model->addReceived(QString::number(i));
    QTRY_VERIFY(!m_view->isFramePending());
    m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum() - 5);
    const int picked = m_view->topRow() + 3;
    const QString pickedText = m_model->rowAt(picked).text;
    const qint64 pickedSerial = m_model->serialOfRow(picked);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {},
                      m_view->visualRect(m_model->index(picked, 0)).center());
    QVERIFY(!m_view->isFollowing());
    const int y = m_view->visualRect(m_view->currentIndex()).top();
    // Rows come, and the bound drops the oldest in chunks.
    for (int turn = 0; turn < 10 && m_model->rows().droppedRows() == 0; ++turn) {
        for (int i = 0; i < 100; ++i)
            m_model->addReceived(QStringLiteral("q"));
        QCoreApplication::processEvents();
    }
    QVERIFY(m_model->rows().droppedRows() > 0);
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(m_model->rowAt(selected.first().row()).text, pickedText);
    QCOMPARE(m_view->visualRect(selected.first()).top(), y);

    // Until the picked row itself goes.
    while (m_model->rows().firstSerial() <= pickedSerial) {
        for (int i = 0; i < 100; ++i)
            m_model->addReceived(QStringLiteral("q"));
        QCoreApplication::processEvents();
    }
    QVERIFY(m_view->selectionModel()->selectedRows().isEmpty());
    QVERIFY(!m_view->isFollowing());
    // The oldest kept row, under the notice of dropped rows.
    QCOMPARE(m_view->topRow(), 1);
}

// While rows pass under a resting pointer, its tooltip tells of the row under
// it now, not of the one it was first shown for.
void tst_TrafficView::tooltipFollowsTheRowUnderThePointer()
{
    for (int i = 0; i < 100; ++i)
        m_model->addReceived(QStringLiteral("first %1").arg(i));
    QTRY_VERIFY(!m_view->isFramePending());
    const QPoint at = m_view->visualRect(m_model->index(m_view->topRow() + 2, 0)).center();
    QCursor::setPos(m_view->viewport()->mapToGlobal(at));
    QHelpEvent help(QEvent::ToolTip, at, m_view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(m_view->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    const QString before = QToolTip::text();
    QVERIFY2(before.contains(QStringLiteral("first ")), qPrintable(before));
    for (int i = 0; i < 50; ++i)
        m_model->addReceived(QStringLiteral("later %1").arg(i));
    QTRY_VERIFY(QToolTip::text().contains(QStringLiteral("later ")));
    const int under = m_view->rowAt(at.y());
    QVERIFY2(QToolTip::text().contains(m_model->rowAt(under).text.toHtmlEscaped()), qPrintable(QToolTip::text()));
    QToolTip::hideText();
}

// Ctrl+F opens the find bar under the rows; typing finds, F3 and Shift+F3
// find the next and previous row (past an end, on from the other), Escape
// closes the bar and gives the list the keyboard back.
void tst_TrafficView::findBarFindsAndWraps()
{
    for (const char *message : {"q", "7", "Zap", "5", "zip", "q"})
        m_model->addReceived(QString::fromLatin1(message));
    for (int i = 0; i < 50; ++i)
        m_model->addSent(QStringLiteral("H"));
    QTRY_VERIFY(!m_view->isFramePending());
    m_view->setFocus();
    QTest::keyClick(m_view, Qt::Key_F, Qt::ControlModifier);
    TrafficFindBar *bar = m_view->findBar();
    QVERIFY(bar->isVisible());
    // Under the rows, not over them.
    QVERIFY(bar->geometry().top() > m_view->viewport()->geometry().bottom());
    QTRY_VERIFY(bar->termEdit()->hasFocus());
    const auto selected = [&] {
        const QModelIndexList rows = m_view->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    };
    QTest::keyClicks(bar->termEdit(), QStringLiteral("z"));
    QTRY_COMPARE(selected(), 2);
    QVERIFY(!m_view->isFollowing());
    QTest::keyClick(bar->termEdit(), Qt::Key_F3);
    QTRY_COMPARE(selected(), 4);
    QTest::keyClick(bar->termEdit(), Qt::Key_Return);
    QTRY_COMPARE(selected(), 2);
    QCOMPARE(bar->status(), QStringLiteral("from the top"));
    QTest::keyClick(bar->termEdit(), Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE(selected(), 4);
    QCOMPARE(bar->status(), QStringLiteral("from the bottom"));
    QTest::keyClicks(bar->termEdit(), QStringLiteral("zz"));
    QTRY_COMPARE(bar->status(), QStringLiteral("not found"));

    // Hexadecimal while the list shows it: "5A" is the Z.
    m_model->setHexMode(true);
    bar->termEdit()->setText(QStringLiteral("5A"));
    QTRY_COMPARE(selected(), 2);

    QTest::keyClick(bar->termEdit(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QTRY_VERIFY(m_view->hasFocus());
    // F3 in the list finds on with the term kept.
    m_view->selectionModel()->clear();
    QTest::keyClick(m_view, Qt::Key_F3);
    QTRY_COMPARE(selected(), 2);
}

// The list's text is the desktop's size, not the panel's fixed one, and
// Ctrl+Plus, Ctrl+Minus and Ctrl+0 zoom it; its rows grow with it.
void tst_TrafficView::textFollowsTheDesktopAndZooms()
{
    QCOMPARE(m_view->font().pointSizeF(), QApplication::font().pointSizeF());
    // The panel sets its controls' fixed font: the list keeps the desktop's.
    QFont panelFont = m_view->font();
    panelFont.setPixelSize(11);
    m_view->setFont(panelFont);
    QCOMPARE(m_view->font().pointSizeF(), QApplication::font().pointSizeF());

    QSignalSpy zoomed(m_view, &TrafficView::zoomChanged);
    const int height = m_view->rowHeight();
    m_view->setFocus();
    QTest::keyClick(m_view, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(m_view, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(m_view->zoom(), 120);
    QCOMPARE(zoomed.count(), 2);
    QCOMPARE(zoomed.last().at(0).toInt(), 120);
    QVERIFY(qAbs(m_view->font().pointSizeF() - QApplication::font().pointSizeF() * 1.2) < 0.01);
    QVERIFY(m_view->rowHeight() > height);
    QTest::keyClick(m_view, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(m_view->zoom(), 110);
    QTest::keyClick(m_view, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(m_view->zoom(), 100);
    QCOMPARE(m_view->rowHeight(), height);
    // Restored from the preferences without a word back.
    m_view->setZoom(150);
    QCOMPARE(zoomed.count(), 4);

    // A larger desktop font: a larger list, at the same zoom.
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSizeF(16);
    QApplication::setFont(large);
    QTRY_VERIFY(qAbs(m_view->font().pointSizeF() - 16 * 1.5) < 0.01);
    QApplication::setFont(desktop);
    QTRY_VERIFY(qAbs(m_view->font().pointSizeF() - desktop.pointSizeF() * 1.5) < 0.01);
}

// A dark desktop palette gives a dark list whose text stands out: the list
// paints from the palette, never from colours of its own.
void tst_TrafficView::darkPaletteIsReadable()
{
    QPalette dark = m_view->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Base, QColor(0x20, 0x20, 0x20));
        dark.setColor(group, QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
        dark.setColor(group, QPalette::Highlight, QColor(0x30, 0x50, 0x90));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::Window, QColor(0x30, 0x30, 0x30));
        dark.setColor(group, QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    }
    m_window->setPalette(dark);
    m_model->addReceived(QStringLiteral("WWW"));
    m_model->addNotice(QStringLiteral("a notice"));
    m_model->addSent(QStringLiteral("MMM"));
    QTRY_VERIFY(!m_view->isFramePending());
    m_view->selectionModel()->select(m_model->index(2, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QImage image = m_view->viewport()->grab().toImage();
    // Light pixels on the dark ground in each written cell, none elsewhere.
    const auto lightPixels = [&](int row, int column) {
        const QRect cell = m_view->visualRect(m_model->index(row, column)) & image.rect();
        int light = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                light += qGray(image.pixel(x, y)) > 160;
        return light;
    };
    QVERIFY(lightPixels(0, TrafficModel::ReceivedColumn) > 10);
    QVERIFY(lightPixels(1, TrafficModel::ReceivedColumn) > 10);
    QVERIFY(lightPixels(2, TrafficModel::SentColumn) > 10);
    QCOMPARE(lightPixels(0, TrafficModel::SentColumn), 0);
    QCOMPARE(qGray(image.pixel(m_view->viewport()->width() - 2, m_view->viewport()->height() - 2)), qGray(0x202020));
    // The find bar and the filter's line take the same palette.
    m_view->showFindBar();
    QCOMPARE(m_view->findBar()->termEdit()->palette().color(QPalette::Active, QPalette::Base),
             QColor(0x20, 0x20, 0x20));
}

QTEST_MAIN(tst_TrafficView)
#include "tst_TrafficView.moc"
