// SPDX-License-Identifier: MIT
#include "layout/PanelLayout.h"

#include <cstring>

namespace PanelLayout {

namespace {

using K = Kind;
using P = Parent;
using I = Input;

// Font sizes are pixel sizes: in points the
// bold 18 of the ball count would not fit its 20-pixel label.
const std::vector<Control> kControls = {
    // Backglass area; the player buttons below the rail lie on it too.
    {.name = "Rectangle1", .kind = K::Rectangle, .parent = P::Window, .geometry = {-18, 0, 527, 484},
     .fill = 0x929292, .border = 0x000000, .borderWidth = 1, .accessibleName = "Backglass"},
    {.name = "StaticText3", .kind = K::Label, .parent = P::Rectangle1, .geometry = {16, 3, 176, 37},
     .text = "Backglass", .colour = 0xFFFFFF, .fontPixels = 24, .bold = true},
    {.name = "ovBtnBlue", .kind = K::Oval, .parent = P::Rectangle1, .geometry = {129, 443, 30, 30},
     .tooltip = "Blue Button", .fill = 0x0000FF, .border = 0x000000, .borderWidth = 1,
     .input = I::PressRelease, .command = "v"},
    {.name = "Oval1", .kind = K::Oval, .parent = P::Rectangle1, .geometry = {461, 447, 14, 14},
     .tooltip = "Lift ball button", .fill = 0x000000, .border = 0xFFFFFF, .borderWidth = 2,
     .input = I::PressUnclaimed, .command = "."},
    {.name = "ovTurningKnop", .kind = K::Oval, .parent = P::Rectangle1, .geometry = {373, 438, 40, 40},
     .tooltip = "Turning Knob", .fill = 0xCCCCCC, .border = 0x000000, .borderWidth = 2, .input = I::Knob},
    {.name = "ovBtnYellow", .kind = K::Oval, .parent = P::Rectangle1, .geometry = {286, 443, 30, 30},
     .tooltip = "Yellow Button (Extra Balls)", .fill = 0xFFE700, .border = 0x000000, .borderWidth = 1,
     .input = I::PressRelease, .command = "x"},
    {.name = "ovBtnRed", .kind = K::Oval, .parent = P::Rectangle1, .geometry = {215, 443, 30, 30},
     .tooltip = "Red Button", .fill = 0xDD0000, .border = 0x000000, .borderWidth = 1,
     .input = I::PressRelease, .command = "n"},
    {.name = "ovBtnGreen", .kind = K::Oval, .parent = P::Rectangle1, .geometry = {172, 443, 30, 30},
     .tooltip = "Green Button", .fill = 0x008000, .border = 0x000000, .borderWidth = 1,
     .input = I::PressRelease, .command = "u"},
    {.name = "ovBtnWhite", .kind = K::Oval, .parent = P::Rectangle1, .geometry = {87, 443, 30, 30},
     .tooltip = "White Button", .fill = 0xFFFFFF, .border = 0x000000, .borderWidth = 1,
     .input = I::PressRelease, .command = "w"},

    // Cabinet front: disabled until a controller identifies itself.
    {.name = "rectPF", .kind = K::Rectangle, .parent = P::Window, .geometry = {-18, 131, 527, 283},
     .tooltip = "Cabinet Front", .fill = 0x424242, .border = 0x515151, .borderWidth = 1, .disabled = true},
    {.name = "btnHole(1)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {140, 144, 30, 30}, .text = "1", .colour = 0x000000, .input = I::Hole, .hole = 1},
    {.name = "btnHole(2)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {179, 144, 30, 30}, .text = "2", .colour = 0x000000, .input = I::Hole, .hole = 2},
    {.name = "btnHole(3)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {219, 144, 30, 30}, .text = "3", .colour = 0x000000, .input = I::Hole, .hole = 3},
    {.name = "btnHole(4)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {258, 144, 30, 30}, .text = "4", .colour = 0x000000, .input = I::Hole, .hole = 4},
    {.name = "btnHole(5)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {298, 144, 30, 30}, .text = "5", .colour = 0x000000, .input = I::Hole, .hole = 5},
    {.name = "btnHole(6)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {141, 184, 30, 30}, .text = "6", .colour = 0x000000, .input = I::Hole, .hole = 6},
    {.name = "btnHole(7)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {180, 184, 30, 30}, .text = "7", .colour = 0x000000, .input = I::Hole, .hole = 7},
    {.name = "btnHole(8)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {220, 184, 30, 30}, .text = "8", .colour = 0x000000, .input = I::Hole, .hole = 8},
    {.name = "btnHole(9)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {259, 184, 30, 30}, .text = "9", .colour = 0x000000, .input = I::Hole, .hole = 9},
    {.name = "btnHole(10)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {299, 184, 30, 30}, .text = "10", .colour = 0x000000, .input = I::Hole, .hole = 10},
    {.name = "btnHole(11)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {140, 225, 30, 30}, .text = "11", .colour = 0x000000, .input = I::Hole, .hole = 11},
    {.name = "btnHole(12)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {179, 225, 30, 30}, .text = "12", .colour = 0x000000, .input = I::Hole, .hole = 12},
    {.name = "btnHole(13)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {219, 225, 30, 30}, .text = "13", .colour = 0x000000, .input = I::Hole, .hole = 13},
    {.name = "btnHole(14)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {258, 225, 30, 30}, .text = "14", .colour = 0x000000, .input = I::Hole, .hole = 14},
    {.name = "btnHole(15)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {298, 225, 30, 30}, .text = "15", .colour = 0x000000, .input = I::Hole, .hole = 15},
    {.name = "btnHole(20)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {298, 265, 30, 30}, .text = "20", .colour = 0x000000, .input = I::Hole, .hole = 20},
    {.name = "btnHole(19)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {258, 265, 30, 30}, .text = "19", .colour = 0x000000, .input = I::Hole, .hole = 19},
    {.name = "btnHole(18)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {219, 265, 30, 30}, .text = "18", .colour = 0x000000, .input = I::Hole, .hole = 18},
    {.name = "btnHole(17)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {179, 265, 30, 30}, .text = "17", .colour = 0x000000, .input = I::Hole, .hole = 17},
    {.name = "btnHole(16)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {140, 265, 30, 30}, .text = "16", .colour = 0x000000, .input = I::Hole, .hole = 16},
    {.name = "btnHole(21)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {140, 306, 30, 30}, .text = "21", .colour = 0x000000, .input = I::Hole, .hole = 21},
    {.name = "btnHole(22)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {179, 306, 30, 30}, .text = "22", .colour = 0x000000, .input = I::Hole, .hole = 22},
    {.name = "btnHole(23)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {219, 306, 30, 30}, .text = "23", .colour = 0x000000, .input = I::Hole, .hole = 23},
    {.name = "btnHole(24)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {258, 306, 30, 30}, .text = "24", .colour = 0x000000, .input = I::Hole, .hole = 24},
    {.name = "btnHole(25)", .kind = K::ToggleButton, .parent = P::rectPF, .geometry = {298, 306, 30, 30}, .text = "25", .colour = 0x000000, .input = I::Hole, .hole = 25},
    {.name = "btnBallReturn", .kind = K::BevelButton, .parent = P::rectPF, .geometry = {179, 347, 109, 30},
     .text = "Ball Return", .tooltip = "Notify Ball Return", .colour = 0x000000, .fontPixels = 11,
     .input = I::Activation, .command = "Z"},
    {.name = "btnThroughGate", .kind = K::BevelButton, .parent = P::rectPF, .geometry = {349, 186, 130, 24},
     .text = "Launch ball", .tooltip = "Notify Ball through Gate", .colour = 0x000000,
     .input = I::Activation, .command = "z"},
    {.name = "ovYellowROlight", .kind = K::Oval, .parent = P::rectPF, .geometry = {357, 233, 30, 30},
     .tooltip = "Yellow Rollover Light", .fill = 0xC9C980, .border = 0xFFFF00, .borderWidth = 1},
    {.name = "ovRedROlight", .kind = K::Oval, .parent = P::rectPF, .geometry = {435, 233, 30, 30},
     .tooltip = "Red Rollover Light", .fill = 0xA02727, .border = 0xFFDEED, .borderWidth = 1},
    {.name = "btnYellowRO", .kind = K::BevelButton, .parent = P::rectPF, .geometry = {349, 272, 47, 24},
     .text = "Y.RO", .tooltip = "Yellow Rollover hit button", .colour = 0x000000,
     .input = I::Activation, .command = "8"},
    {.name = "btnRedRO", .kind = K::BevelButton, .parent = P::rectPF, .geometry = {427, 272, 47, 24},
     .text = "R.RO", .tooltip = "Red Rollover hit button", .colour = 0x000000,
     .input = I::Activation, .command = "9"},
    {.name = "PushButton1", .kind = K::BevelButton, .parent = P::rectPF, .geometry = {349, 353, 130, 24},
     .text = "TILT", .tooltip = "Tilt game", .colour = 0x000000, .input = I::Activation, .command = "t"},
    {.name = "StaticText5", .kind = K::Label, .parent = P::rectPF, .geometry = {351, 160, 109, 20},
     .text = "Balls in Playfield", .colour = 0xFFFFFF},
    {.name = "stBalnr", .kind = K::Label, .parent = P::rectPF, .geometry = {463, 158, 37, 20},
     .text = "0", .colour = 0xFFFFFF, .fontPixels = 18, .bold = true},
    {.name = "StaticText4", .kind = K::Label, .parent = P::rectPF, .geometry = {16, 140, 112, 32},
     .text = "Cabinet", .colour = 0xFFFFFF, .fontPixels = 24, .bold = true},

    // Traffic list and serial settings, on the window's own background.
    {.name = "btnClear", .kind = K::PushButton, .parent = P::Window, .geometry = {20, 542, 60, 20},
     .text = "Clear", .tooltip = "Delete all info from listbox", .fontPixels = 11, .input = I::Clear},
    {.name = "lbComm", .kind = K::ListBox, .parent = P::Window, .geometry = {108, 542, 355, 203},
     .fontPixels = 11, .anchor = Anchor::AllSides, .accessibleName = "Traffic"},
    {.name = "pumPoort", .kind = K::Popup, .parent = P::Window, .geometry = {108, 493, 114, 20},
     .fontPixels = 11, .disabled = true, .accessibleName = "Serial port"},
    {.name = "pumBaud", .kind = K::Popup, .parent = P::Window, .geometry = {234, 493, 80, 20}, .fontPixels = 11,
     .rows = "300|600|1200|1800|2400|3600|4800|7200|9600|14400|19200|28800|38400|57600|115200|230400",
     .selectedRow = 8, .accessibleName = "Baudrate"},
    {.name = "pumParity", .kind = K::Popup, .parent = P::Window, .geometry = {331, 495, 60, 20}, .fontPixels = 11,
     .rows = "Even|Mark|None|Odd|Space", .selectedRow = 0, .accessibleName = "Parity"},
    {.name = "pumStopbits", .kind = K::Popup, .parent = P::Window, .geometry = {403, 493, 60, 20},
     .fontPixels = 11, .rows = "1|1.5|2", .selectedRow = 0, .accessibleName = "Stopbits"},
    {.name = "stConnected1", .kind = K::Label, .parent = P::Window, .geometry = {112, 515, 92, 20},
     .text = "Serial port", .colour = 0x000000, .fontPixels = 11},
    {.name = "stConnected11", .kind = K::Label, .parent = P::Window, .geometry = {239, 515, 52, 20},
     .text = "Baudrate", .colour = 0x000000, .fontPixels = 11},
    {.name = "stConnected111", .kind = K::Label, .parent = P::Window, .geometry = {331, 515, 44, 20},
     .text = "Parity", .colour = 0x000000, .fontPixels = 11},
    {.name = "stConnected1111", .kind = K::Label, .parent = P::Window, .geometry = {408, 515, 66, 20},
     .text = "Stopbits", .colour = 0x000000, .fontPixels = 11},

    // Test buttons of the backglass area.
    {.name = "btnLiftBall", .kind = K::PushButton, .parent = P::Window, .geometry = {208, 43, 120, 24},
     .text = "Lift Ball", .tooltip = "Request to lift next Ball", .fontPixels = 11, .input = I::Test,
     .command = "l"},
    {.name = "btnRedROoff", .kind = K::PushButton, .parent = P::Window, .geometry = {349, 99, 120, 24},
     .text = "Red RO light Off", .tooltip = "Request to turn Red Rollover light OFF", .fontPixels = 11,
     .input = I::Test, .command = "4"},
    {.name = "btnRedROon", .kind = K::PushButton, .parent = P::Window, .geometry = {349, 71, 120, 24},
     .text = "Red RO light On", .tooltip = "Request to turn Red Rollover light ON", .fontPixels = 11,
     .input = I::Test, .command = "5"},
    {.name = "btnYellowROon", .kind = K::PushButton, .parent = P::Window, .geometry = {349, 15, 120, 24},
     .text = "Yellow RO light On", .tooltip = "Request to turn Yellow Rollover light ON", .fontPixels = 11,
     .input = I::Test, .command = "7"},
    {.name = "btnYellowROoff", .kind = K::PushButton, .parent = P::Window, .geometry = {349, 43, 120, 24},
     .text = "Yellow RO light Off", .tooltip = "Request to turn Yellow Rollover light OFF", .fontPixels = 11,
     .input = I::Test, .command = "6"},
    {.name = "btnBallboardClose", .kind = K::PushButton, .parent = P::Window, .geometry = {208, 99, 120, 24},
     .text = "Close Ballboard", .tooltip = "Request to close Ballboard", .fontPixels = 11, .input = I::Test,
     .command = "i"},
    {.name = "btnBallboardOpen", .kind = K::PushButton, .parent = P::Window, .geometry = {208, 71, 120, 24},
     .text = "Open Ballboard", .tooltip = "Request to open Ballboard (New Game)", .fontPixels = 11,
     .input = I::Test, .command = "h"},
    {.name = "btnReset", .kind = K::PushButton, .parent = P::Window, .geometry = {208, 15, 120, 24},
     .text = "Reset", .tooltip = "Request to reset Playfield", .fontPixels = 11, .input = I::Test,
     .command = "q"},
    {.name = "btnAsciiHex", .kind = K::ToggleButton, .parent = P::Window, .geometry = {20, 573, 60, 22},
     .text = "ASCII", .tooltip = "Toggles ASCII / HEX view", .colour = 0x000000, .fontPixels = 11,
     .input = I::AsciiHex},
    {.name = "btnBallboardOpenOdd", .kind = K::PushButton, .parent = P::Window, .geometry = {16, 71, 163, 24},
     .text = "Open Ballboard keep Odd", .tooltip = "Request to open Ballboard but keep odd numbers",
     .fontPixels = 11, .hidden = true, .input = I::PartialOpening, .command = "["},
    {.name = "btnBallboardOpenEven", .kind = K::PushButton, .parent = P::Window, .geometry = {16, 99, 163, 24},
     .text = "Open Ballboard keep Even", .tooltip = "Request to open Ballboard but keep even numbers",
     .fontPixels = 11, .hidden = true, .input = I::PartialOpening, .command = "]"},
    {.name = "cnvCodepict", .kind = K::Canvas, .parent = P::Window, .geometry = {-4, 0, 100, 37},
     .accessibleName = "Code overlay"},

    // Button rail, drawn above the cabinet front and the code overlay.
    {.name = "Rectangle2", .kind = K::Rectangle, .parent = P::Window, .geometry = {-18, 392, 527, 42},
     .tooltip = "Buttonrail", .fill = 0x945200, .border = 0x000000, .borderWidth = 1},
    {.name = "btnFeatureA", .kind = K::BevelButton, .parent = P::Rectangle2, .geometry = {26, 402, 30, 24},
     .text = "A", .tooltip = "Feature Button A", .colour = 0x000000, .fontPixels = 12, .bold = true,
     .input = I::PressRelease, .command = "a"},
    {.name = "btnFeatureB", .kind = K::BevelButton, .parent = P::Rectangle2, .geometry = {67, 402, 30, 24},
     .text = "B", .tooltip = "Feature Button B", .colour = 0x000000, .fontPixels = 12, .bold = true,
     .input = I::PressRelease, .command = "b"},
    {.name = "btnFeatureC", .kind = K::BevelButton, .parent = P::Rectangle2, .geometry = {108, 402, 30, 24},
     .text = "C", .tooltip = "Feature Button C", .colour = 0x000000, .fontPixels = 12, .bold = true,
     .input = I::PressRelease, .command = "c"},
    {.name = "btnFeatureD", .kind = K::BevelButton, .parent = P::Rectangle2, .geometry = {150, 402, 30, 24},
     .text = "D", .tooltip = "Feature Button D", .colour = 0x000000, .fontPixels = 12, .bold = true,
     .input = I::PressRelease, .command = "d"},
    {.name = "btnFeatureE", .kind = K::BevelButton, .parent = P::Rectangle2, .geometry = {191, 402, 30, 24},
     .text = "E", .tooltip = "Button E / Left", .colour = 0x000000, .fontPixels = 12, .bold = true,
     .input = I::PressRelease, .command = "e"},
    {.name = "btnFeatureF", .kind = K::BevelButton, .parent = P::Rectangle2, .geometry = {233, 402, 30, 24},
     .text = "F", .tooltip = "Button F / Right", .colour = 0x000000, .fontPixels = 12, .bold = true,
     .input = I::PressRelease, .command = "f"},
    {.name = "btnCoinIn", .kind = K::BevelButton, .parent = P::Rectangle2, .geometry = {296, 402, 30, 24},
     .text = "\u2013", .tooltip = "Coin In", .colour = 0x000000, .fontPixels = 12, .bold = true,
     .input = I::Activation, .command = "0"},
    {.name = "btnCoinIn10", .kind = K::BevelButton, .parent = P::Rectangle2, .geometry = {337, 402, 30, 24},
     .text = "10", .tooltip = "10 Credits", .colour = 0x000000, .fontPixels = 12, .bold = true,
     .input = I::Activation, .command = ")"},
    {.name = "btnR", .kind = K::BevelButton, .parent = P::Rectangle2, .geometry = {450, 402, 30, 24},
     .text = "R", .tooltip = "R button", .colour = 0x000000, .fontPixels = 12, .bold = true,
     .input = I::PressRelease, .command = "r"},
    {.name = "btnGold", .kind = K::Oval, .parent = P::Rectangle2, .geometry = {418, 404, 22, 22},
     .tooltip = "Golden Button", .fill = 0xF3BC00, .border = 0x000000, .borderWidth = 1,
     .input = I::PressClaimed, .command = "g"},
    {.name = "btnBump", .kind = K::PushButton, .parent = P::Window, .geometry = {15, 43, 120, 24},
     .text = "Bump", .tooltip = "Bump the ballboard", .fontPixels = 11, .hidden = true, .input = I::Bump,
     .command = "m"},
    {.name = "stVersioninfo", .kind = K::Label, .parent = P::Window, .geometry = {16, 732, 92, 20},
     .text = "QMX v2.0", .colour = 0x929292, .fontPixels = 11, .anchor = Anchor::LeftBottom},
};

} // namespace

// The table is a static const vector, so references and pointers into it stay valid for the
// program's run. Every control in it has a distinct name, and the key table's control fields (for
// example "btnHole(1)" or "ovTurningKnop") refer to these names.
const std::vector<Control> &controls()
{
    return kControls;
}

// Linear search by exact, case-sensitive name. Because names are distinct, the first match is the
// only match. The returned pointer points into the static table and must not be freed.
const Control *find(const char *name)
{
    for (const Control &c : kControls) {
        if (std::strcmp(c.name, name) == 0)
            return &c;
    }
    // An unknown name, including a wrong case such as "btnhole(1)", gives nullptr, so callers must
    // check before dereferencing.
    return nullptr;
}

// Splits a popup's '|'-separated rows in table order, so a selectedRow indexes the result.
// Example: pumBaud's selectedRow 8 gives "9600" (300, 600, 1200, 1800, 2400, 3600, 4800, 7200 take
// indices 0 to 7), pumParity's 0 gives "Even", and pumStopbits yields "1", "1.5", "2".
QStringList popupRows(const Control &control)
{
    const QString rows = QString::fromUtf8(control.rows);
    // Splitting an empty string would give one empty entry, so a control without rows, such as
    // pumPoort or any non-popup, gives an empty list instead. Empty parts between two separators
    // are kept as empty rows.
    return rows.isEmpty() ? QStringList() : rows.split(QLatin1Char('|'));
}

} // namespace PanelLayout
