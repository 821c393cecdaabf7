// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class QWidget;
class XMLPreferences;

// The preferences store's window operations and dialogs, which need the
// windowing library that the store itself does without.
class WindowPrefs
{
public:
    // Puts the window where the entry under the key says, kept within reach:
    // no larger than the screen it is on, and on a screen at all.
    static void GetPrefWindow(XMLPreferences &prefs, const QString &key, QWidget *window);
    // Keeps the window's place under the key; where the desktop does not tell
    // a program where its window is (Wayland), the size with the place kept before.
    static void SetPrefWindow(XMLPreferences &prefs, const QString &key, QWidget *window);
    // The store's messages in message boxes, its question as a Yes/No
    // question, and the Shift key as held at that moment.
    static void attachDialogs(XMLPreferences &prefs);
};
