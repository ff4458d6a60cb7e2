// The test-mode protocol on the real primary port object, bound to the fake serial control with a
// simulated modem at its far end (or, for NVX, a fake TCP socket). The response timer is a fake:
// it fires only once the modem has nothing more on its way, so time-outs cost no waiting.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <string>
#include <vector>

#include "deck/radiotables.h"
#include "deck/tuneconv.h"
#include "faketimerhost.h"
#include "link/classcomm.h"
#include "link/dmpframe.h"
#include "nvxlink.h"
#include "platform/msgbox.h"
#include "platform/serial.h"
#include "platform/socket.h"
#include "portforwarder.h"
#include "simmodem.h"
#include "simmodem/testmode.h"
#include "testmode/testmodeprotocol.h"
#include "testsupport.h"
#include "util/radioid.h"

namespace tgx::test {

// A test window's host: timers as flags, the window in front unless told otherwise.
template <typename Base>
struct FakeTestHostT : FakeTimerHost<Base> {
    bool closed = false;
    int fetches = 0;
    CurrentParmsSet fetchMode = CurrentParmsSet::None;
    bool rdwrOpen = false;

    void closeWindow() override { closed = true; }
    // The fetch reads the modem on the line: the port's session takes the record the test gives.
    void fetchCurrentParms(CurrentParmsSet parmSet) override {
        ++fetches;
        fetchMode = parmSet;
        portPrimary().ModemSessionsOnLine().read(currentParms);
    }
    bool parmsRdWrOpen() const override { return rdwrOpen; }
};
using FakeTestHost = FakeTestHostT<TestModeHost>;

// The frame of a test command to unit 0 as the port object builds it.
inline std::string TestFrameBytes(const std::string& text) {
    std::string frame = std::string(1, kSoh) + IdToAlpha(0) + ".0s" + std::string(1, kStx) + text + "\r" +
                        std::string(1, kEot);
    int check = 0;
    for (char c : frame) check ^= static_cast<unsigned char>(c);
    return frame + static_cast<char>(check);
}

class SimModemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRadioTables();
        // Other window groups answer readings and keying too; these tests look at this group's state.
        modem.prefer("testmode");
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        modem.attach(fake);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        nvx.close();
        ReleaseCommPorts();
    }
    // The primary port on an NVX text link to the modem.
    void useNvx() {
        portPrimary().DeRegisterForAll(&forwarder);
        ASSERT_TRUE(nvx.open());
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
    }
    void pump() { nvx.pump(); }
    // Runs the event loop while `running`; a quiet modem lets the response timer fire. The number of
    // time-outs taken.
    int run(const std::function<bool()>& running, const std::function<bool()>& timerOn,
            const std::function<void()>& timeout, int maxTimeouts = 60) {
        int timeouts = 0;
        QElapsedTimer guard;
        guard.start();
        while (running() && guard.elapsed() < kEventLimitMs) {
            pump();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pump();
            if (modem.pendingReplies() > 0) continue;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            pump();
            if (modem.pendingReplies() > 0 || !running()) continue;
            if (!timerOn() || ++timeouts > maxTimeouts) break;
            timeout();
        }
        return timeouts;
    }
    std::vector<std::string> commandsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : modem.commands)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    // The commands with their hex blocks cut off after the colon.
    std::vector<std::string> commandWords() const {
        std::vector<std::string> out;
        for (const auto& c : modem.commands) {
            out.push_back(CommandWord(c));
        }
        return out;
    }
    std::string boxTexts() const { return BoxTexts(boxes); }
    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }

    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    platform::FakeSocket tcp;
    SimModem modem;
    PortForwarder forwarder;
    NvxLink nvx{portPrimary(), tcp, modem};
};

// What the protocol told its window.
struct RecordedEvents : TestModeProtocolEvents {
    std::vector<std::string> log;
    std::vector<float> readings;
    std::string lastMessageText;
    int refreshes = 0;
    bool ended = false;
    int restarts = 0;
    std::vector<Pending> served;

    void refreshTuneRecord(bool newDac) override {
        ++refreshes;
        log.push_back(newDac ? "refresh new" : "refresh");
    }
    void transmitterChanged(bool txOn) override { log.push_back(txOn ? "tx on" : "tx off"); }
    void readingTaken(Reading, const ReadingValue& value, const std::string& text) override {
        readings.push_back(value.value);
        lastMessageText = text;
    }
    void modemRestarted() override { ++restarts; }
    void testEnded() override { ended = true; }
    void servePending(Pending p) override { served.push_back(p); }
};

class ProtocolTest : public SimModemTest {
  protected:
    void SetUp() override {
        SimModemTest::SetUp();
        forwarder.to = [this](const DmpMessage& m) { protocol.onMessage(m); };
        protocol.windowParms = SimModem::DefaultRecord();
        readModem();
        protocol.parmsArrived = true;
        ParmsToTune(protocol.tuneRecord, protocol.windowParms, 0);
    }
    // The window's record is a read of the modem on the line, in the port's live session.
    void readModem() {
        portPrimary().ModemSessionsOnLine().read(protocol.windowParms);
        protocol.recordTaken();
    }
    int runProtocol(int maxTimeouts = 60) {
        return run([this] { return protocol.requestInFlight() || protocol.resetInProgress(); },
                   [this] { return host.timerRunning; }, [this] { protocol.onTimeout(); }, maxTimeouts);
    }

    FakeTestHost host;
    RecordedEvents events;
    TestModeProtocol protocol{host, portPrimary(), events};
};

}  // namespace tgx::test
