// The serial line of a port object: the serial control (not owned), opened on the port's COM
// number with the port's working line settings, and written as far as its output buffer takes.
// The keyed transmission around it (RTS, CTS and DCD waits, the drain watch) is the port object's
// transmit path, as it depends on the port's transmit mode. A change of the line's settings waits
// until what was written before it has left the port.
#pragma once

#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "link/transport.h"
#include "platform/serial.h"

namespace tgx {

class classComm;

class SerialTransport : public PortTransport {
  public:
    explicit SerialTransport(classComm& port);
    ~SerialTransport() override;
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    // Binds the control (null unbinds); its events go to the port object.
    void bind(platform::SerialPort* ctrl);
    platform::SerialPort* ctrl() const { return ctrl_; }

    // The line settings the next open and apply() use.
    void setLineSettings(const platform::LineSettings& settings) { settings_ = settings; }
    bool apply();
    // Changes the open line's settings once the bytes written before (those in the control's
    // output, and the first `queuedAhead` the port still holds back for it) have left at the
    // settings they were written at: the modem reads each byte at the rate it was sent. Bytes
    // transmitted meanwhile stay with the port until then. False when the control refused settings
    // it could take at once; a later refusal is told with `failurePhrase`.
    bool changeSettings(const platform::LineSettings& settings, size_t queuedAhead,
                        std::string failurePhrase);
    // A change waits for the output that was written before it.
    bool changeWaiting() const { return !changes_.empty(); }
    // RTS, DTR and handshaking off.
    void linesDown();
    // Why the last step failed, as the control says.
    std::string lastError() const;

    // Whether the last transmit failed to write.
    bool writeFailed() const { return writeFailed_; }
    // Bytes still queued in the control's output.
    int outputCount() const { return ctrl_ ? ctrl_->outputCount() : 0; }
    // The most bytes the port keeps queued in the control's output.
    void setOutputCapacity(int32_t capacity) { capacity_ = capacity; }

    // PortTransport: opens the device (unless the port holds it open already), applies the line
    // settings and drops the lines; false when any step failed (the device is then closed).
    bool openForPort() override;
    void closeForPort() override;
    bool isOpen() const override;
    int32_t transmit(std::string& bytes) override;
    bool isSerialLine() const override { return true; }

  private:
    struct Change {
        platform::LineSettings settings;
        size_t bytesAhead;  // the port's held-back bytes still to go before it, after earlier changes
        std::string failurePhrase;
    };
    void watchChanges();
    void forgetChanges();

    classComm& port_;
    platform::SerialPort* ctrl_ = nullptr;
    platform::LineSettings settings_;
    int32_t capacity_ = 8750;
    bool writeFailed_ = false;
    std::deque<Change> changes_;
    QTimer changeTimer_;
};

}  // namespace tgx
