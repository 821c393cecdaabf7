// SPDX-License-Identifier: MIT
#include "panel/winMain.h"

#include "app/UserFolders.h"
#include "link/LinkProtocol.h"
#include "link/SerialQtDevice.h"
#include "link/SerialSettings.h"
#include "link/SerialSystemDeviceList.h"
#include "link/clsQMXlocalControl.h"
#include "link/clsSerialUSB.h"
#include "panel/FramePacer.h"
#include "panel/KeyboardPlay.h"
#include "panel/OvalButton.h"
#include "panel/PanelAccessible.h"
#include "panel/PanelCanvas.h"
#include "panel/PanelLayout.h"
#include "panel/PanelRectangle.h"
#include "panel/PressButton.h"
#include "traffic/TrafficActions.h"
#include "traffic/TrafficLog.h"
#include "traffic/TrafficModel.h"
#include "traffic/TrafficPreferences.h"
#include "traffic/TrafficView.h"
#include "windows/CodeOverlay.h"
#include "windows/CodesheetSwitch.h"
#include "windows/MenuBar1.h"
#include "windows/MenuEnabling.h"
#include "windows/WebPages.h"
#include "windows/winAbout.h"
#include "windows/winCodesheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <map>

using namespace PanelLayout;
namespace Proto = LinkProtocol;

namespace {

constexpr std::chrono::milliseconds kWatchdogPeriod{3000};
const QString kViaSerial = QStringLiteral(" via serialUSB");

const QColor kYellowLit(0xFF, 0xE4, 0x00);
const QColor kYellowDark(0x80, 0x80, 0x00);
const QColor kRedLit(0xFF, 0x00, 0x00);
const QColor kRedDark(0x80, 0x00, 0x00);

QColor colourOf(long long rgb)
{
    return QColor::fromRgb(QRgb(rgb));
}

// The settings the three popups show now.
SerialSettings settingsShown(const QComboBox *baud, const QComboBox *parity, const QComboBox *stopBits)
{
    return SerialSettings::fromTexts(baud->currentIndex(), parity->currentText(), stopBits->currentText());
}

QFont fontOf(const Control &control)
{
    QFont font = QApplication::font();
    if (control.fontPixels > 0)
        font.setPixelSize(control.fontPixels);
    font.setBold(control.bold);
    return font;
}

} // namespace

winMain::winMain(QWidget *parent)
    : winMain(std::make_unique<SerialQtDevice>(), std::make_unique<SerialSystemDeviceList>(), parent)
{
}

winMain::winMain(std::unique_ptr<SerialDevice> serialDevice, std::unique_ptr<SerialDeviceList> serialDevices,
                 QWidget *parent)
    : QMainWindow(parent), m_serialDevices(std::move(serialDevices))
{
    setObjectName(QStringLiteral("winMain"));
    setWindowTitle(QStringLiteral("Not connected"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    m_traffic = new TrafficModel(this);
    buildPanel();
    buildMenu();
    new FramePacer(this);
    // Keyboard play and screen readers work the controls the panel has just built.
    PanelAccessible::attach(this);
    new KeyboardPlay(this);

    timWatchdog = new QTimer(this);
    timWatchdog->setObjectName(QStringLiteral("timWatchdog"));
    timWatchdog->setInterval(kWatchdogPeriod);
    connect(timWatchdog, &QTimer::timeout, this, &winMain::timWatchdog_Action);

    serialUSB = new clsSerialUSB(m_link, std::move(serialDevice), this);
    serialUSB->setObjectName(QStringLiteral("serialUSB"));
    connect(serialUSB, &clsSerialUSB::MessageReceived, this, &winMain::handleMessage);
    connect(serialUSB, &clsSerialUSB::Connected, this, &winMain::serialFrameReceived);
    connect(serialUSB, &clsSerialUSB::MultibyteStringReceived, this, &winMain::serialStarFrameReceived);
    connect(serialUSB, &clsSerialUSB::PortLost, this, &winMain::serialPortLost);
    connect(serialUSB, &clsSerialUSB::MessagesDropped, this, &winMain::serialMessagesDropped);
    connect(pumPoort, &QComboBox::currentIndexChanged, this, &winMain::pumPoort_SelectionChanged);
    connect(pumPoort, &QComboBox::activated, this, &winMain::pumPoort_Activated);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationActivated();
        else
            applicationDeactivated();
    });
}

