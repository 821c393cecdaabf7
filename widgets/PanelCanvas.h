// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QWidget>

// A transparent area that shows a backdrop picture unscaled from its top-left
// corner. Clicks pass through it to the controls beneath.
class PanelCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit PanelCanvas(QWidget *parent = nullptr);

    QPixmap backdrop() const { return m_backdrop; }
    void setBackdrop(const QPixmap &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_backdrop;
};
