// The serial-port control each port object talks through: line settings, exclusive open, any baud
// rate, RTS/DTR and hardware handshaking, break, buffered output with a count of what is still
// queued, input with receive notification, and the CTS/DSR/DCD lines polled on the port's tick.
// `TermiosSerialPort` drives a real device; `FakeSerialPort` lets tests play the modem and the
// cable (silent, garbage, short frames, stalled or failing writes, dropped DSR, failed opens, a
// pulled cable).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;

namespace tgx::platform {

// The communication events, by their usual comm-control codes.
enum class CommEvent {
    OutputLow = 1,
    Received = 2,
    CtsChanged = 3,
    DsrChanged = 4,
    CdChanged = 5,
    Break = 1001,
    FramingError = 1004,
    ParityError = 1009,
    // The device went away (a USB adapter pulled, an I/O error): the port has closed itself and
    // says so once; the next open() opens the device afresh. No comm-control code of its own.
    DeviceLost = 2001,
};

struct LineSettings {
    int baud = 9600;
    char parity = 'n';  // n, e, o, m, s
    int dataBits = 8;
    int stopBits = 1;

    std::string text() const;  // "9600,n,8,1"
    static std::optional<LineSettings> parse(std::string_view text);
    // Why a line cannot take these settings ("Invalid data bits 9"); empty when it can.
    std::string invalidReason() const;
};

inline constexpr const char* kSerialDevicesSection = "Serial Devices";

// Serial ports are COM1 to COM32, in every file and window.
inline constexpr int kLastComPort = 32;
inline constexpr bool IsComPortNumber(int portNumber) {
    return portNumber >= 1 && portNumber <= kLastComPort;
}

// The device of a COM number: the settings file's "Serial Devices" entry (COM5=/dev/ttyUSB0),
// else COM1-4 /dev/ttyS0-3, COM5-8 /dev/ttyUSB0-3, COM9-12 /dev/ttyACM0-3; "" for others, and for
// a number that is no COM number whatever the section says.
std::string DeviceForComPort(int portNumber, const std::string& settingsFile);

// What a failed open of the device says for the system's error number, and a line with what to do
// about it: where the user may not use the device, how to be let in; where the device of COM
// `portNumber` is not there, which device was tried and where `settingsFile` maps the numbers to
// devices (`portNumber` 0: a device named directly, without a COM number).
std::string DeviceOpenError(const std::string& device, int error, int portNumber,
                            const std::string& settingsFile);

class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // Settings apply to the open line at once and to every later opening. Settings no line can
    // take are refused (false, lastError() says which) and the ones before stay.
    virtual bool setSettings(const LineSettings& settings) = 0;
    const LineSettings& settings() const { return settings_; }
    void setPortNumber(int number) { portNumber_ = number; }
    int portNumber() const { return portNumber_; }

    virtual bool open() = 0;  // false with lastError() set
    // What was written still goes out when the line sends it in a moment; a longer queue is dropped.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual void setRts(bool on) = 0;
    virtual void setDtr(bool on) = 0;
    bool rts() const { return rts_; }
    bool dtr() const { return dtr_; }
    virtual void setHandshaking(int mode) = 0;  // 0 none, 2 RTS/CTS
    virtual void setBreak(bool on) = 0;

    // Queues bytes for sending in order; false when the port cannot take them or the write failed.
    virtual bool write(std::string_view bytes) = 0;
    virtual int outputCount() const = 0;  // bytes not yet on the wire
    // Drops what was written and has not left yet (a send given up).
    virtual void discardOutput() = 0;
    // Whether written bytes take their line time to cross once they have left the output queue (a
    // UART's FIFO, a USB adapter, a pseudo-terminal's reader): a change of rate waits for them.
    virtual bool bytesTakeLineTime() const { return true; }
    virtual std::string readAll() = 0;  // everything received so far

    // The lines as read now. A read that fails is no reading: the lines keep what they last read.
    // One that finds the device gone closes the port and raises DeviceLost, as a failed write does.
    virtual bool cts() = 0;
    virtual bool dsr() = 0;
    virtual bool cd() = 0;
    // Compares the lines with their last reading and raises the change events.
    virtual void poll() = 0;

    const std::string& lastError() const { return lastError_; }

    std::function<void(CommEvent)> onEvent;

  protected:
    void raise(CommEvent e) {
        if (onEvent) onEvent(e);
    }
    // Takes valid settings (parity in lower case) as the port's own; false with lastError() set.
    bool acceptSettings(const LineSettings& settings);
    LineSettings settings_;
    int portNumber_ = 1;
    bool rts_ = false, dtr_ = false;
    std::string lastError_;
};

class TermiosSerialPort : public SerialPort {
  public:
    // One read takes at most this much, so that a flooding line leaves the event loop its turns.
    static constexpr std::size_t kReadChunk = 16384;
    // Received bytes the owner has not taken yet; beyond this the port stops reading until
    // readAll(), and the kernel's buffer and handshaking hold the rest back.
    static constexpr std::size_t kReceiveLimit = std::size_t{1} << 20;

