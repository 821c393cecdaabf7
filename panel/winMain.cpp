// SPDX-License-Identifier: MIT
#include "panel/winMain.h"

#include "layout/KeyboardLayout.h"
#include "layout/PanelLayout.h"
#include "link/SerialQtDevice.h"
#include "link/SerialSystemDeviceList.h"
#include "link/clsQMXlocalControl.h"
#include "panel/CodeOverlay.h"
#include "panel/FramePacer.h"
#include "panel/KeyboardPlay.h"
#include "panel/PanelAccessible.h"
#include "panel/PanelControls.h"
#include "panel/PanelFit.h"
#include "panel/PanelLook.h"
#include "panel/PanelMirror.h"
#include "panel/SerialPopups.h"
#include "traffic/TrafficActions.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficPreferences.h"
#include "traffic/TrafficView.h"
#include "widgets/PanelCanvas.h"
#include "windows/CodesheetSwitch.h"
#include "windows/MenuBar1.h"
#include "windows/MenuEnabling.h"
#include "windows/ScreenFit.h"
#include "windows/WebPages.h"
#include "windows/WindowPrefs.h"
#include "windows/winAbout.h"
#include "windows/winCodesheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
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
    // The preferences ask and tell through the program's own dialogs, and
    // know whether Shift is held at the start.
    WindowPrefs::attachDialogs(preferences());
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
    // The keys' legends follow the layout the desktop hands the program.
    KeyboardLayout::follow();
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
    SerialPortController &ports = m_core->ports();
    connect(&m_core->session(), &PanelSession::stateChanged, this, [this](const PanelState &state) {
        m_mirror->show(state);
    });
    connect(m_core.get(), &PanelCore::statusChanged, this, &winMain::showStatus);
    new SerialPopups(m_panel, ports, this);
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
                           {"EditCopy", &winMain::EditCopy_Action},
                           {"EditFind", &winMain::EditFind_Action}});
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

    m_trafficActions = new TrafficActions(lbComm,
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
    m_menuEnabling->apply({m_core->session().connectedTo(), local && local->isActive, m_core->ports().selectedRow(),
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

bool winMain::EditFind_Action()
{
    lbComm->showFindBar();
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
    m_panel = new QWidget;
    m_panel->setObjectName(QStringLiteral("panel"));
    setCentralWidget(PanelFit::scroller(m_panel, this));
    // Most controls on the window's own background use the 11-pixel font.
    m_panel->setFont(PanelLook::font(*PanelLayout::find("lbComm")));

    m_holes = new QButtonGroup(this);
    m_holes->setExclusive(false);
    connect(m_holes, &QButtonGroup::idClicked, this, &winMain::btnHole_Pressed);

    PanelControls::build(m_panel, trafficModel(), [this](const Control &control, QWidget *widget) {
        connectControl(control, widget);
    });
    // The controls the window itself works with.
    const auto find = [this](const char *name) { return m_panel->findChild<QWidget *>(QLatin1String(name)); };
    btnBump = find("btnBump");
    btnBallboardOpenOdd = find("btnBallboardOpenOdd");
    btnBallboardOpenEven = find("btnBallboardOpenEven");
    btnAsciiHex = qobject_cast<QAbstractButton *>(find("btnAsciiHex"));
    lbComm = qobject_cast<TrafficView *>(find("lbComm"));
    cnvCodepict = qobject_cast<PanelCanvas *>(find("cnvCodepict"));
    m_mirror = std::make_unique<PanelMirror>(m_panel);
    new PanelFit(m_panel, lbComm);
}

void winMain::connectControl(const Control &control, QWidget *widget)
{
    auto *button = qobject_cast<QAbstractButton *>(widget);
    if (control.input == Input::Clear)
        connect(button, &QAbstractButton::clicked, this, &winMain::btnClear_Pressed);
    else if (control.input == Input::AsciiHex)
        connect(button, &QAbstractButton::clicked, this, &winMain::btnAsciiHex_Pressed);
    else
        PanelControls::connectInput(control, widget, m_core->session(), m_holes);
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
    // The traffic list's text size, kept as the user zooms it.
    lbComm->setZoom(TrafficPreferences::zoom(preferences()));
    connect(lbComm, &TrafficView::zoomChanged, this,
            [this](int zoom) { preferences().SetPrefInteger(TrafficPreferences::kZoom, zoom); });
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
    m_core->session().holePressed(index, m_holes->button(index)->isChecked());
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
