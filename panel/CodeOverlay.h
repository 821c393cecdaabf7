// SPDX-License-Identifier: MIT
#pragma once

class PanelCanvas;
class Pictures;
class QAbstractButton;
class QAction;
class QWidget;

// "Show code overlay": lays the picture of the command codes over the panel,
// as characters or in hexadecimal like the traffic list, and shows the game
// buttons so that every labelled control is on screen; hiding it gives those
// buttons back the visibility they had before.
class CodeOverlay
{
public:
    // The window's controls and the two fields that remember the game buttons.
    struct Controls {
        PanelCanvas *cnvCodepict = nullptr;
        QAbstractButton *btnAsciiHex = nullptr;
        QWidget *btnBump = nullptr;
        QWidget *btnBallboardOpenEven = nullptr;
        QWidget *btnBallboardOpenOdd = nullptr;
        QAction *HelpShowcodeoverlay = nullptr;
        bool *onthBtnBump = nullptr;
        bool *onthEvenOdd = nullptr;
    };

    CodeOverlay(const Controls &controls, Pictures &pictures);

    // At the window's opening: the canvas is hidden. It takes the overlay
    // picture's size when first shown.
    void prepare();
    void toggle();

private:
    void show();
    void hide();

    Controls m_c;
    Pictures &m_pictures;
    bool m_shown = false;
};
