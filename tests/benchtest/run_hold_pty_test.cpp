// A bench test's run holds its line from its test mode to its end, across a lost line, and a quit ends
// it without a word to the person. Across the loss: before the cable is pulled, from the moment the
// modem is back (the run's window behind, its modem not read again yet), and once its test mode is
// entered again, every road a person takes onto the line in another window is refused in one box
// naming the run, and nothing of it reaches the modem: Offline Diagnostics' F5, F6 and Read, Tune
// Radio's Start, Edit > Program and Edit > Read, Version Request, Program Firmware's OK, the link,
// packet and LED tests' Start, the User Test's and the Engineer Test's F5, a terminal's send. End to
// end through the termios layer.
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "benchtest/formengtest.h"
#include "benchtest/formtestleds.h"
#include "benchtest/formtstarray.h"
#include "benchtest/formusertest.h"
#include "benchtest/prodtest_lostline_fixture.h"
#include "core/filenames.h"
#include "diagnostics/formdiagtst.h"
#include "diagnostics/formoffline.h"
#include "linktests/formlinktst.h"
#include "linktests/formpackettst.h"
#include "programming/flash_fixture.h"
#include "programming/formprogcommentid.h"
#include "programming/formprogflash.h"
#include "programming/formprogsn.h"
#include "terminals/formhextext.h"
#include "terminals/formporttest.h"
#include "transfer/formlistrequest.h"
#include "transfer/formmemread.h"
#include "transfer/formverreqst.h"
#include "tuning/formtune.h"

