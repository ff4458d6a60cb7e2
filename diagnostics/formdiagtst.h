// The modem emulator window ("Online/Offline Diagnostics Test"): the port to emulate on, the test
// (online text lines, online 8-byte packets, or offline answers to DIAG polls), the ranges of the
// synthetic values, and Start, Stop, Clear and Pause over the emulator of emulator.h.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <string>

#include "diagnostics/emulator.h"
#include "link/callbacks.h"
#include "windowbase/loadedform.h"
#include "windowbase/modemform.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tgx {

class Spinval;

// What the window keeps from one opening to the next and in the settings file, and the emulator's
// sample values that carry on from reply to reply for the whole run.
struct DiagTstSettings {
    WindowPlace place;
    int16_t packetDelayIndex = 0;
    uint32_t packetsToSend = 0;
    bool secondaryPortChosen = false;
    bool offlineTestChosen = false;
    int16_t masterId = 0;
    std::array<int16_t, kEmuRangeCount> rangeStart{};
    std::array<int16_t, kEmuRangeCount> rangeEnd{};
    bool openedThisRun = false;

    bool lockToggle = false;
    int32_t heardSyncWord = 0;
    double heardSyncSample = 0;
    double spectrumSample = 0;
    int16_t memByte = 0;

    void restore(const std::string& fileName, const std::string& sectionName);
    void save(const std::string& fileName, const std::string& sectionName) const;
};

// The delay list: 0.000 to 5.000 s in steps of 0.125 s.
inline constexpr int kPacketDelayItems = 41;
inline constexpr int kPacketDelayStepMs = 125;
inline constexpr int kActiveRetryMs = 250;

class formDiagTst : public LoadedForm, public CommCallbacks, public EmulatorLink {
  public:
    static constexpr const char* kCaption = "Online/Offline Diagnostics Test";
    formDiagTst(ShellHost& shell, DiagTstSettings& kept);
    ~formDiagTst() override;

    ModemEmulator emulator{*this};

    QRadioButton* optionPrimaryComm = nullptr;
    QRadioButton* optionSecondaryComm = nullptr;
    QRadioButton* optionOnlineStr = nullptr;
    QRadioButton* optionOnlineDmp = nullptr;
    QRadioButton* optionOffline = nullptr;
    QComboBox* comboPacketDelay = nullptr;
    Spinval* textNbrOfPackets = nullptr;
    Spinval* textMasterID = nullptr;
    // Start and end field of each range, in the ranges' order.
    std::array<Spinval*, kEmuRangeCount> textStart{};
    std::array<Spinval*, kEmuRangeCount> textEnd{};
    QCheckBox* checkPause = nullptr;
    QCheckBox* checkExt1OutputOn = nullptr;
    QCheckBox* checkExt2OutputOn = nullptr;
    QLabel* labelPacketsTxed = nullptr;
    QPushButton* buttonStart = nullptr;
    QPushButton* buttonStop = nullptr;
    QPushButton* buttonClear = nullptr;
    QPushButton* buttonClose = nullptr;
    QTimer* timerTestTx = nullptr;
    QTimer* timerActive = nullptr;

    void Form_Activate() override;
    void buttonStart_Click();
    void buttonStop_Click();
    void buttonClear_Click() { emulator.emuResetGenerator(); }
    void optionPrimaryComm_Click();
    void optionSecondaryComm_Click();
    void timerTestTx_Timer() { emulator.emuOnlineTick(0); }
    void timerActive_Timer() { emulator.emuOnlineTick(0); }

    // CommCallbacks
    void RxDmpData(int rxDmpIndex) override;
    void TxComplete() override;

    // EmulatorLink
    classComm* emulatorPort() override { return chosenPort_; }
    bool onSecondaryPort() const override;
    bool paused() const override;
    bool timeRuns() const override;
    void stopTest() override { buttonStop_Click(); }
    void showPacketsTxed(double count) override;
    void setOutputBox(int line, bool on) override;
    void startActiveTimer() override;
    void stopActiveTimer() override;

    // A started test emulates its modem on the port it was started on (the window lets no other be
    // chosen meanwhile): answering polls, or sending its packets.
    bool portRunUnderWay() const { return loaded_ && emulator.emuState != EmuTest::Stopped; }

  protected:
    void load() override;
    void unloaded() override;

  private:
    void moveRegistration(classComm& from, classComm& to);
    void setControlsForTest(bool running);
    void readFields();

    DiagTstSettings& kept_;
    QPointer<classComm> chosenPort_;
};

// The tool-window entry: the settings and sample values outlive each opening of the window.
class DiagTstWindow : public FormEntry<formDiagTst> {
  public:
    explicit DiagTstWindow(ShellHost& shell) : FormEntry(shell) {}
    ~DiagTstWindow() override { unload(); }
    void show(const WindowOptions& options) override;
    void RestoreFormParameters(const std::string& fileName, const std::string& sectionName) override {
        settings.restore(fileName, sectionName);
    }
    void SaveFormParameters(const std::string& fileName, const std::string& sectionName) override {
        settings.save(fileName, sectionName);
    }

    DiagTstSettings settings;
};

}  // namespace tgx
