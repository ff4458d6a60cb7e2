// The firmware run's own programming runs, the factory defaults before the image and the parameters
// restored after it, each done by the Parms Read/Write window the flash window opens: with every
// box of the run a real one answered as a person answers it (the extended preamble question just
// before the restore among them), both run without anyone clicking them and the run ends complete.
// End to end through the termios layer, on a real pseudo-terminal pair with the simulated modem and
// its boot loader on the master side.
#include "flash_shell_fixture.h"

namespace tgx::test {

using FlashCopyPtyTest = FlashShellTest;

TEST_F(FlashCopyPtyTest, TheDefaultsAndTheRestoreRunWithoutAClick) {
    RadioParms record = ModemRecord();
    record.Device0Parms.extendedTxTurnOn = 2;  // below the recommended 5: asked just before the restore
    modem.loadRecord(record);
    main->RunCommand("menuProgramFirmware");
    ASSERT_TRUE(flash() && flash()->loaded());
    ASSERT_TRUE(programActive());
    ClickedBoxes boxes;
    flash()->buttonOk->click();
    // The operator switches the power when the run asks, and clicks nothing else.
    ASSERT_TRUE(driveFlash([] { return false; })) << boxes.texts() << " in front: " << front() << seen();
    EXPECT_EQ(
        boxes.texts(),
        "It is Recommended that the Extended Preamble be set to 5 mS for Best Performance.\r\nDo you want "
        "this to be done automatically?|Flash Programming Complete.|");
    EXPECT_EQ(loader.blocksWritten, 464);
    int defaults = 0;
    for (const std::string& c : modem.commands) defaults += c == "FACTORYDEFAULTS";
    EXPECT_EQ(defaults, 2);
    // Register 10 holds the turn-on time with its extension.
    EXPECT_EQ(modem.saved.registers[0].at(10), record.Device0Parms.txTurnOn + 5)
        << "restored with the new preamble";
}

}  // namespace tgx::test
