// A flash run holds its line. While it waits for a block's acknowledgement (the boot loader holds
// it back until the test has looked), bringing another window that works on the line to the front,
// the toolbar's Read and a terminal's Send are each refused in one box naming Program Flash, nothing
// of theirs reaches the loader, and the run ends with the image written as it should be. And Flash
// OK, which closes and reopens the port, is refused while another window's run works with the modem
// (a transmitter keyed, a copy in flight): the port is not reopened, the run goes on untouched, and
// the refused flash does not start by itself when the run ends; OK pressed again then runs it. End
// to end through the termios layer, with the simulated modem and its boot loader on the master side
// of a pseudo-terminal.
#include <QLineEdit>

#include "benchtest/benchadjust.h"
#include "benchtest/formengtest.h"
#include "benchtest/formusertest.h"
#include "core/modes.h"
#include "diagnostics/formoffline.h"
#include "diagnostics/formonline.h"
#include "flash_shell_fixture.h"
#include "simmodem/benchwindows.h"
#include "simmodem/diagnostics.h"
#include "simmodem/testmode.h"
#include "terminals/formhextext.h"
#include "transfer/formparmsrdwr.h"

namespace tgx::test {

class FlashLineTest;

namespace {

constexpr char kRefusedForFlash[] = "Must close Program Flash before performing this operation.|";
// A block of the firmware's first bank, some way into the transfer.
constexpr int kHeldBlock = 280 + 75;

struct LineCase {
    const char* name;
    const char* modemGroup;  // answers what several of the modem's groups answer
    // Opens the window before the run, to wait behind the flash window; nullptr: none.
    void (*openBefore)(FlashLineTest&);
    // What the user does while the block's acknowledgement is awaited.
    void (*during)(FlashLineTest&);
};

struct RunCase {
    const char* name;
    const char* modemGroup;
    const char* caption;  // the window named
    // Starts the window's run on the modem; the window stands in front.
    void (*start)(FlashLineTest&);
    // The run still holds the modem as it did (its transmitter keyed, its transfer going on).
    bool (*stillHeld)(FlashLineTest&);
    void (*end)(FlashLineTest&);
    bool keyed = true;  // the run keeps the modem in test mode with its transmitter keyed
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class FlashLineTest : public FlashShellTest {
  public:
    using FlashShellTest::boxes;
    using FlashShellTest::main;
    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = dynamic_cast<Entry*>(tool(id));
        return entry ? entry->window() : nullptr;
    }
    bool loaded(WindowId id) { return tool(id) && tool(id)->loaded(); }
    void useGroup(const char* group) {
        modem.prefer(group);
        modem.group<SimDiagnostics>()->on = true;
    }
    // A window that read the modem through the current-settings window has done so, and nothing is
    // on its way.
    void awaitSettled(const std::function<bool()>& idle) {
        ASSERT_TRUE(waitFor([&] {
            return idle() && !loaded(WindowId::formParmsGetCurrent) && modem.pendingReplies() == 0;
        })) << BoxTexts(boxes)
            << seen();
    }
    // Program Firmware opened in front, its OK clicked.
    void openFlashAndOk() {
        main->RunCommand("menuProgramFirmware");
        ASSERT_TRUE(flash() && flash()->loaded());
        ASSERT_TRUE(programActive());
        flash()->buttonOk->click();
    }
    // Whether the modem heard any of `words` since its first `from` commands.
    bool heardSince(size_t from, const char* word) const {
        for (size_t i = from; i < modem.commands.size(); ++i)
            if (modem.commands[i].rfind(word, 0) == 0) return true;
        return false;
    }
    // The run ended complete, with the firmware written as it must be and the loader having heard
    // nothing but the run's own dialogue.
    void expectFlashedWhole() {
        EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == ExpectedFirmwareSectors());
        EXPECT_EQ(loader.noise, 0);
        EXPECT_EQ(loader.crcErrors, 0);
        EXPECT_EQ(loader.wakeUps, 1);
        EXPECT_EQ(loader.statsRequests, 2);
        EXPECT_EQ(loader.resets, 1);
    }
    formOffLine* offline() { return form<OfflineWindow>(WindowId::formOffLine); }
    formUserTest* userTest() { return form<UserTestWindow>(WindowId::formUserTest); }
    formEngTest* engTest() { return form<EngTestWindow>(WindowId::formEngTest); }
    formParmsRdWr* transfer() { return form<ParmsRdWrWindow>(WindowId::formParmsRdWr); }
    formHexText* terminal() {
        auto* entry = dynamic_cast<TerminalWindow*>(tool(WindowId::terminalTextPrimary));
        return entry ? entry->window() : nullptr;
    }
};

namespace {

void OpenOffline(FlashLineTest& t) {
    t.main->RunCommand("menuUtilsOffLineDiags");
    ASSERT_TRUE(t.offline() && t.offline()->loaded());
    t.awaitSettled([&] {
        formOffLine* w = t.offline();
        return w->logic.parmsRequested() && w->logic.requestState() == kOffIdle &&
               !w->timerResponse->isActive();
    });
}

void OpenUserTest(FlashLineTest& t) {
    t.main->RunCommand("menuUtilsUserTest");
    ASSERT_TRUE(t.userTest() && t.userTest()->loaded());
    t.awaitSettled([&] {
        formUserTest* w = t.userTest();
        return w->logic.parmsRequested && w->logic.requestState() == UserTestState::Idle &&
               !w->timerResponse->isActive();
    });
}

void OpenEngTest(FlashLineTest& t) {
    engineeringFlag = true;
    t.main->ApplyMenuGating();
    t.main->RunCommand("menuEngTest");
    ASSERT_TRUE(t.engTest() && t.engTest()->loaded());
    t.awaitSettled(
        [&] { return t.modem.group<TestModeCommands>()->testMode && t.engTest()->engine.protocol.idle(); });
}

const LineCase kLineCases[] = {
    {"OfflineDiagnostics", "diagnostics", OpenOffline,
     [](FlashLineTest& t) { t.main->RunCommand("menuUtilsOffLineDiags"); }},
    {"OnlineDiagnostics", "diagnostics",
     [](FlashLineTest& t) {
         t.main->RunCommand("menuUtilsOnLineDiags");
         auto* w = t.form<OnlineWindow>(WindowId::formOnLine);
         ASSERT_TRUE(w && w->loaded());
         t.awaitSettled([&] { return w->logic.requestState() == kOnReceiving; });
     },
     [](FlashLineTest& t) { t.main->RunCommand("menuUtilsOnLineDiags"); }},
    {"UserTest", "userbench", OpenUserTest,
     [](FlashLineTest& t) { t.main->RunCommand("menuUtilsUserTest"); }},
    {"ArrayTest", "diagnostics", nullptr, [](FlashLineTest& t) { t.main->RunCommand("menuUtilsArrayTest"); }},
    {"ToolbarRead", "diagnostics", nullptr,
     [](FlashLineTest& t) {
         t.main->dataChanged = false;
         t.main->RunCommand("Read");
         EXPECT_FALSE(t.main->dataChanged) << "the refused read marked the document as read";
     }},
    {"TerminalSend", "diagnostics",
     [](FlashLineTest& t) {
         t.main->RunCommand("menuUtilsTextPrimary");
         ASSERT_TRUE(t.terminal() && t.terminal()->loaded());
     },
     [](FlashLineTest& t) {
         t.terminal()->textTxData->setText("I");
         t.terminal()->buttonSend->click();
     }},
};

const char* const kRunEnds[] = {"TXOFF", "ONTP", "DEV00SET", "XSTATIONRESET"};

const RunCase kRunCases[] = {
    {"EngineerTestKeyed", "testmode", "Engineer Test",
     [](FlashLineTest& t) {
         ASSERT_NO_FATAL_FAILURE(OpenEngTest(t));
         t.engTest()->Form_KeyDown(kKeyF5, 0);
         t.awaitSettled(
             [&] { return t.modem.group<TestModeCommands>()->keyed && t.engTest()->engine.protocol.idle(); });
     },
     [](FlashLineTest& t) { return t.modem.group<TestModeCommands>()->keyed; },
     [](FlashLineTest& t) {
         t.engTest()->buttonClose_Click();
         ASSERT_TRUE(t.waitFor([&] { return !t.loaded(WindowId::formEngTest); })) << BoxTexts(t.boxes);
         EXPECT_FALSE(t.modem.group<TestModeCommands>()->keyed);
     }},
    {"UserTestKeyed", "userbench", "User Test",
     [](FlashLineTest& t) {
         ASSERT_NO_FATAL_FAILURE(OpenUserTest(t));
         t.userTest()->logic.transmitOn();
         t.awaitSettled([&] {
             return t.modem.group<BenchCommands>()->keyed() &&
                    t.userTest()->logic.requestState() == UserTestState::Idle;
         });
     },
     [](FlashLineTest& t) { return t.modem.group<BenchCommands>()->keyed(); },
     [](FlashLineTest& t) {
         t.userTest()->logic.transmitOff();
         t.awaitSettled([&] {
             return !t.modem.group<BenchCommands>()->keyed() &&
                    t.userTest()->logic.requestState() == UserTestState::Idle;
         });
     }},
    {"OfflineDiagnosticsKeyed", "diagnostics", "Offline Diagnostics",
     [](FlashLineTest& t) {
         ASSERT_NO_FATAL_FAILURE(OpenOffline(t));
         t.offline()->keyF5();
         t.awaitSettled(
             [&] { return t.offline()->logic.keyedUnit() && t.offline()->logic.requestState() == kOffIdle; });
     },
     [](FlashLineTest& t) { return t.modem.group<SimDiagnostics>()->unit(t.modem.unitId).keyed; },
     [](FlashLineTest& t) {
         t.offline()->keyF6();
         t.awaitSettled([&] {
             return !t.offline()->logic.keyedUnit() && t.offline()->logic.requestState() == kOffIdle;
         });
     }},
    // Each reply comes late, so that the copy is still on its way when OK is clicked.
    {"CopyInFlight", "diagnostics", "Copy Parameters",
     [](FlashLineTest& t) {
         workingParms = ModemRecord();
         workingParms.VersionInfo.comment = "site 7";  // the document differs from the modem
         t.modem.fault = SimModem::Fault::Late;
         t.modem.lateMs = 400;
         t.main->RunCommand("menuEditCopyParms");
         ASSERT_TRUE(t.transfer() && t.transfer()->loaded());
         t.transfer()->buttonOk->click();
         ASSERT_TRUE(t.waitFor([&] { return !t.modem.commands.empty(); }));
     },
     [](FlashLineTest& t) { return t.transfer() && t.transfer()->logic.running(); },
     [](FlashLineTest& t) {
         t.modem.fault = SimModem::Fault::None;
         ASSERT_TRUE(t.waitFor([&] { return !t.loaded(WindowId::formParmsRdWr); })) << BoxTexts(t.boxes);
         EXPECT_EQ(t.modem.live.comment, "site 7");
     },
     false},
};

}  // namespace

class FlashHoldsItsLine : public FlashLineTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(FlashHoldsItsLine, AnotherWindowIsRefusedAndNothingOfItsReachesTheLoader) {
    const LineCase& c = GetParam();
    useGroup(c.modemGroup);
    if (c.openBefore) {
        ASSERT_NO_FATAL_FAILURE(c.openBefore(*this));
    }
    loader.holdAckOf = kHeldBlock;
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(openFlashAndOk());
    ASSERT_TRUE(driveFlash([&] { return loader.ackHeld(); })) << BoxTexts(boxes) << seen();
    ASSERT_EQ(flash()->logic.flashState(), FlashState::BlockAckAwaited) << BoxTexts(boxes);
    EXPECT_EQ(BoxTexts(boxes), "") << "the windows waiting behind the flash hold no run";