winMain::~winMain()
{
    // A code sheet still open must not store its place into a window that is gone.
    if (m_codesheet && m_codesheet->window())
        delete m_codesheet->window();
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
        [this] { m_prefs.SetPrefBoolean(QStringLiteral("isCreator"), true); });
    // Ctrl+C works in the traffic list without a menu being opened first.
    m_menuEnabling->applyCopy(false);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { m_menuEnabling->applyCopy(now && now == lbComm); });

    m_trafficActions = new TrafficActions(lbComm,
                                          {[this] { return m_traffic->timeColumnShown(); },
                                           [this](bool shown) { setTrafficTimeColumn(shown); },
                                           [this] { btnClear_Pressed(); }},
                                          this);
    connect(m_traffic, &TrafficModel::rowsListed, this, &winMain::logRows);
    m_codeOverlay = std::make_unique<CodeOverlay>(
        CodeOverlay::Controls{cnvCodepict, btnAsciiHex, btnBump, btnBallboardOpenEven, btnBallboardOpenOdd,
                              m_menuBar->item(QStringLiteral("HelpShowcodeoverlay")), &onthBtnBump, &onthEvenOdd},
        m_pictures);
    m_codesheet = std::make_unique<CodesheetSwitch>(
        m_menuBar->item(QStringLiteral("HelpShowcodesheet")), m_pictures,
        winCodesheet::Placement{[this](const QString &key, QWidget *sheet) { m_prefs.GetPrefWindow(key, sheet); },
                                [this](const QString &key, QWidget *sheet) {
                                    m_prefs.SetPrefWindow(key, sheet);
                                    if (m_closed)
                                        m_prefs.WritePrefFile();
                                }},
        this);
}

void winMain::MenuBar1_EnableMenuItems()
{
    const clsQMXlocalControl *local = m_link.QMXlocalControl.get();
    m_menuEnabling->apply({connectedTo, local && local->isActive, pumPoort->currentIndex(),
                           m_link.serialDeviceInitialized, QGuiApplication::queryKeyboardModifiers(),
                           lbComm->hasFocus()});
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
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("panel"));
    m_panel->setMinimumSize(kWidth, kMinHeight);
    m_panel->setMaximumSize(kWidth, kMaxHeight);
    m_panel->resize(kWidth, kHeight);
    setCentralWidget(m_panel);
    // Most controls on the window's own background use the 11-pixel font.
    m_panel->setFont(fontOf(*PanelLayout::find("lbComm")));

    m_holes = new QButtonGroup(this);
    m_holes->setExclusive(false);
    connect(m_holes, &QButtonGroup::idClicked, this, &winMain::btnHole_Pressed);

    // The table gives window coordinates; a control on a rectangle is placed
    // relative to that rectangle.
    struct Carrier {
        QWidget *widget;
        QPoint origin;
    };
    std::map<Parent, Carrier> carriers{{Parent::Window, {m_panel, {}}}};
    const std::map<QString, Parent> carrierNames{{QStringLiteral("Rectangle1"), Parent::Rectangle1},
                                                 {QStringLiteral("rectPF"), Parent::rectPF},
                                                 {QStringLiteral("Rectangle2"), Parent::Rectangle2}};
    for (const Control &control : controls()) {
        const Carrier &carrier = carriers.at(control.parent);
        QWidget *widget = createControl(control, carrier.widget);
        widget->move(control.geometry.topLeft() - carrier.origin);
        if (auto it = carrierNames.find(widget->objectName()); it != carrierNames.end())
            carriers[it->second] = {widget, control.geometry.topLeft()};
        connectControl(control, widget);
    }
    m_panel->installEventFilter(this);
}

