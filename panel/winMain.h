// SPDX-License-Identifier: MIT
#pragma once

#include "app/StartOptions.h"
#include "link/LinkHost.h"
#include "link/Pelvoran.h"
#include "prefs/XMLPreferences.h"
#include "traffic/TrafficRow.h"
#include "windows/Pictures.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <memory>

class CodeOverlay;
class CodesheetSwitch;
class MenuBar1;
class MenuEnabling;
class OvalButton;
class winAbout;
class SerialDevice;
class SerialDeviceList;
class clsSerialUSB;
class PanelCanvas;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TrafficActions;
class TrafficLog;
class TrafficModel;
class TrafficView;

namespace PanelLayout {
struct Control;
}

// The main window: the cabinet panel, the single exit for commands (send) and
// the single entry for messages that reach the panel (handleReceived).
class winMain : public QMainWindow, public LinkHost
{
    Q_OBJECT
public:
    // With the system's serial ports.
    explicit winMain(QWidget *parent = nullptr);
    // With the serial port and device list given (tests use fakes).
    winMain(std::unique_ptr<SerialDevice> serialDevice, std::unique_ptr<SerialDeviceList> serialDevices,
            QWidget *parent = nullptr);
    ~winMain() override;

    // What the command line asks of this run; given before opening().
    void setStartOptions(const StartOptions &options) { m_startOptions = options; }
    const StartOptions &startOptions() const { return m_startOptions; }

    // Runs once after the controls exist and before the window is first shown.
    void opening();

    void send(const QString &command) override;
    void handleReceived(const QString &message) override;
    void handleReceivedBytes(const QString &message) override;
    void setLinkTitle(const QString &title) override;
    void notice(const QString &text) override;
    void updateSpecialInterface(const QString &name, bool on);

    // "Open local connection" and "Close local connection".
    bool FileConnectlocal_Action();
    bool FileDisconnectlocal_Action();
    // "Open Serial port" and "Close Serial port".
    bool FileConnectUSB_Action();
    bool FileDisconnectUSB_Action();
    // The Help menu; "Updates..." runs HelpAbout_Action too.
    bool HelpHelp_Action();
    bool HelpShowcodesheet_Action();
    bool HelpShowcodeoverlay_Action();
    bool HelpAbout_Action();
    // Edit > Copy: the traffic list's selected row, while the list has the focus.
    bool EditCopy_Action();
    // Edit > Find: the traffic list's find bar.
    bool EditFind_Action();

    // The serial port's list, its choice and the watchdog.
    void pumPoort_SelectionChanged(int row);
    // A row chosen by the user, also the one already selected.
    void pumPoort_Activated(int row);
    void timWatchdog_Action();
    void updateSerialPorts();
    static QString approvedPortName(const QString &name);
    // A single-character message cut from the serial input.
    void handleMessage(const QString &message);

    // The application lost or regained the user's focus.
    void applicationDeactivated();
    void applicationActivated();

    Pelvoran &link() { return m_link; }
    XMLPreferences &preferences() { return m_prefs; }
    TrafficModel *trafficModel() const { return m_traffic; }
    TrafficView *trafficView() const { return lbComm; }
    // The traffic list's time column, switched by the user: kept in the preferences.
    void setTrafficTimeColumn(bool shown);
    // The traffic list's context menu, copying and saving.
    TrafficActions *trafficActions() const { return m_trafficActions; }
    // The file every listed row is written to, or empty.
    QString trafficLogFile() const;

    // Details of the serial ports, one entry per row of the port popup.
    QStringList portinfo;
    // A partial ballboard opening was just made: the next "h" is ignored.
    bool neglectOpenBB = false;
    // The identity token of the peer as received, or empty.
    QString connectedTo;
    // Visibility of the game buttons from before the code overlay was shown.
    bool onthEvenOdd = false;
    bool onthBtnBump = false;

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPanel();
    QWidget *createControl(const PanelLayout::Control &control, QWidget *parent);
    void connectControl(const PanelLayout::Control &control, QWidget *widget);
    void placeAnchoredControls();

    void activated();
    void closing();
    void buildMenu();
    // A menu is about to show: the File items' enabling rules.
    void MenuBar1_EnableMenuItems();

