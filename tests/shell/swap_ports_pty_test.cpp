// Every road that closes, reopens or exchanges the ports (Utilities > Swap COM Ports, and the Port
// Settings window's OK after its own Swap or after a new rate) while a window's run works with the
// modem on COM1, that window waiting behind another one: the change is refused with one box naming
// the window whose run it is, the ports stay as they were and the modem stays as the run holds it.
// The menu's road shows that window, and showing it starts nothing: no test mode entered afresh, no
// transmitter switched off. The run ends on the modem it started on. With no run under way the
// change is made. End to end through the termios layer: the settings file maps COM1 and COM2 to two
// pseudo-terminals, each with a simulated modem on its master side.
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <algorithm>

#include "benchtest/benchadjust.h"
#include "benchtest/formengtest.h"
#include "benchtest/formprodtest.h"
#include "benchtest/formtstarray.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "diagnostics/formoffline.h"
#include "linktests/formlinktst.h"
#include "programming/flash_fixture.h"
#include "programming/formprogflash.h"
#include "shell_fixture.h"
#include "simmodem.h"
#include "simmodem/testmode.h"
#include "terminals/formportsettings.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/transfer_fixture.h"
#include "tuning/formprogpwr.h"
#include "tuning/formtune.h"

namespace tgx::test {

class SwapPtyTest;

namespace {

struct RunCase {
    const char* name;
    const char* caption;  // the window named
    // Opens the window and starts its run on the modem on COM1.
    void (*startRun)(SwapPtyTest&);
    // Lets the run end, or ends it.
    void (*endRun)(SwapPtyTest&);
    bool keyed = false;     // the run keeps the modem's transmitter on
    bool testMode = false;  // the run keeps the modem in test mode
};

struct Road {
    const char* name;
    void (*take)(SwapPtyTest&);
    // What the road changed, once taken with no run under way.
    void (*expectTaken)(SwapPtyTest&);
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

class SwapPtyTest : public ShellTest {
  public:
    using ShellTest::boxes;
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
    // Runs `action`, then the events until what it wrote to COM1 has reached the modem there (the port
    // stays open meanwhile). False when it never did.
    bool crossesTheLine(const std::function<void()>& action) {
        const double before = portPrimary().GetTxBytes();
        const uint64_t arrived = one.bytesIn;
        action();
        const double sent = portPrimary().GetTxBytes() - before;
        return waitFor([&] { return static_cast<double>(one.bytesIn - arrived) >= sent; });
    }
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

formParmsRdWr* Transfer(SwapPtyTest& t) {
    return t.form<ParmsRdWrWindow>(WindowId::formParmsRdWr);
}

formProgPwr* Power(SwapPtyTest& t) {
    return t.form<ProgPwrWindow>(WindowId::formProgPwr);
}

// The transfer window started with OK: its requests are on their way to the modem on COM1.
void StartTransfer(SwapPtyTest& t, const char* command) {
    t.main->RunCommand(command);
    ASSERT_NE(Transfer(t), nullptr);
    Transfer(t)->buttonOk->click();
    ASSERT_TRUE(t.waitFor([&] { return !t.one.commands.empty(); }));
}

void TransferEnds(SwapPtyTest& t) {
    t.one.fault = SimModem::Fault::None;
    const QPointer<formParmsRdWr> w = Transfer(t);
    ASSERT_TRUE(t.waitFor([&] { return !w || !w->loaded(); })) << t.boxTexts();
}

formEngTest* EngTest(SwapPtyTest& t) {
    return t.form<EngTestWindow>(WindowId::formEngTest);
}

void OpenEngTest(SwapPtyTest& t) {
    t.main->RunCommand("menuEngTest");
    formEngTest* w = EngTest(t);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(t.waitFor([&] {
        return t.one.group<TestModeCommands>()->testMode && w->engine.protocol.idle() &&
               t.one.pendingReplies() == 0;
    }));
}

void CloseEngTest(SwapPtyTest& t) {
    EngTest(t)->buttonClose_Click();
    ASSERT_TRUE(t.waitFor([&] { return !t.main->windows().get(WindowId::formEngTest)->loaded(); }));
    EXPECT_FALSE(t.one.group<TestModeCommands>()->testMode);
    EXPECT_FALSE(t.keyed());
}

// The power calibration just opened reads the modem, and its first point keys the transmitter.
void KeyPowerCalibration(SwapPtyTest& t) {
    formProgPwr* w = Power(t);
    ASSERT_TRUE(w && w->loaded());
    ASSERT_TRUE(t.waitFor([&] {
        return !t.one.commands.empty() && t.one.commands.back().rfind("TJDECK00SET 01:", 0) == 0 &&
               w->logic.protocol.idle() && t.one.pendingReplies() == 0;
    })) << t.boxTexts();
    w->logic.buttonOk();  // keys the transmitter for the first point
    ASSERT_TRUE(
        t.waitFor([&] { return t.keyed() && w->logic.protocol.idle() && t.one.pendingReplies() == 0; }));
}

void StartPowerCalibration(SwapPtyTest& t) {
    productionFlag = true;
    t.main->ApplyMenuGating();
    ASSERT_TRUE(ShowAfresh(*t.main, WindowId::formProgPwr, CalibrationOptions(0, 0)));
    ASSERT_NO_FATAL_FAILURE(KeyPowerCalibration(t));
}

// The calibration's Cancel: the window closes and turns its transmitter off as it goes.
void CancelPowerCalibration(SwapPtyTest& t) {
    const size_t heard = t.one.commands.size();
    Power(t)->buttonCancel->click();
    ASSERT_TRUE(t.waitFor([&] { return !t.main->windows().get(WindowId::formProgPwr)->loaded(); }));
    ASSERT_TRUE(t.waitFor([&] { return t.heardSince(heard, "TXOFF"); }));
}

// The same, with no other window keeping the transmitter keyed: it is off.
void EndPowerCalibration(SwapPtyTest& t) {
    ASSERT_NO_FATAL_FAILURE(CancelPowerCalibration(t));
    ASSERT_TRUE(t.waitFor([&] { return !t.keyed(); }));
}

const RunCase kRuns[] = {
    {"CopyParameters", "Copy Parameters",
     [](SwapPtyTest& t) {
         workingParms.VersionInfo.comment = "site 7";  // the document differs from the modem
         StartTransfer(t, "menuEditCopyParms");
     },
     [](SwapPtyTest& t) {
         ASSERT_NO_FATAL_FAILURE(TransferEnds(t));
         EXPECT_NE(std::find(t.one.commands.begin(), t.one.commands.end(), "NOVSAVE"), t.one.commands.end());
         EXPECT_EQ(t.one.resets, 1);
     }},
    // Each reply comes late, so the read is still at its first request when the road is taken.
    {"ReadInFlight", "Read Parameters",
     [](SwapPtyTest& t) {
         t.one.fault = SimModem::Fault::Late;
         t.one.lateMs = 400;
         StartTransfer(t, "menuEditReadParms");
     },
     [](SwapPtyTest& t) {
         ASSERT_NO_FATAL_FAILURE(TransferEnds(t));
         EXPECT_EQ(t.boxTexts(), "") << "the read ended on its modem";
     }},
    {"EngineerTest", "Engineer Test", OpenEngTest, CloseEngTest, false, true},
    {"EngineerTestKeyed", "Engineer Test",
     [](SwapPtyTest& t) {
         ASSERT_NO_FATAL_FAILURE(OpenEngTest(t));
         EngTest(t)->Form_KeyDown(kKeyF5, 0);
         ASSERT_TRUE(t.waitFor(
             [&] { return t.keyed() && EngTest(t)->engine.protocol.idle() && t.one.pendingReplies() == 0; }));
     },
     CloseEngTest, true, true},
    {"PowerCalibrationKeyed", "Calibrate Power Table", StartPowerCalibration, EndPowerCalibration, true,
     true},
    // Both windows keep the modem in test mode; the run is the calibration's, opened over the
    // production test as its F8 opens it.
    {"PowerCalibrationOverTheProductionTest", "Calibrate Power Table",
     [](SwapPtyTest& t) {
         productionFlag = true;
         t.main->ApplyMenuGating();
         t.main->RunCommand("menuTestSelect");
         auto* w = t.form<ProdTestWindow>(WindowId::formProdTest);
         ASSERT_NE(w, nullptr);
         ASSERT_TRUE(t.waitFor([&] {
             return t.one.group<TestModeCommands>()->testMode && w->engine.protocol.idle() &&
                    t.one.pendingReplies() == 0;
         }));
         w->Form_KeyDown(kKeyF8, 0);
         ASSERT_NO_FATAL_FAILURE(KeyPowerCalibration(t));
     },
     [](SwapPtyTest& t) {
         ASSERT_NO_FATAL_FAILURE(EndPowerCalibration(t));
         t.form<ProdTestWindow>(WindowId::formProdTest)->buttonClose_Click();
         ASSERT_TRUE(t.waitFor([&] { return !t.main->windows().get(WindowId::formProdTest)->loaded(); }));
     },
     true, true},
    {"ArrayTest", "Array Test",
     [](SwapPtyTest& t) {
         t.main->RunCommand("menuUtilsArrayTest");
         formTstArray* w = t.form<TstArrayWindow>(WindowId::formTstArray);
         ASSERT_NE(w, nullptr);
         w->textNbrOfPackets->setNumVal(0);
         w->buttonStart->click();
         ASSERT_TRUE(w->logic.running());
     },
     [](SwapPtyTest& t) {
         formTstArray* w = t.form<TstArrayWindow>(WindowId::formTstArray);
         EXPECT_TRUE(w->logic.running());
         w->buttonStop->click();
     }},
};

void ExpectSwapped(SwapPtyTest& t) {
    EXPECT_EQ(t.main->statusPanel(2), "Com2 / Com1");
}

const Road kRoads[] = {
    {"Menu", [](SwapPtyTest& t) { t.main->RunCommand("menuUtilsSwapPorts"); }, ExpectSwapped},
    {"WindowSwapAndOk",
     [](SwapPtyTest& t) {
         formPortSettings* w = t.openPortSettings();
         ASSERT_NE(w, nullptr);
         w->buttonSwap->click();
         w->buttonOk->click();
     },
     ExpectSwapped, true},
    {"WindowRateAndOk",
     [](SwapPtyTest& t) {
         formPortSettings* w = t.openPortSettings();
         ASSERT_NE(w, nullptr);
         w->primary.comboBaudRate->setCurrentIndex(w->primary.comboBaudRate->findData(19200));
         w->buttonOk->click();
     },
     [](SwapPtyTest& t) {
         EXPECT_EQ(portPrimary().baudRate, 19200);
         EXPECT_EQ(t.main->statusPanel(2), "Com1 / Com2");
     },
     true},
};

}  // namespace

class SwapPortsPtyTest : public SwapPtyTest,
                         public ::testing::WithParamInterface<std::tuple<Road, RunCase>> {};

TEST_P(SwapPortsPtyTest, AChangeOfThePortsUnderARunIsRefusedNamingTheWindow) {
    const auto& [road, run] = GetParam();
    ASSERT_NO_FATAL_FAILURE(run.startRun(*this));
    // The running window waits behind another one, which only watches the ports.
    main->RunCommand("menuUtilsPortStats");
    ASSERT_EQ(main->mdiArea()->activeSubWindow()->windowTitle().toStdString(), "Port Statistics");
    main->activateWindow();  // the keyboard is in the program, as at the user's click
    QCoreApplication::processEvents();
    boxes.clear();
    const size_t heard = one.commands.size();
    const int32_t rate = portPrimary().baudRate;
    ASSERT_TRUE(crossesTheLine([&] { road.take(*this); }));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(boxTexts(), std::string("Must close ") + run.caption + " before performing this operation.|");
    EXPECT_EQ(main->statusPanel(2), "Com1 / Com2");
    EXPECT_EQ(portPrimary().baudRate, rate);
    EXPECT_TRUE(portPrimary().GetCommPortOpen());
    EXPECT_FALSE(heardSince(heard, "TXOFF") || heardSince(heard, "XSTATIONRESET"))
        << "the modem was let go: " << testing::PrintToString(one.commands);
    if (run.testMode) {
        EXPECT_FALSE(heardSince(heard, "ONTP") || heardSince(heard, "DEV00SET"))
            << "the test started over: " << testing::PrintToString(one.commands);
    }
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

// Tune Radio's run, with the DAC values window it opened for its first hook-up in front: Swap COM
// Ports names Tune Radio and shows it, and showing it leaves the step buttons as they stand while
// the DAC values are being edited.
TEST_F(SwapPtyTest, ShowingTheTuningWindowLeavesItsStepsToTheDacValuesWindow) {
    productionFlag = true;
    main->ApplyMenuGating();
    main->RunCommand("menuTestTune");
    auto* w = form<TuneWindow>(WindowId::formTune);
    ASSERT_TRUE(w && w->loaded());
    for (size_t i = 0; i < w->checkTests.size(); ++i) w->checkTests[i]->setChecked(i == 12 || i == 14);
    w->buttonStart->click();  // over-write with the defaults: Yes
    ToolWindow* dac = main->windows().get(WindowId::formDacVals);
    ASSERT_TRUE(waitFor([&] {
        return dac->loaded() && w->logic.protocol.idle() && one.pendingReplies() == 0;
    })) << boxTexts();
    ASSERT_FALSE(w->buttonOk->isEnabled());
    boxes.clear();
    const size_t heard = one.commands.size();
    ASSERT_TRUE(crossesTheLine([&] { main->RunCommand("menuUtilsSwapPorts"); }));
    EXPECT_EQ(boxTexts(), "Must close Tune Radio before performing this operation.|");
    EXPECT_EQ(main->mdiArea()->activeSubWindow()->windowTitle().toStdString(), "Tune Radio");
    EXPECT_TRUE(dac->loaded());
    for (QPushButton* b : {w->buttonOk, w->buttonNext, w->buttonPrevious})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_FALSE(heardSince(heard, "ONTP") || heardSince(heard, "DEV00SET") || heardSince(heard, "TXOFF"))
        << testing::PrintToString(one.commands);
}

// A keyed power calibration fetches the modem's settings (F9) through the current-settings window:
// that window works for the calibration, so its reads reach the modem on the line the keyed
// transmitter holds, unrefused and before anything unkeys it (the settings taken, the calibration
// then starts its point afresh).
TEST_F(SwapPtyTest, AKeyedCalibrationsSettingsFetchStillReachesItsLine) {
    ASSERT_NO_FATAL_FAILURE(StartPowerCalibration(*this));
    formProgPwr* w = Power(*this);
    ToolWindow* fetch = main->windows().get(WindowId::formParmsGetCurrent);
    boxes.clear();
    const size_t heard = one.commands.size();
    ASSERT_TRUE(w->Form_KeyDown(Qt::Key_F9, {}));
    ASSERT_TRUE(waitFor([&] { return fetch->loaded() || !boxTexts().empty(); })) << boxTexts();
    ASSERT_TRUE(waitFor([&] {
        return !boxTexts().empty() ||
               (!fetch->loaded() && w->logic.protocol.idle() && one.pendingReplies() == 0);
    }));
    EXPECT_EQ(boxTexts(), "");
    const auto since = one.commands.begin() + static_cast<std::ptrdiff_t>(heard);
    const auto read = std::find(since, one.commands.end(), "DEV00NOVPARD");
    const auto unkeyed = std::find(since, one.commands.end(), "TXOFF");
    const std::string after = testing::PrintToString(std::vector<std::string>(since, one.commands.end()));
    EXPECT_NE(read, one.commands.end()) << "the fetch read the modem: " << after;
    EXPECT_LT(read - since, unkeyed - since) << "read while the transmitter was keyed: " << after;
    ASSERT_NO_FATAL_FAILURE(EndPowerCalibration(*this));
}

// A keyed power calibration, then the flash window brought in over it: the flash's opening and
// activation leave the calibration's line at its rate and handshake (its polls and its TXOFF are read
// at that rate), OK is refused naming the calibration, and the calibration's Cancel still unkeys.
TEST_F(SwapPtyTest, AFlashOpenedOverAKeyedCalibrationLeavesItsLine) {
    const std::string firmwareBefore = firmwareFileName;
    firmwareFileName = WriteScratch(dir, "keyed_fw.bin", FirmwareFile());
    ASSERT_NO_FATAL_FAILURE(StartPowerCalibration(*this));
    const int32_t rate = portPrimary().GetWorkingBaudRate();
    const PortTxMode mode = portPrimary().GetWorkingTxMode();
    boxes.clear();
    const size_t heard = one.commands.size();
    main->RunCommand("menuProgramFirmware");
    auto* flash = form<ProgFlashWindow>(WindowId::formProgFlash);
    ASSERT_TRUE(flash && flash->loaded()) << boxTexts();
    ASSERT_TRUE(waitFor([&] { return main->mdiArea()->activeSubWindow() != nullptr; }));
    EXPECT_EQ(portPrimary().GetWorkingBaudRate(), rate);
    EXPECT_EQ(portPrimary().GetWorkingTxMode(), mode);
    flash->buttonOk->click();
    EXPECT_EQ(boxTexts(), "Must close Calibrate Power Table before performing this operation.|");
    EXPECT_EQ(flash->logic.flashState(), FlashState::Idle);
    EXPECT_EQ(portPrimary().GetWorkingBaudRate(), rate);
    EXPECT_TRUE(keyed());
    EXPECT_FALSE(heardSince(heard, "TXOFF")) << testing::PrintToString(one.commands);
    flash->buttonCancel->click();
    ASSERT_TRUE(waitFor([&] { return !main->windows().get(WindowId::formProgFlash)->loaded(); }));
    ASSERT_NO_FATAL_FAILURE(EndPowerCalibration(*this));
    firmwareFileName = firmwareBefore;
}

// A power calibration keyed holds the line: the user's Edit > Program is refused naming it (the modem
// hears no COMMENT, no save, no reset), and Offline Diagnostics opened over it is no window of the
// calibration's, so its settings fetch reaches nothing, and its Close closes it. The transmitter
// stays keyed throughout.
TEST_F(SwapPtyTest, UnderAKeyedCalibrationAnotherWindowsFetchAndEditProgramReachNothing) {
    ASSERT_NO_FATAL_FAILURE(StartPowerCalibration(*this));
    boxes.clear();
    const size_t heard = one.commands.size();
    main->RunCommand("menuEditProgram");
    EXPECT_EQ(boxTexts(), "Must close Calibrate Power Table before performing this operation.|");
    EXPECT_FALSE(main->windows().get(WindowId::formParmsRdWr)->loaded());

    boxes.clear();
    ToolWindow* fetch = main->windows().get(WindowId::formParmsGetCurrent);
    main->RunCommand("menuUtilsOffLineDiags");
    formOffLine* offline = form<OfflineWindow>(WindowId::formOffLine);
    ASSERT_TRUE(offline && offline->loaded()) << boxTexts();
    // Its settings fetch has come and gone: the window no longer waits for the settings.
    ASSERT_TRUE(waitFor([&] {
        return offline->logic.parmsRequested() && offline->logic.requestState() != kOffReadingSettings &&
               !fetch->loaded();
    })) << boxTexts();
    const std::string after = testing::PrintToString(std::vector<std::string>(
        one.commands.begin() + static_cast<std::ptrdiff_t>(heard), one.commands.end()));
    for (const char* word :
         {"COMMENT", "DEV00SAVE", "NOVSAVE", "XSTATIONRESET", "STATIONRESET", "DEV00NOVPARD", "TXOFF"})
        EXPECT_FALSE(heardSince(heard, word)) << word << " reached the modem: " << after;
    EXPECT_TRUE(keyed());
    // Idle, the window closes at its Close: it changed nothing in the modem, and the reset that
    // ends a test would only be refused.
    boxes.clear();
    offline->buttonClose->click();
    EXPECT_TRUE(waitFor([&] { return !main->windows().get(WindowId::formOffLine)->loaded(); })) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_FALSE(heardSince(heard, "STATIONRESET"));
    EXPECT_TRUE(keyed());
    ASSERT_NO_FATAL_FAILURE(EndPowerCalibration(*this));
}

// Two keyed runs: the production test keyed (F5), then the power calibration its F8 opens, keyed over
// it. The calibration holds the transmitter: Flash OK is refused naming it, and it comes forward.
TEST_F(SwapPtyTest, TheRefusalNamesTheRunHoldingTheTransmitter) {
    const std::string firmwareBefore = firmwareFileName;
    firmwareFileName = WriteScratch(dir, "two_keyed_fw.bin", FirmwareFile());
    productionFlag = true;
    main->ApplyMenuGating();
    main->RunCommand("menuTestSelect");
    formProdTest* prod = form<ProdTestWindow>(WindowId::formProdTest);
    ASSERT_NE(prod, nullptr);
    const auto idle = [&](const TestModeProtocol& p) { return p.idle() && one.pendingReplies() == 0; };
    ASSERT_TRUE(
        waitFor([&] { return one.group<TestModeCommands>()->testMode && idle(prod->engine.protocol); }));
    prod->Form_KeyDown(kKeyF5, 0);
    ASSERT_TRUE(waitFor([&] { return keyed() && idle(prod->engine.protocol); }));
    ASSERT_EQ(portPrimary().LineOwner(), prod);
    prod->Form_KeyDown(kKeyF8, 0);
    ASSERT_NO_FATAL_FAILURE(KeyPowerCalibration(*this));
    formProgPwr* power = Power(*this);
    EXPECT_EQ(portPrimary().LineOwner(), power) << "the calibration keyed over the production test";

    boxes.clear();
    main->RunCommand("menuProgramFirmware");
    auto* flash = form<ProgFlashWindow>(WindowId::formProgFlash);
    ASSERT_TRUE(flash && flash->loaded()) << boxTexts();
    flash->buttonOk->click();
    EXPECT_EQ(boxTexts(), "Must close Calibrate Power Table before performing this operation.|");
    EXPECT_EQ(flash->logic.flashState(), FlashState::Idle);
    const QMdiSubWindow* front = main->mdiArea()->activeSubWindow();
    EXPECT_TRUE(front && front->widget() == power) << "the calibration came forward";

    flash->buttonCancel->click();
    ASSERT_TRUE(waitFor([&] { return !main->windows().get(WindowId::formProgFlash)->loaded(); }));
    // The production test comes back to the front keyed as its F5 left it: only its own close
    // turns the transmitter off for good.
    ASSERT_NO_FATAL_FAILURE(CancelPowerCalibration(*this));
    prod->buttonClose_Click();
    ASSERT_TRUE(waitFor([&] { return !main->windows().get(WindowId::formProdTest)->loaded(); }));
    EXPECT_TRUE(waitFor([&] { return !keyed(); })) << "the production test left the transmitter keyed";
    firmwareFileName = firmwareBefore;
}

}  // namespace tgx::test

namespace tgx::test {

// A keyed power calibration minimised hands the front to the window beneath it (the production test
// whose F8 opened it, or a window the user opened before): the calibration's run goes on keyed where
// it stands, and nobody is told of a refusal no one asked for.
TEST_F(SwapPtyTest, MinimisingAKeyedCalibrationTellsNothing) {
    for (const bool overProduction : {true, false}) {
        SCOPED_TRACE(overProduction ? "over the production test" : "over Offline Diagnostics");
        formProdTest* prod = nullptr;
        if (overProduction) {
            productionFlag = true;
            main->ApplyMenuGating();
            main->RunCommand("menuTestSelect");
            prod = form<ProdTestWindow>(WindowId::formProdTest);
            ASSERT_NE(prod, nullptr);
            ASSERT_TRUE(waitFor([&] {
                return one.group<TestModeCommands>()->testMode && prod->engine.protocol.idle() &&
                       one.pendingReplies() == 0;
            }));
            prod->Form_KeyDown(kKeyF8, 0);
            ASSERT_NO_FATAL_FAILURE(KeyPowerCalibration(*this));
        } else {
            main->RunCommand("menuUtilsOffLineDiags");
            formOffLine* offline = form<OfflineWindow>(WindowId::formOffLine);
            ASSERT_TRUE(offline && offline->loaded());
            ASSERT_TRUE(waitFor(
                [&] { return offline->logic.requestState() == kOffIdle && one.pendingReplies() == 0; }));
            // Its own polls, refused under the calibration's hold while it is in front, are another
            // window's doing: what is checked here is the minimise.
            offline->checkDiagEn->setChecked(false);
            ASSERT_NO_FATAL_FAILURE(StartPowerCalibration(*this));
        }
        formProgPwr* power = Power(*this);
        boxes.clear();
        const size_t heard = one.commands.size();
        qobject_cast<QMdiSubWindow*>(power->parentWidget())->showMinimized();
        ASSERT_TRUE(waitFor([&] { return one.commands.size() > heard + 2 && one.pendingReplies() == 0; }));
        EXPECT_EQ(boxTexts(), "");
        EXPECT_TRUE(keyed());
        qobject_cast<QMdiSubWindow*>(power->parentWidget())->showNormal();
        ASSERT_NO_FATAL_FAILURE(EndPowerCalibration(*this));
        if (prod) {
            prod->buttonClose_Click();
            ASSERT_TRUE(waitFor([&] { return !main->windows().get(WindowId::formProdTest)->loaded(); }));
        } else {
            main->windows().get(WindowId::formOffLine)->unload();
        }
    }
}

}  // namespace tgx::test