QWidget *winMain::createControl(const Control &control, QWidget *parent)
{
    const QString text = QString::fromUtf8(control.text);
    QWidget *widget = nullptr;
    switch (control.kind) {
    case Kind::Rectangle:
        widget = new PanelRectangle(colourOf(control.fill), colourOf(control.border), control.borderWidth, parent);
        break;
    case Kind::Label: {
        auto *label = new QLabel(text, parent);
        // The Disabled group keeps the style's own colour, so that a label on
        // the disabled cabinet front looks disabled, as its buttons do.
        QPalette palette = label->palette();
        palette.setColor(QPalette::Active, QPalette::WindowText, colourOf(control.colour));
        palette.setColor(QPalette::Inactive, QPalette::WindowText, colourOf(control.colour));
        label->setPalette(palette);
        widget = label;
        break;
    }
    case Kind::Oval:
        widget = new OvalButton(colourOf(control.fill), colourOf(control.border), control.borderWidth, parent);
        break;
    case Kind::BevelButton:
    case Kind::ToggleButton:
    case Kind::PushButton: {
        QPushButton *button = control.input == Input::PressRelease ? new PressButton(text, parent)
                                                                   : new QPushButton(text, parent);
        button->setCheckable(control.kind == Kind::ToggleButton);
        button->setAutoDefault(false);
        if (control.colour != kNoColour) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::Active, QPalette::ButtonText, colourOf(control.colour));
            palette.setColor(QPalette::Inactive, QPalette::ButtonText, colourOf(control.colour));
            button->setPalette(palette);
        }
        widget = button;
        break;
    }
    case Kind::Popup: {
        auto *popup = new QComboBox(parent);
        popup->addItems(popupRows(control));
        popup->setCurrentIndex(control.selectedRow);
        widget = popup;
        break;
    }
    case Kind::ListBox: {
        auto *view = new TrafficView(parent);
        view->setModel(m_traffic);
        widget = view;
        break;
    }
    case Kind::Canvas:
        widget = new PanelCanvas(parent);
        break;
    }

    widget->setObjectName(QString::fromLatin1(control.name));
    // Placed by the caller, relative to the control it lies on. A label keeps
    // its size: the balls count changes with the messages, and a label that
    // may grow asks its parent to lay out again at every new text.
    if (control.kind == Kind::Label && control.anchor != Anchor::AllSides)
        widget->setFixedSize(control.geometry.size());
    else
        widget->resize(control.geometry.size());
    const QString tooltip = QString::fromUtf8(control.tooltip);
    widget->setToolTip(tooltip);
    const QString accessible = QString::fromUtf8(control.accessibleName);
    widget->setAccessibleName(!tooltip.isEmpty() ? tooltip : !text.isEmpty() ? text : accessible);
    // A control whose font is the one it inherits is left alone: setting a
    // font costs a round of change events (and a popup's list) at start-up.
    if (const QFont font = fontOf(control); font != widget->font())
        widget->setFont(font);
    if (control.hidden)
        widget->hide();
    if (control.disabled)
        widget->setEnabled(false);
    return widget;
}

void winMain::connectControl(const Control &control, QWidget *widget)
{
    const QString command = QString::fromUtf8(control.command);
    auto *oval = qobject_cast<OvalButton *>(widget);
    auto *held = qobject_cast<PressButton *>(widget);
    auto *button = qobject_cast<QPushButton *>(widget);
    const QString name = widget->objectName();

    switch (control.input) {
    case Input::None:
        break;
    case Input::PressRelease:
        if (oval) {
            connect(oval, &OvalButton::mouseDown, this, [this, command] { send(command); });
            connect(oval, &OvalButton::mouseUp, this, [this] { send(Proto::kRelease); });
        } else if (held) {
            connect(held, &PressButton::mouseDown, this, [this, command] { send(command); });
            connect(held, &PressButton::mouseUp, this, [this] { send(Proto::kRelease); });
        }
        break;
    case Input::PressClaimed:
    case Input::PressUnclaimed:
        connect(oval, &OvalButton::mouseDown, this, [this, command] { send(command); });
        break;
    case Input::Knob:
        connect(oval, &OvalButton::mouseDown, this, &winMain::knob_MouseDown);
        break;
    case Input::Hole:
        btnHole[control.hole] = button;
        m_holes->addButton(button, control.hole);
        break;
    case Input::Activation:
        connect(button, &QPushButton::clicked, this, [this, command] { send(command); });
        break;
    case Input::Test:
        connect(button, &QPushButton::clicked, this, [this, command] { testButton_Pressed(command); });
        break;
    case Input::PartialOpening:
        connect(button, &QPushButton::clicked, this, [this, command] { partialOpening_Pressed(command); });
        break;
    case Input::Bump:
        connect(button, &QPushButton::clicked, this, [this, command] { receiveFromPanel(command); });
        break;
    case Input::Clear:
        connect(button, &QPushButton::clicked, this, &winMain::btnClear_Pressed);
        break;
    case Input::AsciiHex:
        connect(button, &QPushButton::clicked, this, &winMain::btnAsciiHex_Pressed);
        break;
    }

    // The controls that other parts of the window act on.
    if (name == QLatin1String("rectPF"))
        rectPF = widget;
    else if (name == QLatin1String("ovYellowROlight"))
        ovYellowROlight = oval;
    else if (name == QLatin1String("ovRedROlight"))
        ovRedROlight = oval;
    else if (name == QLatin1String("ovTurningKnop"))
        ovTurningKnop = oval;
    else if (name == QLatin1String("stBalnr"))
        stBalnr = qobject_cast<QLabel *>(widget);
    else if (name == QLatin1String("stVersioninfo"))
        stVersioninfo = qobject_cast<QLabel *>(widget);
    else if (name == QLatin1String("btnBump"))
        btnBump = button;
    else if (name == QLatin1String("btnBallboardOpen"))
        btnBallboardOpen = button;
    else if (name == QLatin1String("btnBallboardOpenOdd"))
        btnBallboardOpenOdd = button;
    else if (name == QLatin1String("btnBallboardOpenEven"))
        btnBallboardOpenEven = button;
    else if (name == QLatin1String("btnAsciiHex"))
        btnAsciiHex = button;
    else if (name == QLatin1String("lbComm"))
        lbComm = qobject_cast<TrafficView *>(widget);
    else if (name == QLatin1String("pumPoort"))
        pumPoort = qobject_cast<QComboBox *>(widget);
    else if (name == QLatin1String("pumBaud"))
        pumBaud = qobject_cast<QComboBox *>(widget);
    else if (name == QLatin1String("pumParity"))
        pumParity = qobject_cast<QComboBox *>(widget);
    else if (name == QLatin1String("pumStopbits"))
        pumStopbits = qobject_cast<QComboBox *>(widget);
    else if (name == QLatin1String("cnvCodepict"))
        cnvCodepict = qobject_cast<PanelCanvas *>(widget);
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
    // Centred on the main screen until a saved place replaces it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_prefs.initialize();
    m_prefs.GetPrefWindow(QStringLiteral("winMain"), this);
    restoreSettingsPopups();
    restoreTrafficSettings();
    startTrafficLog();
    // Its first tick, 3000 ms from now, builds the port list and opens the saved port.
    timWatchdog->start();

    m_link.QMXlocalControl = std::make_unique<clsQMXlocalControl>(m_link, *this, UserFolders::applicationData());
    m_codeOverlay->prepare();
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
    if (m_link.QMXlocalControl)
        m_link.QMXlocalControl->update();
}

