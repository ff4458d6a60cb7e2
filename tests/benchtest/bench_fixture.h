// The bench windows' logic on the real primary port object, bound to the fake serial control with the
// simulated modem at its far end; the response timer is a fake, fired by hand once the modem has
// nothing more on its way.
#pragma once

#include "faketimerhost.h"
#include "testsupport.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

class BenchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRadioTables();
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        modem.loadRecord(ModemRecord());
        modem.prefer("userbench");
        modem.attach(fake);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        currentParms = ModemRecord();
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        ReleaseCommPorts();
        workingParms = currentParms = RadioParms{};
    }
    std::string boxTexts() const { return BoxTexts(boxes); }

    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    SimModem modem;
    PortForwarder forwarder;
};

}  // namespace tgx::test
