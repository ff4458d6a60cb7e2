// A bench test's run holds its line from its test mode to its end, across a lost line, and a quit ends
// it without a word to the person. Across the loss: before the
// cable is pulled, from the moment the modem is back (the run's window behind, its modem not read
// again yet), and once its test mode is entered again, every road another window would take on the
// line (Offline Diagnostics' F5, Tune Radio's Start, Edit > Program) is refused in one box naming the
// run, and nothing of it reaches the modem. End to end through the termios layer.
#include <QPushButton>

#include <string>
#include <tuple>

#include "benchtest/prodtest_lostline_fixture.h"
#include "diagnostics/formoffline.h"
#include "tuning/formtune.h"

namespace tgx::test {

namespace {

enum class Road { OfflineF5, TuneStart, EditProgram };
enum class Moment { BeforeTheLoss, LineBack, TestModeAgain };

const char* NameOf(Road r) {
    switch (r) {
        case Road::OfflineF5:
            return "OfflineF5";
        case Road::TuneStart:
            return "TuneRadioStart";
        case Road::EditProgram:
            return "EditProgram";
    }
    return "";
}

const char* NameOf(Moment m) {
    switch (m) {
        case Moment::BeforeTheLoss:
            return "BeforeTheLoss";
        case Moment::LineBack:
            return "RightAfterTheLineIsBack";
        case Moment::TestModeAgain:
            return "AfterTestModeIsEnteredAgain";
    }
    return "";
}

// What each road would send, were it not refused.
const char* const kRoadsWords[] = {"TXON", "COMMENT", "DEV00SAVE", "DECK00NOVSET", "NOVSAVE", "GETFWPOWER"};

}  // namespace

class RunHoldAcrossALossTest : public ProdTestLostLineTest,
                               public ::testing::WithParamInterface<std::tuple<Road, Moment>> {
  protected:
    void SetUp() override {
        ProdTestLostLineTest::SetUp();
        engineeringFlag = true;
    }
    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = dynamic_cast<Entry*>(tool(id));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    // The road's window, opened in front of the production test (whose run refuses what it sends).
    // Offline Diagnostics reads the modem's settings as it opens; a read cut by the cable closes the
    // window (it has no modem to work on), so the cable is pulled only once that read is done.
    void openRoadsWindow(Road road) {
        if (road == Road::OfflineF5) {
            main->RunCommand("menuUtilsOffLineDiags");
            formOffLine* offline = form<OfflineWindow>(WindowId::formOffLine);
            ASSERT_TRUE(offline) << boxTexts();
            ToolWindow* fetch = tool(WindowId::formParmsGetCurrent);
            ASSERT_TRUE(runEventsUntil(
                [&] {
                    return offline->logic.parmsRequested() &&
                           offline->logic.requestState() != kOffReadingSettings && !fetch->loaded();
                },
                kEndToEndLimitMs))
                << "Offline Diagnostics never read its settings: " << boxTexts();
        }
        if (road == Road::TuneStart) main->RunCommand("menuTestTune");
    }
    void bringRoadsWindowForward(Road road) {
        if (road == Road::OfflineF5) tool(WindowId::formOffLine)->focus();
        if (road == Road::TuneStart) tool(WindowId::formTune)->focus();
    }
    void takeRoad(Road road) {
        switch (road) {
            case Road::OfflineF5:
                ASSERT_TRUE(form<OfflineWindow>(WindowId::formOffLine));
                form<OfflineWindow>(WindowId::formOffLine)->keyF5();
                break;
            case Road::TuneStart:
                ASSERT_TRUE(form<TuneWindow>(WindowId::formTune));
                form<TuneWindow>(WindowId::formTune)->buttonStart->click();
                break;
            case Road::EditProgram:
                main->RunCommand("menuEditProgram");
                break;
        }
    }
};

TEST_P(RunHoldAcrossALossTest, EveryRoadTheRunRefusedBeforeTheLossItRefusesAfter) {
    const auto& [road, moment] = GetParam();
    formProdTest* prod = openByMenu<ProdTestWindow>("menuTestSelect", WindowId::formProdTest);
    ASSERT_TRUE(prod);
    ASSERT_TRUE(
        runEventsUntil([&] { return testMode().testMode && quiet(prod->engine.protocol); }, kEndToEndLimitMs))
        << boxTexts();
    ASSERT_NO_FATAL_FAILURE(openRoadsWindow(road));
    if (moment != Moment::BeforeTheLoss) {
        ASSERT_NO_FATAL_FAILURE(pullOut());
        ASSERT_NO_FATAL_FAILURE(plugInAgain());
        ASSERT_FALSE(testMode().testMode);
    }
    if (moment == Moment::TestModeAgain) {
        prod->activate();
        ASSERT_TRUE(runEventsUntil([&] { return testMode().testMode && quiet(prod->engine.protocol); },
                                   kEndToEndLimitMs))
            << boxTexts() << testing::PrintToString(modem->commands);
        bringRoadsWindowForward(road);
        runEventsUntil([&] { return modem->pendingReplies() == 0; }, 2000);
    }
    ASSERT_EQ(portPrimary().LineOwner(), prod) << "the run holds its line";
    boxes.clear();
    const size_t mark = modem->commands.size();

    ASSERT_NO_FATAL_FAILURE(takeRoad(road));
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 5000)) << "the refusal was never told";
    // What the road would have started had its time to go out, and the run's own entry (its window
    // brought forward with the box) has its time to read the modem again.
    runEventsUntil([&] { return quiet(prod->engine.protocol) && testMode().testMode; }, kEndToEndLimitMs);
    EXPECT_EQ(boxTexts(), RunRefusalText(formProdTest::kCaption) + "|")
        << "one box, naming the run that holds the line";
    const std::vector<std::string> heard(modem->commands.begin() + static_cast<std::ptrdiff_t>(mark),
                                         modem->commands.end());
    for (const char* word : kRoadsWords)
        for (const std::string& command : heard)
            EXPECT_NE(command.rfind(word, 0), 0u)
                << word << " reached the modem: " << testing::PrintToString(heard);
    if (road == Road::TuneStart) {
        formTune* tune = form<TuneWindow>(WindowId::formTune);
        ASSERT_TRUE(tune);
        EXPECT_EQ(tune->logic.tuneStep, TuneStep::Start) << "the run never began";
        EXPECT_TRUE(tune->buttonOk->isEnabled());
    }
    if (road == Road::EditProgram) {
        EXPECT_FALSE(tool(WindowId::formParmsRdWr)->loaded());
    }
    EXPECT_EQ(portPrimary().LineOwner(), prod) << "the run keeps its line";
}

