// The Ping Test window: echo requests to an IP host through the primary port's ICMP channel, with
// the reply times, the blocks sent and answered and the ping quality. The logic does the work.
#pragma once

#include <QPointer>

#include "link/callbacks.h"
#include "link/classcomm.h"
#include "linktests/pingtest_logic.h"
#include "windowbase/keptwindow.h"
#include "windowbase/loadedform.h"
#include "windowbase/modemform.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;

namespace tgx {

class Spinval;

class formPingTest : public LoadedForm, public CommCallbacks, public PingHost {
  public:
    formPingTest(ShellHost& shell, PingSettings& settings);
    ~formPingTest() override;

    PingTestLogic logic{*this};

    QLineEdit* textRemoteAddr;
    QComboBox* comboArrayType;
    QScrollBar *scrollNumPackets, *scrollBlockDelay;
    QLabel *labelNumPackets, *labelPacketSize, *labelBlockSize, *labelBlockDelay;
    QLabel *labelMinTime, *labelMaxTime, *labelAvgTime, *labelBlocksTxed, *labelBlocksRxed, *labelPingQuality;
    Spinval* textNbrOfBlocks;
    QPushButton *buttonStart, *buttonStop, *buttonSave, *buttonClose;
    QTimer *timerResponse, *timerTestTx;

    // PingHost asks it too.
    bool loaded() const override { return LoadedForm::loaded(); }
    // From Start until the test has ended: its echo requests go out through the primary port.
    bool portRunUnderWay() const { return loaded_ && logic.testState != PingState::Idle; }
    void Form_Activate() override;
    void comboArrayType_Click();
    void scrollNumPackets_Change();
    void scrollBlockDelay_Change();
    void buttonSave_Click();

    void RxIcmpData(std::string& rxStr, std::string tmpPeerAddrStr, int tmpPeerPort) override;
    void IcmpLastError(int& errCode, std::string& errStr) override;

    // PingHost
    bool timeRuns() const override;
    bool isActiveChild() const;
    void startResponseTimer(int intervalMs) override;
    void stopResponseTimer() override;
    void startTxTimer(int intervalMs) override;
    void stopTxTimer() override;
    void showStats(const PingStats& stats, bool letEventsRun) override;
    void enableControls(bool enable) override;
    void setCaption(const std::string& local, const std::string& remote) override;
    std::string remoteText() const override;
    void setIcmpHostName(const std::string& name) override;
    std::string icmpHostName() const override;
    std::string icmpHostAddr() const override;
    std::string icmpPeerAddr() const override;
    std::string icmpLocalAddr() const override;
    bool sendIcmp(const std::vector<int16_t>& request) override;

  protected:
    void load() override;
    void unloaded() override;

  private:
    PingSettings& settings_;
    QPointer<classComm> port_;
};

// The settings as the window keeps them for the whole run.
struct PingMemory : PingSettings {
    void restore(const std::string& fileName, const std::string& section) {
        RestorePingSettings(*this, fileName, section);
    }
    void save(const std::string& fileName, const std::string& section) const {
        SavePingSettings(*this, fileName, section);
    }
};

class PingWindow : public KeptWindow<formPingTest, PingMemory> {
  public:
    using KeptWindow::KeptWindow;
    std::string caption() const override { return "Ping Test"; }
    PingSettings& settings() { return memory_; }
};

}  // namespace tgx
