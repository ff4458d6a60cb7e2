// The serial line of a port object: the serial control (not owned), opened on the port's COM
// number with the port's working line settings, and written as far as its output buffer takes.
// The keyed transmission around it (RTS, CTS and DCD waits, the drain watch) is the port object's
// transmit path, as it depends on the port's transmit mode. A change of the line's settings waits
// until what was written before it has crossed the line, on the port's clock: an empty output queue
// is no empty wire (a UART's FIFO and a USB adapter still hold bytes, a pseudo-terminal's queue
// always reads empty). A wait that cannot end (output held by handshaking) is bounded.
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
    // output, and the first `queuedAhead` the port still holds back for it) have crossed the line
    // at the settings they were written at: the modem reads each byte at the rate it was sent.
    // Bytes transmitted meanwhile stay with the port until then. Output that makes no progress for
    // longer than its line time and a slack is given up: it is dropped, told as a failed send, and
    // the change goes through. False when the control refused settings it could take at once; a
    // later refusal is told with `failurePhrase`.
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
    // How long the output takes on the line: `queued` bytes in the control and the first `held` the
    // port holds back for it, each at the settings it goes out at (those the control works at, then
    // those of each change waiting, in turn), not at the settings last asked for.
    double outputSeconds(int queued, size_t held) const;

    // PortTransport: opens the device (unless the port holds it open already), applies the line
    // settings and drops the lines; false when any step failed (the device is then closed).
    bool openForPort() override;
    void closeForPort() override;
    bool isOpen() const override;
    int32_t transmit(std::string& bytes) override;
    bool isSerialLine() const override { return true; }
    // The port's tick: a change waiting for the line looks again, as the port's clock moves on.
    void tick() override { watchChanges(); }

  private:
    struct Change {
        platform::LineSettings settings;
        size_t bytesAhead;  // the port's held-back bytes still to go before it, after earlier changes
        std::string failurePhrase;
        // While output is still to go ahead of it: what was outstanding at the last look, and when
        // the wait is given up unless some of it leaves (monotonic seconds; below 0 before the
        // first look).
        size_t outstanding = 0;
        double stallDeadline = -1;
    };
    void watchChanges();
    void forgetChanges();
    // The front change's output never drained: dropped and told, and the change goes through.
    void giveUpFront(double now);
    // How long `bytes` take on the line at the settings the control works at now.
    double lineSeconds(double bytes) const;
    static double lineSeconds(const platform::LineSettings& settings, double bytes);
    // Nothing written at the control's present settings is still on its way.
    bool lineClear(double now) const;

    classComm& port_;
    platform::SerialPort* ctrl_ = nullptr;
    platform::LineSettings settings_;
    int32_t capacity_ = 8750;
    bool writeFailed_ = false;
    // When the last byte handed to the control will have crossed the line at the settings it was
    // written at (monotonic seconds).
    double lineFreeAt_ = 0;
    std::deque<Change> changes_;
    QTimer changeTimer_;
};

}  // namespace tgx
