// The array test: arrays of numbered test packets of one data pattern handed to a port one after the
// other, paced by the port's transmit-complete report, the line rate and an optional delay, until a
// packet limit or Stop. An array counts as it is handed to the port, and the next goes only once it
// has left: the port has reported it complete and the line has had the time its bytes take, so a
// driver that reports no output queue cannot run the test ahead of the line. The buffer lays each pattern
// once per run and rewrites only the packet numbers (or draws random bytes) before each array.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>

namespace tgx {

enum ArrayDataType : int {
    AsciiPattern = 0,
    AsciiNumberPattern = 1,
    BinaryPattern = 2,
    RandomBinaryData = 3
};
inline constexpr int kArrayBufferCells = 4096;
// The packet count and limit reach as far as the packet field goes.
inline constexpr int64_t kMaxArrayPackets = 4294967295LL;

class ArrayTestBuffer {
  public:
    std::array<int16_t, kArrayBufferCells> cells{};
    int asciiPacketSize = 0;
    int numberPacketSize = 0;

    // Lays the base pattern of the type (random data has none: it is drawn at each send).
    void fillPattern(int dataType);
    static int packetSize(int dataType, int asciiSize, int numberSize);
    int packetSize(int dataType) const { return packetSize(dataType, asciiPacketSize, numberPacketSize); }
    // Stamps `packets` packets numbered from `firstNumber` (the ASCII types with the number modulo
    // 1000 as three digits, the binary one with it modulo 256), or draws the array anew for random
    // data (bytes 1 to 255). Returns the array's length in bytes.
    int stamp(int dataType, int packets, int64_t firstNumber, std::mt19937& random);
};

class TstArrayHost {
  public:
    virtual ~TstArrayHost() = default;
    // The window's time runs (`WindowTimeRuns`): an array goes to the port only then.
    virtual bool timeRuns() const = 0;
    virtual bool paused() const = 0;
    // Hands the array to the selected port.
    virtual void sendBuffer(const ArrayTestBuffer& buffer, int length) = 0;
    // The selected port's line rate in bytes a second; 0 when it has none.
    virtual double lineBytesPerSecond() const = 0;
    virtual void showPacketsSent(int64_t count) = 0;
    // The separators that mark each array in the serial terminals (engineering mode, when asked).
    virtual void markArray() = 0;
    // The controls locked while a run goes, and unlocked at its end.
    virtual void runningChanged(bool running) = 0;
    virtual void startDelayTimer(int intervalMs) = 0;
    virtual void stopDelayTimer() = 0;
    // The 250 ms timer that tries again a send that had to wait.
    virtual void startHoldTimer() = 0;
    virtual void stopHoldTimer() = 0;
    // A single shot once the line has had the time of the array on it.
    virtual void startLineTimer(int intervalMs) = 0;
    virtual void stopLineTimer() = 0;
};

class TstArrayLogic {
  public:
    explicit TstArrayLogic(TstArrayHost& host);

    ArrayTestBuffer buffer;
    int dataType = AsciiPattern;
    int packetSize = 0;
    int packetsPerArray = 1;
    int maxPacketsPerArray = 1;
    int delayMs = 0;
    int64_t packetsToSend = 0;  // 0: no limit
    int64_t packetsSent = 0;    // packets handed to the port in this run; the number of the next one

    bool running() const { return running_; }
    // Packets handed to the port that have not left yet.
    int packetsOnLine() const { return onLine_.value_or(0); }

    // The data type chosen, and the requested packets per array (lowered to what fits the buffer).
    void selectDataType(int type, int requestedPackets);
    void setRequestedPackets(int requestedPackets);

    void start(int64_t limit, int delaySteps);
    void stop();
    void sendArray();
    // The port reported a transmission complete.
    void txComplete();
    void delayTick();
    void holdTick() { sendArray(); }
    void lineTick();
    // The port's line went away: the run ends, ready to start again, without waiting for the array
    // that was on the line (its completion never comes).
    void lineLost();

  private:
    // Waits for the line timer while the line is still busy with what was handed over.
    bool lineBusy();
    void arrayLeft();

    TstArrayHost& host_;
    std::mt19937 random_;
    bool running_ = false;
    bool sending_ = false;
    bool txCompleteSeen_ = false;
    bool delayElapsed_ = false;
    std::optional<int> onLine_;  // the packets of the array handed over, until it has left
    bool portDone_ = false;      // the port reported that array complete
    double lineFreeAt_ = 0;      // monotonic seconds: the line has sent all it was given
};

}  // namespace tgx
