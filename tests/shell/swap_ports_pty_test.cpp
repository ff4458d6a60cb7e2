// Every road that closes, reopens or exchanges the ports (Utilities > Swap COM Ports, and the Port
// Settings window's OK after its own Swap or after a new rate) while a window's run works with the
// modem on COM1: the change is refused with one box naming the window, the ports stay as they were
// and the modem stays as the run holds it; the run ends on the modem it started on. With no run under
// way the change is made. End to end through the termios layer: the settings file maps COM1 and COM2
// to two pseudo-terminals, each with a simulated modem on its master side.
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <algorithm>

#include "benchtest/benchadjust.h"
#include "benchtest/formengtest.h"
#include "benchtest/formtstarray.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "linktests/formlinktst.h"
#include "shell_fixture.h"
#include "simmodem.h"
#include "simmodem/testmode.h"
#include "terminals/formportsettings.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/transfer_fixture.h"
#include "tuning/formprogpwr.h"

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
    bool keyed = false;  // the run keeps the modem's transmitter on
};

struct Road {
    const char* name;
    void (*take)(SwapPortsPtyTest&);
    // What the road changed, once taken with no run under way.
    void (*expectTaken)(SwapPortsPtyTest&);
    // Refused, the window the road was taken in keeps the front and the keyboard; a road without a
    // window of its own brings the running window to the front.
    bool keepsFront = false;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

void PrintTo(const Road& r, std::ostream* os) {
    *os << r.name;
}

}  // namespace

class SwapPortsPtyTest : public ShellTest, public ::testing::WithParamInterface<std::tuple<Road, RunCase>> {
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
        engineeringFlag = productionFlag = false;
        workingParms = currentParms = RadioParms{};
        testParms = TransceiverParms{};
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
    // Whether the modem on COM1 heard `word` since the first `from` commands.
    bool heardSince(size_t from, const std::string& word) const {
        return std::any_of(one.commands.begin() + static_cast<std::ptrdiff_t>(from), one.commands.end(),
                           [&](const std::string& c) { return c.rfind(word, 0) == 0; });
    }
    bool keyed() { return one.group<TestModeCommands>()->keyed; }
    formPortSettings* portSettings() { return form<PortSettingsWindow>(WindowId::formPortSettings); }
    formPortSettings* openPortSettings() {
        main->RunCommand("menuUtilsPort");
        formPortSettings* w = portSettings();
        EXPECT_TRUE(w && w->loaded());
        return w;
    }

    SimModem one, two;
};