void winMain::closeEvent(QCloseEvent *event)
{
    closing();
    event->accept();
}

void winMain::closing()
{
    // Every step runs even when one before it failed: a missing shared
    // folder must not cost the user the settings written below.
    {
        const QScopedValueRollback automatic(m_sendingAutomatically, true);
        send(Proto::kDisconnect);
    }
    if (clsQMXlocalControl *local = m_link.QMXlocalControl.get())
        local->writeClosingNotice();
    storeSettings();
    m_prefs.WritePrefFile();
    m_closed = true;
    // Rows listed this turn are announced now (to a log) rather than in a turn that may never come.
    m_traffic->publish();
    // The log gets every row before the program ends.
    m_trafficLog.reset();
    // An open code sheet outlives this window and keeps the program running.
    m_codesheet->releaseOwner();
    // Nothing talks on the port after the window has gone, even when another
    // window keeps the program running and the focus comes back.
    m_portInUse = false;
    serialUSB->close();
    m_link.serialDeviceInitialized = false;
    timWatchdog->stop();
}

void winMain::restoreSettingsPopups()
{
    // A run that never sees an adapter must not overwrite the saved serial
    // settings with the layout's defaults at its closing.
    const std::pair<QComboBox *, const char *> popups[] = {
        {pumBaud, "pumBaud"}, {pumParity, "pumParity"}, {pumStopbits, "pumStopbits"}};
    for (const auto &[popup, key] : popups) {
        const qint64 row = m_prefs.GetPrefInteger(QString::fromLatin1(key), popup->currentIndex());
        if (row >= 0 && row < popup->count())
            popup->setCurrentIndex(int(row));
    }
}

void winMain::restoreTrafficSettings()
{
    // The command line's bound wins over the saved one for this run.
    QStringList notices;
    m_traffic->setMaxRows(TrafficPreferences::maxRows(m_prefs, m_startOptions.trafficMaxRows, &notices));
    m_traffic->setTimeColumnShown(m_prefs.GetPrefBoolean(QStringLiteral("trafficTimeColumn"), false));
    lbComm->setZoom(TrafficPreferences::zoom(m_prefs));
    connect(lbComm, &TrafficView::zoomChanged, this,
            [this](int zoom) { m_prefs.SetPrefInteger(TrafficPreferences::kZoom, zoom); });
    for (const QString &text : std::as_const(notices))
        notice(text);
}

