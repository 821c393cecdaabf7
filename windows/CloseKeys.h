// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Escape and Ctrl+W close a window of the program's own (the code sheet, the
// guide), as they close such windows on every desktop; with the keyboard
// alone there is otherwise no way out of a window that has it.
namespace CloseKeys {

void attach(QWidget *window);

} // namespace CloseKeys
