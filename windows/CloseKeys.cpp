// SPDX-License-Identifier: MIT
#include "windows/CloseKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace CloseKeys {

void attach(QWidget *window)
{
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // Parented to the window, each shortcut lives as long as the window does.
        auto *shortcut = new QShortcut(keys, window);
        // The keys act only while this window is active, so each window closes only itself.
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

} // namespace CloseKeys
