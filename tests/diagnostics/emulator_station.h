// The emulator as a modem at the far end of a cable: registered on one port object as its window
// registers it, with that port joined to the other by a null-modem cable, either two fake serial
// controls handing each other what they write, or two pseudo-terminals whose master sides the test
// joins byte for byte.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/emulator.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "platform/serial.h"

namespace tgx::test {

// The emulator registered on a port: every message it hears is logged, then interpreted.
struct EmulatorStation : CommCallbacks, EmulatorLink {
    classComm& port;
    ModemEmulator emu{*this};
    std::vector<std::string> heard;    // the command texts, in order (acknowledgements left out)
    std::vector<DmpMessage> commands;  // the same messages whole
    bool box[3] = {false, false, false};
    bool pause = false;
    uint64_t traffic = 0;  // messages heard and transmissions completed

    explicit EmulatorStation(classComm& p) : port(p) {
        port.RegisterForTxComplete(this, false);
        port.RegisterForDmpData(this, false);
        port.OverrideDmpSettings();
    }
    ~EmulatorStation() override { port.DeRegisterForAll(this); }

    void RxDmpData(int index) override {
        ++traffic;
        const DmpMessage m = receivedMessageStores().dmpMessages[index];
        if (m.opCode != 6) {
            heard.push_back(m.data.substr(0, m.data.find('\r')));
            commands.push_back(m);
        }
        emu.RxDmpData(m);
    }
    void TxComplete() override {
        ++traffic;
        emu.TxComplete();
    }
    classComm* emulatorPort() override { return &port; }
    bool onSecondaryPort() const override { return &port == &portSecondary(); }
    bool paused() const override { return pause; }
    bool isActiveChild() const override { return true; }
    void stopTest() override { emu.emuState = EmuTest::Stopped; }
    void showPacketsTxed(double) override {}
    void setOutputBox(int line, bool on) override { box[line] = on; }
    void startActiveTimer() override {}
    void stopActiveTimer() override {}
};

// Two fake controls joined: what one writes arrives at the other once the event loop runs.
struct FakeNullModem {
    platform::FakeSerialPort a, b;
    uint64_t moved = 0;
    FakeNullModem() {
        join(a, b);
        join(b, a);
    }
    void join(platform::FakeSerialPort& from, platform::FakeSerialPort& to) {
        auto alive = alive_;
        from.responder = [this, &to, alive](std::string_view written) {
            moved += written.size();
            QTimer::singleShot(0, [&to, bytes = std::string(written), alive] {
                if (*alive) to.receive(bytes);
            });
            return std::string();
        };
    }
    ~FakeNullModem() { *alive_ = false; }

  private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Two pseudo-terminals whose master sides pass each other every byte: each slave is a port's device.
class PtyNullModem {
  public:
    bool open() {
        for (Side& s : sides_) {
            s.fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
            if (s.fd < 0 || ::grantpt(s.fd) != 0 || ::unlockpt(s.fd) != 0) return false;
            const char* name = ::ptsname(s.fd);
            if (!name) return false;
            s.slave = name;
        }
        for (int i = 0; i < 2; ++i) {
            Side& from = sides_[i];
            Side& to = sides_[1 - i];
            from.notifier = std::make_unique<QSocketNotifier>(from.fd, QSocketNotifier::Read);
            QObject::connect(from.notifier.get(), &QSocketNotifier::activated, [this, &from, &to] {
                char buffer[4096];
                for (;;) {
                    const ssize_t n = ::read(from.fd, buffer, sizeof buffer);
                    if (n <= 0) break;
                    moved += static_cast<uint64_t>(n);
                    for (ssize_t done = 0; done < n;) {
                        const ssize_t w = ::write(to.fd, buffer + done, static_cast<size_t>(n - done));
                        if (w <= 0) break;
                        done += w;
                    }
                }
            });
        }
        return true;
    }
    ~PtyNullModem() {
        for (Side& s : sides_) {
            s.notifier.reset();
            if (s.fd >= 0) ::close(s.fd);
        }
    }
    std::string slave(int side) const { return sides_[side].slave; }
    uint64_t moved = 0;

  private:
    struct Side {
        int fd = -1;
        std::string slave;
        std::unique_ptr<QSocketNotifier> notifier;
    };
    Side sides_[2];
};

// Runs the event loop while `running` holds; once nothing has moved for `stillMs` and the program
// waits on its response timer, `timeout` is called in place of the timer.
template <typename Running, typename Moved, typename Waiting, typename Timeout>
int RunUntilQuiet(Running running, Moved moved, Waiting waiting, Timeout timeout, int stillMs,
                  int limitMs = 20000) {
    int timeouts = 0;
    uint64_t last = moved();
    QElapsedTimer still, guard;
    still.start();
    guard.start();
    while (running() && guard.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const uint64_t now = moved();
        if (now != last) {
            last = now;
            still.restart();
        } else if (waiting() && still.elapsed() > stillMs) {
            ++timeouts;
            timeout();
            still.restart();
        }
    }
    return timeouts;
}

}  // namespace tgx::test
