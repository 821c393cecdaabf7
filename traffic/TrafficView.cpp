// SPDX-License-Identifier: MIT
#include "traffic/TrafficView.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

TrafficView::TrafficView(QWidget *parent) : QTableView(parent)
{
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setFrameShape(QFrame::StyledPanel);

    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(14);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
}

void TrafficView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, &QAbstractItemModel::rowsInserted, this, &TrafficView::scrollToNewest);
    QTableView::setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::rowsInserted, this, &TrafficView::scrollToNewest);
}

void TrafficView::scrollToNewest()
{
    if (m_scrollPending)
        return;
    m_scrollPending = true;
    QMetaObject::invokeMethod(this, &TrafficView::flushScroll, Qt::QueuedConnection);
}

void TrafficView::flushScroll()
{
    if (!m_scrollPending)
        return;
    m_scrollPending = false;
    scrollToBottom();
}

void TrafficView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // The window paints on its update request: a pending scroll is carried
    // out just before, so the newest row is always in the painted frame.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    if (!m_columnsShared && model() && horizontalHeader()->count() == 2) {
        m_columnsShared = true;
        const int half = viewport()->width() / 2;
        horizontalHeader()->resizeSection(0, half);
        horizontalHeader()->resizeSection(1, viewport()->width() - half);
    }
}

bool TrafficView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::UpdateRequest)
        flushScroll();
    return QTableView::eventFilter(watched, event);
}
