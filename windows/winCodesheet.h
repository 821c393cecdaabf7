// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

// The code sheet: a floating window that shows the sheet of command codes at
// the picture's size, drawn for the pixel ratio of the screen it is on. Only
// its position is remembered; the preferences store is the main window's, so
// the window reaches it through two functions.
class winCodesheet : public QWidget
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

    // The picture for a pixel ratio; a null picture leaves the window without a backdrop.
    using PictureSource = std::function<QPixmap(qreal ratio)>;

    // `size`: the picture's size in pixels; an invalid size means the default size.
    winCodesheet(PictureSource picture, const QSize &size, Placement placement);

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void opening();

    PictureSource m_source;
    QSize m_size;
    QPixmap m_picture;
    Placement m_placement;
};