QString winMain::trafficLogFile() const
{
    return m_trafficLog ? m_trafficLog->path() : QString();
}

void winMain::startTrafficLog()
{
    // The command line's file is for this run; the preference is the lasting choice.
    const QString path = !m_startOptions.logFile.isEmpty()
                             ? m_startOptions.logFile
                             : m_prefs.GetPrefString(QStringLiteral("trafficLogFile"), QString());
    if (path.isEmpty())
        return;
    QStringList notices;
    m_trafficLog = std::make_unique<TrafficLog>(
        path, TrafficPreferences::logOptions(m_prefs, m_startOptions.logMaxBytes,
                                             {m_prefs.prefFilePath(), UserFolders::exchangeFolder()}, &notices));
    for (const QString &text : std::as_const(notices))
        notice(text);
    connect(m_trafficLog.get(), &TrafficLog::stopped, this, [this](const QString &text) {
        notice(text);
        // Deleted once the notice's turn is over, not from inside its own signal.
        QMetaObject::invokeMethod(this, [this] { m_trafficLog.reset(); }, Qt::QueuedConnection);
    });
}

void winMain::logRows(int first, int last)
{
    if (m_trafficLog)
        m_trafficLog->append(m_traffic->rows(), first, last);
}

void winMain::setTrafficTimeColumn(bool shown)
{
    m_traffic->setTimeColumnShown(shown);
    m_prefs.SetPrefBoolean(QStringLiteral("trafficTimeColumn"), shown);
}

void winMain::storeSettings()
{
    if (!pumPoort->currentText().trimmed().isEmpty()) {
        m_prefs.SetPrefInteger(QStringLiteral("pumPoort"), pumPoort->currentIndex());
        m_prefs.SetPrefString(QStringLiteral("serialConnectionName"), pumPoort->currentText());
    }
    m_prefs.SetPrefInteger(QStringLiteral("pumBaud"), pumBaud->currentIndex());
    m_prefs.SetPrefInteger(QStringLiteral("pumParity"), pumParity->currentIndex());
    m_prefs.SetPrefInteger(QStringLiteral("pumStopbits"), pumStopbits->currentIndex());
    m_prefs.SetPrefWindow(QStringLiteral("winMain"), this);
    // Set by the menu bar when opened with Control and Alt held; never kept.
    m_prefs.SetPrefBoolean(QStringLiteral("isCreator"), false);
}

bool winMain::FileConnectlocal_Action()
{
    if (clsQMXlocalControl *local = m_link.QMXlocalControl.get())
        local->connectLocal();
    else
        send(Proto::kProbe);
    return true;
}

bool winMain::FileDisconnectlocal_Action()
{
    if (clsQMXlocalControl *local = m_link.QMXlocalControl.get())
        local->closeByUser();
    else
        send(Proto::kDisconnect);
    updateSpecialInterface(QString(), false);
    connectedTo.clear();
    setWindowTitle(clsQMXlocalControl::kTitleClosed);
    return true;
}

void winMain::send(const QString &command)
{
    // Probes, answers and the closing notice go out on their own; everything
    // else was the user's doing.
    const bool automatic = m_sendingAutomatically || Proto::sameText(command, Proto::kProbe);
    const clsQMXlocalControl *local = m_link.QMXlocalControl.get();
    const TrafficRow::Link link = m_link.serialDeviceInitialized ? TrafficRow::Link::Serial
                                  : local && local->isActive    ? TrafficRow::Link::Local
                                                                : TrafficRow::Link::Panel;
    list(TrafficRow::Direction::Sent, link, command, automatic ? TrafficRow::Origin::Auto : TrafficRow::Origin::User);
    if (m_link.serialDeviceInitialized) {
        serialUSB->write(command);
        return;
    }
    if (clsQMXlocalControl *local = m_link.QMXlocalControl.get(); local && local->isActive)
        local->commandsToSend.append(command);
}

void winMain::setLinkTitle(const QString &title)
{
    setWindowTitle(title);
}

void winMain::notice(const QString &text)
{
    m_traffic->addNotice(text);
}

void winMain::list(TrafficRow::Direction direction, TrafficRow::Link link, const QString &message,
                   TrafficRow::Origin origin, bool latin1)
{
    // Each character one byte on the serial link (and in a local line that is
    // not UTF-8), UTF-8 on the local link; the panel's own rows are kept as
    // the local link would carry them.
    m_traffic->add(direction, link, origin, message,
                   latin1 || link == TrafficRow::Link::Serial ? TrafficStore::Bytes::Latin1
                                                              : TrafficStore::Bytes::Utf8);
}

