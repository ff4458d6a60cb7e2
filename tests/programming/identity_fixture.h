// The identity sequences on the real primary port object, bound to the fake serial control with the
// simulated modem at its far end. The response timer is a fake: a time-out is called by hand once the
// modem has nothing more on its way, so it costs no waiting. The current-settings fetch is the
// transfer's (tested there); here its end is handed in with the modem's record.
#pragma once

#include "faketimerhost.h"
#include "programming/progcommentid_logic.h"
#include "programming/progsn_logic.h"
#include "testsupport.h"
#include "transfer/query_logic.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

struct FakeIdentityHost : FakeTimerHost<IdentityHost> {
    bool closed = false;
    int fetches = 0;
    std::vector<std::string> progress;

    void closeWindow() override { closed = true; }
    void fetchCurrentParms() override { ++fetches; }
    void showProgress(const std::string& text) override { progress.push_back(text); }
};

class IdentityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildCrc32Table(kCrc32Polynomial);
        InitRadioTables();
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        modem.loadRecord(ModemRecord());
        modem.attach(fake);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().RegisterForDsrChange(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        currentParms = ModemRecord();
        currentParms.VersionInfo.serialNumberFound = true;  // as the fetch reads it from the banner
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        ReleaseCommPorts();
        SetRecordCrcStart(kDefaultRecordCrcStart);
        workingParms = currentParms = RadioParms{};
    }
    // A window's first activation with the fetch ended: Idle with the modem's record.
    template <typename Logic>
    void open(Logic& logic) {
        forwarder.to = [&logic](const DmpMessage& m) { logic.RxDmpData(m); };
        forwarder.dsr = [&logic](bool on) { logic.RxDsrChange(on); };
        logic.load();
        logic.activate();
        ASSERT_EQ(host.fetches, 1);
        ASSERT_TRUE(logic.UpdateParms(true));
        logic.activate();
        ASSERT_EQ(logic.requestState(), IdState::Idle);
        host.progress.clear();
    }
    // Runs the event loop while the logic is busy; a quiet modem gets the time-out.
    int run(IdentityLogic& logic, int maxTimeouts = 100) {
        int timeouts = 0;
        QElapsedTimer guard;
        guard.start();
        while (logic.requestInFlight() && guard.elapsed() < kEventLimitMs) {
            waitForEvents();
            if (modem.pendingReplies() > 0) continue;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (modem.pendingReplies() > 0 || !logic.requestInFlight()) continue;
            if (host.timerRunning) {
                if (++timeouts > maxTimeouts) break;
                logic.onResponseTimeout();
            }
        }
        return timeouts;
    }
    std::string boxTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }

    int16_t lastPortNumber = 0;
    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    SimModem modem;
    FakeIdentityHost host;
    PortForwarder forwarder;
};

}  // namespace tgx::test
