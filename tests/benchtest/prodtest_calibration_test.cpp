// The calibration windows as the main window offers them: F4, F7 and F8 of the Production Test
// window open them afresh with its offsets, and Engineer > RSSI Temp Comp is enabled.
#include "benchtest/formprodtest.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "simmodem/testmode.h"
#include "transfer/query_fixture.h"
#include "tuning/formprogpwr.h"
#include "tuning/formprogrssi.h"
#include "tuning/formrxgain.h"

namespace tgx::test {

class ProdCalibrationTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        productionFlag = true;
        modem.prefer("testmode");
        testParms.rxGainVpp = 1.5f;
    }
    void TearDown() override {
        productionFlag = false;
        testParms = TransceiverParms{};
        QueryTest::TearDown();
    }
    template <typename Entry>
    auto* window(WindowId id) {
        auto* entry = static_cast<Entry*>(tool(id));
        return entry ? entry->window() : nullptr;
    }
    formProdTest* prodWindow() { return window<ProdTestWindow>(WindowId::formProdTest); }
};

TEST_F(ProdCalibrationTest, FunctionKeysOpenTheCalibrationWindowsWithTheOffsets) {
    main->RunCommand("menuTestSelect");
    ASSERT_TRUE(prodWindow() && prodWindow()->loaded());
    struct Case {
        int key;
        WindowId id;
    } cases[] = {
        {kKeyF4, WindowId::formRxGain}, {kKeyF7, WindowId::formProgRssi}, {kKeyF8, WindowId::formProgPwr}};
    for (const auto& c : cases) {
        formProdTest* prod = prodWindow();
        ASSERT_TRUE(prod);
        prod->rxOffsetHz = 75000;
        prod->txOffsetHz = -12500;
        EXPECT_TRUE(prod->Form_KeyDown(c.key, 0));
        ASSERT_TRUE(tool(c.id)) << static_cast<int>(c.id);
        EXPECT_TRUE(tool(c.id)->loaded()) << static_cast<int>(c.id);
        settle();
    }
    formRxGain* rxGain = window<RxGainWindow>(WindowId::formRxGain);
    formProgRssi* rssi = window<ProgRssiWindow>(WindowId::formProgRssi);
    formProgPwr* power = window<ProgPwrWindow>(WindowId::formProgPwr);
    ASSERT_TRUE(rxGain && rssi && power);
    EXPECT_EQ(rxGain->logic.rxFreqOffset, 75000);
    EXPECT_EQ(rxGain->logic.txFreqOffset, -12500);
    EXPECT_FLOAT_EQ(static_cast<float>(rxGain->textAutoRxGainVpp->NumVal()), 1.5f);
    EXPECT_EQ(rssi->logic.rxFreqOffset, 75000);
    EXPECT_EQ(power->logic.txFreqOffset, -12500);
    for (WindowId id : {WindowId::formRxGain, WindowId::formProgRssi, WindowId::formProgPwr})
        tool(id)->unload();
}

TEST_F(ProdCalibrationTest, RssiTempCompIsEnabled) {
    engineeringFlag = true;
    main->ApplyMenuGating();
    EXPECT_TRUE(main->action("menuEngTempComp")->isEnabled());
    main->RunCommand("menuEngTempComp");
    ASSERT_TRUE(tool(WindowId::formTempComp));
    EXPECT_TRUE(tool(WindowId::formTempComp)->loaded());
    tool(WindowId::formTempComp)->unload();
    engineeringFlag = false;
}

}  // namespace tgx::test
