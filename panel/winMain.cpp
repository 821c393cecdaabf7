// SPDX-License-Identifier: MIT
#include "panel/winMain.h"

#include "link/SerialQtDevice.h"
#include "link/SerialSystemDeviceList.h"
#include "link/clsQMXlocalControl.h"
#include "panel/CodeOverlay.h"
#include "panel/FramePacer.h"
#include "panel/KeyboardPlay.h"
#include "panel/OvalButton.h"
#include "panel/PanelAccessible.h"
#include "panel/PanelControls.h"
#include "panel/PanelFit.h"
#include "layout/PanelLayout.h"
#include "panel/PanelLook.h"
#include "panel/ScreenFit.h"
#include "traffic/TrafficActions.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficView.h"
#include "widgets/PanelCanvas.h"
#include "windows/CodesheetSwitch.h"
#include "windows/MenuBar1.h"
#include "windows/MenuEnabling.h"
#include "windows/WebPages.h"
#include "windows/WindowPrefs.h"
#include "windows/winAbout.h"
#include "windows/winCodesheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace PanelLayout;

namespace {

// A screen frame: the title changes at most this often.
constexpr std::chrono::milliseconds kFrame{16};

} // namespace

winMain::winMain(QWidget *parent)
    : winMain(std::make_unique<SerialQtDevice>(), std::make_unique<SerialSystemDeviceList>(), parent)
{
}

winMain::winMain(std::unique_ptr<SerialDevice> serialDevice, std::unique_ptr<SerialDeviceList> serialDevices,
                 QWidget *parent)
    : winMain(std::make_unique<PanelCore>(std::move(serialDevice), std::move(serialDevices)), parent)
{
}

winMain::winMain(std::unique_ptr<PanelCore> core, QWidget *parent) : QMainWindow(parent), m_core(std::move(core))
{
    setObjectName(QStringLiteral("winMain"));
    setWindowTitle(m_core->status().title());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    m_titleFrame.setSingleShot(true);
    m_titleFrame.setInterval(kFrame);
    connect(&m_titleFrame, &QTimer::timeout, this, &winMain::applyTitle);

    buildPanel();
    buildMenu();
    connectCore();
    new FramePacer(this);
    // Keyboard play and screen readers work the controls the panel has just built.
    PanelAccessible::attach(this);
    new KeyboardPlay(this);
}

winMain::~winMain()
{
    // A code sheet still open must not store its place into a window that is gone.
    if (m_codesheet && m_codesheet->window())
        delete m_codesheet->window();
    // The controls show the core (the traffic list its model): they go first.
    delete m_trafficActions;
    delete takeCentralWidget();
}

TrafficModel *winMain::trafficModel() const
{
    return m_core->traffic().model();
}

void winMain::connectCore()
{
    PanelSession &session = m_core->session();
    SerialPortController &ports = m_core->ports();
    connect(&session, &PanelSession::stateChanged, this, &winMain::showState);
    connect(m_core.get(), &PanelCore::statusChanged, this, &winMain::showStatus);
    connect(&ports, &SerialPortController::portsChanged, this, &winMain::showPorts);
    connect(&ports, &SerialPortController::selectionChanged, this, &winMain::showPortSelection);
    connect(&ports, &SerialPortController::tooltipChanged, pumPoort, &QWidget::setToolTip);
    connect(&ports, &SerialPortController::settingsRowsChanged, this, &winMain::showSettingsRows);
    connect(&ports, &SerialPortController::openingFailed, this, [] { QApplication::beep(); });
    connect(pumPoort, &QComboBox::currentIndexChanged, &ports, &SerialPortController::pumPoort_SelectionChanged);
    connect(pumPoort, &QComboBox::activated, &ports, &SerialPortController::pumPoort_Activated);
    for (QComboBox *popup : {pumBaud, pumParity, pumStopbits})
        connect(popup, &QComboBox::currentIndexChanged, this, &winMain::settingsRowChosen);
    connect(qApp, &QGuiApplication::applicationStateChanged, &ports, [&ports](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            ports.applicationActivated();
        else
            ports.applicationDeactivated();
    });
}

