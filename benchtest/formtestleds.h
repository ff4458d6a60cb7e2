// The LED test window: the four pairs' colour options and indicators, the all-pairs choice, and the
// sweep's Start and Stop.
#pragma once

#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "benchtest/benchwindow.h"
#include "benchtest/ledtest_logic.h"

namespace tgx {

struct LedTestMemory : WindowMemory {
    int cycleStep = 0;
};

class formTestLEDs : public ModemForm<LedTestHost> {
  public:
    static constexpr const char* kCaption = "Test LEDs";
    formTestLEDs(ShellHost& shell, LedTestMemory& memory);

    LedTestLogic logic;

    // optionLed[pair][colour]: Yellow, Red, Green, Off.
    std::array<std::array<QRadioButton*, 4>, kLedPairs> optionLed{};
    std::array<QPushButton*, kLedPairs> ribbonLed{};
    QRadioButton* optionLedTestOff = nullptr;
    QRadioButton* optionLedTestGrn = nullptr;
    QRadioButton* optionLedTestRed = nullptr;
    QRadioButton* optionLedTestYel = nullptr;
    QPushButton* buttonLedStart = nullptr;
    QPushButton* buttonLedStop = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerTestLed = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    void RxDmpData(int rxDmpIndex) override;
    void showColours() override;
    void stopSweep() override { timerTestLed->stop(); }
    // A sweep sets the modem's lights step after step, between two requests too, wherever the window
    // stands: it holds the line.
    bool portRunUnderWay() const override {
        return (logic.sweeping && timeRuns()) || ModemForm::portRunUnderWay();
    }
    void timerTestLed_Timer();

  private:
    QRadioButton* allOption(int colour) const;
    bool showing_ = false;  // the window sets its own buttons: their clicks send nothing
};

using TestLedsWindow = KeptWindow<formTestLEDs, LedTestMemory>;

}  // namespace tgx