void winMain::handleReceived(const QString &message)
{
    receive(message, TrafficRow::Link::Local);
}

void winMain::handleReceivedBytes(const QString &message)
{
    receive(message, TrafficRow::Link::Local, true);
}

void winMain::receiveFromPanel(const QString &command)
{
    receive(command, TrafficRow::Link::Panel);
}

void winMain::receive(const QString &message, TrafficRow::Link link, bool latin1)
{
    listAndInterpret(message, link, latin1);
    if (clsQMXlocalControl *local = m_link.QMXlocalControl.get(); local && local->isActive && Proto::isEchoed(message))
        local->commandsToSend.append(message);
}

void winMain::listAndInterpret(const QString &message, TrafficRow::Link link, bool latin1)
{
    list(TrafficRow::Direction::Received, link, message, TrafficRow::Origin::Auto, latin1);
    interpret(message);
}

void winMain::interpret(const QString &message)
{
    if (Proto::isIdentityToken(message)) {
        peerIdentified(message, QStringLiteral(" locally"));
    } else if (Proto::isBallsCount(message)) {
        stBalnr->setText(QString(Proto::ballsCountCharacter(message)));
    } else if (Proto::sameText(message, Proto::kProbe)) {
        const QScopedValueRollback answering(m_sendingAutomatically, true);
        send(Proto::kOwnToken);
        if (connectedTo.isEmpty())
            send(Proto::kProbe);
    } else if (Proto::sameText(message, Proto::kDisconnect)) {
        updateSpecialInterface(QString(), false);
        setWindowTitle(QStringLiteral("Connection with ") + connectedTo + QStringLiteral(" closed"));
        rectPF->setEnabled(false);
        connectedTo.clear();
    } else if (Proto::sameText(message, Proto::kOpenKeepOdd)) {
        neglectOpenBB = true;
        releaseHoles(2, 2);
    } else if (Proto::sameText(message, Proto::kOpenKeepEven)) {
        neglectOpenBB = true;
        releaseHoles(1, 2);
    } else if (Proto::sameText(message, Proto::kOpenBallboard)) {
        if (neglectOpenBB)
            neglectOpenBB = false;
        else
            releaseHoles(1, 1);
    } else if (Proto::sameText(message, Proto::kReset)) {
        releaseHoles(1, 1);
        ovYellowROlight->setFillColor(kYellowDark);
        ovRedROlight->setFillColor(kRedDark);
        stBalnr->setText(QStringLiteral("0"));
    } else if (Proto::sameText(message, Proto::kYellowLightOn)) {
        ovYellowROlight->setFillColor(kYellowLit);
    } else if (Proto::sameText(message, Proto::kYellowLightOff)) {
        ovYellowROlight->setFillColor(kYellowDark);
    } else if (Proto::sameText(message, Proto::kRedLightOn)) {
        ovRedROlight->setFillColor(kRedLit);
    } else if (Proto::sameText(message, Proto::kRedLightOff)) {
        ovRedROlight->setFillColor(kRedDark);
    }
}

void winMain::updateSpecialInterface(const QString &name, bool on)
{
    btnBump->hide();
    btnBallboardOpenOdd->hide();
    btnBallboardOpenEven->hide();
    if (!on)
        return;
    if (Proto::containsText(name, Proto::kGameHiFi)) {
        btnBump->show();
    } else if (Proto::containsText(name, Proto::kGamePalmSprings) || Proto::containsText(name, Proto::kGameSurfClub) ||
               Proto::containsText(name, Proto::kGameIceFrolics)) {
        btnBallboardOpenEven->show();
        btnBallboardOpenOdd->show();
    }
}

void winMain::releaseHoles(int first, int step)
{
    for (int index = first; index <= 25; index += step)
        btnHole[index]->setChecked(false);
}

void winMain::btnHole_Pressed(int index)
{
    if (btnHole[index]->isChecked())
        send(Proto::holeCommand(index));
}

void winMain::testButton_Pressed(const QString &command)
{
    if (Proto::isPlayfieldPeer(connectedTo))
        send(command);
    else
        receiveFromPanel(command);
}

void winMain::partialOpening_Pressed(const QString &command)
{
    receiveFromPanel(command);
    btnBallboardOpen->click();
}

