// The Packet Test window: test packets between the primary port and a remote end (the secondary
// port, the primary port of another computer, or the primary port itself through a Y-cable), with
// single and multiple runs, receive lights and a report. The engine does the work; the window maps
// its controls onto it.
#pragma once

#include <QPointer>

#include "link/callbacks.h"
#include "link/classcomm.h"
#include "linktests/packetport.h"
#include "linktests/packetrows.h"
#include "linktests/packettest_logic.h"
#include "windowbase/keptwindow.h"
#include "windowbase/loadedform.h"
#include "windowbase/modemform.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;

namespace tgx {

class Spinval;

class formPacketTst : public LoadedForm, public CommCallbacks, public PacketHost {
  public:
    static constexpr const char* kCaption = "Packet Test";
    formPacketTst(ShellHost& shell, PacketSettings& settings);
    ~formPacketTst() override;

    PacketTestEngine engine;

    QLabel *labelHostPacketsTxed, *labelRemotePacketsRxed, *labelRemotePacketsTxed, *labelHostPacketsRxed;
    QLabel *labelHostToRemotePercent, *labelRemoteToHostPercent, *labelOverallPercent;
    QLabel *labelCtsFailuresLabel, *labelCtsFailures;
    QLabel *labelTestTotalTime, *labelTestTotalTicks, *labelTestHostTicks, *labelTestCalculatedTicks;
    QLabel* labelPacketDelay;
    QFrame *shapeHostRx, *shapeRemoteRx;
    Spinval* textNbrOfPackets;
    QComboBox *comboNumDataBytes, *comboRateRatio;
    QScrollBar* scrollPacketDelay;
    QGroupBox *frameHostRemote, *frameTestType, *frameStartStop;
    QRadioButton *optionHost, *optionRemote, *optionHostRemote2Ports, *optionHostRemote1Port,
        *optionHostRemote1Way;
    QRadioButton *optionSingleTest, *optionMultipleTest, *optionStart, *optionStop, *optionTesting;
    QCheckBox *checkAsciiMode, *checkTurnAroundTest;
    QPushButton *buttonClear, *buttonStart, *buttonPause, *buttonResume, *buttonSave, *buttonClose;
    QTimer *timerTestTx, *timerResponse, *timerTestRx, *timerLED;

    bool portRunUnderWay() const { return loaded_ && !engine.idle(); }
    void Form_Activate() override;

    void buttonStart_Click();
    void buttonPause_Click() { engine.pause(); }
    void buttonResume_Click();
    void buttonClear_Click();
    void buttonSave_Click();
    void comboNumDataBytes_Click();
    void scrollPacketDelay_Change();
    void optionStartStop_Click();
    void optionTestType_Click();
    void timerLED_Timer();
    void FillDataBytesList();
    void ShowStoredResult();

    // The colours of the receive lights: black, or green while bytes arrive.
    static constexpr int kLedBlack = 0;
    static constexpr int kLedGreen = 65280;
    int hostLed() const { return hostLed_; }
    int remoteLed() const { return remoteLed_; }

    // Port callbacks.
    void RxDecodedData(int& rxOpCode, int& rxLength, std::vector<int16_t>& rxData) override;
    void RxCtsChange(bool& ctsFlag) override;
    void TxCtsTimeout() override;

    // PacketHost
    bool timeRuns() const override;
    bool isActiveChild() const;
    void startTimer(PacketTimer timer) override;
    void stopTimer(PacketTimer timer) override;
    void showCounts(const PacketStats& stats) override;
    void showPercentages(const PacketStats& stats) override;
    void showCalculatedTicks(double ticks) override;
    void showHostTicks(int32_t ticks) override;
    void showReturnTime(double seconds) override;
    void runStarted() override;
    void runStopped(bool resumable) override;
    void showStep(int16_t delayStep, int16_t bytesIndex) override;
    void prepareSecondary(bool forceSettings) override;

  protected:
    void load() override;
    void unloaded() override;

  private:
    // Releases the window's hold on its lines and leaves their lists.
    void leavePorts();
    // Takes the lines a run of `config` crosses before it shows or sends anything: false, with the
    // person told who holds the line and nothing held, when another run holds one of them.
    bool holdLines(PacketConfig config);
    void releaseLines();
    QTimer* timerOf(PacketTimer t) const;
    PacketConfig selectedConfig() const;
    void setSettingsEnabled(bool on);
    void setLed(QFrame* shape, int& colour, int value);
    void selectDataBytes(int index);

    PacketSettings& settings_;
    QPointer<classComm> primary_, secondary_;
    ClassCommPacketPort primaryPort_, secondaryPort_;
    // The run's holds on the primary line and, where the remote end works on it, the secondary one.
    LineHold primaryHold_, secondaryHold_;
    bool listReady_ = false;
    bool lastListSingle_ = false;
    int32_t lastListMaximum_ = 0;
    int hostLed_ = kLedBlack, remoteLed_ = kLedBlack;
    double lastHostRxBytes_ = 0, lastRemoteRxBytes_ = 0;
};

// The settings as the window keeps them: the time factor is a setting of engineering mode only.
struct PacketMemory : PacketSettings {
    void restore(const std::string& fileName, const std::string& section);
    void save(const std::string& fileName, const std::string& section) const;
};

// The tool-window entry: keeps the settings from start-up to shut-down.
class PacketWindow : public KeptWindow<formPacketTst, PacketMemory> {
  public:
    using KeptWindow::KeptWindow;
    PacketSettings& settings() { return memory_; }
};

}  // namespace tgx
