// The emulator as a modem at the far end of a cable: registered on one port object as its window
// registers it, with that port joined to the other by a null-modem cable, either two fake serial
// controls handing each other what they write, or two pseudo-terminals whose master sides the test
// joins byte for byte.
#pragma once

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/emulator.h"
#include "link/classcomm.h"
#include "link/messagestores.h"
#include "platform/serial.h"
#include "ptylink.h"

namespace tgx::test {

// The emulator registered on a port: every message it hears is logged, then interpreted.
struct EmulatorStation : CommCallbacks, EmulatorLink {
    classComm& port;
    ModemEmulator emu{*this};
    std::vector<std::string> heard;    // the command texts, in order (acknowledgements left out)
    std::vector<DmpMessage> commands;  // the same messages whole
    bool box[3] = {false, false, false};
    bool pause = false;
    uint64_t traffic = 0;       // messages heard and transmissions completed
    double sentAtComplete = 0;  // the port's count of bytes sent at its last completed transmission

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
        sentAtComplete = port.GetTxBytes();  // what the emulator sends from here on completes later
        emu.TxComplete();
    }
    // Every byte the station's port and `master` sent each other has been taken at the other end,
    // and the emulator has nothing left to send: its port's last transmission has completed and it
    // owes no follow-up. Nothing more arrives until the master sends again. Both ports' counts start
    // with the test's port objects.
    bool atRest(const classComm& master) const {
        return master.GetTxBytes() == port.GetRxBytes() && port.GetTxBytes() == master.GetRxBytes() &&
               port.GetTxBytes() == sentAtComplete && emu.pendingBlankReplies() == 0 &&
               emu.pendingDeckReplies() == 0;
    }
    classComm* emulatorPort() override { return &port; }
    bool onSecondaryPort() const override { return &port == &portSecondary(); }
    bool paused() const override { return pause; }
    bool timeRuns() const override { return true; }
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

}  // namespace tgx::test