void winMain::buildMenu()
{
    m_menuBar = new MenuBar1(this);
    setMenuBar(m_menuBar);
    // The panel keeps its size below the menu bar.
    const int menuHeight = m_menuBar->sizeHint().height();
    resize(kWidth, kHeight + menuHeight);
    // Only the height can change. The limits go on the window itself:
    // QMainWindow hands its central widget's minimum to the window manager,
    // but not its maximum.
    setMinimumSize(kWidth, kMinHeight + menuHeight);
    setMaximumSize(kWidth, kMaxHeight + menuHeight);
    m_menuBar->bind(this, {{"FileConnectlocal", &winMain::FileConnectlocal_Action},
                           {"FileDisconnectlocal", &winMain::FileDisconnectlocal_Action},
                           {"FileConnectUSB", &winMain::FileConnectUSB_Action},
                           {"FileDisconnectUSB", &winMain::FileDisconnectUSB_Action},
                           {"HelpHelp", &winMain::HelpHelp_Action},
                           {"HelpShowcodesheet", &winMain::HelpShowcodesheet_Action},
                           {"HelpShowcodeoverlay", &winMain::HelpShowcodeoverlay_Action},
                           {"HelpUpdates", &winMain::HelpAbout_Action},
                           {"HelpAbout", &winMain::HelpAbout_Action},
                           {"EditCopy", &winMain::EditCopy_Action}});
    connect(m_menuBar, &MenuBar1::aboutToUse, this, &winMain::MenuBar1_EnableMenuItems);

    m_menuEnabling = std::make_unique<MenuEnabling>(
        MenuEnabling::Items{m_menuBar->item(QStringLiteral("FileConnectlocal")),
                            m_menuBar->item(QStringLiteral("FileDisconnectlocal")),
                            m_menuBar->item(QStringLiteral("FileConnectUSB")),
                            m_menuBar->item(QStringLiteral("FileDisconnectUSB")),
                            m_menuBar->item(QStringLiteral("EditCopy"))},
        [this] { m_core->settings().setCreator(true); });
    // Ctrl+C works in the traffic list without a menu being opened first.
    m_menuEnabling->applyCopy(false);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { m_menuEnabling->applyCopy(now && now == lbComm); });

    m_trafficActions = new TrafficActions(lbComm, trafficModel()->rows(),
                                          {[this] { return trafficModel()->timeColumnShown(); },
                                           [this](bool shown) { setTrafficTimeColumn(shown); },
                                           [this] { btnClear_Pressed(); }},
                                          this);
    m_codeOverlay = std::make_unique<CodeOverlay>(
        CodeOverlay::Controls{cnvCodepict, btnAsciiHex, btnBump, btnBallboardOpenEven, btnBallboardOpenOdd,
                              m_menuBar->item(QStringLiteral("HelpShowcodeoverlay")), &onthBtnBump, &onthEvenOdd},
        m_pictures);
    XMLPreferences &prefs = preferences();
    m_codesheet = std::make_unique<CodesheetSwitch>(
        m_menuBar->item(QStringLiteral("HelpShowcodesheet")), m_pictures,
        winCodesheet::Placement{[&prefs](const QString &key, QWidget *sheet) {
                                    WindowPrefs::GetPrefWindow(prefs, key, sheet);
                                },
                                [this, &prefs](const QString &key, QWidget *sheet) {
                                    WindowPrefs::SetPrefWindow(prefs, key, sheet);
                                    // The closing has written the file: a code sheet closed later writes it again.
                                    if (m_core->isClosed())
                                        prefs.WritePrefFile();
                                }},
        this);
}

void winMain::MenuBar1_EnableMenuItems()
{
    const clsQMXlocalControl *local = m_core->router().link().QMXlocalControl.get();
    m_menuEnabling->apply({m_core->session().connectedTo(), local && local->isActive, pumPoort->currentIndex(),
                           m_core->router().link().serialDeviceInitialized, QGuiApplication::queryKeyboardModifiers(),
                           lbComm->hasFocus()});
}

bool winMain::FileConnectlocal_Action()
{
    m_core->router().connectLocal();
    return true;
}

bool winMain::FileDisconnectlocal_Action()
{
    m_core->router().disconnectLocal();
    return true;
}

bool winMain::FileConnectUSB_Action()
{
    // A port is opened by choosing it in the port list.
    return false;
}

bool winMain::FileDisconnectUSB_Action()
{
    m_core->ports().FileDisconnectUSB();
    return false;
}

bool winMain::EditCopy_Action()
{
    if (lbComm->hasFocus())
        m_trafficActions->copySelected();
    return true;
}

bool winMain::HelpHelp_Action()
{
    WebPages::openHelpPage(m_pictures.folder());
    return true;
}

bool winMain::HelpShowcodesheet_Action()
{
    m_codesheet->toggle();
    return true;
}

bool winMain::HelpShowcodeoverlay_Action()
{
    m_codeOverlay->toggle();
    return true;
}

bool winMain::HelpAbout_Action()
{
    if (!m_about)
        m_about = new winAbout(m_pictures, this);
    m_about->show();
    return true;
}

