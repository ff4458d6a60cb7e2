// The array test window: data type, packets per array, packet limit, delay and port, Start, Stop and
// Pause, and the count of packets handed to the port.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include "benchtest/benchwindow.h"
#include "benchtest/tstarray_logic.h"
#include "controls/numfield/spinval.h"
#include "link/callbacks.h"
#include "windowbase/fielddrag.h"
#include "windowbase/loadedform.h"

namespace tgx {

// The settings that outlive the window. load() brings them into the ranges of the controls and
// unloaded() writes them back.
struct TstArrayMemory : WindowMemory {
    int16_t dataType = 0;
    // Needs 64 bits: the field accepts up to 4294967295, more than a signed 32-bit number holds.
    int64_t packetsToSend = 0;
    int16_t numPackets = 0;
    // In quarter seconds, so 4 means one second.
    int16_t packetDelay = 0;
    bool secondaryPort = false;

    void restore(const std::string& fileName, const std::string& section) override;
    void save(const std::string& fileName, const std::string& section) const override;
};

// Joins three roles: the window itself, the receiver of the port's callbacks, and the host through
// which logic sends, shows and keeps time.
class formTstArray : public LoadedForm, public CommCallbacks, public TstArrayHost {
  public:
    static constexpr const char* kCaption = "Array Test";
    formTstArray(ShellHost& shell, TstArrayMemory& memory);
    ~formTstArray() override;

    // Constructed while the control pointers below are still null. Host calls such as paused()
    // work only after the constructor body has created the controls.
    TstArrayLogic logic{*this};

    QComboBox* comboArrayType = nullptr;
    QLabel* labelPacketSize = nullptr;
    QScrollBar* scrollNumPackets = nullptr;
    QLabel* labelNumPackets = nullptr;
    Spinval* textNbrOfPackets = nullptr;
    QScrollBar* scrollPacketDelay = nullptr;
    QLabel* labelPacketDelay = nullptr;
    QLabel* labelPacketsTxed = nullptr;
    QGroupBox* frameComPort = nullptr;
    QRadioButton* optionPrimaryCom = nullptr;
    QRadioButton* optionSecondaryCom = nullptr;
    QCheckBox* checkPause = nullptr;
    QCheckBox* checkTestDribbleBit = nullptr;
    QPushButton* buttonStart = nullptr;
    QPushButton* buttonStop = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerTx = nullptr;
    // Ticks every 250 ms while started, and each tick calls logic.holdTick().
    QTimer* timerActive = nullptr;
    QTimer* timerLine = nullptr;
    // While a run goes: a port whose line went away ends it (no completion comes from a lost line).
    QTimer* timerLineWatch = nullptr;

    void Form_Activate() override;
    bool portRunUnderWay() const { return loaded_ && logic.running(); }

    // CommCallbacks
    void TxComplete() override { logic.txComplete(); }
    // A CTS time-out ends the run, and no further array is tried.
    void TxCtsTimeout() override { logic.stop(); }

    // TstArrayHost
    bool timeRuns() const override;
    // Read afresh at each call, so a tick in the box takes effect the next time logic asks.
    bool paused() const override { return checkPause->isChecked(); }
    void sendBuffer(const ArrayTestBuffer& buffer, int length) override;
    double lineBytesPerSecond() const override;
    void showPacketsSent(int64_t count) override;
    void markArray() override;
    void runningChanged(bool running) override;
    void startDelayTimer(int intervalMs) override { timerTx->start(intervalMs); }
    void stopDelayTimer() override { timerTx->stop(); }
    void startHoldTimer() override { timerActive->start(); }
    void stopHoldTimer() override { timerActive->stop(); }
    // A call while the timer is running replaces the wait under way with the new one.
    void startLineTimer(int intervalMs) override { timerLine->start(intervalMs); }
    void stopLineTimer() override { timerLine->stop(); }

  protected:
    void load() override;
    void unloaded() override;

  private:
    classComm& selectedPort() const;
    void selectPort(bool secondary);
    void comboArrayType_Click();
    void showDelay();

    // Held by reference and written in unloaded(), so it must outlive the window.
    TstArrayMemory& memory_;
};

using TstArrayWindow = KeptWindow<formTstArray, TstArrayMemory>;

}  // namespace tgx
