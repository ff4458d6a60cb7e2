// The calibration windows as the main window offers them: F4, F7 and F8 of the Production Test
// window open them afresh with its offsets, and Engineer > RSSI Temp Comp is enabled.
#include <QMdiSubWindow>
#include <QPointer>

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

// How the production test is closed, and whether its calibration keyed.
struct CloseRoad {
    const char* name;
    bool calibrationKeyed;
    bool closeBox;
};

// The production test keyed (F5), and the power calibration its F8 opened, keyed over it or not.
class ProdKeyedUnderCalibrationTest : public ProdCalibrationTest {
  protected:
    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }
    bool idle(const TestModeProtocol& p) { return p.idle() && modem.pendingReplies() == 0; }
    void openKeyedWithCalibration(bool calibrationKeyed) {
        main->RunCommand("menuTestSelect");
        prod = prodWindow();
        ASSERT_TRUE(prod && prod->loaded());
        ASSERT_TRUE(runEventsUntil([&] { return testMode().testMode && idle(prod->engine.protocol); }, 8000))
            << boxTexts();
        prod->Form_KeyDown(kKeyF5, 0);
        ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && idle(prod->engine.protocol); }, 8000));
        prod->Form_KeyDown(kKeyF8, 0);
        power = window<ProgPwrWindow>(WindowId::formProgPwr);
        ASSERT_TRUE(power && power->loaded());
        ASSERT_TRUE(runEventsUntil(
            [&] {
                return !modem.commands.empty() && modem.commands.back().rfind("TJDECK00SET 01:", 0) == 0 &&
                       idle(power->logic.protocol);
            },
            8000))
            << boxTexts();
        // The calibration's deck reload began with its TXOFF: the production test shows at once
        // what the modem took.
        EXPECT_FALSE(testMode().keyed);
        EXPECT_FALSE(prod->engine.txOn())
            << "the production test still shows the calibration's TXOFF unheard";
        EXPECT_EQ(prod->level.labelXcvrStatus->text(), "Rx'ing");
        if (calibrationKeyed) {
            power->logic.buttonOk();
            ASSERT_TRUE(
                runEventsUntil([&] { return testMode().keyed && idle(power->logic.protocol); }, 8000));
            EXPECT_TRUE(prod->engine.txOn()) << "the calibration's keying is the modem's";
            EXPECT_EQ(prod->level.labelXcvrStatus->text(), "Tx'ing");
        }
        ASSERT_EQ(portPrimary().LineOwner(), power.data());
    }
    bool heardSince(size_t mark, const std::string& prefix) const {
        return std::any_of(modem.commands.begin() + static_cast<std::ptrdiff_t>(mark), modem.commands.end(),
                           [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }

    formProdTest* prod = nullptr;
    QPointer<formProgPwr> power;
};

// What the production test shows follows what the modem took, its calibration's keying and unkeying
// too. Its F6 under its keyed calibration is refused, naming it, and it goes on showing the
// transmitter on; once the calibration's Cancel has unkeyed the modem, the production test shows it
// off, and nothing keys it again until F5.
TEST_F(ProdKeyedUnderCalibrationTest, TheProductionTestShowsWhatTheModemTookAfterItsCalibration) {
    ASSERT_NO_FATAL_FAILURE(openKeyedWithCalibration(true));
    boxes.clear();
    prod->Form_KeyDown(kKeyF6, 0);
    EXPECT_EQ(boxTexts(), "Must close Calibrate Power Table before performing this operation.|");
    EXPECT_TRUE(prod->engine.txOn()) << "the refused F6 unkeyed nothing";
    EXPECT_TRUE(testMode().keyed);

    boxes.clear();
    power->buttonCancel->click();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return !tool(WindowId::formProgPwr)->loaded() && !testMode().keyed && idle(prod->engine.protocol);
        },
        8000))
        << boxTexts() << testing::PrintToString(modem.commands);
    EXPECT_FALSE(prod->engine.txOn()) << "the production test shows the transmitter off";
    EXPECT_EQ(prod->level.labelXcvrStatus->text(), "Rx'ing");
    EXPECT_EQ(portPrimary().LineOwner(), prod) << "its hold is the line's again";
    const size_t mark = modem.commands.size();
    // Its own run goes on (polls, a retune) without keying.
    tool(WindowId::formProdTest)->focus();
    prod->engine.retuneChannel();
    ASSERT_TRUE(runEventsUntil(
        [&] { return heardSince(mark, "TJDECK00SET 01:") && idle(prod->engine.protocol); }, 8000));
    EXPECT_FALSE(heardSince(mark, "TXON")) << testing::PrintToString(modem.commands);
    EXPECT_FALSE(testMode().keyed);
    prod->Form_KeyDown(kKeyF5, 0);
    ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && idle(prod->engine.protocol); }, 8000));
    EXPECT_TRUE(prod->engine.txOn());
    EXPECT_EQ(boxTexts(), "");
}