namespace {

formParmsRdWr* Transfer(SwapPortsPtyTest& t) {
    return t.form<ParmsRdWrWindow>(WindowId::formParmsRdWr);
}

formProgPwr* Power(SwapPortsPtyTest& t) {
    return t.form<ProgPwrWindow>(WindowId::formProgPwr);
}

// The transfer window started with OK: its requests are on their way to the modem on COM1.
void StartTransfer(SwapPortsPtyTest& t, const char* command) {
    t.main->RunCommand(command);
    ASSERT_NE(Transfer(t), nullptr);
    Transfer(t)->buttonOk->click();
    ASSERT_TRUE(t.waitFor([&] { return !t.one.commands.empty(); }));
}

void TransferEnds(SwapPortsPtyTest& t) {
    t.one.fault = SimModem::Fault::None;
    const QPointer<formParmsRdWr> w = Transfer(t);
    ASSERT_TRUE(t.waitFor([&] { return !w || !w->loaded(); })) << t.boxTexts();
}

formEngTest* EngTest(SwapPortsPtyTest& t) {
    return t.form<EngTestWindow>(WindowId::formEngTest);
}

void OpenEngTest(SwapPortsPtyTest& t) {
    t.main->RunCommand("menuEngTest");
    formEngTest* w = EngTest(t);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(t.waitFor([&] {
        return t.one.group<TestModeCommands>()->testMode && w->engine.protocol.idle() &&
               t.one.pendingReplies() == 0;
    }));
}

void CloseEngTest(SwapPortsPtyTest& t) {
    EngTest(t)->buttonClose_Click();
    ASSERT_TRUE(t.waitFor([&] { return !t.main->windows().get(WindowId::formEngTest)->loaded(); }));
    EXPECT_FALSE(t.one.group<TestModeCommands>()->testMode);
    EXPECT_FALSE(t.keyed());
}

const RunCase kRuns[] = {
    {"CopyParameters", "Copy Parameters",
     [](SwapPortsPtyTest& t) {
         workingParms.VersionInfo.comment = "site 7";  // the document differs from the modem
         StartTransfer(t, "menuEditCopyParms");
     },
     [](SwapPortsPtyTest& t) {
         ASSERT_NO_FATAL_FAILURE(TransferEnds(t));
         EXPECT_NE(std::find(t.one.commands.begin(), t.one.commands.end(), "NOVSAVE"), t.one.commands.end());
         EXPECT_EQ(t.one.resets, 1);
     }},
    // Each reply comes late, so the read is still at its first request when the road is taken.
    {"ReadInFlight", "Read Parameters",
     [](SwapPortsPtyTest& t) {
         t.one.fault = SimModem::Fault::Late;
         t.one.lateMs = 400;
         StartTransfer(t, "menuEditReadParms");
     },
     [](SwapPortsPtyTest& t) {
         ASSERT_NO_FATAL_FAILURE(TransferEnds(t));
         EXPECT_EQ(t.boxTexts(), "") << "the read ended on its modem";
     }},
    {"EngineerTest", "Engineer Test", OpenEngTest, CloseEngTest},
    {"EngineerTestKeyed", "Engineer Test",
     [](SwapPortsPtyTest& t) {
         ASSERT_NO_FATAL_FAILURE(OpenEngTest(t));
         EngTest(t)->Form_KeyDown(kKeyF5, 0);
         ASSERT_TRUE(t.waitFor(
             [&] { return t.keyed() && EngTest(t)->engine.protocol.idle() && t.one.pendingReplies() == 0; }));
     },
     CloseEngTest, true},
    {"PowerCalibrationKeyed", "Calibrate Power Table",
     [](SwapPortsPtyTest& t) {
         productionFlag = true;
         t.main->ApplyMenuGating();
         ASSERT_TRUE(ShowAfresh(*t.main, WindowId::formProgPwr, CalibrationOptions(0, 0)));
         formProgPwr* w = Power(t);
         ASSERT_TRUE(w && w->loaded());
         ASSERT_TRUE(t.waitFor([&] {
             return !t.one.commands.empty() && t.one.commands.back().rfind("TJDECK00SET 01:", 0) == 0 &&
                    w->logic.protocol.idle() && t.one.pendingReplies() == 0;
         })) << t.boxTexts();
         w->logic.buttonOk();  // keys the transmitter for the first point
         ASSERT_TRUE(
             t.waitFor([&] { return t.keyed() && w->logic.protocol.idle() && t.one.pendingReplies() == 0; }));
     },
     [](SwapPortsPtyTest& t) {
         Power(t)->buttonCancel->click();
         ASSERT_TRUE(t.waitFor([&] { return !t.main->windows().get(WindowId::formProgPwr)->loaded(); }));
         ASSERT_TRUE(t.waitFor([&] { return !t.keyed(); }));
     },
     true},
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

void ExpectSwapped(SwapPortsPtyTest& t) {
    EXPECT_EQ(t.main->statusPanel(2), "Com2 / Com1");
}

const Road kRoads[] = {
    {"Menu", [](SwapPortsPtyTest& t) { t.main->RunCommand("menuUtilsSwapPorts"); }, ExpectSwapped},
    {"WindowSwapAndOk",
     [](SwapPortsPtyTest& t) {
         formPortSettings* w = t.openPortSettings();
         ASSERT_NE(w, nullptr);
         w->buttonSwap->click();
         w->buttonOk->click();
     },
     ExpectSwapped, true},
    {"WindowRateAndOk",
     [](SwapPortsPtyTest& t) {
         formPortSettings* w = t.openPortSettings();
         ASSERT_NE(w, nullptr);
         w->primary.comboBaudRate->setCurrentIndex(w->primary.comboBaudRate->findData(19200));
         w->buttonOk->click();
     },
     [](SwapPortsPtyTest& t) {
         EXPECT_EQ(portPrimary().baudRate, 19200);
         EXPECT_EQ(t.main->statusPanel(2), "Com1 / Com2");
     },
     true},
};

}  // namespace

TEST_P(SwapPortsPtyTest, AChangeOfThePortsUnderARunIsRefusedNamingTheWindow) {
    const auto& [road, run] = GetParam();
    ASSERT_NO_FATAL_FAILURE(run.startRun(*this));
    main->activateWindow();  // the keyboard is in the program, as at the user's click
    QCoreApplication::processEvents();
    boxes.clear();
    const size_t heard = one.commands.size();
    const int32_t rate = portPrimary().baudRate;
    ASSERT_NO_FATAL_FAILURE(road.take(*this));
    EXPECT_EQ(boxTexts(), std::string("Must close ") + run.caption + " before performing this operation.|");
    EXPECT_EQ(main->statusPanel(2), "Com1 / Com2");
    EXPECT_EQ(portPrimary().baudRate, rate);
    EXPECT_TRUE(portPrimary().GetCommPortOpen());
    EXPECT_FALSE(heardSince(heard, "TXOFF") || heardSince(heard, "XSTATIONRESET"))
        << "the modem was let go: " << testing::PrintToString(one.commands);
    if (run.keyed) {
        EXPECT_TRUE(keyed());
    }
    QMdiSubWindow* front = main->mdiArea()->activeSubWindow();
    ASSERT_NE(front, nullptr);
    if (road.keepsFront) {
        EXPECT_EQ(front->widget(), portSettings())
            << front->windowTitle().toStdString() << " came to the front";
        QWidget* keyboard = QApplication::focusWidget();
        EXPECT_TRUE(keyboard && front->isAncestorOf(keyboard))
            << (keyboard ? keyboard->metaObject()->className() : "nothing") << " has the keyboard";
    } else {
        EXPECT_EQ(front->windowTitle().toStdString(), run.caption);
    }
    if (formPortSettings* w = portSettings()) w->buttonCancel_Click();
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(run.endRun(*this));
    EXPECT_EQ(two.bytesIn, 0u) << "the run stayed with its modem: " << testing::PrintToString(two.commands);

    // No run under way: the change is made.
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(road.take(*this));
    road.expectTaken(*this);
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, SwapPortsPtyTest,
                         ::testing::Combine(::testing::ValuesIn(kRoads), ::testing::ValuesIn(kRuns)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace tgx::test
