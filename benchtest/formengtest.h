// The Engineer Test window: one modem on the primary port in test mode, driven by hand with free
// frequencies, a chosen deck model and synthesizer, keying in four transmit modes, nine adjust
// values stepped or typed, and the diagnostics and current reading; also driven over, or driving,
// the remote-control link of topic "EngTest".
#pragma once

#include <QComboBox>

#include "benchtest/benchtestform.h"
#include "benchtest/remotecommands.h"
#include "tuning/remotelink.h"

namespace tgx {

// What the window keeps for the run: with the port, the frequencies it showed when it last closed
// (Hz), which section "Engineer Window" of the settings file keeps as well.
struct EngTestMemory : BenchTestMemory {
    int32_t rxFreqHz = 450000000;
    int32_t txFreqHz = 450000000;

    void restore(const std::string& fileName, const std::string& section) override;
    void save(const std::string& fileName, const std::string& section) const override;
};

class formEngTest : public BenchTestForm {
  public:
    static constexpr const char* kCaption = "Engineer Test";
    formEngTest(ShellHost& shell, EngTestMemory& memory);

    RemoteLink link{kEngTestTopic};

    QComboBox* comboRadioType = nullptr;
    QComboBox* comboRadioRange = nullptr;
    QLabel* labelDdeSrc = nullptr;
    QLabel* labelDdeDst = nullptr;
    QLabel* labelTest = nullptr;

    // The remote commands call it too, with shift 256 (no modifier).
    bool Form_KeyDown(int keyCode, int shift) override;
    void checkDdeEnable_Click();
    // A text the remote-control link received (the destination label's change).
    void remoteCommands(const std::string& text);

    // BenchHost
    void fillTuneRecord(TuneParms& tune, bool newDacValues) override;
    void takeParms(TuneParms& tune, const RadioParms& parms) override;
    void showAdjustValues() override;
    void readingTaken(Reading reading, float shown, const std::string& messageText) override;
    bool pollThroughLink(const char* command) override;

  protected:
    void loadControls() override;
    int16_t* adjustValue(AdjustOption option) override;
    void unloading() override;

  private:
    void stepSelected(int16_t step);
    void showLink();

    EngTestMemory& kept_;
};

using EngTestWindow = KeptWindow<formEngTest, EngTestMemory>;

}  // namespace tgx
