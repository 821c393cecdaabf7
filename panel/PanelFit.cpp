// SPDX-License-Identifier: MIT
#include "panel/PanelFit.h"

#include "layout/PanelLayout.h"
#include "panel/PanelControls.h"
#include "traffic/TrafficView.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

using namespace PanelLayout;

namespace {

bool overlapSideways(const QRect &a, const QRect &b)
{
    return a.left() <= b.right() && b.left() <= a.right();
}

// Scrolls to a control that has the focus and lies wholly out of sight; one
// partly in sight (a list clicked at its edge) stays where the user has it.
void bringIntoSight(QScrollArea *scroller, QWidget *focused)
{
    if (!focused || !focused->hasFocus())
        return;
    const QRect shown(focused->mapTo(scroller->viewport(), QPoint(0, 0)), focused->size());
    if (!scroller->viewport()->rect().intersects(shown))
        scroller->ensureWidgetVisible(focused);
}

} // namespace

PanelFit::PanelFit(QWidget *panel, QAbstractItemView *list) : QObject(panel), m_panel(panel), m_list(list)
{
    list->installEventFilter(this);
    // The bars the list opens under its rows shrink the room of the rows.
    list->viewport()->installEventFilter(this);
    panel->installEventFilter(this);
    update();
}

QScrollArea *PanelFit::scroller(QWidget *panel, QWidget *parent)
{
    // On a screen shorter than the panel, the panel keeps the height that
    // leaves the traffic list its rows and the window scrolls it.
    auto *scroller = new QScrollArea(parent);
    scroller->setObjectName(QStringLiteral("panelScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    // A click on an empty place gives the keys to the window, not to the scroller.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setMinimumSize(PanelLayout::kWidth, PanelLayout::kMinHeight);
    scroller->setMaximumSize(PanelLayout::kWidth, PanelLayout::kMaxHeight);
    panel->setMinimumWidth(PanelLayout::kWidth);
    panel->setMaximumSize(PanelLayout::kWidth, PanelLayout::kMaxHeight);
    panel->resize(PanelLayout::kWidth, PanelLayout::kHeight);
    scroller->setWidget(panel);
    // What the keyboard moves to is brought into sight (Qt does so for Tab
    // only): Ctrl+F opens the find bar under the list, below the window's edge.
    QObject::connect(qApp, &QApplication::focusChanged, scroller, [scroller, panel](QWidget *, QWidget *now) {
        if (now && panel->isAncestorOf(now))
            QTimer::singleShot(0, scroller,
                               [scroller, focused = QPointer<QWidget>(now)] { bringIntoSight(scroller, focused); });
    });
    return scroller;
}

int PanelFit::listMinimumHeight(const QAbstractItemView *list)
{
    const auto *traffic = qobject_cast<const TrafficView *>(list);
    const int row = traffic ? traffic->rowHeight() : list->fontMetrics().height();
    // What the list shows besides its rows: its frame, the heading above them
    // and the bars under them (the find bar, the filter's line), as the list
    // has laid them out; before its first layout, the frame and the heading.
    const int heading = traffic ? traffic->horizontalHeader()->sizeHint().height() : 0;
    int around = heading + 2 * list->frameWidth();
    if (!list->testAttribute(Qt::WA_PendingResizeEvent) && list->testAttribute(Qt::WA_WState_Created))
        around = std::max(around, list->height() - list->viewport()->height());
    return around + kListRows * row;
}

int PanelFit::minimumHeight(int listHeight)
{
    int least = 0;
    for (const Control &c : controls()) {
        const QRect g = c.geometry;
        const int bottomMargin = kHeight - (g.y() + g.height());
        if (c.anchor == Anchor::AllSides) {
            least = std::max(least, g.y() + listHeight + bottomMargin);
        } else if (c.anchor == Anchor::LeftBottom) {
            // It rises with the bottom edge until it meets what lies above it.
            int above = 0;
            for (const Control &other : controls()) {
                if (other.anchor == Anchor::TopLeft && other.parent == Parent::Window && &other != &c &&
                    overlapSideways(other.geometry, g) && other.geometry.bottom() < g.top())
                    above = std::max(above, other.geometry.bottom() + 1);
            }
            least = std::max(least, above + 1 + g.height() + bottomMargin);
        }
    }
    return least;
}

void PanelFit::update()
{
    m_panel->setMinimumHeight(std::min(kMaxHeight, minimumHeight(listMinimumHeight(m_list))));
}

bool PanelFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        update();
    else if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        update();
    else if (watched == m_panel && event->type() == QEvent::Resize)
        PanelControls::placeAnchored(m_panel);
    return QObject::eventFilter(watched, event);
}