void winMain::buildPanel()
{
    // On a screen shorter than the panel, the panel keeps the height that
    // leaves the traffic list three rows (PanelFit) and the window scrolls it.
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("panelScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    // A click on an empty place gives the keys to the window, not to the scroller.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setMinimumSize(kWidth, kMinHeight);
    scroller->setMaximumSize(kWidth, kMaxHeight);
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setMinimumWidth(kWidth);
    m_panel->setMaximumSize(kWidth, kMaxHeight);
    m_panel->resize(kWidth, kHeight);
    scroller->setWidget(m_panel);
    setCentralWidget(scroller);
    // Most controls on the window's own background use the 11-pixel font.
    m_panel->setFont(PanelLook::font(*PanelLayout::find("lbComm")));

    m_holes = new QButtonGroup(this);
    m_holes->setExclusive(false);
    connect(m_holes, &QButtonGroup::idClicked, this, &winMain::btnHole_Pressed);

    PanelControls::build(m_panel, trafficModel(), [this](const Control &control, QWidget *widget) {
        connectControl(control, widget);
    });
    // The controls the window shows the core's state on, by name.
    const std::pair<const char *, QWidget **> shown[] = {
        {"rectPF", &rectPF},
        {"ovYellowROlight", reinterpret_cast<QWidget **>(&ovYellowROlight)},
        {"ovRedROlight", reinterpret_cast<QWidget **>(&ovRedROlight)},
        {"ovTurningKnop", reinterpret_cast<QWidget **>(&ovTurningKnop)},
        {"stBalnr", reinterpret_cast<QWidget **>(&stBalnr)},
        {"btnBump", reinterpret_cast<QWidget **>(&btnBump)},
        {"btnBallboardOpenOdd", reinterpret_cast<QWidget **>(&btnBallboardOpenOdd)},
        {"btnBallboardOpenEven", reinterpret_cast<QWidget **>(&btnBallboardOpenEven)},
        {"btnAsciiHex", reinterpret_cast<QWidget **>(&btnAsciiHex)},
        {"lbComm", reinterpret_cast<QWidget **>(&lbComm)},
        {"pumPoort", reinterpret_cast<QWidget **>(&pumPoort)},
        {"pumBaud", reinterpret_cast<QWidget **>(&pumBaud)},
        {"pumParity", reinterpret_cast<QWidget **>(&pumParity)},
        {"pumStopbits", reinterpret_cast<QWidget **>(&pumStopbits)},
        {"cnvCodepict", reinterpret_cast<QWidget **>(&cnvCodepict)}};
    for (const auto &[name, member] : shown)
        *member = m_panel->findChild<QWidget *>(QString::fromLatin1(name));
    m_panel->installEventFilter(this);
    new PanelFit(m_panel, lbComm);
}

void winMain::connectControl(const Control &control, QWidget *widget)
{
    PanelSession &session = m_core->session();
    const QString command = QString::fromUtf8(control.command);
    auto *button = qobject_cast<QPushButton *>(widget);
    switch (control.input) {
    case Input::None:
        break;
    case Input::PressRelease:
    case Input::PressClaimed:
    case Input::PressUnclaimed:
        PanelControls::onPress(widget, this, [&session, command] { session.controlPressed(command); });
        if (control.input == Input::PressRelease)
            PanelControls::onRelease(widget, this, [&session] { session.controlPressed(QStringLiteral("^")); });
        break;
    case Input::Knob:
        connect(qobject_cast<OvalButton *>(widget), &OvalButton::mouseDown, this, &winMain::knob_MouseDown);
        break;
    case Input::Hole:
        btnHole[control.hole] = button;
        m_holes->addButton(button, control.hole);
        break;
    case Input::Activation:
        connect(button, &QPushButton::clicked, &session, [&session, command] { session.controlPressed(command); });
        break;
    case Input::Test:
        connect(button, &QPushButton::clicked, &session, [&session, command] { session.testButtonPressed(command); });
        break;
    case Input::PartialOpening:
        connect(button, &QPushButton::clicked, &session,
                [&session, command] { session.partialOpeningPressed(command); });
        break;
    case Input::Bump:
        connect(button, &QPushButton::clicked, &session, &PanelSession::bumpPressed);
        break;
    case Input::Clear:
        connect(button, &QPushButton::clicked, this, &winMain::btnClear_Pressed);
        break;
    case Input::AsciiHex:
        connect(button, &QPushButton::clicked, this, &winMain::btnAsciiHex_Pressed);
        break;
    }
}

void winMain::placeAnchoredControls()
{
    // Only the height can change. A control anchored to the bottom keeps the
    // distance from it that the layout gives: it grows if anchored on all
    // sides, and moves if anchored to the left and bottom.
    const int height = m_panel->height();
    for (const Control &control : controls()) {
        if (control.anchor == Anchor::TopLeft)
            continue;
        QWidget *widget = m_panel->findChild<QWidget *>(QString::fromLatin1(control.name));
        const QRect g = control.geometry;
        const int bottomMargin = kHeight - (g.y() + g.height());
        if (control.anchor == Anchor::AllSides)
            widget->resize(g.width(), std::max(0, height - bottomMargin - g.y()));
        else
            widget->move(g.x(), height - bottomMargin - g.height());
    }
}

bool winMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Resize)
        placeAnchoredControls();
    return QMainWindow::eventFilter(watched, event);
}

