// Utilities > Swap COM Ports while a window's run works with the modem on COM1: the swap is refused,
// naming the window, and the run ends on the modem it started on; with no run under way the ports
// are swapped. End to end through the termios layer: the settings file maps COM1 and COM2 to two
// pseudo-terminals, each with a simulated modem on its master side.
#include <QPushButton>
#include <algorithm>

#include "benchtest/formengtest.h"
#include "benchtest/formtstarray.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "linktests/formlinktst.h"
#include "shell_fixture.h"
#include "simmodem.h"
#include "simmodem/testmode.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

class SwapPortsPtyTest;

namespace {

struct RunCase {
    const char* name;
    const char* caption;  // the window named
    // Opens the window and starts its run on the modem on COM1.
    void (*startRun)(SwapPortsPtyTest&);
    // Lets the run end, or ends it.
    void (*endRun)(SwapPortsPtyTest&);
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class SwapPortsPtyTest : public ShellTest, public ::testing::WithParamInterface<RunCase> {
  public:
    using ShellTest::main;

    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        if (!one.openPty() || !two.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        for (SimModem* m : {&one, &two}) {
            m->loadRecord(ModemRecord());
            m->prefer("testmode");
        }
        writeFile(ini(), "[Serial Devices]\r\nCOM1=" + one.ptySlaveName() + "\r\nCOM2=" + two.ptySlaveName() +
                             "\r\n");
        start("", [](PortControls& c, const std::string& settingsFile) {
            c.commPrimary = std::make_unique<platform::TermiosSerialPort>(settingsFile);
            c.commSecondary = std::make_unique<platform::TermiosSerialPort>(settingsFile);
        });
        serialPrimary = nullptr;
        showPastSplash();
        engineeringFlag = true;
        main->ApplyMenuGating();
        workingParms = currentParms = ModemRecord();
        ASSERT_TRUE(waitFor([] { return portPrimary().GetCommPortOpen(); }));
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        engineeringFlag = false;
        workingParms = currentParms = RadioParms{};
        ShellTest::TearDown();
    }
    bool waitFor(const std::function<bool()>& done, int limitMs = 20000) {
        return runEventsUntil(done, limitMs);
    }
    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = dynamic_cast<Entry*>(main->windows().get(id));
        return entry ? entry->window() : nullptr;
    }
    std::string boxTexts() const { return BoxTexts(boxes); }

    SimModem one, two;
};

namespace {

formParmsRdWr* Copy(SwapPortsPtyTest& t) {
    return t.form<ParmsRdWrWindow>(WindowId::formParmsRdWr);
}

const RunCase kCases[] = {
    {"CopyParameters", "Copy Parameters",
     [](SwapPortsPtyTest& t) {
         workingParms.VersionInfo.comment = "site 7";  // the document differs from the modem
         t.main->RunCommand("menuEditCopyParms");
         ASSERT_NE(Copy(t), nullptr);
         Copy(t)->buttonOk->click();
         ASSERT_TRUE(t.waitFor([&] { return !t.one.commands.empty(); }));
     },
     [](SwapPortsPtyTest& t) {
         const QPointer<formParmsRdWr> w = Copy(t);
         ASSERT_TRUE(t.waitFor([&] { return !w || !w->loaded(); })) << t.boxTexts();
         EXPECT_NE(std::find(t.one.commands.begin(), t.one.commands.end(), "NOVSAVE"), t.one.commands.end());
         EXPECT_EQ(t.one.resets, 1);
     }},
    {"EngineerTest", "Engineer Test",
     [](SwapPortsPtyTest& t) {
         t.main->RunCommand("menuEngTest");
         formEngTest* w = t.form<EngTestWindow>(WindowId::formEngTest);
         ASSERT_NE(w, nullptr);
         ASSERT_TRUE(t.waitFor([&] {
             return t.one.group<TestModeCommands>()->testMode && w->engine.protocol.idle() &&
                    t.one.pendingReplies() == 0;
         }));
     },
     [](SwapPortsPtyTest& t) {
         t.form<EngTestWindow>(WindowId::formEngTest)->buttonClose_Click();
         ASSERT_TRUE(t.waitFor([&] { return !t.main->windows().get(WindowId::formEngTest)->loaded(); }));
         EXPECT_FALSE(t.one.group<TestModeCommands>()->testMode);
     }},
    {"ArrayTest", "Array Test",
     [](SwapPortsPtyTest& t) {
         t.main->RunCommand("menuUtilsArrayTest");
         formTstArray* w = t.form<TstArrayWindow>(WindowId::formTstArray);
         ASSERT_NE(w, nullptr);
         w->textNbrOfPackets->setNumVal(0);
         w->buttonStart->click();
         ASSERT_TRUE(w->logic.running());
     },
     [](SwapPortsPtyTest& t) {
         formTstArray* w = t.form<TstArrayWindow>(WindowId::formTstArray);
         EXPECT_TRUE(w->logic.running());
         w->buttonStop->click();
     }},
};

}  // namespace

TEST_P(SwapPortsPtyTest, ASwapWhileARunWorksWithTheModemIsRefusedNamingTheWindow) {
    const RunCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.startRun(*this));
    boxes.clear();
    main->RunCommand("menuUtilsSwapPorts");
    EXPECT_EQ(boxTexts(), std::string("Must close ") + c.caption + " before performing this operation.|");
    EXPECT_EQ(main->statusPanel(2), "Com1 / Com2");
    ASSERT_NO_FATAL_FAILURE(c.endRun(*this));
    EXPECT_EQ(two.bytesIn, 0u) << "the run stayed with its modem: " << testing::PrintToString(two.commands);

    // No run under way: the ports are swapped.
    boxes.clear();
    main->RunCommand("menuUtilsSwapPorts");
    EXPECT_EQ(main->statusPanel(2), "Com2 / Com1");
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, SwapPortsPtyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

}  // namespace tgx::test
