// SPDX-License-Identifier: MIT
#include "windows/winCodesheet.h"

#include <QCloseEvent>
#include <QPainter>

winCodesheet::winCodesheet(PictureSource picture, const QSize &size, Placement placement)
    : QWidget(nullptr), m_source(std::move(picture)), m_size(size.isValid() ? size : kDefaultSize),
      m_placement(std::move(placement))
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
    resize(kDefaultSize);
    opening();
}

void winCodesheet::opening()
{
    if (m_placement.restore)
        m_placement.restore(kPrefKey, this);
    // Whatever size was saved, the window has the picture's size.
    setFixedSize(m_size);
}

void winCodesheet::closeEvent(QCloseEvent *event)
{
    if (m_placement.store)
        m_placement.store(kPrefKey, this);
    event->accept();
}

void winCodesheet::paintEvent(QPaintEvent *)
{
    // Drawn again when the window has moved to a screen of another ratio.
    if (m_source && (m_picture.isNull() || !qFuzzyCompare(m_picture.devicePixelRatio(), devicePixelRatioF())))
        m_picture = m_source(devicePixelRatioF());
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}
