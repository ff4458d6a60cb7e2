// A serial device that goes away and comes back, through the termios layer: the simulated modem on a
// pseudo-terminal that the settings file's COM mapping reaches through a link. The device vanishes
// in the middle of a reply (the modem's terminal closes and the link goes), the user answers the box
// while it is still away, and once it is back the next Read Parameters works at once. A copy the
// device goes away under, at each stage of its writes, tells the loss in the port's box alone while
// that box stands, and then once in words for the cut line.
#include <QPushButton>
#include <set>

#include "core/modes.h"
#include "link/dmpframe.h"
#include "link/requestengine.h"
#include "shell/shell_plug_fixture.h"
#include "transfer/formparmsrdwr.h"
#include "windowclock.h"

namespace tgx::test {

class LostPortPtyTest : public ShellPlugTest {
  protected:
    formParmsRdWr* window() {
        auto* w = static_cast<ParmsRdWrWindow*>(main->windows().get(WindowId::formParmsRdWr));
        return w && w->window() && w->window()->loaded() ? w->window() : nullptr;
    }
    std::string boxTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }
};

TEST_F(LostPortPtyTest, TheNextReadAfterTheDeviceCameBackWorksAtOnce) {
    ASSERT_TRUE(portPrimary().GetCommPortOpen()) << boxTexts();
    main->RunCommand("menuEditReadParms");
    ASSERT_TRUE(window());

    // Half a reply crosses the line, then the device goes.
    const std::string half = MessDmp("001:Talvora-GX", 0, 's', 0).substr(0, 8);
    modem->sendBytes(half);
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetRxBytes() >= half.size(); }, 3000));
    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 3000));
    EXPECT_EQ(boxTexts().rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
    EXPECT_FALSE(portPrimary().GetCommPortOpen());

    // The box is answered while the device is still away: OK says plainly why nothing is read, in
    // the one box of the port that failed again.
    boxes.clear();
    window()->buttonOk->click();
    EXPECT_EQ(boxTexts(), "Could Not Open Com Port 1\r\n" + modem.link() +
                              ": No such file or directory\r\nCOM1 was tried as " + modem.link() +
                              "; the [Serial Devices] section of " + ini() +
                              " maps COM numbers to devices (COM1=/dev/ttyUSB0).|");
    ASSERT_TRUE(window());
    EXPECT_EQ(window()->logic.state(), TransferState::Idle);

    // The device is back: the next OK reads the modem, without waiting out a time-out on the way.
    ASSERT_TRUE(plugIn());
    boxes.clear();
    window()->buttonOk->click();
    ASSERT_TRUE(runEventsUntil([&] { return !window(); }, 15000)) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(workingParms.VersionInfo.comment, "Pump 4");
    ASSERT_FALSE(modem->commands.empty());
    EXPECT_EQ(modem->commands.front(), "");  // the banner request
    const std::set<std::string> distinct(modem->commands.begin(), modem->commands.end());
    EXPECT_EQ(distinct.size(), modem->commands.size()) << "a request was sent again after a time-out";
}

