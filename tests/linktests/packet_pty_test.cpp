// A real packet test between the two port objects through the termios layer: each port on its own
// pseudo-terminal, the two joined master to master as a null-modem cable.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "controls/numfield/spinval.h"
#include "linktests/formpackettst.h"
#include "ptylink.h"
#include "shell/shell_fixture.h"

namespace tgx::test {

class PacketPtyTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!cable.open()) GTEST_SKIP() << "no pseudo-terminal available";
        main = std::make_unique<MDIMain>("", [this](const std::string&) {
            return TestPortControls(PtyControl(cable.slave(0)), PtyControl(cable.slave(1)));
        });
        main->show();
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }
    formPacketTst* open() {
        main->action("menuUtilsPacketTest")->trigger();
        auto* e = dynamic_cast<PacketWindow*>(main->windows().get(WindowId::formPacketTst));
        return e ? e->window() : nullptr;
    }
    void runBothWays(int dataBits) {
        portPrimary().dataBits = portSecondary().dataBits = static_cast<int16_t>(dataBits);
        formPacketTst* w = open();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(portPrimary().GetCommPortOpen()) << (boxes.shown().empty() ? "" : boxes.shown()[0].text);
        w->Form_Activate();
        w->optionHostRemote2Ports->setChecked(true);
        w->textNbrOfPackets->setNumVal(30);
        w->comboNumDataBytes->setCurrentIndex(4);  // 64
        w->comboNumDataBytes_Click();
        w->buttonStart->click();
        ASSERT_TRUE(portSecondary().GetCommPortOpen());
        ASSERT_TRUE(runEventsUntil([w] { return w->buttonStart->isEnabled() && w->engine.idle(); }, 20000));
        for (QLabel* l : {w->labelHostPacketsTxed, w->labelRemotePacketsRxed, w->labelRemotePacketsTxed,
                          w->labelHostPacketsRxed})
            EXPECT_EQ(l->text().toStdString(), "30") << dataBits;
        EXPECT_EQ(w->engine.hostOpcode, dataBits == 8 ? 201 : 73);
        EXPECT_GE(cable.movedFrom(0), 30u * 64u);
        EXPECT_GE(cable.movedFrom(1), 30u * 64u);
        EXPECT_TRUE(boxes.shown().empty());
    }

    PtyNullModem cable;
};

TEST_F(PacketPtyTest, ThirtyPacketsEachWayAtEightBits) {
    runBothWays(8);
}

// A pseudo-terminal keeps 8 data bits whatever it is told, so 7 bits run on the fake pair only.

}  // namespace tgx::test
