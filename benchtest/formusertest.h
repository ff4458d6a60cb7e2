// The user test window: the modem's selected channel with its frequencies, the test transmit modes
// (F5 on, F6 off), the level reading and the diagnostics, and Close, which ends the test by
// resetting the modem.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <array>

#include "benchtest/benchwindow.h"
#include "benchtest/usertest_logic.h"
#include "controls/numfield/spinval.h"
#include "diagnostics/leveldisplay.h"
#include "windowbase/fielddrag.h"

namespace tgx {

struct UserTestMemory : WindowMemory {
    int16_t lastPortNumber = 0;
};

class formUserTest : public ModemForm<UserTestHost>, public ParmsReceiver {
  protected:
    // Before the logic, which keeps a reference into it.
    UserTestMemory& memory_;

  public:
    static constexpr const char* kCaption = "User Test";
    formUserTest(ShellHost& shell, UserTestMemory& memory);

    UserTestLogic logic{*this, port(), memory_.lastPortNumber};

    QComboBox* comboSelectedChan = nullptr;
    Spinval* textRxFreq = nullptr;
    Spinval* textTxFreq = nullptr;
    QComboBox* comboTransmitMode = nullptr;
    QPushButton* buttonProgSelectedChan = nullptr;
    QPushButton* buttonClose = nullptr;
    QCheckBox* checkDbmPwr = nullptr;
    QCheckBox* checkPeakAndRevPwr = nullptr;
    QLabel* labelXcvrStatus = nullptr;
    QLabel* labelTitleLevel = nullptr;
    QLabel* labelCurrentLevel = nullptr;
    QProgressBar* panelCurrentLevel = nullptr;
    QLabel* labelUnitId = nullptr;
    QLabel* labelRssiLevel = nullptr;
    QLabel* labelBatteryVoltage = nullptr;
    QLabel* labelTemperature = nullptr;
    QLabel* labelFwdPwr = nullptr;
    QLabel* labelRevPwr = nullptr;
    QLabel* labelAnalog1 = nullptr;
    QLabel* labelAnalog2 = nullptr;
    QLabel* labelPreambleGood = nullptr;
    QLabel* labelPreambleTotal = nullptr;
    QTimer* timerDiagnostics = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    void Form_Activate();

    // CommCallbacks
    void RxDmpData(int rxDmpIndex) override;
    void RxDsrChange(bool& dsrFlag) override { logic.RxDsrChange(dsrFlag); }
    // ParmsReceiver
    void UpdateParms(bool& parmsWereFound, bool& typeMismatch) override;

    // UserTestHost
    void fetchCurrentParms() override;
    int selectedChannel() const override { return std::max(comboSelectedChan->currentIndex(), 0); }
    int transmitMode() const override { return comboTransmitMode->currentData().toInt(); }
    bool peakAndRevPwr() const override { return checkPeakAndRevPwr->isChecked(); }
    bool dbmPwr() const override { return checkDbmPwr->isChecked(); }
    void showChannel(int index, const RadioParms& parms, bool sixteenChannels) override;
    void resetLevelDisplay(bool transmitting) override;
    void showLevel(const std::string& reading, int16_t percent) override;
    void showDiagValues(const DiagValues& values) override;
    void forgetPowerReadings() override;
    void showNoRecord() override;
    // The transmitter keyed, a request awaiting its answer, or the poll of the modem's readings, which
    // runs while the window is in front (unless switched off), between two requests too.
    bool portRunUnderWay() const override {
        return logic.txKeyed || (logic.pollingEnabled && timeRuns()) || ModemForm::portRunUnderWay();
    }

  protected:
    void unloading() override { logic.unkeyBeforeClosing(); }
    void endWorkOnQuit() override { logic.endTestOnQuit(); }
    // The close box ends the test: the modem is reset first and the window closes once that is done.
    bool closeBoxWaits() override;

  private:
    void showFrequencies(int index);
    // The list shows `index` (none outside 0..15) without it counting as the person's pick.
    void showListedChannel(int index);
    bool filling_ = false;
    // The channel the list shows: the modem's, or the one last picked.
    int channelShown_ = -1;
    // What the frequency fields show with no modem's record: the value they are laid out with.
    QString noFrequencyText_;
    std::array<QLabel*, 10> diagReadings_{};
    LevelDisplay level_;
};

using UserTestWindow = KeptWindow<formUserTest, UserTestMemory>;

}  // namespace tgx
