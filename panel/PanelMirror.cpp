// SPDX-License-Identifier: MIT
#include "panel/PanelMirror.h"

#include "panel/OvalButton.h"
#include "panel/PanelControls.h"

#include <QAbstractButton>
#include <QLabel>

// The holes are found by the names btnHole(1) to btnHole(25), so index 0 of `m_holes` stays null.
// A name missing from the panel leaves its pointer null, as `qobject_cast` does for a widget of
// another class.
PanelMirror::PanelMirror(QWidget *panel)
{
    const auto find = [panel](const char *name) { return panel->findChild<QWidget *>(QLatin1String(name)); };
    for (int index = 1; index <= 25; ++index)
        m_holes[index] = panel->findChild<QAbstractButton *>(QStringLiteral("btnHole(%1)").arg(index));
    m_yellowLamp = qobject_cast<OvalButton *>(find("ovYellowROlight"));
    m_redLamp = qobject_cast<OvalButton *>(find("ovRedROlight"));
    m_balls = qobject_cast<QLabel *>(find("stBalnr"));
    m_cabinetFront = find("rectPF");
    m_bump = find("btnBump");
    m_keepOdd = find("btnBallboardOpenOdd");
    m_keepEven = find("btnBallboardOpenEven");
}

// Each field is compared with `m_shown`, the state last shown, and only a changed field touches
// its widgets. `m_shown` starts default-constructed, so on the first call a field that equals its
// default is not applied, and its widget keeps what it was built with.
void PanelMirror::show(const PanelState &state)
{
    for (int index = 1; index <= 25; ++index) {
        if (state.holeDown(index) != m_shown.holeDown(index))
            m_holes[index]->setChecked(state.holeDown(index));
    }
    if (state.yellowLamp != m_shown.yellowLamp)
        m_yellowLamp->setFillColor(PanelControls::lampColour(state.yellowLamp, PanelControls::Lamp::Yellow));
    if (state.redLamp != m_shown.redLamp)
        m_redLamp->setFillColor(PanelControls::lampColour(state.redLamp, PanelControls::Lamp::Red));
    if (state.balls != m_shown.balls)
        m_balls->setText(QString(state.balls));
    if (state.cabinetFrontEnabled != m_shown.cabinetFrontEnabled)
        m_cabinetFront->setEnabled(state.cabinetFrontEnabled);
    if (state.bumpShown != m_shown.bumpShown)
        m_bump->setVisible(state.bumpShown);
    // The two partial-opening buttons share one flag, so they are always shown or hidden together.
    if (state.partialOpeningsShown != m_shown.partialOpeningsShown) {
        m_keepOdd->setVisible(state.partialOpeningsShown);
        m_keepEven->setVisible(state.partialOpeningsShown);
    }
    // Recorded only after every widget is updated, so the next call compares against what is now
    // on screen.
    m_shown = state;
}
