// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

// A close symbol: a picture that asks to close its window as soon as a mouse
// button goes down on it, not on the release. It never takes the focus; for a
// screen reader it is a button "Close" whose press action does the same.
class CloseSymbol : public QLabel
{
    Q_OBJECT
public:
    explicit CloseSymbol(QWidget *parent = nullptr);

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
