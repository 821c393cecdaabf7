// SPDX-License-Identifier: MIT
#include "panel/PanelKeys.h"

#include <QKeySequence>

#include <cstring>

namespace PanelKeys {

namespace {

using Half = ControlPress::Half;

// Plain keys only: Alt, Ctrl and F1 belong to the menus. The left hand plays
// the holes in the panel's own grid (the digits are the first row, the bottom
// row of the keyboard carries the last two); the right hand holds the cabinet's
// buttons on the number row, the rail on the row below in the rail's order,
// the player buttons on the home row and the knob on the arrows. The function
// keys play the controller's part, as the test buttons do.
const std::vector<Key> kKeys = {
    {Qt::Key_1, "btnHole(1)"},
    {Qt::Key_2, "btnHole(2)"},
    {Qt::Key_3, "btnHole(3)"},
    {Qt::Key_4, "btnHole(4)"},
    {Qt::Key_5, "btnHole(5)"},
    {Qt::Key_Q, "btnHole(6)"},
    {Qt::Key_W, "btnHole(7)"},
    {Qt::Key_E, "btnHole(8)"},
    {Qt::Key_R, "btnHole(9)"},
    {Qt::Key_T, "btnHole(10)"},
    {Qt::Key_A, "btnHole(11)"},
    {Qt::Key_S, "btnHole(12)"},
    {Qt::Key_D, "btnHole(13)"},
    {Qt::Key_F, "btnHole(14)"},
    {Qt::Key_G, "btnHole(15)"},
    {Qt::Key_Z, "btnHole(16)"},
    {Qt::Key_X, "btnHole(17)"},
    {Qt::Key_C, "btnHole(18)"},
    {Qt::Key_V, "btnHole(19)"},
    {Qt::Key_B, "btnHole(20)"},
    {Qt::Key_N, "btnHole(21)"},
    {Qt::Key_M, "btnHole(22)"},
    {Qt::Key_Comma, "btnHole(23)"},
    {Qt::Key_Period, "btnHole(24)"},
    {Qt::Key_Slash, "btnHole(25)"},

    // Cabinet front and coins; 8, 9 and 0 send their own characters.
    {Qt::Key_6, "btnThroughGate"},
    {Qt::Key_7, "btnBallReturn"},
    {Qt::Key_8, "btnYellowRO"},
    {Qt::Key_9, "btnRedRO"},
    {Qt::Key_0, "btnCoinIn"},
    {Qt::Key_Minus, "btnCoinIn10"},
    {Qt::Key_Equal, "PushButton1"},

    // The rail, left to right.
    {Qt::Key_Y, "btnFeatureA"},
    {Qt::Key_U, "btnFeatureB"},
    {Qt::Key_I, "btnFeatureC"},
    {Qt::Key_O, "btnFeatureD"},
    {Qt::Key_P, "btnFeatureE"},
    {Qt::Key_BracketLeft, "btnFeatureF"},
    {Qt::Key_BracketRight, "btnGold"},
    {Qt::Key_Backslash, "btnR"},

    // The player buttons, left to right, then the lift-ball button and the knob.
    {Qt::Key_H, "ovBtnWhite"},
    {Qt::Key_J, "ovBtnBlue"},
    {Qt::Key_K, "ovBtnGreen"},
    {Qt::Key_L, "ovBtnRed"},
    {Qt::Key_Semicolon, "ovBtnYellow"},
    {Qt::Key_Apostrophe, "Oval1"},
    {Qt::Key_Left, "ovTurningKnop", Half::Left},
    {Qt::Key_Right, "ovTurningKnop", Half::Right},

    // The test buttons column by column, then the game buttons.
    {Qt::Key_F2, "btnReset"},
    {Qt::Key_F3, "btnLiftBall"},
    {Qt::Key_F4, "btnBallboardOpen"},
    {Qt::Key_F5, "btnBallboardClose"},
    {Qt::Key_F6, "btnYellowROon"},
    {Qt::Key_F7, "btnYellowROoff"},
    {Qt::Key_F8, "btnRedROon"},
    {Qt::Key_F9, "btnRedROoff"},
    {Qt::Key_F10, "btnBump"},
    {Qt::Key_F11, "btnBallboardOpenOdd"},
    {Qt::Key_F12, "btnBallboardOpenEven"},
};

} // namespace

const std::vector<Key> &keys()
{
    return kKeys;
}

std::vector<Key> keysOf(const char *control)
{
    std::vector<Key> found;
    for (const Key &k : kKeys) {
        if (std::strcmp(k.control, control) == 0)
            found.push_back(k);
    }
    return found;
}

QString legend(int key)
{
    if (key == Qt::Key_Left)
        return QStringLiteral("\u2190");
    if (key == Qt::Key_Right)
        return QStringLiteral("\u2192");
    return QKeySequence(key).toString(QKeySequence::PortableText);
}

} // namespace PanelKeys