// The Production Test keyed and closed, by its Close button or its close box, with the power
// calibration its F8 opened (keyed over it, or not): the calibration ends first with its own ending
// (its TXOFF where it keyed), then the production test its own (the station reset); the modem is
// left out of test mode, unkeyed, nothing holds the line and no refusal is shown.
class ProdCloseTest : public ProdKeyedUnderCalibrationTest,
                      public ::testing::WithParamInterface<CloseRoad> {};

TEST_P(ProdCloseTest, TheCalibrationEndsFirstThenTheProductionTest) {
    const CloseRoad road = GetParam();
    ASSERT_NO_FATAL_FAILURE(openKeyedWithCalibration(road.calibrationKeyed));
    tool(WindowId::formProdTest)->focus();
    const size_t mark = modem.commands.size();
    // An idle calibration unkeyed the modem as it entered its own test mode; a keyed one keyed it.
    const bool keyedAtClose = testMode().keyed;
    ASSERT_EQ(keyedAtClose, road.calibrationKeyed);
    boxes.clear();
    if (road.closeBox)
        qobject_cast<QMdiSubWindow*>(prod->parentWidget())->close();
    else
        prod->buttonClose->click();
    ASSERT_TRUE(runEventsUntil([&] { return !tool(WindowId::formProdTest)->loaded(); }, 10000))
        << boxTexts() << testing::PrintToString(modem.commands);
    EXPECT_FALSE(tool(WindowId::formProgPwr)->loaded()) << "the calibration the run opened ended with it";
    const std::vector<std::string> heard(modem.commands.begin() + static_cast<std::ptrdiff_t>(mark),
                                         modem.commands.end());
    const auto at = [&](const std::string& prefix) {
        return std::find_if(heard.begin(), heard.end(),
                            [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    };
    EXPECT_NE(at("XSTATIONRESET"), heard.end())
        << "the production test's own ending: " << testing::PrintToString(heard);
    // One TXOFF where the modem was keyed at the close (the calibration's own, before the reset),
    // none where it was not: the production test followed the calibration's unkeying and needs
    // none of its own.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "TXOFF"), keyedAtClose ? 1 : 0)
        << testing::PrintToString(heard);
    if (keyedAtClose) {
        EXPECT_LT(at("TXOFF"), at("XSTATIONRESET")) << testing::PrintToString(heard);
    }
    EXPECT_EQ(at("TXON"), heard.end()) << "nothing keys on the way out: " << testing::PrintToString(heard);
    EXPECT_FALSE(testMode().testMode);
    EXPECT_FALSE(testMode().keyed);
    EXPECT_EQ(portPrimary().LineOwner(), nullptr);
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(Roads, ProdCloseTest,
                         ::testing::Values(CloseRoad{"KeyedCalibrationCloseButton", true, false},
                                           CloseRoad{"KeyedCalibrationCloseBox", true, true},
                                           CloseRoad{"IdleCalibrationCloseButton", false, false},
                                           CloseRoad{"IdleCalibrationCloseBox", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace tgx::test
