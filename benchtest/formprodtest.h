// The Production Test window: a modem tuned point by point on the production test record. The
// deck type, range and frequency pair (Low, Mid, High) choose a point of the record's radio plan,
// with chosen receive and transmit offsets; the power, modulation, front-end and FC adjusts are held
// per point, and F10 programs the tuned values into the modem.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>

#include "benchtest/benchengine.h"
#include "benchtest/benchpanels.h"
#include "editors/dacvals_logic.h"
#include "testmode/testmodeform.h"
#include "transfer/querywindow.h"

namespace tgx {

class Spinval;

class formProdTest : public TestModeForm<BenchHost> {
  public:
    formProdTest(ShellHost& shell, const WindowOptions& options);
    ~formProdTest() override;

    static inline int16_t lastPortNumber = 0;

    BenchTestEngine engine{*this, port(), false};
    bool controlsReady = false;
    int16_t pairIndex = 1;
    int32_t rxOffsetHz = 0, txOffsetHz = 0;

    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    QComboBox* comboFreqPair = nullptr;
    QComboBox* comboBandwidth = nullptr;
    QComboBox* comboRxOffset = nullptr;
    QComboBox* comboTxOffset = nullptr;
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
    QCheckBox* checkDiagEn = nullptr;
    QCheckBox* checkPeakAndRevPwr = nullptr;
    QCheckBox* checkDbmPwr = nullptr;
    DiagPanel diags;
    LevelPanel level;
    QWidget* ddeStrip = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    bool Form_KeyDown(int keyCode, int shift);
    void buttonDirectDac_Click();
    void buttonClose_Click() { engine.sendStationReset(); }
    void comboFreqPair_Click();
    void comboRadioType_Click();
    void comboRadioRange_Click();
    void comboRxOffset_Click();
    void comboTxOffset_Click();
    void comboTransmitMode_Click();
    void UpdateDacValues();
    // F10: the tuned values into the modem through the Parms Read/Write window.
    void saveTuneSettings();
    // The window counts as wide (the wide-band alternatives are adjusted).
    bool wide() const;
    int32_t selectedPoint() const { return SelectedItemData(comboFreqPair, 255); }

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
    void retune();
    void parameterBlock(AdjustCommand command);
    void adjustSent(AdjustOption option);
    void storePointValues(int point);
};

// The tool-window entry; the DAC values window tells it of new defaults.
class ProdTestWindow : public QueryWindow<formProdTest>, public DacValuesPeer {
  public:
    using QueryWindow::QueryWindow;
    void UpdateDacValues() override {
        if (formProdTest* w = window(); w && w->loaded()) w->UpdateDacValues();
    }
};

}  // namespace tgx
