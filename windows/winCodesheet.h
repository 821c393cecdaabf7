// SPDX-License-Identifier: MIT
#pragma once

#include "windows/CodesheetView.h"

#include <QMainWindow>

#include <functional>

class QScrollArea;

// The code sheet: a floating window that shows the sheet of command codes at
// the picture's size, drawn for the pixel ratio of the screen it is on. On a
// screen with less room (a 7-inch 800 x 480 one) the window is no larger than
// the room and the sheet scrolls. Only its position is remembered; the
// preferences store is the main window's, so the window reaches it through two
// functions. Escape and Ctrl+W close it.
class winCodesheet : public QMainWindow
{
    Q_OBJECT
public:
    // Restore or store the window's geometry under the given preference key.
    struct Placement {
        std::function<void(const QString &key, QWidget *window)> restore;
        std::function<void(const QString &key, QWidget *window)> store;
    };

    static inline const QString kPrefKey = QStringLiteral("winCodesheet");
    static constexpr QSize kDefaultSize{517, 498};

    using PictureSource = CodesheetView::PictureSource;

    // `size`: the picture's size in pixels; an invalid size means the default size.
    winCodesheet(PictureSource picture, const QSize &size, Placement placement);

    // The window's size in `room` (the screen's room for its content): the
    // picture's size where it fits, else the room, with scroll bars' room
    // where the picture scrolls.
    static QSize fitted(const QSize &picture, const QSize &room, int scrollBar);

signals:
    // The window closes; `active`: it had the keyboard.
    void closing(bool active);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void opening();

    QSize m_size;
    Placement m_placement;
};