void winMain::opening()
{
    // Centred on the main screen until a saved place replaces it; either
    // way inside the screen, with the title bar on it.
    auto *fit = new ScreenFit(this);
    fit->centre();
    m_core->open();
    WindowPrefs::GetPrefWindow(preferences(), QStringLiteral("winMain"), this);
    fit->fit();
    m_codeOverlay->prepare();
}

void winMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The local link starts with the window, whether or not the desktop
    // gives the new window the focus.
    m_core->windowShown();
}

void winMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activated();
}

void winMain::activated()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    m_core->windowActivated();
}

void winMain::closeEvent(QCloseEvent *event)
{
    closing();
    event->accept();
}

void winMain::closing()
{
    if (m_core->isClosed())
        return;
    m_core->close([this] { WindowPrefs::SetPrefWindow(preferences(), QStringLiteral("winMain"), this); });
    // An open code sheet outlives this window and keeps the program running.
    m_codesheet->releaseOwner();
    applyTitle();
}

void winMain::setTrafficTimeColumn(bool shown)
{
    trafficModel()->setTimeColumnShown(shown);
    m_core->settings().setTrafficTimeColumn(shown);
}

void winMain::btnHole_Pressed(int index)
{
    m_core->session().holePressed(index, btnHole[index]->isChecked());
}

void winMain::knob_MouseDown(const QPoint &position)
{
    m_core->session().knobPressed(position.x(), ovTurningKnop->width());
}

void winMain::btnClear_Pressed()
{
    m_core->traffic().clear();
}

void winMain::btnAsciiHex_Pressed()
{
    const bool hex = btnAsciiHex->isChecked();
    trafficModel()->setHexMode(hex);
    btnAsciiHex->setText(hex ? QStringLiteral("Hex") : QStringLiteral("ASCII"));
}

void winMain::showState(const PanelState &state)
{
    for (int index = 1; index <= 25; ++index) {
        if (state.holeDown(index) != m_shown.holeDown(index))
            btnHole[index]->setChecked(state.holeDown(index));
    }
    if (state.yellowLamp != m_shown.yellowLamp)
        ovYellowROlight->setFillColor(PanelControls::lampColour(state.yellowLamp, PanelControls::Lamp::Yellow));
    if (state.redLamp != m_shown.redLamp)
        ovRedROlight->setFillColor(PanelControls::lampColour(state.redLamp, PanelControls::Lamp::Red));
    if (state.balls != m_shown.balls)
        stBalnr->setText(QString(state.balls));
    if (state.cabinetFrontEnabled != m_shown.cabinetFrontEnabled)
        rectPF->setEnabled(state.cabinetFrontEnabled);
    if (state.bumpShown != m_shown.bumpShown)
        btnBump->setVisible(state.bumpShown);
    if (state.partialOpeningsShown != m_shown.partialOpeningsShown) {
        btnBallboardOpenOdd->setVisible(state.partialOpeningsShown);
        btnBallboardOpenEven->setVisible(state.partialOpeningsShown);
    }
    m_shown = state;
}

// A flood of tokens must not flood the window manager with titles: the
// title changes at most once a frame, to the newest status.
void winMain::showStatus(const LinkStatus &status)
{
    m_title = status.title();
    if (!m_titleFrame.isActive())
        applyTitle();
}

void winMain::applyTitle()
{
    if (m_title.isEmpty() || windowTitle() == m_title)
        return;
    setWindowTitle(m_title);
    m_titleFrame.start();
}

void winMain::showPorts()
{
    const QSignalBlocker blocker(pumPoort);
    pumPoort->clear();
    pumPoort->addItems(m_core->ports().rows());
    pumPoort->setCurrentIndex(m_core->ports().selectedRow());
    pumPoort->setEnabled(m_core->ports().listEnabled());
}

void winMain::showPortSelection(int row)
{
    const QSignalBlocker blocker(pumPoort);
    pumPoort->setCurrentIndex(row);
}

void winMain::showSettingsRows()
{
    const SerialPortController &ports = m_core->ports();
    const std::pair<QComboBox *, int> rows[] = {
        {pumBaud, ports.baudRow()}, {pumParity, ports.parityRow()}, {pumStopbits, ports.stopBitsRow()}};
    for (const auto &[popup, row] : rows) {
        const QSignalBlocker blocker(popup);
        popup->setCurrentIndex(row);
    }
}

void winMain::settingsRowChosen()
{
    m_core->ports().setSettingsRows(pumBaud->currentIndex(), pumParity->currentIndex(), pumStopbits->currentIndex());
}
