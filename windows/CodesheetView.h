// SPDX-License-Identifier: MIT
#pragma once

#include "layout/CodePictures.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

// The sheet of command codes as the code sheet shows it: the picture, drawn
// for the pixel ratio of the screen it is on, at its own size; for screen
// readers, the same lines as a table (CodesheetAccessible).
class CodesheetView : public QWidget
{
    Q_OBJECT
public:
    // The picture for a pixel ratio; a null picture leaves the sheet blank.
    using PictureSource = std::function<QPixmap(qreal ratio)>;

    CodesheetView(PictureSource picture, const QSize &size, QWidget *parent = nullptr);

    // The lines the picture shows, with the keys of the layout in use when
    // the sheet was made.
    const std::vector<CodePictures::SheetLine> &lines() const { return m_lines; }
    const QStringList &notes() const { return m_notes; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PictureSource m_source;
    QPixmap m_picture;
    std::vector<CodePictures::SheetLine> m_lines;
    QStringList m_notes;
};
