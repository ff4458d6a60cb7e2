// The modem emulator: the program standing in for a modem on one of its ports, so that a
// device-management master at the far end (this program on its other port, or another tool) gets
// the answers a modem would give. Identity and parameter replies come from a copy of the document,
// measurements from ten quantities that step through ranges the user sets. The emulator also sends
// the online diagnostics a modem sends unprompted, as text lines or as 8-byte packets.
//
// Plain logic: it is handed received messages and completed transmissions and writes through the
// port object its link names; its window (formdiagtst.h) is the link.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/radioparms.h"
#include "link/messagestores.h"
#include "link/txmodes.h"

namespace tgx {

class classComm;

// One synthetic quantity: `current` runs from `start` to `end` and then starts again; a range whose
// end lies below its start always gives its start.
struct EmuRange {
    int16_t start = 0;
    int16_t end = 0;
    int16_t current = 0;
    void step() {
        current = static_cast<int16_t>(current + 1);
        if (current > end) current = start;
    }
};

// The ten ranges, in the order the window keeps them.
enum EmuRangeIndex {
    kRemoteIdRange,
    kRssiRange,
    kRemoteRssiRange,
    kTempRange,
    kSupplyRange,
    kPeakRange,
    kExt1Range,
    kExt2Range,
    kFwdPowerRange,
    kRevPowerRange,
    kEmuRangeCount
};

// What the emulator asks of its window and port.
class EmulatorLink {
  public:
    virtual ~EmulatorLink() = default;
    // The port chosen for the test; nullptr when it is gone (shut-down).
    virtual classComm* emulatorPort() = 0;
    // The port is the secondary one: replies then carry the asked sub-address.
    virtual bool onSecondaryPort() const = 0;
    virtual bool paused() const = 0;
    // The window's time runs (`WindowTimeRuns`): the online packets go out only then.
    virtual bool timeRuns() const = 0;
    // The window's Stop: the test ends (the link sets the emulator's state to stopped).
    virtual void stopTest() = 0;
    virtual void showPacketsTxed(double count) = 0;
    // The "External I/O 1 ON" / "2 ON" boxes.
    virtual void setOutputBox(int line, bool on) = 0;
    // The 250 ms timer that retries an online packet that was held back.
    virtual void startActiveTimer() = 0;
    virtual void stopActiveTimer() = 0;
};

enum class EmuTest : int32_t { Stopped = 0, Online = 1, Offline = 2 };

class ModemEmulator {
  public:
    explicit ModemEmulator(EmulatorLink& link) : link_(link) {}

    // The test and its settings, read from the window's fields at Start.
    EmuTest emuState = EmuTest::Stopped;
    int16_t masterId = 0;
    std::array<EmuRange, kEmuRangeCount> ranges{};
    uint32_t packetsToSend = 0;  // 0: no limit
    int16_t packetDelayMs = 0;   // 0: the next online packet follows each completed transmission
    bool onlineDmp = false;      // online packets as 8-byte packets in frames, else text lines

    // The emulated unit: the document's record, copied at every activation of the window.
    RadioParms emuUnit;

    // The command interpreter, fed every device-management message of the chosen port.
    void RxDmpData(const DmpMessage& message);
    // After each completed transmission on the chosen port: the follow-up messages and, in the
    // back-to-back online test, the next packet.
    void TxComplete();
    // One step of the online test (Start, the two timers, TxComplete).
    void emuOnlineTick(double address);

    // The address check: -1 when the emulated modem does not answer that address.
    float emuAddressedTo(double address) const;
    void emuResetGenerator();
    void emuAdvanceValues();
    void emuCountPacket();

    // The online packets as they go on the wire (before framing for the DMP form).
    std::string onlineTextLine() const;
    std::string onlineDmpBytes() const;

    int16_t goodCounter() const { return goodCounter_; }
    int16_t totalCounter() const { return totalCounter_; }
    double packetsTxed() const { return packetsTxed_; }
    int16_t pendingBlankReplies() const { return pendingBlankReplies_; }
    int16_t pendingDeckReplies() const { return pendingDeckReplies_; }

    // Persistent sample values; tests place them.
    bool lockToggle = false;
    int32_t heardSyncWord = 0;
    double heardSyncSample = 0;
    double spectrumSample = 0;
    int16_t memByte = 0;

  private:
    int16_t value(EmuRangeIndex i) const { return ranges[i].current; }
    void stepRange(EmuRangeIndex i) { ranges[i].step(); }

    bool exactCommand(const std::string& data, double address, int subAddress);
    bool pieceCommand(const std::string& data, double address, int subAddress);

    void emuSendReply(const std::string& text, int opcode, int subAddress);
    void emuOkReply(double address, bool remoteFlag, int subAddress);
    void emuResetReply(int subAddress);
    void emuOnlineTextPacket();
    void emuOnlineDmpPacket(double address);
    void sendCharacter(int16_t c);
    void sendString(const std::string& text, PortTxMode txMode);

    std::string bannerReply(const std::string& a) const;
    std::string listReply(const std::string& a) const;
    std::string cwidReply(const std::string& a) const;
    std::string deviceReply(const std::string& a, int device) const;
    std::string diagReply(const std::string& a) const;
    void sendDeckFirst(float matched, int subAddress);
    void sendDeckSecond();
    void setOutputBoxesFromConfig();

    EmulatorLink& link_;
    int16_t goodCounter_ = 0;
    int16_t totalCounter_ = 0;
    int16_t pendingBlankReplies_ = 0;
    int16_t pendingDeckReplies_ = 0;
    double pendingDeckAddress_ = 0;
    double packetsTxed_ = 0;
};

// The number patterns of the replies, always with ".": "000" for addresses and levels.
std::string EmuNumber(double value, std::string_view pattern);

}  // namespace tgx
