// The ping test: echo requests composed here and sent through the primary port's ICMP channel, the
// matching of replies, the reply-time statistics and the pacing of blocks; plus the report line and
// the window's settings section. The logic knows its window only through PingHost.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/bytes.h"
#include "windowbase/windowplace.h"

namespace tgx {

inline constexpr int kPingPatternSize = 16384;
inline constexpr int kAsciiPatternLength = 52;
inline constexpr int kNumberPatternLength = 48;
inline constexpr uint16_t kIcmpIdentifier = 0x5447;

// The data types of the list: 0 binary, 1 random binary, 2 ASCII letters, 3 ASCII hex pairs. Any
// other stored type is taken as the first.
int PingDataType(int stored);
int PingPacketSize(int dataType);
int PingMaxPackets(int dataType);
// The pattern of a type (random data is drawn per block and leaves the pattern alone).
void FillDataPattern(std::vector<int16_t>& pattern, int dataType);

// The internet checksum of the first `length` values.
uint16_t IcmpChecksum(ConstByteSpan buffer, int length);
// Type 8, code 0, the checksum, identifier and sequence high byte first, then the data.
std::vector<int16_t> BuildEchoRequest(uint16_t identifier, uint16_t sequence, ConstByteSpan data);
// An echo reply (type 0, code 0) to that identifier and sequence, after an IPv4 header whose length
// the header itself gives.
bool IsEchoReplyTo(const std::string& datagram, uint16_t identifier, uint16_t sequence);

struct PingStats {
    std::string peerAddr;
    double peerAddrValue = 0;  // 0 not read yet, -1 none known
    double blocksSent = 0;
    double blocksReceived = 0;
    double minTime = 2147483647;  // seconds
    double maxTime = 0;
    double totalTime = 0;
    double avgTime = 0;
};
void AddReplyTime(PingStats& stats, double seconds);

struct PingDisplay {
    std::string minTime, maxTime, avgTime, blocksTxed, blocksRxed, quality;
};
PingDisplay FormatPingDisplay(const PingStats& stats);

std::string PingReportHeader();
std::string FormatPingReportLine(const std::string& remote, const std::string& blockSize,
                                 const PingDisplay& shown, const std::string& timeAndDate);

struct PingSettings {
    WindowPlace place;
    std::string remoteAddress = "192.168.1.1";
    double blocks = 0;
    int16_t blockDelay = 0;
    int16_t dataType = 0;
    int16_t packets = 0;
    std::string pingTestFile;  // empty: the program folder's "PingTst.txt"
};
void RestorePingSettings(PingSettings& s, const std::string& fileName, const std::string& section);
void SavePingSettings(const PingSettings& s, const std::string& fileName, const std::string& section);

// What the logic asks of its window and the ICMP channel.
class PingHost {
  public:
    virtual ~PingHost() = default;
    // The window's time runs (`WindowTimeRuns`): it is in front or its run is under way (the ping's
    // channel is no modem's line), and no dialog holds it back. Blocks go out, and time-outs count,
    // only then.
    virtual bool timeRuns() const = 0;
    virtual bool loaded() const = 0;
    // intervalMs 0 leaves the transmit timer silent.
    virtual void startResponseTimer(int intervalMs) = 0;
    virtual void stopResponseTimer() = 0;
    virtual void startTxTimer(int intervalMs) = 0;
    virtual void stopTxTimer() = 0;
    virtual void showStats(const PingStats& stats, bool letEventsRun) = 0;
    virtual void enableControls(bool enable) = 0;
    virtual void setCaption(const std::string& local, const std::string& remote) = 0;
    virtual std::string remoteText() const = 0;
    // The ICMP channel.
    virtual void setIcmpHostName(const std::string& name) = 0;
    virtual std::string icmpHostName() const = 0;
    virtual std::string icmpHostAddr() const = 0;
    virtual std::string icmpPeerAddr() const = 0;
    virtual std::string icmpLocalAddr() const = 0;
    // False when the request did not go out (the channel has told the user why).
    virtual bool sendIcmp(const std::vector<int16_t>& request) = 0;
};

// The steps of a test.
enum class PingState : int32_t {
    Idle,
    Stopping,  // Stop pressed: the test ends with the reply awaited or the next timer tick
    SendDue,   // the next block goes at the next tick of the window's time
    ReplyAwaited,
};

class PingTestLogic {
  public:
    explicit PingTestLogic(PingHost& host);

    int dataType = 0;
    int numPackets = 1;
    int32_t blockDelayMs = 0;
    double blocksField = 0;  // the number field, read at start

    // Random data bytes 1 to 255.
    std::function<int()> randomByte;

    void StartPingTest();
    void StopPingTest(bool immediate);
    void SendPingBlock();
    void ProcessIcmpReply(const std::string& rxStr, const std::string& peerAddr);
    void onResponseTimer();
    void onTxTimer();
    void IcmpLastError() { StopPingTest(true); }
    void close();

    PingState testState = PingState::Idle;
    bool startPending = false;
    PingStats stats;
    uint16_t sequenceNumber = 0;
    double blocksToSend = 0;
    int32_t responseTimeout = 6000, txInterval = 0;
    bool replyReceived = false;
    std::vector<int16_t> dataPattern;
    std::vector<int16_t> lastRequest;

  private:
    void FinishPingStop();
    void PingReplyReceived(double arrival);
    static double parseAddress(const std::string& text);

    PingHost& host_;
    double sendTime_ = 0;
};

}  // namespace tgx