void winMain::knob_MouseDown(const QPoint &position)
{
    send(double(position.x()) < ovTurningKnop->width() / 2.0 ? QStringLiteral("<") : QStringLiteral(">"));
}

void winMain::btnClear_Pressed()
{
    m_traffic->clear();
}

void winMain::btnAsciiHex_Pressed()
{
    const bool hex = btnAsciiHex->isChecked();
    m_traffic->setHexMode(hex);
    btnAsciiHex->setText(hex ? QStringLiteral("Hex") : QStringLiteral("ASCII"));
}

void winMain::peerIdentified(const QString &token, const QString &how)
{
    setWindowTitle(QStringLiteral("Connected to ") + token + how);
    connectedTo = token;
    m_peerOverSerial = how == kViaSerial;
    updateSpecialInterface(token, true);
    if (!Proto::isPlayfieldPeer(token))
        rectPF->setEnabled(true);
}

void winMain::handleMessage(const QString &message)
{
    // Messages from the serial link act on the panel as local ones do, but
    // are not echoed onto the local link.
    listAndInterpret(message, TrafficRow::Link::Serial);
}

void winMain::serialFrameReceived(const QString &frame)
{
    list(TrafficRow::Direction::Received, TrafficRow::Link::Serial, frame);
    peerIdentified(frame, kViaSerial);
}

void winMain::serialStarFrameReceived(const QString &frame)
{
    list(TrafficRow::Direction::Received, TrafficRow::Link::Serial, frame);
}

void winMain::serialPortLost()
{
    // The adapter went away, and its peer with it (a peer of the local link
    // stays). The port stays the one in use: the watchdog opens it again once
    // its device is back.
    m_lossShown = false;
    if (m_peerOverSerial && !connectedTo.isEmpty()) {
        interpret(Proto::kDisconnect);
    } else if (m_portInUse && !m_serialDevices->names().contains(serialUSB->portName())) {
        setWindowTitle(QStringLiteral("Serial port ") + serialUSB->portName() + QStringLiteral(" not found"));
        m_lossShown = true;
    }
}

void winMain::serialMessagesDropped(int count)
{
    notice(count == 1 ? QStringLiteral("1 message for the controller was dropped: the serial port took no more "
                                       "(the controller was not reading)")
                      : QStringLiteral("%1 messages for the controller were dropped, the oldest first: the serial "
                                       "port took no more (the controller was not reading)")
                            .arg(count));
}

void winMain::updateSerialPorts()
{
    // While the rows are rebuilt no row is selected and nothing opens: the
    // popup would select its first row by itself.
    const QSignalBlocker blocker(pumPoort);
    portinfo.clear();
    pumPoort->clear();
    for (const SerialDeviceInfo &device : m_serialDevices->devices()) {
        pumPoort->addItem(device.name);
        portinfo << device.tooltip();
    }
    pumPoort->setCurrentIndex(-1);
    pumPoort->setEnabled(true);
}

QString winMain::approvedPortName(const QString &name)
{
    return name;
}

void winMain::pumPoort_SelectionChanged(int row)
{
    if (row < 0)
        return;
    m_link.serialDeviceInitialized = false;
    const QString name = pumPoort->itemText(row);
    if (!serialUSB->open(name, settingsShown(pumBaud, pumParity, pumStopbits))) {
        serialOpeningFailed(name);
        return;
    }
    setWindowTitle(QStringLiteral("Serial port ") + name + QStringLiteral(" opened"));
    m_link.serialDeviceInitialized = true;
    m_portInUse = true;
    m_lossShown = false;
    pumPoort->setToolTip(portinfo.value(row));
    // One peer at a time: the new port's peer has yet to identify itself.
    connectedTo.clear();
    updateSpecialInterface(QString(), false);
}

void winMain::pumPoort_Activated(int row)
{
    // Choosing the selected row again changes no selection, so no other
    // handler runs: the port is opened again (after a loss, or with new
    // settings) unless it is in use with the settings shown.
    if (row < 0 || row != pumPoort->currentIndex())
        return;
    if (m_link.serialDeviceInitialized && serialUSB->isOpen() && serialUSB->portName() == pumPoort->itemText(row) &&
        serialUSB->settings() == settingsShown(pumBaud, pumParity, pumStopbits))
        return;
    pumPoort_SelectionChanged(row);
}

