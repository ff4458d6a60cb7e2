// The Production Test window through the main window against the simulated modem: the tune point
// of the production record with its offsets, the wrapping pair list that keeps what was adjusted at
// the point left, the function keys, and the refusal to program while Parms Read/Write is open.
#include <QPushButton>

#include "benchtest/formprodtest.h"
#include "core/modes.h"
#include "simmodem/testmode.h"
#include "transfer/query_fixture.h"
#include "windowclock.h"

namespace tgx::test {

class ProdTestWindowTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        productionFlag = true;
        modem.prefer("testmode");
        const RadioInfo& radio = ModemRecord().RadioInfo;
        for (int p = 0; p < 3; ++p) {
            RadioSpecPoint& point =
                testParms
                    .RadioSpecs[static_cast<size_t>(RadioSpecIndex(radio.radioType, radio.radioRange, p))];
            point.rxFrequency = 450000000 + p * 1000000;
            point.txFrequency = 455000000 + p * 1000000;
        }
        testParms.rxOffset = 2;  // +75 kHz
    }
    void TearDown() override {
        productionFlag = false;
        testParms = TransceiverParms{};
        QueryTest::TearDown();
    }
    formProdTest* window() {
        auto* w = static_cast<ProdTestWindow*>(tool(WindowId::formProdTest));
        return w ? w->window() : nullptr;
    }
    bool open() { return window() && window()->loaded(); }
    void openAndStart() {
        main->RunCommand("menuTestSelect");
        ASSERT_TRUE(open());
        ASSERT_TRUE(runEventsUntil(
            [&] {
                for (const auto& c : modem.commands)
                    if (c.rfind("TJDECK00SET 01:", 0) == 0) return window()->engine.protocol.idle();
                return false;
            },
            8000))
            << boxTexts();
        settle();
        window()->checkDiagEn->setChecked(false);
    }
    void idle() {
        runEventsUntil([&] { return !open() || window()->engine.protocol.idle(); }, 5000);
        settle();
    }
};

TEST_F(ProdTestWindowTest, WorksOnThePointOfTheProductionRecordWithItsOffsets) {
    openAndStart();
    formProdTest* w = window();
    EXPECT_EQ(w->pairIndex, 1);
    EXPECT_EQ(w->engine.tuneRecord().RxFreq, 451000000 + 75000);
    EXPECT_EQ(w->engine.tuneRecord().TxFreq, 456000000);
    EXPECT_TRUE(modem.group<TestModeCommands>()->testMode);
    EXPECT_EQ(boxTexts(), "");
}

TEST_F(ProdTestWindowTest, ThePairListWrapsAndKeepsTheValuesOfThePointLeft) {
    openAndStart();
    formProdTest* w = window();
    w->comboFreqPair->setCurrentIndex(1);  // LOW
    w->comboFreqPair_Click();
    idle();
    w->adjust.optionAdjSelect[0]->setChecked(true);
    const int16_t before = w->engine.tuneRecord().PwrAdj[0];
    EXPECT_TRUE(w->Form_KeyDown(kKeyPageUp, 2));
    idle();
    EXPECT_EQ(w->engine.tuneRecord().PwrAdj[0], WrapByteSetting(before + 10));
    // Up from LOW reaches the blank above it and wraps to HIGH.
    w->comboFreqPair->setCurrentIndex(0);
    w->comboFreqPair_Click();
    idle();
    EXPECT_EQ(w->comboFreqPair->currentText(), "HIGH");
    EXPECT_EQ(w->pairIndex, 2);
    EXPECT_EQ(w->engine.tuneRecord().PwrAdj[0], WrapByteSetting(before + 10));
    EXPECT_EQ(w->engine.tuneRecord().TxFreq, 457000000);
    // Down from HIGH wraps to LOW.
    w->comboFreqPair->setCurrentIndex(4);
    w->comboFreqPair_Click();
    idle();
    EXPECT_EQ(w->comboFreqPair->currentText(), "LOW");
    EXPECT_EQ(w->engine.tuneRecord().PwrSet, WrapByteSetting(before + 10));
}

