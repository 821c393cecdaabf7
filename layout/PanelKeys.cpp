// SPDX-License-Identifier: MIT
#include "layout/PanelKeys.h"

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
    {Qt::Key_1, 10, "btnHole(1)", Half::Whole},
    {Qt::Key_2, 11, "btnHole(2)", Half::Whole},
    {Qt::Key_3, 12, "btnHole(3)", Half::Whole},
    {Qt::Key_4, 13, "btnHole(4)", Half::Whole},
    {Qt::Key_5, 14, "btnHole(5)", Half::Whole},
    {Qt::Key_Q, 24, "btnHole(6)", Half::Whole},
    {Qt::Key_W, 25, "btnHole(7)", Half::Whole},
    {Qt::Key_E, 26, "btnHole(8)", Half::Whole},
    {Qt::Key_R, 27, "btnHole(9)", Half::Whole},
    {Qt::Key_T, 28, "btnHole(10)", Half::Whole},
    {Qt::Key_A, 38, "btnHole(11)", Half::Whole},
    {Qt::Key_S, 39, "btnHole(12)", Half::Whole},
    {Qt::Key_D, 40, "btnHole(13)", Half::Whole},
    {Qt::Key_F, 41, "btnHole(14)", Half::Whole},
    {Qt::Key_G, 42, "btnHole(15)", Half::Whole},
    {Qt::Key_Z, 52, "btnHole(16)", Half::Whole},
    {Qt::Key_X, 53, "btnHole(17)", Half::Whole},
    {Qt::Key_C, 54, "btnHole(18)", Half::Whole},
    {Qt::Key_V, 55, "btnHole(19)", Half::Whole},
    {Qt::Key_B, 56, "btnHole(20)", Half::Whole},
    {Qt::Key_N, 57, "btnHole(21)", Half::Whole},
    {Qt::Key_M, 58, "btnHole(22)", Half::Whole},
    {Qt::Key_Comma, 59, "btnHole(23)", Half::Whole},
    {Qt::Key_Period, 60, "btnHole(24)", Half::Whole},
    {Qt::Key_Slash, 61, "btnHole(25)", Half::Whole},

    // Cabinet front and coins; 8, 9 and 0 send their own characters.
    {Qt::Key_6, 15, "btnThroughGate", Half::Whole},
    {Qt::Key_7, 16, "btnBallReturn", Half::Whole},
    {Qt::Key_8, 17, "btnYellowRO", Half::Whole},
    {Qt::Key_9, 18, "btnRedRO", Half::Whole},
    {Qt::Key_0, 19, "btnCoinIn", Half::Whole},
    {Qt::Key_Minus, 20, "btnCoinIn10", Half::Whole},
    {Qt::Key_Equal, 21, "PushButton1", Half::Whole},

    // The rail, left to right.
    {Qt::Key_Y, 29, "btnFeatureA", Half::Whole},
    {Qt::Key_U, 30, "btnFeatureB", Half::Whole},
    {Qt::Key_I, 31, "btnFeatureC", Half::Whole},
    {Qt::Key_O, 32, "btnFeatureD", Half::Whole},
    {Qt::Key_P, 33, "btnFeatureE", Half::Whole},
    {Qt::Key_BracketLeft, 34, "btnFeatureF", Half::Whole},
    {Qt::Key_BracketRight, 35, "btnGold", Half::Whole},
    {Qt::Key_Backslash, 51, "btnR", Half::Whole},

    // The player buttons, left to right, then the lift-ball button and the knob.
    {Qt::Key_H, 43, "ovBtnWhite", Half::Whole},
    {Qt::Key_J, 44, "ovBtnBlue", Half::Whole},
    {Qt::Key_K, 45, "ovBtnGreen", Half::Whole},
    {Qt::Key_L, 46, "ovBtnRed", Half::Whole},
    {Qt::Key_Semicolon, 47, "ovBtnYellow", Half::Whole},
    {Qt::Key_Apostrophe, 48, "Oval1", Half::Whole},
    {Qt::Key_Left, 113, "ovTurningKnop", Half::Left},
    {Qt::Key_Right, 114, "ovTurningKnop", Half::Right},

    // The test buttons column by column, then the game buttons.
    {Qt::Key_F2, 68, "btnReset", Half::Whole},
    {Qt::Key_F3, 69, "btnLiftBall", Half::Whole},
    {Qt::Key_F4, 70, "btnBallboardOpen", Half::Whole},
    {Qt::Key_F5, 71, "btnBallboardClose", Half::Whole},
    {Qt::Key_F6, 72, "btnYellowROon", Half::Whole},
    {Qt::Key_F7, 73, "btnYellowROoff", Half::Whole},
    {Qt::Key_F8, 74, "btnRedROon", Half::Whole},
    {Qt::Key_F9, 75, "btnRedROoff", Half::Whole},
    {Qt::Key_F10, 76, "btnBump", Half::Whole},
    {Qt::Key_F11, 95, "btnBallboardOpenOdd", Half::Whole},
    {Qt::Key_F12, 96, "btnBallboardOpenEven", Half::Whole},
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