void winMain::serialOpeningFailed(const QString &name)
{
    QApplication::beep();
    setWindowTitle(QStringLiteral("Opening serial port ") + name + QStringLiteral(" failed"));
    // The local link, and its peer, go on as before.
    if (m_peerOverSerial)
        connectedTo.clear();
    m_link.serialDeviceInitialized = false;
    m_portInUse = false;
    pumPoort->setCurrentIndex(-1);
}

void winMain::timWatchdog_Action()
{
    if (pumPoort->currentIndex() >= 0 && connectedTo.isEmpty() && m_link.serialDeviceInitialized)
        send(Proto::kProbe);

    // Rebuilt when the devices change, also when one is swapped for another.
    const QStringList present = m_serialDevices->names();
    QStringList rows;
    for (int i = 0; i < pumPoort->count(); ++i)
        rows << pumPoort->itemText(i);
    if (rows != present)
        rebuildPortList();
    reopenLostPort(present);
}

void winMain::rebuildPortList()
{
    updateSerialPorts();
    restoreSettingsPopups();
    const QString saved =
        approvedPortName(m_prefs.GetPrefString(QStringLiteral("serialConnectionName"), Proto::kProbe));
    const int row = pumPoort->findText(saved, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row >= 0) {
        pumPoort->setCurrentIndex(row);
        return;
    }
    pumPoort->setCurrentIndex(-1);
    // An open port stops being used here; a lost one is still waited for.
    if (m_link.serialDeviceInitialized)
        m_portInUse = false;
    m_link.serialDeviceInitialized = false;
    // A peer of the local link has nothing to do with the serial ports.
    if (m_peerOverSerial)
        connectedTo.clear();
    if (saved != Proto::kProbe)
        setWindowTitle(QStringLiteral("Serial port ") + saved + QStringLiteral(" not found"));
}

// A port lost while in use, by a board that reset its USB say, comes back
// under the same name, often before the list has seen it go.
void winMain::reopenLostPort(const QStringList &present)
{
    if (!m_portInUse || m_closed || !m_applicationActive || serialUSB->isOpen())
        return;
    const QString name = serialUSB->portName();
    if (!present.contains(name)) {
        if (!m_lossShown)
            setWindowTitle(QStringLiteral("Serial port ") + name + QStringLiteral(" not found"));
        m_lossShown = true;
        return;
    }
    // A refusal is tried again at the next tick.
    if (serialUSB->reopen())
        portReopened();
}

void winMain::portReopened()
{
    m_link.serialDeviceInitialized = true;
    m_lossShown = false;
    const QString name = serialUSB->portName();
    if (const int row = pumPoort->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive); row >= 0) {
        const QSignalBlocker quiet(pumPoort);
        pumPoort->setCurrentIndex(row);
    }
    // The serial link takes over from the local one, and so does its peer.
    if (!m_peerOverSerial && !connectedTo.isEmpty()) {
        connectedTo.clear();
        updateSpecialInterface(QString(), false);
    }
    setWindowTitle(connectedTo.isEmpty() ? QStringLiteral("Serial port ") + name + QStringLiteral(" opened")
                                         : QStringLiteral("Connected to ") + connectedTo + kViaSerial);
    // The window may have been activated meanwhile and switched the local link on.
    if (m_link.QMXlocalControl)
        m_link.QMXlocalControl->update();
}

bool winMain::FileConnectUSB_Action()
{
    // A port is opened by choosing it in the port list.
    return false;
}

bool winMain::FileDisconnectUSB_Action()
{
    send(Proto::kDisconnect);
    updateSpecialInterface(QString(), false);
    connectedTo.clear();
    m_link.serialDeviceInitialized = false;
    m_portInUse = false;
    setWindowTitle(QStringLiteral("Serial port closed"));
    pumPoort->setCurrentIndex(-1);
    return false;
}

void winMain::applicationDeactivated()
{
    // The port is given up while another program has the focus, so that a
    // firmware uploader or a terminal can use it.
    m_applicationActive = false;
    serialUSB->close();
    m_link.serialDeviceInitialized = false;
}

void winMain::applicationActivated()
{
    m_applicationActive = true;
    if (m_closed || !m_portInUse || serialUSB->isOpen())
        return;
    if (serialUSB->reopen()) {
        portReopened();
        return;
    }
    const QString name = serialUSB->portName();
    if (m_serialDevices->names().contains(name)) {
        serialOpeningFailed(name);
        return;
    }
    // Gone while the focus was elsewhere: waited for at the watchdog's ticks.
    setWindowTitle(QStringLiteral("Serial port ") + name + QStringLiteral(" not found"));
    m_lossShown = true;
}
