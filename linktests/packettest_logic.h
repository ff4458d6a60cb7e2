// The packet test engine: builds, sends, matches and counts framed test packets between a host and
// a remote end, paces them in 125 ms ticks and runs the series of the multiple test. It knows the
// two ports only through PacketPort and its window through PacketHost, so tests drive it with fakes
// and a tick pump.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/txmodes.h"
#include "util/bytes.h"

namespace tgx {

// The counts of one run, copied whole.
struct PacketStats {
    int32_t packetDelay = 0;  // scroll value, 0.25 s units
    int32_t dataBytes = 0;
    double hostTx = 0;
    double hostRx = 0;
    double remoteTx = 0;
    double remoteRx = 0;
    double ctsFailures = 0;
    bool operator==(const PacketStats&) const = default;
};

// The configurations; each number is the run state while such a run goes on.
enum class PacketConfig : int32_t { Remote = 2, Host = 3, OnePort = 5, TwoPorts = 7, OneWay = 9 };

enum class PacketTimer { TestTx, Response, TestRx };

inline constexpr int kPacketTickMs = 125;
inline constexpr int kPacketBufferSize = 10240;
inline constexpr double kPacketCountCeiling = 2147483647.0;

// What the engine needs of one port object.
class PacketPort {
  public:
    virtual ~PacketPort() = default;
    virtual int dataBits() const = 0;
    virtual int compensatedSyncChar() const = 0;
    virtual int compensatedEscChar() const = 0;
    virtual double bytesPerSecond() const = 0;
    // Each is false when the port could not take the data (closed, or the write was refused); the
    // port has told the user already.
    virtual bool sendMessage(int16_t opcode, ConstByteSpan data, PortTxMode txMode) = 0;
    virtual bool sendText(const std::string& text, PortTxMode txMode) = 0;
};

// What the engine needs of its window.
class PacketHost {
  public:
    virtual ~PacketHost() = default;
    // Packets and answers go out only while the window's time runs (`WindowTimeRuns`): it is in
    // front or its run holds the line, and no dialog holds it back.
    virtual bool timeRuns() const = 0;
    // Starting a running timer restarts it, so its next tick is a full tick away.
    virtual void startTimer(PacketTimer timer) = 0;
    virtual void stopTimer(PacketTimer timer) = 0;
    virtual void showCounts(const PacketStats& stats) = 0;
    virtual void showPercentages(const PacketStats& stats) = 0;
    virtual void showCalculatedTicks(double ticks) = 0;
    virtual void showHostTicks(int32_t ticks) = 0;
    virtual void showReturnTime(double seconds) = 0;
    // A run begins (Start, Resume): the window takes its running look before the first packet.
    virtual void runStarted() = 0;
    // The run went back to its idle look; Resume is offered when it was paused.
    virtual void runStopped(bool resumable) = 0;
    // A series step moved to this delay and list position; the window shows them.
    virtual void showStep(int16_t delayStep, int16_t bytesIndex) = 0;
    // Before a two-port or one-way run: registers the window with the secondary port, and on Start
    // (not Resume) forces its test mode and settings.
    virtual void prepareSecondary(bool forceSettings) = 0;
};

// The ticks the host waits for a response to a packet sent every `intervalTicks`.
int32_t ResponseTimeoutTicks(int32_t intervalTicks);

class PacketTestEngine {
  public:
    PacketTestEngine(PacketHost& host, PacketPort& primary, PacketPort& secondary);

    // ---- what the window sets
    PacketConfig config = PacketConfig::Host;
    bool engineering = false;
    bool debug = false;
    bool asciiMode = false;
    bool turnAround = false;
    bool multipleTest = false;
    double packetsField = 0;  // the number field, read when a run begins
    int16_t dataBytesPerPacket = 4;
    int32_t delaySetting = 0;  // scroll value
    int32_t ratio = 1;         // item data of the ratio list; below 1 counts as 1
    float timeFactor = 1.5f;
    std::vector<int32_t> sizes;  // item data of the packet-size list
    PortTxMode hostTxMode = PortTxMode::SyncEscNoHandshake, remoteTxMode = PortTxMode::SyncEscNoHandshake;

    // The random data values: a whole number from 0 to range - 1. Seeded from the clock.
    std::function<int(int range)> randomValue;

    // ---- run control (the window's buttons)
    // False when a run is going on (Start does nothing then).
    bool start(int16_t singleDataIndex, int16_t singleDelay, int16_t& startDataIndex, int16_t& stopDataIndex,
               int16_t& startDelay, int16_t& stopDelay);
    void pause() { StopTest(true); }
    // False when a series had nothing left to resume (nothing changed).
    bool resume(int16_t singleDataIndex, int16_t singleDelay);
    void Clear();
    // The window closes: nothing more goes out and every timer stops.
    void close();
    bool idle() const {
        return runState == 0 || runState == 4 || runState == 6 || runState == 8 || runState == 10;
    }

    // ---- port callbacks and timer ticks
    void RxDecodedData(int rxOpCode, int rxLength, const std::vector<int16_t>& rxData);
    void RxCtsChange(bool ctsFlag);
    void TxCtsTimeout() { StopTest(true); }
    void onTick(PacketTimer timer);

    // ---- engine procedures
    void BeginTest();
    void SendHostPacket();
    void SendRemoteAnswer();
    void StopTest(bool resumable);

    // The record of a delay and list position, or zeros outside the table.
    PacketStats storedResult(int32_t delay, int32_t index) const;
    bool timerRunning(PacketTimer t) const { return timers_[static_cast<int>(t)]; }

    // ---- state, readable by the window and tests
    PacketStats currentStats;
    int32_t runState = 0;
    int16_t hostOpcode = 201, remoteOpcode = 200;
    double packetsToSend = 0;
    int32_t hostIntervalTicks = 0, remoteDelayTicks = 0;
    int32_t hostTicksLeft = 0, responseTicksLeft = 0, remoteTicksLeft = 0;
    bool responseReceived = false;
    bool sendOnResponse = false;
    double lastSendTime = 0;  // monotonic seconds of the last host send; then the return time
    int16_t bytesIndex = 0, bytesIndexFirst = 0, bytesIndexLast = 0;
    int16_t delayStep = 0, delayStepFirst = 0, delayStepLast = 0;
    bool resultsValid = false;
    // testResults[delay - firstDelay][index - firstIndex]
    std::vector<std::vector<PacketStats>> testResults;
    int16_t resultsFirstDelay = 0, resultsFirstIndex = 0;
    std::vector<int16_t> hostPacket;  // the last host packet, hostPacketLength values of it
    int32_t hostPacketLength = 0;
    std::vector<int16_t> echoBuffer;
    int32_t echoLength = 0;

  private:
    void HostPacketReceived(int rxLength, const std::vector<int16_t>& rxData);
    void RemotePacketReceived(int rxLength, const std::vector<int16_t>& rxData);
    void SendRemotePacket();
    void nextStep();
    void recordRun();
    void finishRun();
    void setTimer(PacketTimer t, bool on);
    void stopAllTimers();
    int32_t itemDataAt(int index) const;
    void selectStep();
    void beginRun();

    PacketHost& host_;
    PacketPort& primary_;
    PacketPort& secondary_;
    bool timers_[3] = {false, false, false};
};

}  // namespace tgx