    ASSERT_NO_FATAL_FAILURE(c.during(*this));
    EXPECT_EQ(BoxTexts(boxes), kRefusedForFlash);
    EXPECT_EQ(front(), "Program Flash");
    // The run's own time-out sends its block again: whatever the refused window had set going would
    // have reached the loader by then.
    const std::string held = "W" + std::to_string(kHeldBlock);
    ASSERT_TRUE(waitFor([&] { return !loader.heardWhileHeld.empty(); })) << BoxTexts(boxes);
    for (const std::string& request : loader.heardWhileHeld) EXPECT_EQ(request, held);

    loader.releaseAck();
    ASSERT_TRUE(driveFlash([] { return false; })) << BoxTexts(boxes) << seen();
    EXPECT_EQ(BoxTexts(boxes), std::string(kRefusedForFlash) + "Flash Programming Complete.|");
    expectFlashedWhole();
}

INSTANTIATE_TEST_SUITE_P(Windows, FlashHoldsItsLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

class FlashOkRefusedDuringARun : public FlashLineTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(FlashOkRefusedDuringARun, OkIsRefusedAndPressedAgainOnceTheRunHasEnded) {
    const RunCase& c = GetParam();
    useGroup(c.modemGroup);
    ASSERT_NO_FATAL_FAILURE(c.start(*this));
    boxes.clear();
    const size_t heard = modem.commands.size();
    const int opens = power->opens;
    const uint64_t arrived = modem.bytesIn, written = power->written;
    ASSERT_NO_FATAL_FAILURE(openFlashAndOk());
    // What the refusal set going, if anything, has reached the modem.
    const uint64_t sent = power->written - written;
    ASSERT_TRUE(waitFor([&] { return modem.bytesIn - arrived >= sent; }));
    EXPECT_EQ(BoxTexts(boxes),
              std::string("Must close ") + c.caption + " before performing this operation.|");
    EXPECT_EQ(flash()->logic.flashState(), FlashState::Idle);
    EXPECT_TRUE(flash()->buttonOk->isEnabled());
    EXPECT_EQ(power->opens, opens) << "the port was closed and opened again";
    EXPECT_EQ(front(), c.caption);
    EXPECT_TRUE(c.stillHeld(*this));
    for (const char* word : kRunEnds) {
        EXPECT_FALSE(c.keyed && heardSince(heard, word)) << word << " reached the modem:" << seen();
    }

    ASSERT_NO_FATAL_FAILURE(c.end(*this));
    EXPECT_EQ(BoxTexts(boxes),
              std::string("Must close ") + c.caption + " before performing this operation.|");
    EXPECT_EQ(flash()->logic.flashState(), FlashState::Idle) << "the refused flash started by itself";
    boxes.clear();
    tool(WindowId::formProgFlash)->focus();
    ASSERT_TRUE(programActive());
    flash()->buttonOk->click();
    ASSERT_TRUE(driveFlash([] { return false; })) << BoxTexts(boxes) << seen() << standing();
    EXPECT_EQ(BoxTexts(boxes), "Flash Programming Complete.|");
    expectFlashedWhole();
}

INSTANTIATE_TEST_SUITE_P(Runs, FlashOkRefusedDuringARun, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace tgx::test
