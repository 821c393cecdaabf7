// SPDX-License-Identifier: MIT
#include "panel/CodeOverlay.h"

#include "layout/KeyboardLayout.h"
#include "widgets/PanelCanvas.h"
#include "windows/Pictures.h"

#include <QAbstractButton>
#include <QAction>

CodeOverlay::CodeOverlay(const Controls &controls, Pictures &pictures) : m_c(controls), m_pictures(pictures)
{
}

void CodeOverlay::prepare()
{
    // The canvas takes the overlay picture's size when it is first shown:
    // reading the picture here would load the JPEG reader and cost a good
    // part of the start-up, for a canvas that stays hidden until then.
    m_c.cnvCodepict->hide();
}

void CodeOverlay::toggle()
{
    if (m_shown)
        hide();
    else
        show();
    // Our own record of the mark: a checkable item has already flipped its
    // mark when its handler runs.
    m_shown = !m_shown;
    m_c.HelpShowcodeoverlay->setChecked(m_shown);
}

void CodeOverlay::show()
{
    // A button's own visibility, whether or not the window is on screen.
    *m_c.onthBtnBump = !m_c.btnBump->isHidden();
    *m_c.onthEvenOdd = !m_c.btnBallboardOpenEven->isHidden();
    m_c.btnBump->setVisible(true);
    m_c.btnBallboardOpenEven->setVisible(true);
    m_c.btnBallboardOpenOdd->setVisible(true);
    // The picture follows the traffic list's mode as its button names it, and
    // stays until the overlay is shown again; so do the keys' legends, which
    // follow the layout the user types with now.
    KeyboardLayout::refresh();
    const bool ascii = m_c.btnAsciiHex->text() == QLatin1String("ASCII");
    m_c.cnvCodepict->setBackdrop(m_pictures.picture(ascii ? Pictures::codepict : Pictures::codepict_hex,
                                                    m_c.cnvCodepict->devicePixelRatioF()));
    m_c.cnvCodepict->resize(m_pictures.size(Pictures::codepict));
    m_c.cnvCodepict->show();
}

void CodeOverlay::hide()
{
    m_c.btnBump->setVisible(*m_c.onthBtnBump);
    m_c.btnBallboardOpenEven->setVisible(*m_c.onthEvenOdd);
    // The odd and even buttons always come and go together.
    m_c.btnBallboardOpenOdd->setVisible(*m_c.onthEvenOdd);
    m_c.cnvCodepict->hide();
}
