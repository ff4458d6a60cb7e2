// The Engineer Test window: one modem on the primary port in test mode, driven by hand with free
// frequencies, a chosen deck model and synthesizer, keying in four transmit modes, nine adjust
// values stepped or typed, and the diagnostics and current reading; also driven over, or driving,
// the remote-control link of topic "EngTest".
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>

#include "benchtest/benchengine.h"
#include "benchtest/benchpanels.h"
#include "benchtest/remotecommands.h"
#include "testmode/testmodeform.h"
#include "transfer/querywindow.h"
#include "tuning/remotelink.h"

namespace tgx {

class Spinval;

class formEngTest : public TestModeForm<BenchHost> {
  public:
    formEngTest(ShellHost& shell, const WindowOptions& options);
    ~formEngTest() override;

    // The frequencies the window showed when it last closed (Hz), kept for the run and in the
    // settings file.
    static inline int32_t engTestRxFreq = 450000000;
    static inline int32_t engTestTxFreq = 450000000;
    static inline int16_t lastPortNumber = 0;

    BenchTestEngine engine{*this, port(), true};
    RemoteLink link{kEngTestTopic};

    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    Spinval* textRxFreq = nullptr;
    Spinval* textTxFreq = nullptr;
    QRadioButton* optionSa7025Synth = nullptr;
    QRadioButton* optionSa7026Synth = nullptr;
    QScrollBar* scrollRssiThreshold = nullptr;
    QLabel* labelRssiThreshold = nullptr;
    QComboBox* comboTransmitMode = nullptr;
    AdjustPanel adjust;
    Spinval* textDirectDac = nullptr;
    QPushButton* buttonDirectDac = nullptr;
    QPushButton* buttonClose = nullptr;
    QCheckBox* checkTest = nullptr;
    QCheckBox* checkDiagEn = nullptr;
    QCheckBox* checkPeakAndRevPwr = nullptr;
    QCheckBox* checkDbmPwr = nullptr;
    QCheckBox* checkDdeEnable = nullptr;
    DiagPanel diags;
    LevelPanel level;
    QLabel* labelDdeSrc = nullptr;
    QLabel* labelDdeDst = nullptr;
    QLabel* labelTest = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    // The key handler that sees every key first; true when the key was consumed. The remote
    // commands call it too, with shift 256 (no modifier).
    bool Form_KeyDown(int keyCode, int shift);
    void buttonDirectDac_Click();
    void buttonClose_Click() { engine.sendStationReset(); }
    void optionSa7025Synth_Click();
    void optionSa7026Synth_Click();
    void comboTransmitMode_Click();
    void checkDdeEnable_Click();
    // A text the remote-control link received (the destination label's change).
    void remoteCommands(const std::string& text);

    // BenchHost
    void fillTuneRecord(TuneParms& tune, bool newDacValues) override;
    void takeParms(TuneParms& tune, const RadioParms& parms) override;
    void showAdjustValues() override;
    void showTransmitter(bool txOn) override;
    void showDiagnostics(const DiagValues& diag) override { diags.show(diag, checkDbmPwr->isChecked()); }
    void showLevel(const std::string& text, int16_t percent) override { level.show(text, percent); }
    bool diagEnabled() const override { return checkDiagEn->isChecked(); }
    bool peakAndRevPwr() const override { return checkPeakAndRevPwr->isChecked(); }
    bool dbmPwr() const override { return checkDbmPwr->isChecked(); }
    int32_t transmitMode() const override { return SelectedItemData(comboTransmitMode, 1); }
    void readingTaken(Reading reading, float shown, const std::string& messageText) override;
    bool pollThroughLink(const char* command) override;

  protected:
    void activated() override { engine.activate(); }
    void responseTimeout() override { engine.onTimeout(); }
    void diagnosticsTick() override { engine.onPoll(); }
    void received(const DmpMessage& message) override { engine.onMessage(message); }
    void dsrChanged(bool dsr) override { engine.dsrChanged(dsr); }
    void parmsArrived(bool found) override { engine.updateParms(found); }
    void unloading() override;
    void endWorkOnQuit() override { engine.protocol.leaveOnQuit(); }
    bool closeBoxEndsWorkFirst() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void stepSelected(int16_t step);
    void adjustSent(AdjustOption option);
    void showLink();
};

// The tool-window entry: the position and the two frequencies of section "Engineer Window".
class EngTestWindow : public QueryWindow<formEngTest> {
  public:
    using QueryWindow::QueryWindow;
    void show(const WindowOptions& options) override {
        shown_ = true;
        QueryWindow::show(options);
    }
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override;
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override;

  private:
    bool shown_ = false;
};

}  // namespace tgx
