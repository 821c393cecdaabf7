// SPDX-License-Identifier: MIT
#include "windows/CodesheetView.h"

#include "layout/KeyboardLayout.h"
#include "windows/CodesheetAccessible.h"

#include <QPainter>

// The lines and notes are taken once, for the layout current at construction; a later change of
// layout does not reach this view.
CodesheetView::CodesheetView(PictureSource picture, const QSize &size, QWidget *parent)
    : QWidget(parent), m_source(std::move(picture)), m_lines(CodePictures::sheetLines(KeyboardLayout::current())),
      m_notes(CodePictures::sheetNotes(KeyboardLayout::current()))
{
    setObjectName(QStringLiteral("codesheet"));
    setFixedSize(size);
    // Every view made here ensures the table interface is in place; the install itself happens
    // only once.
    CodesheetAccessible::install();
}

void CodesheetView::paintEvent(QPaintEvent *)
{
    // Drawn again when the window has moved to a screen of another ratio.
    if (m_source && (m_picture.isNull() || !qFuzzyCompare(m_picture.devicePixelRatio(), devicePixelRatioF())))
        m_picture = m_source(devicePixelRatioF());
    // A null picture from the source leaves the area unpainted, and the source is asked again on
    // the next paint.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}
