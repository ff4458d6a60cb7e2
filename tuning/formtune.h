// The Tune Radio window: thin over TuneLogic. The deck controls describe the modem to tune (and,
// in production mode, the defaults a new modem is given); the sixteen check boxes choose the tests;
// the step screen tells the operator what to connect and what to trim with the Page keys.
#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "editors/dacvals_logic.h"
#include "testmode/testmodeform.h"
#include "testmode/testmodeframe.h"
#include "transfer/formparmsrdwr.h"
#include "tuning/remotelink.h"
#include "tuning/remotetexts.h"
#include "tuning/tune_logic.h"
#include "windowbase/keptwindow.h"

namespace tgx {

class Spinval;

// What the window keeps from one opening to the next, for the whole run.
struct TuneMemory : WindowMemory {
    TuneSelection selection;
    TuneLevels levels;

    void restore(const std::string& fileName, const std::string& section) override;
    void save(const std::string& fileName, const std::string& section) const override;
};

class formTune : public TestModeForm<TuneHost>, public ProgCompleteReceiver {
  public:
    static constexpr const char* kCaption = "Tune Radio";
    formTune(ShellHost& shell, TuneMemory& memory);
    ~formTune() override;

    TuneLogic logic{*this, port()};

    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    QComboBox* comboChanBandwidth = nullptr;
    QWidget* pictureSa702xSynth = nullptr;
    QRadioButton* optionSa7025Synth = nullptr;
    QRadioButton* optionSa7026Synth = nullptr;
    QWidget* pictureRxHighLow = nullptr;
    QRadioButton* optionLoRxBand = nullptr;
    QRadioButton* optionHiRxBand = nullptr;
    QComboBox* comboRxOffset = nullptr;
    QComboBox* comboTxOffset = nullptr;
    Spinval* textShortID = nullptr;
    QGroupBox* frameTxTuneTests = nullptr;
    QGroupBox* frameRxTuneTests = nullptr;
    QGroupBox* frameVerifyTuneTests = nullptr;
    std::array<QCheckBox*, kTuneTestCount> checkTests{};
    QLabel* labelTestTitle = nullptr;
    QLabel* labelTestDirections = nullptr;
    QLabel* labelTestDescription = nullptr;
    QLabel* labelCurrentAdj = nullptr;
    QLabel* labelCurrentAdjValue = nullptr;
    QLabel* labelCurrentDiag = nullptr;
    QLabel* labelCurrentDiagValue = nullptr;
    QLabel* labelTemperature = nullptr;
    QLabel* labelBatteryVoltage = nullptr;
    QLabel* labelTestState = nullptr;
    QLabel* labelTestIndex = nullptr;
    QPushButton* buttonStart = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonNext = nullptr;
    QPushButton* buttonPrevious = nullptr;
    QPushButton* buttonClose = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    // The Page keys and F7, whichever control has the focus; true when the key was consumed.
    bool Form_KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void buttonClose_Click() { logic.close(); }
    // The modem is held in test mode for the tuning run.
    bool portRunUnderWay() const override {
        return logic.protocol.testUnderWay() || TestModeForm::portRunUnderWay();
    }
    const TestModeProtocol& testProtocol() const override { return logic.protocol; }
    void comboRadioType_Click();
    void comboRadioRange_Click();
    void optionSynth_Click();
    void comboRxOffset_Click();
    void comboTxOffset_Click();
    void UpdateDacValues() { logic.updateDacValues(dacDefaults); }

    // ProgCompleteReceiver
    void ProgrammingComplete(bool& programCompleted) override {
        if (loaded_) logic.programmingComplete(programCompleted);
    }

    // TuneHost
    void showScreen(const TuneStepScreen& screen) override;
    void showStepNumbers(int32_t step, int32_t testIndex) override;
    void showAdjustValue(int16_t value) override;
    void showReading(const std::string& text) override;
    void showDiagnostics(const DiagValues& diag) override;
    void setDescription(const std::string& text) override;
    void appendDescription(const std::string& text) override;
    void enableStepButtons(bool enabled) override;
    void focusOk() override;
    bool testSelected(int index) const override;
    TuneDeckChoice deckChoice() const override;
    void showModemDeck(const RadioParms& parms) override;
    bool dsr() const override;
    bool dsrFailureTold() const override { return port_ && port_->RetryFailureTold(); }
    bool askYesNo(const std::string& question) override;
    void message(const std::string& text) override;
    void showDacValues() override;
    bool programParms(const RadioParms& parms, ParmsRdWrMode mode, int32_t nvxShortId) override;
    void showPacketTest() override;
    void displayFilenames() override { shell_.DisplayFilenames(); }
    void reactivate() override { Form_Activate(); }

  protected:
    void activated() override;
    void responseTimeout() override { logic.onTimeout(); }
    void diagnosticsTick() override { logic.onPoll(); }
    void received(const DmpMessage& message) override { logic.onMessage(message); }
    void dsrChanged(bool dsr) override { logic.dsrChanged(dsr); }
    void parmsArrived(bool found) override { logic.updateParms(found); }
    void unloading() override;
    void endWorkOnQuit() override { logic.protocol.leaveOnQuit(); }
    bool closeBoxWaits() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void selectDeck(const RadioParms& parms);
    void fillBandwidths();
    void setTestEnabled(int index, bool enabled);

    TuneMemory& memory_;
    // The check state of the TCXO and mod balance tests while a wide-band deck disables them.
    std::array<std::optional<bool>, kTuneTestCount> checkedBeforeWideBand_{};

    // ---- the remote-control link (topic "Tune"): a partner starts the run, presses OK and trims
  public:
    RemoteLink link{kTuneTopic};
    QCheckBox* checkDdeEnable = nullptr;
    QLabel* labelDdeSrc = nullptr;
    QLabel* labelDdeDst = nullptr;
    QLabel* labelTest = nullptr;
    // The number the answers carry; 0 at load.
    int16_t ddeCommandCount = 0;
    void checkDdeEnable_Click() { link.setEnabled(checkDdeEnable->isChecked()); }

  private:
    void buildRemoteLink(QBoxLayout* layout);
    void loadRemoteLink();
    void remoteCommands(const std::string& text);
    void showLink();
};

// The tool-window entry: keeps the window's position, test selection, offsets and "tune.ini"
// levels for the whole run; the DAC values window tells it of new defaults.
class TuneWindow : public KeptWindow<formTune, TuneMemory>, public DacValuesPeer {
  public:
    using KeptWindow::KeptWindow;
    // DacValuesPeer
    void UpdateDacValues() override {
        if (window_ && window_->loaded()) window_->UpdateDacValues();
    }
    bool displayQ657Dacs() const override { return window_ && window_->logic.displayQ657Dacs; }
    bool displayQ647Dacs() const override { return window_ && window_->logic.displayQ647Dacs; }
};

}  // namespace tgx