// A read the device goes away under ends by itself as the loss comes, the port's box its one word:
// no resend, no step's failure after it, nothing counted in the status bar's resend counter. Read
// Parameters closes its window; Program Parameters, cut short in its read-back before anything was
// written, stays open for the next modem, as after any failed step.
TEST_F(LostPortPtyTest, ALineLostUnderTheReadEndsItWithThePortsBoxAlone) {
    struct Case {
        const char* command;
        const char* stallAt;  // the read's request the modem does not answer
        bool staysOpen;
    };
    bool plugged = true;
    for (const Case& c :
         {Case{"menuEditReadParms", "DECK00NOVPARD", false}, Case{"menuEditProgram", "DEV01NOVPARD", true}}) {
        SCOPED_TRACE(c.command);
        // A new modem for each; OK opens the line to it again.
        if (!plugged) {
            ASSERT_TRUE(plugIn());
        }
        boxes.clear();
        workingParms = ModemRecord();
        main->RunCommand(c.command);
        ASSERT_TRUE(window());
        modem->faultFromCommand = c.stallAt;
        modem->faultFrom = SimModem::Fault::Silent;
        window()->buttonOk->click();
        ASSERT_TRUE(runEventsUntil([&] { return modem->fault == SimModem::Fault::Silent; }, 10000))
            << boxTexts();
        const std::vector<std::string> heard = modem->commands;
        EXPECT_EQ(heard.back(), c.stallAt);
        modem.pullOut();
        plugged = false;
        ASSERT_TRUE(runEventsUntil([&] { return !window() || !window()->logic.running(); }, 10000))
            << boxTexts();
        ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
        EXPECT_EQ(boxes.shown()[0].text.rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
        EXPECT_EQ(main->statusPanel(1), "");
        EXPECT_EQ(window() != nullptr, c.staysOpen);
        for (const std::string& command : heard)
            EXPECT_EQ(command.find("NOVSET"), std::string::npos) << command;
    }
}

// A copy the cable is pulled under, at each stage of its writes: the modem holds back its answer to
// the step until the line has gone. The port's Lost box comes first, and while it stands (the copy's
// time-out coming due under it) nothing opens over it; once it is answered, the copy says in one box
// of its own that the line was lost, at which step, and what the modem may be left holding, never
// that the unit did not respond.
struct CutCopy {
    const char* name;
    const char* command;
    const char* heldAt;  // the first request the modem holds its answer to
    std::string told;
};

void PrintTo(const CutCopy& c, std::ostream* os) {
    *os << c.name;
}

class CopyCutByAPulledCableTest : public LostPortPtyTest, public ::testing::WithParamInterface<CutCopy> {};

TEST_P(CopyCutByAPulledCableTest, TheLostBoxFirstThenOneMessageInWordsForTheCutLine) {
    const CutCopy& c = GetParam();
    productionFlag = true;
    main->ApplyMenuGating();
    workingParms = ModemRecord();
    workingParms.RadioInfo.channels[0].txFrequency += 12500;  // the deck has a change to write
    workingParms.TableParms.tablesValid = true;               // as a read of the modem leaves them
    main->RunCommand(c.command);
    ASSERT_TRUE(window());
    modem->holdWhen = [&c](const std::string& command) { return command.rfind(c.heldAt, 0) == 0; };
    window()->buttonOk->click();
    ASSERT_TRUE(runEventsUntil([&] { return !modem->heldBytes().empty(); }, kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(modem->commands);
    ASSERT_EQ(boxTexts(), "");

    // The person leaves the Lost box open until the copy's time-out has come due under it.
    const TimerTicks timeOuts{ResponseTimerOf<formParmsRdWr>};
    size_t shownUnderTheBox = 0;
    boxes.onShow = [&](const MsgBoxRequest& box) {
        if (box.text.rfind("Lost Com Port", 0) != 0) return;
        const int before = timeOuts.count();
        runEventsUntil([&] { return timeOuts.count() > before + 1 || boxes.shown().size() > 1; }, 30000);
        shownUnderTheBox = boxes.shown().size() - 1;
    };
    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return boxes.shown().size() >= 2; }, kEndToEndLimitMs)) << boxTexts();
    boxes.onShow = nullptr;
    EXPECT_EQ(shownUnderTheBox, 0u) << "opened over the Lost box: " << boxTexts();
    ASSERT_TRUE(runEventsUntil([&] { return !window() || !window()->logic.running(); }, kEndToEndLimitMs));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown().size(), 2u) << boxTexts();
    EXPECT_EQ(boxes.shown()[0].text.rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
    EXPECT_EQ(boxes.shown()[1].text, c.told);
    productionFlag = false;
}

INSTANTIATE_TEST_SUITE_P(
    , CopyCutByAPulledCableTest,
    ::testing::Values(
        CutCopy{"MidDeckWrite", "menuEditCopyParms", "DECK00NOVSET",
                std::string("The line to the modem was lost during Program Tune.\n") + kHalfWrittenText},
        CutCopy{"MidTableWrite", "menuEditCopyAll", "DECK00NOVTABLESET",
                std::string("The line to the modem was lost during Program Table.\n") + kHalfWrittenText},
        CutCopy{"AtTheSave", "menuEditCopyParms", "NOVSAVE",
                std::string("The line to the modem was lost during Parameter Save.\n") + kHalfWrittenText},
        CutCopy{"AfterTheSave", "menuEditCopyParms", "XSTATIONRESET",
                "The line to the modem was lost during Talvora Reset.\nThe modem keeps what it saved, and "
                "may not have been reset: apply a Talvora Reset."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace tgx::test