INSTANTIATE_TEST_SUITE_P(
    , RunHoldAcrossALossTest,
    ::testing::Combine(::testing::Values(Road::OfflineF5, Road::TuneStart, Road::EditProgram),
                       ::testing::Values(Moment::BeforeTheLoss, Moment::LineBack, Moment::TestModeAgain)),
    [](const auto& info) {
        return std::string(NameOf(std::get<0>(info.param))) + NameOf(std::get<1>(info.param));
    });

}  // namespace tgx::test

namespace tgx::test {

// The program quits with the production test in front over the power calibration it opened, both
// keyed: the calibration holds the line over the run, and ends the test on its way out ("TXOFF", then
// the station reset); the production test below asks nothing and sends nothing of its own under that
// hold, so the quit shows no box, and the modem ends unkeyed and out of test mode, reset once.
using QuitOverACalibrationTest = ProdTestLostLineTest;

TEST_F(QuitOverACalibrationTest, TheQuitShowsNoBoxAndTheModemIsResetOnce) {
    formProdTest* prod = openProductionTest(true);
    ASSERT_TRUE(prod) << boxTexts();
    ASSERT_TRUE(openPowerCalibration(*prod, true)) << boxTexts() << testing::PrintToString(modem->commands);
    prod->activate();
    ASSERT_NE(portPrimary().LineOwner(), prod) << "the calibration holds the line over the run";
    modem->commands.clear();
    const int resets = modem->resets;

    ASSERT_TRUE(main->close()) << "the program closes at the first asking";
    ASSERT_TRUE(runEventsUntil([&] { return modem->resets > resets; }, 5000))
        << testing::PrintToString(modem->commands);
    runEventsUntil([&] { return modem->pendingReplies() == 0 && modem->unreadOnPty() == 0; }, 2000);
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(modem->resets, resets + 1) << testing::PrintToString(modem->commands);
    EXPECT_FALSE(testMode().keyed);
    EXPECT_FALSE(testMode().testMode);
}

}  // namespace tgx::test

namespace tgx::test {

// The production test closed with the power calibration it opened still open: the calibration ends
// first and hands the front back, and the production test, ending, starts nothing on that
// activation: its station reset is the only thing the modem hears of it.
using CloseOverACalibrationTest = ProdTestLostLineTest;

TEST_F(CloseOverACalibrationTest, TheRunEndsWithItsResetAloneWithoutEnteringTestModeAgain) {
    formProdTest* prod = openProductionTest();
    ASSERT_TRUE(prod) << boxTexts();
    ASSERT_TRUE(openPowerCalibration(*prod)) << boxTexts() << testing::PrintToString(modem->commands);
    auto* power = tool(WindowId::formProgPwr);
    modem->commands.clear();

    prod->buttonClose->click();
    ASSERT_TRUE(runEventsUntil([&] { return !tool(WindowId::formProdTest)->loaded(); }, kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(modem->commands);
    EXPECT_FALSE(power->loaded());
    EXPECT_EQ(modem->commands, std::vector<std::string>{"XSTATIONRESET 00"});
    EXPECT_EQ(boxTexts(), "");
}

}  // namespace tgx::test
