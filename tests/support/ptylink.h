// The serial links of the end-to-end tests, through the termios layer on real pseudo-terminals: a
// bare terminal whose master side the test reads and writes, the simulated modem on a terminal's
// master side with a port object on its slave, and two terminals joined master to master as a
// null-modem cable. Bytes cross the kernel and arrive when they arrive, so a time-out is handed
// over only once every byte either end sent has been taken at the other and the far end has nothing
// left to send: a count of bytes, never a time the line looked still.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/serial.h"
#include "simmodem.h"

class QSocketNotifier;

namespace tgx {
class classComm;
class CommCallbacks;
}  // namespace tgx

namespace tgx::test {

// The longest an end-to-end sequence may run before the test gives up on it.
inline constexpr int kEndToEndLimitMs = 60000;

// One pseudo-terminal: the test holds its master side (non-blocking) and a port opens the slave as
// its device.
class PtyPair {
  public:
    PtyPair();  // opened at once; isOpen() says whether the system had one to give
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool isOpen() const { return master_ >= 0; }
    int master() const { return master_; }
    const std::string& slave() const { return slave_; }
    // Closes the master side: the slave's device is gone, as when its cable is pulled.
    void pullCable();
    // The line settings of the slave, as its port set them.
    termios lineSettings() const;
    // What the slave's port wrote, read while the event loop runs until `want` bytes have come or
    // `limitMs` has passed.
    std::string read(size_t want, int limitMs = 2000);

  private:
    int master_ = -1;
    std::string slave_;
};

struct QuietRun {
    std::function<bool()> running;  // the sequence is under way
    // Nothing is on its way in either direction and the far end has nothing left to send: nothing
    // more arrives until the program sends again.
    std::function<bool()> atRest;
    std::function<bool()> waiting;  // the program waits on its response timer
    std::function<void()> timeout;  // stands in for that timer
    int limitMs = kEndToEndLimitMs;
};
// Runs the event loop while `running` holds; whenever the program waits on its response timer with
// the line at rest, `timeout` stands in for the timer. The number of time-outs taken.
int RunUntilQuiet(const QuietRun& run);

// What a port object and the simulated modem at the far end of its line have sent and taken.
struct LineCounts {
    double portSent = 0, portTaken = 0;
    uint64_t modemTaken = 0, modemSent = 0;
};
LineCounts CountsOf(const classComm& port, const SimModem& modem);
// Whether each of them has taken all the other sent since `from` (counted when nothing was on its
// way), the port holds nothing back for the line (behind a change of its rate) and the modem has
// nothing queued. A closed line carries nothing, so it is at rest.
bool LineAtRest(const classComm& port, const SimModem& modem, const LineCounts& from = {});

// The simulated modem on the master side of a pseudo-terminal, and the termios control on its slave
// through which a port object reaches it.
class PtyModem : public SimModem {
  public:
    PtyModem();
    ~PtyModem() override;

    // Puts `port` on the termios control of the modem's terminal (opened first with openPty), with
    // `receiver` registered for DMP data and the line opened at the DMP settings, as a window opens
    // it. Where `settingsFile` is given, it maps COM `comPort` to the terminal and the control finds
    // the terminal there, as a user's port; otherwise the control is pointed at the terminal.
    ::testing::AssertionResult connect(classComm& port, CommCallbacks& receiver,
                                       const std::string& settingsFile = {}, int comPort = 1);
    // Takes the receiver off the port and puts the port back on `control`.
    void disconnect(platform::SerialPort& control);
    platform::TermiosSerialPort& termios() { return *termios_; }

    // Runs the event loop while `running` holds, handing the program its time-out (`timeout`) only
    // while `waiting` says its timer runs and the line is at rest (LineAtRest). The number of
    // time-outs taken.
    int run(const std::function<bool()>& running, const std::function<bool()>& waiting,
            const std::function<void()>& timeout);

  private:
    std::unique_ptr<platform::TermiosSerialPort> termios_;
    classComm* port_ = nullptr;
    CommCallbacks* receiver_ = nullptr;
    LineCounts connected_;  // as the line opened
};

// A simulated modem behind a symbolic link, as a device that is unplugged and plugged in again: the
// settings file maps a COM port to `link`, and each plugIn puts a new modem on a new pseudo-terminal
// and points the link at it, while pullOut closes the terminal and removes the link.
class PluggableModem {
  public:
    explicit PluggableModem(std::string link) : link_(std::move(link)) {}
    ~PluggableModem() { pullOut(); }
    // `prepare` loads the new modem before it is reachable.
    bool plugIn(const std::function<void(SimModem&)>& prepare);
    void pullOut();
    const std::string& link() const { return link_; }
    SimModem* operator->() { return modem_.get(); }

  private:
    std::string link_;
    std::unique_ptr<SimModem> modem_;
};

// Two pseudo-terminals whose master sides pass each other every byte: each slave is a port's device.
// Bytes the far terminal cannot take yet wait until it can, and the near side is not read meanwhile,
// as a cable whose far port has stopped reading holds up the near one.
class PtyNullModem {
  public:
    PtyNullModem();
    ~PtyNullModem();
    bool open();
    std::string slave(int side) const { return sides_[side].pty.slave(); }
    // Bytes the port on `side` wrote that reached the other side.
    uint64_t movedFrom(int side) const { return sides_[side].moved; }
    uint64_t moved() const { return movedFrom(0) + movedFrom(1); }
    // Bytes read from either side that the other has not taken yet.
    bool onItsWay() const { return !sides_[0].held.empty() || !sides_[1].held.empty(); }

  private:
    struct Side {
        PtyPair pty;
        std::unique_ptr<QSocketNotifier> reader, writer;
        std::string held;  // written by this side's port, not yet taken by the other terminal
        uint64_t moved = 0;
    };
    // Hands `from`'s held bytes to the other terminal as far as it takes them.
    void pass(Side& from, Side& to);
    std::array<Side, 2> sides_;
};

}  // namespace tgx::test
