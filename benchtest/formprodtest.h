// The Production Test window: a modem tuned point by point on the production test record. The
// deck type, range and frequency pair (Low, Mid, High) choose a point of the record's radio plan,
// with chosen receive and transmit offsets; the power, modulation, front-end and FC adjusts are held
// per point, and F10 programs the tuned values into the modem.
#pragma once

#include <QComboBox>

#include "benchtest/benchtestform.h"
#include "editors/dacvals_logic.h"

namespace tgx {

class formProdTest : public BenchTestForm {
  public:
    static constexpr const char* kCaption = "Production Test";
    formProdTest(ShellHost& shell, BenchTestMemory& memory);

    int16_t pairIndex = 1;
    int32_t rxOffsetHz = 0, txOffsetHz = 0;

    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    QComboBox* comboFreqPair = nullptr;
    QComboBox* comboBandwidth = nullptr;
    QComboBox* comboRxOffset = nullptr;
    QComboBox* comboTxOffset = nullptr;
    QWidget* ddeStrip = nullptr;

    bool Form_KeyDown(int keyCode, int shift) override;
    void comboFreqPair_Click();
    void comboRadioType_Click();
    void comboRadioRange_Click();
    void comboRxOffset_Click();
    void comboTxOffset_Click();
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

  protected:
    void loadControls() override;
    int16_t* adjustValue(AdjustOption option) override;

  private:
    void storePointValues(int point);
};

// The tool-window entry; the DAC values window tells it of new defaults.
class ProdTestWindow : public KeptWindow<formProdTest, BenchTestMemory>, public DacValuesPeer {
  public:
    using KeptWindow::KeptWindow;
    void UpdateDacValues() override {
        if (formProdTest* w = window(); w && w->loaded()) w->UpdateDacValues();
    }
};

}  // namespace tgx
