// The array test on the primary port when the modem's line goes away while a run goes: the port
// says so once, the run ends with the window ready to start again, and once the modem is back Start
// runs arrays again. End to end through the termios layer: the program's main window on COM1, which
// the settings file maps to a link to a pseudo-terminal with the simulated modem on its master side.
#include <QPushButton>

#include "benchtest/formtstarray.h"
#include "controls/numfield/spinval.h"
#include "ptylink.h"
#include "shell/shell_fixture.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

class ArrayTestLostLineTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!modem.plugIn([](SimModem& m) { m.loadRecord(ModemRecord()); }))
            GTEST_SKIP() << "no pseudo-terminal available";
        writeFile(ini(), "[Serial Devices]\r\nCOM1=" + modem.link() + "\r\n");
        start("", [this](PortControls& c, const std::string& settingsFile) {
            c.commPrimary = std::make_unique<platform::TermiosSerialPort>(settingsFile);
            serialPrimary = nullptr;
        });
        main->show();
        portPrimary().ForceCommPortOpen(8, 9600, 8, 1, "n");  // as the program does at start-up
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }
    std::string boxTexts() const { return BoxTexts(boxes); }

    PluggableModem modem{dir.path("modem")};
};

TEST_F(ArrayTestLostLineTest, ALostLineEndsTheRunAndStartRunsAgainOnceTheModemIsBack) {
    main->RunCommand("menuUtilsArrayTest");
    auto* entry = dynamic_cast<TstArrayWindow*>(main->windows().get(WindowId::formTstArray));
    ASSERT_TRUE(entry && entry->window());
    formTstArray* w = entry->window();
    w->textNbrOfPackets->setNumVal(0);  // no limit
    w->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return w->logic.packetsSent >= 3; }, kEndToEndLimitMs)) << boxTexts();

    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 5000));
    EXPECT_EQ(boxTexts().rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
    EXPECT_TRUE(runEventsUntil([&] { return !w->logic.running(); }, 5000)) << "the run ends with its line";
    EXPECT_TRUE(w->buttonStart->isEnabled());
    EXPECT_FALSE(w->buttonStop->isEnabled());

    ASSERT_TRUE(modem.plugIn([](SimModem& m) { m.loadRecord(ModemRecord()); }));
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, 5000)) << "the line is back";
    boxes.clear();
    w->buttonStart->click();
    ASSERT_TRUE(w->logic.running());
    ASSERT_LT(w->logic.packetsSent, 3) << "a new run, counted from 0";
    EXPECT_TRUE(runEventsUntil([&] { return w->logic.packetsSent >= 3; }, kEndToEndLimitMs)) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
}

}  // namespace tgx::test
