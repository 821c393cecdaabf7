// SPDX-License-Identifier: MIT
#pragma once

#include "core/PanelCore.h"
#include "windows/Pictures.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <memory>

class CodeOverlay;
class CodesheetSwitch;
class MenuBar1;
class MenuEnabling;
class PanelMirror;
class QAbstractButton;
class winAbout;
class SerialDevice;
class SerialDeviceList;
class PanelCanvas;
class QButtonGroup;
class TrafficActions;
class TrafficModel;
class TrafficView;

namespace PanelLayout {
struct Control;
}

// The main window: the cabinet panel built from its layout table, the menu
// bar, the code overlay and sheet, and About. It shows the panel's core
// (PanelCore) and forwards what the user does to it; the panel's logic lives
// there.
class winMain : public QMainWindow
{
    Q_OBJECT
public:
    // With the system's serial ports.
    explicit winMain(QWidget *parent = nullptr);
    // With the serial port and device list given (tests use fakes).
    winMain(std::unique_ptr<SerialDevice> serialDevice, std::unique_ptr<SerialDeviceList> serialDevices,
            QWidget *parent = nullptr);
    explicit winMain(std::unique_ptr<PanelCore> core, QWidget *parent = nullptr);
    ~winMain() override;

    PanelCore &core() { return *m_core; }

    // What the command line asks of this run; given before opening().
    void setStartOptions(const StartOptions &options) { m_core->setStartOptions(options); }
    const StartOptions &startOptions() const { return m_core->settings().startOptions(); }

    // Runs once after the controls exist and before the window is first shown.
    void opening();

    // The single exit for commands and the single entry for messages that
    // reach the panel, as the core has them.
    void send(const QString &command) { m_core->router().send(command, TrafficRow::Origin::User); }
    void handleReceived(const QString &message) { m_core->router().handleReceived(message); }
    void updateSpecialInterface(const QString &name, bool on) { m_core->session().updateSpecialInterface(name, on); }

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
    void pumPoort_SelectionChanged(int row) { m_core->ports().pumPoort_SelectionChanged(row); }
    void timWatchdog_Action() { m_core->ports().timWatchdog_Action(); }
    void updateSerialPorts() { m_core->ports().updateSerialPorts(); }
    static QString approvedPortName(const QString &name) { return SerialPortController::approvedPortName(name); }

    XMLPreferences &preferences() { return m_core->settings().preferences(); }
    TrafficModel *trafficModel() const;
    TrafficView *trafficView() const { return lbComm; }
    // The traffic list's time column, switched by the user: kept in the preferences.
    void setTrafficTimeColumn(bool shown);
    // The traffic list's context menu, copying and saving.
    TrafficActions *trafficActions() const { return m_trafficActions; }
    // The file every listed row is written to, or empty.
    QString trafficLogFile() const { return m_core->traffic().logFile(); }

    // Visibility of the game buttons from before the code overlay was shown.
    bool onthEvenOdd = false;
    bool onthBtnBump = false;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildPanel();
    QWidget *createControl(const PanelLayout::Control &control, QWidget *parent);
    void connectControl(const PanelLayout::Control &control, QWidget *widget);
    void buildMenu();
    void connectCore();
    // A menu is about to show: the File items' enabling rules.
    void MenuBar1_EnableMenuItems();
    void activated();
    void closing();

    // Control handlers.
    void btnHole_Pressed(int index);
    void btnClear_Pressed();
    void btnAsciiHex_Pressed();

    // The core's status, as the title.
    void showStatus(const LinkStatus &status);
    void applyTitle();

    std::unique_ptr<PanelCore> m_core;
    Pictures m_pictures;
    MenuBar1 *m_menuBar = nullptr;
    std::unique_ptr<MenuEnabling> m_menuEnabling;
    std::unique_ptr<CodeOverlay> m_codeOverlay;
    std::unique_ptr<CodesheetSwitch> m_codesheet;
    QPointer<winAbout> m_about;
    TrafficActions *m_trafficActions = nullptr;
    std::unique_ptr<PanelMirror> m_mirror;
    // The title changes at most once a screen frame, the last status winning.
    QString m_title;
    QTimer m_titleFrame;

    QWidget *m_panel = nullptr;
    QButtonGroup *m_holes = nullptr;
    QWidget *btnBump = nullptr;
    QWidget *btnBallboardOpenOdd = nullptr;
    QWidget *btnBallboardOpenEven = nullptr;
    QAbstractButton *btnAsciiHex = nullptr;
    TrafficView *lbComm = nullptr;
    PanelCanvas *cnvCodepict = nullptr;
};
