// The port settings dialog: both port objects' serial line, port kind and remote IP settings on a
// tab each, and the advanced settings shown from the primary port and applied to both. Nothing
// reaches the ports before OK.
#pragma once

#include <QString>
#include <array>

#include "terminals/portsettings_logic.h"
#include "transfer/querywindow.h"
#include "windowbase/loadedform.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tgx {

class Spinval;

class formPortSettings : public LoadedForm {
  public:
    static constexpr const char* kCaption = "Port Settings";
    formPortSettings(ShellHost& shell, const WindowOptions& options);

    // The controls of one side.
    struct Side {
        QGroupBox* frame = nullptr;
        QComboBox* comboPortNum = nullptr;
        QLabel* labelDevice = nullptr;  // the device the chosen COM number stands for
        QComboBox* comboBaudRate = nullptr;
        QComboBox* comboDataBits = nullptr;
        QComboBox* comboParity = nullptr;
        QComboBox* comboStopBits = nullptr;
        QComboBox* comboDtrEnable = nullptr;
        QComboBox* comboTxMode = nullptr;
        QLineEdit* textTcpRemoteHost = nullptr;
        Spinval* textTcpRemotePort = nullptr;
        QRadioButton* optionUseComPort = nullptr;
        QRadioButton* optionTcpUseIpPort = nullptr;
        QRadioButton* optionTcpUseNvxPort = nullptr;
        int32_t remotePort = 0;  // primaryRemotePort, secondaryRemotePort
    };

    QTabWidget* tabPortSettings = nullptr;
    Side primary;
    Side secondary;
    QGroupBox* frameAdvancedSettings = nullptr;
    QCheckBox* checkIgnoreDCD = nullptr;
    Spinval* textDcdTimeout = nullptr;
    Spinval* textSyncChar = nullptr;
    Spinval* textEscChar = nullptr;
    Spinval* textCtsTimeout = nullptr;
    Spinval* textIpResponseInterval = nullptr;
    QComboBox* comboDmpBaudrate = nullptr;
    QPushButton* buttonSwap = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;

    void DisplayPortSettings();
    void UpdateChanges();
    void EnableTabFrames();
    void EnablePrimaryPortFields() { enableSideFields(primary); }
    void EnableSecondaryPortFields() { enableSideFields(secondary); }
    void buttonOk_Click();
    void buttonCancel_Click() { Unload(); }
    void buttonSwap_Click();
    void checkIgnoreDCD_Click();

    // What the controls hold now, and what the last fill showed.
    PortSettingsValues values() const;
    const PortSettingsValues& shownValues() const { return shown_; }

  protected:
    void load() override { DisplayPortSettings(); }
    void unloaded() override { shell_.DisplayComPorts(); }

  private:
    Side buildSide(const char* prefix, const char* note);
    void showSide(Side& side, const PortSide& values);
    PortSide sideValues(const Side& side) const;
    void enableSideFields(Side& side);
    void showDevice(Side& side);
    void remotePortChanged(Side& side);

    PortSettingsValues shown_;
    // The seconds fields' texts after the fill (DCD, CTS, IP response).
    std::array<QString, 3> shownTexts_;
    bool filling_ = false;
};

// The dialog's tool-window entry: a swap of the ports refreshes it while it is open.
class PortSettingsWindow : public QueryWindow<formPortSettings> {
  public:
    using QueryWindow<formPortSettings>::QueryWindow;
    void UpdateChanges() override {
        if (loaded()) window()->UpdateChanges();
    }
};

}  // namespace tgx