    // Control handlers.
    void btnHole_Pressed(int index);
    void testButton_Pressed(const QString &command);
    void partialOpening_Pressed(const QString &command);
    void knob_MouseDown(const QPoint &position);
    void btnClear_Pressed();
    void btnAsciiHex_Pressed();

    void restoreSettingsPopups();
    // The traffic list's bound and time column, from the preferences and the command line.
    void restoreTrafficSettings();
    void startTrafficLog();
    void logRows(int first, int last);
    void storeSettings();
    void releaseHoles(int first, int step);
    // latin1: a local line that was not UTF-8, one character a byte.
    void list(TrafficRow::Direction direction, TrafficRow::Link link, const QString &message,
              TrafficRow::Origin origin = TrafficRow::Origin::Auto, bool latin1 = false);
    // A message handed to the panel over a link, or by its own test buttons;
    // latin1: a local line that was not UTF-8, one character a byte.
    void receive(const QString &message, TrafficRow::Link link, bool latin1 = false);
    void receiveFromPanel(const QString &command);
    void listAndInterpret(const QString &message, TrafficRow::Link link, bool latin1 = false);
    // A peer named itself: `how` ends the title (" locally", " via serialUSB").
    void peerIdentified(const QString &token, const QString &how);
    void interpret(const QString &message);
    void serialFrameReceived(const QString &frame);
    void serialStarFrameReceived(const QString &frame);
    void serialPortLost();
    void serialOpeningFailed(const QString &name);
    void serialMessagesDropped(int count);
    void rebuildPortList();
    void reopenLostPort(const QStringList &present);
    void portReopened();

    Pelvoran m_link;
    StartOptions m_startOptions;
    XMLPreferences m_prefs;
    Pictures m_pictures;
    MenuBar1 *m_menuBar = nullptr;
    std::unique_ptr<MenuEnabling> m_menuEnabling;
    std::unique_ptr<CodeOverlay> m_codeOverlay;
    std::unique_ptr<CodesheetSwitch> m_codesheet;
    QPointer<winAbout> m_about;
    // The closing has written the preferences: a code sheet closed later writes them again.
    bool m_closed = false;
    TrafficModel *m_traffic = nullptr;
    TrafficActions *m_trafficActions = nullptr;
    // Logging: the command line's file, else the preference's; none when empty.
    std::unique_ptr<TrafficLog> m_trafficLog;
    // Set while the panel sends on its own (answers, the closing notice): those rows are not the user's.
    bool m_sendingAutomatically = false;

    QWidget *m_panel = nullptr;
    QWidget *rectPF = nullptr;
    std::array<QPushButton *, 26> btnHole{}; // index 1 to 25
    QButtonGroup *m_holes = nullptr;
    OvalButton *ovYellowROlight = nullptr;
    OvalButton *ovRedROlight = nullptr;
    OvalButton *ovTurningKnop = nullptr;
    QLabel *stBalnr = nullptr;
    QLabel *stVersioninfo = nullptr;
    QPushButton *btnBump = nullptr;
    QPushButton *btnBallboardOpen = nullptr;
    QPushButton *btnBallboardOpenOdd = nullptr;
    QPushButton *btnBallboardOpenEven = nullptr;
    QPushButton *btnAsciiHex = nullptr;
    TrafficView *lbComm = nullptr;
    QComboBox *pumPoort = nullptr;
    QComboBox *pumBaud = nullptr;
    QComboBox *pumParity = nullptr;
    QComboBox *pumStopbits = nullptr;
    PanelCanvas *cnvCodepict = nullptr;
    QTimer *timWatchdog = nullptr;
    clsSerialUSB *serialUSB = nullptr;
    std::unique_ptr<SerialDeviceList> m_serialDevices;
    // The port last opened is the one in use: opened again with its settings
    // when the focus returns and, once lost, at each watchdog tick while its
    // device is there. "Close Serial port", a failed choice and the closing
    // of the window end this.
    bool m_portInUse = false;
    bool m_applicationActive = true;
    // The title has said that the lost port is not found.
    bool m_lossShown = false;
    // The peer named itself over the serial port, not over the local link.
    bool m_peerOverSerial = false;
};
