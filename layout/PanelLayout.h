// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QRgb>
#include <QStringList>
#include <vector>

// The cabinet panel as data: one row per control, in creation order (a later
// control is drawn above an earlier one). The main window walks this table to
// build itself; the tests and the picture generator walk the same table.
namespace PanelLayout {

enum class Kind { Rectangle, Label, Oval, BevelButton, ToggleButton, PushButton, Popup, ListBox, Canvas };

// The control a control lies on; geometry is always given in window coordinates.
enum class Parent { Window, Rectangle1, rectPF, Rectangle2 };

enum class Anchor { TopLeft, AllSides, LeftBottom };

// What the control does when the user works it.
enum class Input {
    None,
    PressRelease,   // its command on press, "^" on release
    PressClaimed,   // its command on press; the release sends nothing
    PressUnclaimed, // its command on press; the release is not reported
    Knob,           // "<" on the left half, ">" from the middle on
    Hole,           // its hole letter when a click leaves it down
    Activation,     // its command once per click
    Test,           // to a playfield peer, otherwise into the panel's receive handling
    PartialOpening, // its command into the receive handling, then "Open Ballboard" fires
    Bump,           // its command into the receive handling only
    Clear,          // empties the traffic list
    AsciiHex,       // switches the traffic list between text and hexadecimal
};

constexpr int kNoColour = -1;

struct Control {
    const char *name;
    Kind kind;
    Parent parent;
    QRect geometry; // window coordinates
    const char *text = "";
    const char *tooltip = "";
    long long fill = kNoColour;   // background of rectangles and ovals
    long long colour = kNoColour; // text colour
    long long border = kNoColour;
    int borderWidth = 0;
    int fontPixels = 0; // 0: the system font's standard size
    bool bold = false;
    bool hidden = false;
    bool disabled = false;
    Input input = Input::None;
    const char *command = "";
    int hole = 0; // 1 to 25 for the hole buttons
    Anchor anchor = Anchor::TopLeft;
    const char *rows = ""; // popup rows, separated by '|'
    int selectedRow = -1;
    const char *accessibleName = ""; // for controls without a caption or tooltip
};

// The control sends a command of the link when the user works it (or feeds
// one to the panel's own receive handling): the keyboard and screen readers
// reach exactly these.
inline bool sendsCommand(const Control &control)
{
    return control.input != Input::None && control.input != Input::Clear && control.input != Input::AsciiHex;
}

const std::vector<Control> &controls();
const Control *find(const char *name);

QStringList popupRows(const Control &control);

inline constexpr int kWidth = 500;
inline constexpr int kHeight = 756;
inline constexpr int kMinHeight = 64;
inline constexpr int kMaxHeight = 1200;

} // namespace PanelLayout
