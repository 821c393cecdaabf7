// SPDX-License-Identifier: MIT
#include "windows/winCodesheet.h"

#include "windows/CloseKeys.h"
#include "windows/ScreenFit.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

winCodesheet::winCodesheet(PictureSource picture, const QSize &size, Placement placement)
    : QMainWindow(nullptr), m_size(size.isValid() ? size : kDefaultSize), m_placement(std::move(placement))
{
    setObjectName(QStringLiteral("winCodesheet"));
    setWindowTitle(QStringLiteral("Codesheet"));
    // Parentless, so that it outlives the main window's closing; a tool
    // window stays above the program's other windows. Qt counts such a
    // window for the automatic quit only with WA_QuitOnClose set after the flags.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    setAttribute(Qt::WA_DeleteOnClose, true);
    setContextMenuPolicy(Qt::NoContextMenu);

    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("codesheetScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(new CodesheetView(std::move(picture), m_size));
    // The arrows and Page Up and Down scroll a sheet larger than the window.
    scroller->setFocusPolicy(Qt::StrongFocus);
    setCentralWidget(scroller);
    CloseKeys::attach(this);
    resize(kDefaultSize);
    opening();
}

QSize winCodesheet::fitted(const QSize &picture, const QSize &room, int scrollBar)
{
    // A scroll bar in one direction takes room from the other, which may then
    // need its own.
    bool across = picture.width() > room.width();
    bool down = picture.height() > room.height();
    for (int turn = 0; turn < 2; ++turn) {
        across = picture.width() + (down ? scrollBar : 0) > room.width();
        down = picture.height() + (across ? scrollBar : 0) > room.height();
    }
    const QSize wanted(picture.width() + (down ? scrollBar : 0), picture.height() + (across ? scrollBar : 0));
    return wanted.boundedTo(room);
}

void winCodesheet::opening()
{
    if (m_placement.restore)
        m_placement.restore(kPrefKey, this);
    // Whatever size was saved, the window has the picture's size, or the
    // screen's room where that is smaller; the kept place stays the user's.
    setFixedSize(m_size);
    auto *fit = new ScreenFit(this, [this](const QSize &room) {
        setFixedSize(fitted(m_size, room, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)));
    });
    fit->fit();
}

void winCodesheet::closeEvent(QCloseEvent *event)
{
    if (m_placement.store)
        m_placement.store(kPrefKey, this);
    event->accept();
    emit closing(isActiveWindow());
}