TEST_F(ProdTestWindowTest, FunctionKeysActOnlyWithoutShiftKeys) {
    openAndStart();
    formProdTest* w = window();
    EXPECT_FALSE(w->Form_KeyDown(kKeyF8, 2));
    EXPECT_FALSE(w->Form_KeyDown(kKeyF10, 1));
    EXPECT_TRUE(w->Form_KeyDown(kKeyF5, 0));
    idle();
    EXPECT_TRUE(modem.group<TestModeCommands>()->keyed);
    EXPECT_TRUE(w->Form_KeyDown(kKeyF6, 0));
    idle();
    EXPECT_FALSE(modem.group<TestModeCommands>()->keyed);
}

TEST_F(ProdTestWindowTest, SavingIsRefusedWhileParmsReadWriteIsOpen) {
    openAndStart();
    formProdTest* w = window();
    WindowOptions read;
    read.parmMode = ParmsRdWrMode::Read;  // waits for its OK
    ASSERT_TRUE(main->showOrFocus(WindowId::formParmsRdWr, read));
    ToolWindow* rdwr = tool(WindowId::formParmsRdWr);
    ASSERT_TRUE(rdwr->loaded());
    const RadioParms before = currentParms;
    EXPECT_TRUE(w->Form_KeyDown(kKeyF10, 0));
    EXPECT_EQ(boxTexts(), "Must close " + rdwr->caption() + " before performing this operation.|");
    EXPECT_EQ(currentParms, before);
    rdwr->unload();
}

TEST_F(ProdTestWindowTest, CloseResetsTheModemAndTheWindowGoes) {
    // The reset is counted once: the modem answers it, so the response timer, held, resends nothing
    // whose answer a starved process has not taken yet.
    const HeldTimers heldTimer{ResponseTimerOf<formProdTest>};
    openAndStart();
    window()->buttonClose->click();
    EXPECT_TRUE(runEventsUntil([&] { return !open(); }, 5000));
    EXPECT_EQ(modem.resets, 1);
}

}  // namespace tgx::test

namespace tgx::test {

// F10 stores the values of the point in use and has Parms Read/Write program them into the modem.
TEST_F(ProdTestWindowTest, SavingProgramsTheTunedValues) {
    openAndStart();
    formProdTest* w = window();
    w->adjust.optionAdjSelect[0]->setChecked(true);
    const int16_t before = w->engine.tuneRecord().PwrAdj[1];
    EXPECT_TRUE(w->Form_KeyDown(kKeyPageUp, 0));
    idle();
    const SimModem::Memory saved = modem.saved;
    EXPECT_TRUE(w->Form_KeyDown(kKeyF10, 0));
    ToolWindow* rdwr = tool(WindowId::formParmsRdWr);
    ASSERT_TRUE(rdwr->loaded());
    EXPECT_EQ(rdwr->parmMode(), ParmsRdWrMode::CopyCurrentProduction);
    EXPECT_EQ(currentParms.RadioInfo.powerAdj[1], WrapByteSetting(before + 1));
    EXPECT_TRUE(runEventsUntil([&] { return !rdwr->loaded(); }, 15000)) << boxTexts();
    EXPECT_NE(modem.saved.deckHeader, saved.deckHeader);
}

}  // namespace tgx::test

namespace tgx::test {

// The program closes at once; the test's way out goes to the modem unanswered.
TEST_F(ProdTestWindowTest, ClosingTheProgramClosesTheWindowAtOnceAndResetsTheModem) {
    openAndStart();
    modem.commands.clear();
    EXPECT_TRUE(main->close()) << "the program closes at the first asking";
    EXPECT_FALSE(open());
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"TXOFF", "XSTATIONRESET 00"}));
    EXPECT_FALSE(modem.group<TestModeCommands>()->testMode);
}

}  // namespace tgx::test