    // `settingsFile` holds the COM-number-to-device map.
    explicit TermiosSerialPort(std::string settingsFile = {});
    ~TermiosSerialPort() override;

    // Opens this device instead of the mapped one (tests with a pseudo-terminal).
    void setDeviceOverride(std::string device) { deviceOverride_ = std::move(device); }
    std::string device() const;

    bool setSettings(const LineSettings& settings) override;
    bool open() override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    void setRts(bool on) override;
    void setDtr(bool on) override;
    void setHandshaking(int mode) override;
    void setBreak(bool on) override;
    bool write(std::string_view bytes) override;
    int outputCount() const override;
    void discardOutput() override;
    std::string readAll() override;
    // Received bytes the owner has not taken yet.
    std::size_t inputCount() const { return input_.size(); }
    bool cts() override;
    bool dsr() override;
    bool cd() override;
    void poll() override;

  private:
    bool applySettings();
    void onReadable();
    void onWritable();
    bool flushPending();  // false when the write failed
    // `keepOutput`: what was written still goes out; otherwise it is dropped.
    void closeDescriptor(bool keepOutput);
    // How long `bytes` take on the line at its settings.
    double lineSeconds(int bytes) const;
    void lose(const std::string& why);  // the device went away
    // The CTS/DSR/DCD bits, or below zero: a device that has none, or one that did not answer.
    int modemLines(int* error = nullptr) const;
    // The lines now, or as last read where the read failed; a device found gone is lost.
    int readLines();

    std::string settingsFile_, deviceOverride_, openDevice_;
    int fd_ = -1;
    int handshaking_ = 0;
    std::string input_, pending_;
    int lastLines_ = 0;  // what poll() last compared
    int lastRead_ = 0;   // the last reading that did not fail
    unsigned openings_ = 0;
    // When the last byte handed to the kernel leaves a UART at the line's rate (monotonic seconds):
    // a pseudo-terminal reports no output queue, yet its far end still takes what it holds.
    double wireFreeAt_ = 0;
    std::unique_ptr<QSocketNotifier> readNotifier_, writeNotifier_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class FakeSerialPort : public SerialPort {
  public:
    bool setSettings(const LineSettings& settings) override;
    bool open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void setRts(bool on) override;
    void setDtr(bool on) override;
    void setHandshaking(int mode) override { handshaking = mode; }
    void setBreak(bool on) override { breakOn = on; }
    bool write(std::string_view bytes) override;
    int outputCount() const override { return stalledBytes + static_cast<int>(queued_.size()); }
    // Drops the held output and the stalled count; noted as "DISCARD" in lineEvents.
    void discardOutput() override;
    bool bytesTakeLineTime() const override { return lineTakesTime; }
    std::string readAll() override;
    bool cts() override { return readLine(ctsLine); }
    bool dsr() override { return readLine(dsrLine); }
    bool cd() override { return readLine(cdLine); }
    void poll() override;

    // What the test plays.
    void receive(std::string_view bytes);  // arrives and raises Received
    void raiseEvent(CommEvent e) { raise(e); }
    // The cable is pulled: the port closes and raises DeviceLost once, after the call returns, as
    // the real port does.
    void hangUp();
    // The device goes away unnoticed: the next read of a line (or write) finds it gone, closes the
    // port and raises DeviceLost after the call returns, as the real port does.
    void vanish() { vanished_ = true; }
    // Replies the modem gives to what leaves the port: the function sees the bytes as they go on the
    // line (at the line's settings of that moment, settings()) and returns what comes back
    // (immediately, as a Received event).
    std::function<std::string(std::string_view written)> responder;
    // While set, written bytes stay in the output queue (counted by outputCount()) until
    // drainOutput() sends them on the line at the settings the line has then; a close sends them
    // as the real port's close does.
    bool holdOutput = false;
    void drainOutput();
    // Off: what leaves the output is on the far end at once, as the responder hears it.
    bool lineTakesTime = false;

    bool failOpen = false;
    bool failWrites = false;
    int stalledBytes = 0;  // reported as still queued
    bool ctsLine = true, dsrLine = true, cdLine = true;
    int handshaking = 0;
    bool breakOn = false;
    int openCount = 0;

    std::vector<std::string> writes;  // every write, in order
    struct Sent {
        std::string bytes;
        int baud;
    };
    std::vector<Sent> sent;               // what left on the line, in order, at which rate
    std::vector<std::string> lineEvents;  // "RTS=1", "DTR=0", "OPEN", "CLOSE", "HANGUP", "DISCARD"
    std::vector<LineSettings> settingsApplied;

  private:
    bool readLine(bool line);
    void send(std::string_view bytes);
    bool open_ = false;
    bool vanished_ = false;
    std::string input_;
    std::string queued_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool lastCts_ = true, lastDsr_ = true, lastCd_ = true;
};

}  // namespace tgx::platform
