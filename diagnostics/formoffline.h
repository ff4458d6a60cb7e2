// The Offline Diagnostics window: polls the local modem, a remote unit or the whole diagnostics ID
// list for its readings, keys transmitters (F5, F6), shows the local level reading, switches a unit's
// external outputs and saves a report. Thin over OfflineLogic.
#pragma once

#include <array>
#include <string>

#include "diagnostics/leveldisplay.h"
#include "diagnostics/offline_logic.h"
#include "link/requestengine.h"
#include "windowbase/modemform.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tgx {

class Spinval;
class OfflineWindow;

class formOffLine : public ModemForm<OfflineHost>, public ParmsReceiver {
  public:
    static constexpr const char* kCaption = "Offline Diagnostics";
    formOffLine(ShellHost& shell, OfflineWindow& entry);

    OfflineLogic logic{*this, port()};

    QRadioButton *optionLocal = nullptr, *optionRemote = nullptr, *optionRemoteSelected = nullptr,
                 *optionRemoteList = nullptr;
    Spinval* textLocalId = nullptr;
    QComboBox* comboRemoteIDs = nullptr;
    QPushButton *buttonDiagsRead = nullptr, *buttonDiagsStop = nullptr, *buttonSave = nullptr,
                *buttonClose = nullptr;
    QLabel *labelUnitId = nullptr, *labelRssiLevel = nullptr, *labelBatteryVoltage = nullptr,
           *labelTemperature = nullptr, *labelFwdPwr = nullptr, *labelRevPwr = nullptr,
           *labelPreambleGood = nullptr, *labelPreambleTotal = nullptr, *labelTxTimeout = nullptr,
           *labelExt1 = nullptr, *labelExt2 = nullptr, *labelXcvrStatus = nullptr, *labelTitleLevel = nullptr,
           *labelCurrentLevel = nullptr, *labelHelpF5 = nullptr, *labelHelpF6 = nullptr,
           *labelTxMode = nullptr;
    QCheckBox *checkExt1OutputOn = nullptr, *checkExt2OutputOn = nullptr, *checkDbmPwr = nullptr,
              *checkPeakAndRevPwr = nullptr, *checkDiagEn = nullptr;
    QComboBox* comboTransmitMode = nullptr;
    QProgressBar *panelCurrentLevel = nullptr, *panelProgress = nullptr;
    QTimer* timerDiagnostics = nullptr;
    QTimer* timerTxDisplay = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    void Form_Activate();
    void Form_Deactivate();
    void timerResponse_Timer();
    void buttonSave_Click();
    void keyF5() {
        if (!logic.nvxLink()) logic.keyTransmitter();
    }
    // F6 asks the line as a press: under another run's hold it would unkey that run's modem.
    void keyF6() {
        if (!logic.nvxLink()) asPersonAsked([this] { logic.unkeyTransmitter(); });
    }

    void RxDmpData(int rxDmpIndex) override;
    void RxDsrChange(bool& dsrFlag) override;
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;
    // Besides its requests, polls and keying, the window polls its modem's level while it is in
    // front, between two requests too, unless that poll is switched off or the link is NVX: moved to
    // another modem it would show one modem's readings beside another's.
    bool portRunUnderWay() const override;

    // OfflineHost
    void startTxDisplayTimer(int64_t intervalMs) override;
    void stopTxDisplayTimer() override;
    void fetchCurrentParms() override;
    void showUnit(const OfflineUnitRecord& record) override;
    void clearUnitDisplay() override;
    void setProgress(int percent) override;
    void setBusy(bool busy) override;
    void setXcvrStatus(const std::string& text) override;
    void resetLevelDisplay(bool transmitting) override;
    void showLevel(const std::string& reading, int percent) override;
    void remoteListChanged() override;
    void selectRemote(int index) override;

  protected:
    bool closeBoxWaits() override;

  private:
    void unloading() override;
    void syncInputs();
    void optionsChanged();
    // A tick of an external output's box: the press asks the line first.
    void extClicked(QCheckBox* box, void (OfflineLogic::*clicked)());

    OfflineWindow& entry_;
    LevelDisplay level_;
};

class OfflineWindow : public FormEntry<formOffLine> {
  public:
    explicit OfflineWindow(ShellHost& shell) : FormEntry(shell) {}
    ~OfflineWindow() override { unload(); }
    void show(const WindowOptions& options) override;
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

    std::string offlineFileName;
    WindowPlace place;
    bool openedThisRun = false;
};

}  // namespace tgx