namespace tgx::test {

namespace {

enum class Road {
    OfflineF5,
    OfflineF6,
    OfflineRead,
    TuneStart,
    EditProgram,
    EditRead,
    VersionRequest,
    ProgramFirmware,
    LinkTestStart,
    PacketTestStart,
    LedTestStart,
    UserTestF5,
    EngineerTestF5,
    TerminalSend,
    ListInformation,
    ReadMemory,
    GetCurrentSettings,
    ProgramCommentId,
    ProgramSerialNumber,
    DiagTestStart,
    ArrayTestStart,
    PortTestToggle,
    SwapPorts,
};
enum class Moment { BeforeTheLoss, LineBack, TestModeAgain };

// Each road: the menu command that opens its window before the cable is pulled (none where the
// command itself is the road), that window, and whether it opens before the run (a window that reads
// the modem's settings as it opens, and keeps them).
struct RoadOf {
    const char* name;
    const char* opening;
    WindowId window;
    bool beforeTheRun = false;
};
const RoadOf kRoads[] = {
    {"OfflineF5", "menuUtilsOffLineDiags", WindowId::formOffLine},
    {"OfflineF6", "menuUtilsOffLineDiags", WindowId::formOffLine},
    {"OfflineRead", "menuUtilsOffLineDiags", WindowId::formOffLine},
    {"TuneRadioStart", "menuTestTune", WindowId::formTune},
    {"EditProgram", nullptr, WindowId::formParmsRdWr},
    {"EditRead", nullptr, WindowId::formParmsRdWr},
    {"VersionRequest", nullptr, WindowId::formVerReqst},
    {"ProgramFirmware", "menuProgramFirmware", WindowId::formProgFlash},
    {"LinkTestStart", "menuUtilsLinkTst", WindowId::formLinkTst, true},
    {"PacketTestStart", "menuUtilsPacketTest", WindowId::formPacketTst},
    {"LedTestStart", "menuTestLEDs", WindowId::formTestLEDs},
    {"UserTestF5", "menuUtilsUserTest", WindowId::formUserTest, true},
    {"EngineerTestF5", "menuEngTest", WindowId::formEngTest},
    {"TerminalSend", "menuUtilsTextPrimary", WindowId::terminalTextPrimary},
    {"ListInformation", "menuEditListInfo", WindowId::formListRequest},
    {"ReadMemory", "menuEngReadMem", WindowId::formMemRead},
    {"GetCurrentSettings", nullptr, WindowId::formParmsGetCurrent},
    {"ProgramCommentId", "menuEditProgCommentID", WindowId::formProgCommentID},
    {"ProgramSerialNumber", "menuTestProgSN", WindowId::formProgSN},
    {"DiagTestStart", "menuEngDiagTest", WindowId::formDiagTst},
    {"ArrayTestStart", "menuUtilsArrayTest", WindowId::formTstArray},
    {"PortTestToggle", "menuEngPortTest", WindowId::formPortTest},
    {"SwapPorts", nullptr, WindowId::None},
};
const RoadOf& Of(Road r) {
    return kRoads[static_cast<size_t>(r)];
}

// A command as the modem heard it, without the values it set ("DEV00SET 019:000" is "DEV00SET 019").
std::string HeadOf(const std::string& command) {
    return command.substr(0, command.find(':'));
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

}  // namespace

class RunHoldAcrossALossTest : public ProdTestLostLineTest,
                               public ::testing::WithParamInterface<std::tuple<Road, Moment>> {
  protected:
    void SetUp() override {
        ProdTestLostLineTest::SetUp();
        engineeringFlag = productionFlag = true;
        firmwareFileName = WriteScratch(dir, "run_hold_fw.bin", FirmwareFile());
    }
    void TearDown() override {
        firmwareFileName.clear();
        ProdTestLostLineTest::TearDown();
    }
    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = dynamic_cast<Entry*>(tool(id));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    formOffLine* offline() { return form<OfflineWindow>(WindowId::formOffLine); }
    // The road's window, opened in front of the production test (whose run refuses what it sends).
    // A window that reads the modem's settings as it opens has done so, or been refused, before the
    // cable is pulled: Offline Diagnostics, its read cut by the cable, closes (it has no modem to work
    // on).
    void openRoadsWindow(Road road) {
        if (!Of(road).opening) return;
        main->RunCommand(Of(road).opening);
        ASSERT_TRUE(tool(Of(road).window)->loaded()) << boxTexts();
        ToolWindow* fetch = tool(WindowId::formParmsGetCurrent);
        if (road == Road::LinkTestStart) {
            auto* entry = dynamic_cast<LinkWindow*>(tool(WindowId::formLinkTst));
            ASSERT_TRUE(runEventsUntil([&] { return entry->logic().settingsFetched && !fetch->loaded(); },
                                       kEndToEndLimitMs))
                << "the link test never read its settings: " << boxTexts();
        }
        if (road == Road::UserTestF5) {
            ASSERT_TRUE(runEventsUntil(
                [&] {
                    formUserTest* w = form<UserTestWindow>(WindowId::formUserTest);
                    return w && w->logic.hasRecord() && w->logic.requestState() == UserTestState::Idle &&
                           !fetch->loaded();
                },
                kEndToEndLimitMs))
                << "the user test never read its settings: " << boxTexts();
        }
        if (road == Road::OfflineF5 || road == Road::OfflineF6 || road == Road::OfflineRead) {
            formOffLine* w = offline();
            ASSERT_TRUE(runEventsUntil(
                [&] {
                    return w->logic.parmsRequested() && w->logic.requestState() != kOffReadingSettings &&
                           !fetch->loaded();
                },
                kEndToEndLimitMs))
                << "Offline Diagnostics never read its settings: " << boxTexts();
        }
        ASSERT_TRUE(runEventsUntil([&] { return !fetch->loaded(); }, kEndToEndLimitMs)) << boxTexts();
    }
    void takeRoad(Road road) {
        switch (road) {
            case Road::OfflineF5:
                ASSERT_TRUE(offline());
                offline()->keyF5();
                break;
            case Road::OfflineF6:
                ASSERT_TRUE(offline());
                offline()->keyF6();
                break;
            case Road::OfflineRead:
                ASSERT_TRUE(offline());
                offline()->buttonDiagsRead->click();
                break;
            case Road::TuneStart:
                ASSERT_TRUE(form<TuneWindow>(WindowId::formTune));
                form<TuneWindow>(WindowId::formTune)->buttonStart->click();
                break;
            case Road::EditProgram:
                main->RunCommand("menuEditProgram");
                break;
            case Road::EditRead:
                main->RunCommand("menuEditReadParms");
                break;
            case Road::VersionRequest:
                main->RunCommand("menuEditVersion");
                break;
            case Road::ProgramFirmware:
                ASSERT_TRUE(form<ProgFlashWindow>(WindowId::formProgFlash));
                form<ProgFlashWindow>(WindowId::formProgFlash)->buttonOk->click();
                break;
            case Road::LinkTestStart:
                ASSERT_TRUE(form<LinkWindow>(WindowId::formLinkTst));
                form<LinkWindow>(WindowId::formLinkTst)->buttonStart->click();
                break;
            case Road::PacketTestStart:
                ASSERT_TRUE(form<PacketWindow>(WindowId::formPacketTst));
                form<PacketWindow>(WindowId::formPacketTst)->buttonStart->click();
                break;
            case Road::LedTestStart:
                ASSERT_TRUE(form<TestLedsWindow>(WindowId::formTestLEDs));
                form<TestLedsWindow>(WindowId::formTestLEDs)->buttonLedStart->click();
                break;
            case Road::UserTestF5:
                ASSERT_TRUE(form<UserTestWindow>(WindowId::formUserTest));
                form<UserTestWindow>(WindowId::formUserTest)->logic.transmitOn();
                break;
            case Road::EngineerTestF5:
                ASSERT_TRUE(form<EngTestWindow>(WindowId::formEngTest));
                form<EngTestWindow>(WindowId::formEngTest)->Form_KeyDown(kKeyF5, 0);
                break;
            case Road::TerminalSend: {
                auto* entry = dynamic_cast<TerminalWindow*>(tool(WindowId::terminalTextPrimary));
                ASSERT_TRUE(entry && entry->window());
                formHexText* w = entry->window();
                QTest::keyClicks(w->textTxData, "TXON 7");
                QTest::keyClick(w->textTxData, Qt::Key_Return);
            } break;
            case Road::ListInformation:
                ASSERT_TRUE(form<ListRequestWindow>(WindowId::formListRequest));
                form<ListRequestWindow>(WindowId::formListRequest)->buttonOk->click();
                break;
            case Road::ReadMemory:
                ASSERT_TRUE(form<MemReadWindow>(WindowId::formMemRead));
                form<MemReadWindow>(WindowId::formMemRead)->buttonRead->click();
                break;
            case Road::GetCurrentSettings:
                main->RunCommand("menuEngGetCurrent");
                break;
            case Road::ProgramCommentId:
                ASSERT_TRUE(form<ProgCommentIdWindow>(WindowId::formProgCommentID));
                form<ProgCommentIdWindow>(WindowId::formProgCommentID)->buttonProgCommentStr->click();
                break;
            case Road::ProgramSerialNumber:
                ASSERT_TRUE(form<ProgSnWindow>(WindowId::formProgSN));
                form<ProgSnWindow>(WindowId::formProgSN)->buttonInitTalvora->click();
                break;
            case Road::DiagTestStart:
                ASSERT_TRUE(form<DiagTstWindow>(WindowId::formDiagTst));
                form<DiagTstWindow>(WindowId::formDiagTst)->buttonStart->click();
                break;
            case Road::ArrayTestStart:
                ASSERT_TRUE(form<TstArrayWindow>(WindowId::formTstArray));
                form<TstArrayWindow>(WindowId::formTstArray)->buttonStart->click();
                break;
            case Road::PortTestToggle:
                ASSERT_TRUE(form<PortTestWindow>(WindowId::formPortTest));
                form<PortTestWindow>(WindowId::formPortTest)->buttonToggle[0]->click();
                break;
            case Road::SwapPorts:
                main->RunCommand("menuUtilsSwapPorts");
                break;
        }
    }
};

TEST_P(RunHoldAcrossALossTest, EveryRoadTheRunRefusedBeforeTheLossItRefusesAfter) {
    const auto& [road, moment] = GetParam();
    if (Of(road).beforeTheRun) {
        ASSERT_NO_FATAL_FAILURE(openRoadsWindow(road));
    }
    formProdTest* prod = openByMenu<ProdTestWindow>("menuTestSelect", WindowId::formProdTest);
    ASSERT_TRUE(prod);
    ASSERT_TRUE(
        runEventsUntil([&] { return testMode().testMode && quiet(prod->engine.protocol); }, kEndToEndLimitMs))
        << boxTexts();
    const std::vector<std::string> entry = modem->commands;
    if (Of(road).beforeTheRun) {
        tool(Of(road).window)->focus();
    } else {
        ASSERT_NO_FATAL_FAILURE(openRoadsWindow(road));
    }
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
        if (Of(road).opening) tool(Of(road).window)->focus();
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
    // Nothing reached the modem but the run's own: its readings' poll (in front once the box is
    // answered), and where the line came back its entry into test mode again (what it sets aside,
    // which follows the modem's record).
    std::vector<std::string> runsOwn;
    if (moment == Moment::LineBack)
        for (const std::string& command : entry) runsOwn.push_back(HeadOf(command));
    std::vector<std::string> others;
    for (auto c = modem->commands.begin() + static_cast<std::ptrdiff_t>(mark); c != modem->commands.end();
         ++c) {
        if (*c == "DIAG" || *c == "GETRSSI" || *c == "GETPEAK") continue;
        const auto own = std::find(runsOwn.begin(), runsOwn.end(), HeadOf(*c));
        if (own == runsOwn.end())
            others.push_back(*c);
        else
            runsOwn.erase(own);
    }
    EXPECT_EQ(others, std::vector<std::string>{}) << "the road reached the modem";
    if (road == Road::TuneStart) {
        // Refused before anything of its own, the production operator's question too: its Yes would
        // rebuild the document from defaults under the run (the refusal above is the only box).
        formTune* tune = form<TuneWindow>(WindowId::formTune);
        ASSERT_TRUE(tune);
        EXPECT_EQ(tune->logic.tuneStep, TuneStep::Start) << "the run never began";
        EXPECT_TRUE(tune->buttonOk->isEnabled());
    }
    if (road == Road::ArrayTestStart) {
        formTstArray* array = form<TstArrayWindow>(WindowId::formTstArray);
        ASSERT_TRUE(array);
        EXPECT_FALSE(array->logic.running()) << "the run never began";
        EXPECT_EQ(array->labelPacketsTxed->text().toStdString(), "0") << "no array counted as sent";
    }
    if (road == Road::DiagTestStart) {
        formDiagTst* diag = form<DiagTstWindow>(WindowId::formDiagTst);
        ASSERT_TRUE(diag);
        EXPECT_EQ(diag->emulator.emuState, EmuTest::Stopped) << "the run never began";
        EXPECT_TRUE(diag->buttonStart->isEnabled());
    }
    if (road == Road::EditProgram || road == Road::EditRead) {
        EXPECT_FALSE(tool(WindowId::formParmsRdWr)->loaded());
    }
    EXPECT_EQ(portPrimary().LineOwner(), prod) << "the run keeps its line";
}

INSTANTIATE_TEST_SUITE_P(
    , RunHoldAcrossALossTest,
    ::testing::Combine(::testing::Values(Road::OfflineF5, Road::OfflineF6, Road::OfflineRead, Road::TuneStart,
                                         Road::EditProgram, Road::EditRead, Road::VersionRequest,
                                         Road::ProgramFirmware, Road::LinkTestStart, Road::PacketTestStart,
                                         Road::LedTestStart, Road::UserTestF5, Road::EngineerTestF5,
                                         Road::TerminalSend, Road::ListInformation, Road::ReadMemory,
                                         Road::GetCurrentSettings, Road::ProgramCommentId,
                                         Road::ProgramSerialNumber, Road::DiagTestStart, Road::ArrayTestStart,
                                         Road::PortTestToggle, Road::SwapPorts),
                       ::testing::Values(Moment::BeforeTheLoss, Moment::LineBack, Moment::TestModeAgain)),
    [](const auto& info) {
        return std::string(Of(std::get<0>(info.param)).name) + NameOf(std::get<1>(info.param));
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
