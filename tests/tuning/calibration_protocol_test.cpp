// The calibration windows on the simulated modem: a window that keyed the transmitter leaves it off.
#include "testmode/testmode_fixture.h"
#include "tuning/calibration.h"

namespace tgx::test {

TEST_F(ProtocolTest, ACalibrationWindowLeavingTurnsItsTransmitterOff) {
    struct Case {
        const char* name;
        bool settle;  // the keying was answered before the window went
    } cases[] = {{"keyed and idle", true}, {"keying in flight", false}};
    for (const auto& c : cases) {
        protocol.sendTxOn();
        if (c.settle) {
            runProtocol();
            ASSERT_TRUE(testMode().keyed) << c.name;
        }
        EXPECT_TRUE(TransmitterOffOnLeave(protocol, true)) << c.name;
        EXPECT_FALSE(protocol.requestInFlight()) << c.name;
        runProtocol();
        QCoreApplication::processEvents();
        EXPECT_EQ(commandWords().back(), "TXOFF") << c.name;
        EXPECT_FALSE(testMode().keyed) << c.name;
        EXPECT_FALSE(protocol.txOn()) << c.name;
    }
    // A window that never keyed sends nothing on its way out.
    const size_t before = modem.commands.size();
    EXPECT_FALSE(TransmitterOffOnLeave(protocol, false));
    EXPECT_EQ(modem.commands.size(), before);
}

}  // namespace tgx::test
