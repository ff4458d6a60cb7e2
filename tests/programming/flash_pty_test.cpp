// The firmware run through the termios layer, on a pseudo-terminal with the simulated modem and its
// boot loader on the master side.
#include "flash_fixture.h"

namespace tgx::test {

class FlashPtyTest : public FlashTest {
  protected:
    bool onPty() const override { return true; }
};

TEST_F(FlashPtyTest, FirmwareIsWrittenAndTheParametersComeBack) {
    modemParms.Device0Parms.extendedTxTurnOn = 6;
    const RadioParms before = modemParms;
    start(Firmware());
    run(200, 120);
    EXPECT_EQ(boxTexts(), "Flash Programming Complete.|");
    EXPECT_EQ(loader.crcErrors, 0);
    EXPECT_EQ(loader.blocksWritten, 464);
    EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == expectedFirmwareSectors());
    EXPECT_EQ(rdwrModes, (RdWrModes{kDefaults, kDefaults, kRestore}));
    EXPECT_EQ(modemParms.Device0Parms, before.Device0Parms);
    EXPECT_EQ(loader.resets, 1);
}

}  // namespace tgx::test
