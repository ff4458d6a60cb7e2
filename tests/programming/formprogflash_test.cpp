// The flash programming window opened from the Program Code menu of a real main window: the current
// settings read by their window, the factory defaults and the restore by the Parms Read/Write
// window, the power cycle seen on DSR and the boot loader on the primary port's fake control.
#include "programming/formprogflash.h"

#include <QPlainTextEdit>
#include <QStatusBar>
#include <csignal>
#include <filesystem>
#include <optional>

#include "core/datafile.h"
#include "core/inifile.h"
#include "flash_fixture.h"
#include "platform/modal.h"
#include "terminals/formhextext.h"
#include "terminals/terminal_logic.h"
#include "transfer/formparmsgetcurrent.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/formverreqst.h"
#include "transfer/query_fixture.h"
#include "util/bytes.h"
#include "util/radioid.h"
#include "windowbase/displaysink.h"
#include "windowclock.h"

namespace tgx::test {

class FlashWindowTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        firmwareFileName = WriteScratch(dir, "flash_window_fw.bin", FirmwareFile());
        loader.setDsr = [this](bool on) { serialPrimary->dsrLine = on; };
    }
    formProgFlash* flash() {
        auto* entry = dynamic_cast<ProgFlashWindow*>(tool(WindowId::formProgFlash));
        return entry ? entry->window() : nullptr;
    }
    // Runs the program, switching the modem's power whenever the window asks, until `done`.
    bool runPowering(const std::function<bool()>& done, int ms) {
        return runEventsUntil(
            [&] {
                if (formProgFlash* w = flash(); w && w->loaded()) {
                    const FlashState s = w->logic.flashState();
                    if (s == FlashState::PowerOffAwaited && loader.powered()) loader.powerOff();
                    if (s == FlashState::PowerOnAwaited && !loader.powered()) loader.powerOn();
                }
                return done();
            },
            ms);
    }
    // Runs the window's run until it closes.
    void runFlash(int seconds = 60) {
        runPowering([&] { return !flash() || !flash()->loaded(); }, seconds * 1000);
    }
    // Runs a job that leaves the window open until it is idle.
    void runToIdle() {
        runPowering(
            [&] { return flash()->logic.flashState() == FlashState::Idle && flash()->buttonOk->isEnabled(); },
            10000);
    }
    // Starts a firmware job and runs it into its transfer: the loader woken, some blocks written.
    ::testing::AssertionResult runToMidTransfer() {
        main->RunCommand("menuProgramFirmware");
        if (!flash()) return ::testing::AssertionFailure() << "no flash window";
        flash()->buttonOk_Click();
        if (runPowering(
                [&] {
                    return flash()->logic.flashState() == FlashState::BlockAckAwaited &&
                           loader.blocksWritten >= 3;
                },
                20000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not in the transfer: " << boxTexts();
    }

    // Starts the run `command` opens with the person then working in another window, and runs it until
    // a question of the run waits for its window.
    ::testing::AssertionResult runBehindToAWaitingQuestion(const char* command) {
        main->RunCommand(command);
        if (!flash() || !flash()->loaded()) return ::testing::AssertionFailure() << "no flash window";
        const QPointer<formProgFlash> running = flash();
        running->buttonOk_Click();
        main->RunCommand("menuUtilsPort");
        if (running->isActiveChild()) return ::testing::AssertionFailure() << "the flash kept the front";
        if (runPowering([&] { return !running || running->logic.questionWaiting(); }, 20000) && running)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no question waits: " << boxTexts();
    }

    // The cable is back after a loss, and the modem, switched off and on, comes up in its firmware:
    // a new run asks for the power cycle that wakes its loader, and its boot request goes out.
    ::testing::AssertionResult nextRunWakesTheLoader() {
        loader.powerOff();
        modem.rawReceiver = nullptr;
        modem.restartFromSaved();
        serialPrimary->dsrLine = true;
        boxes.clear();
        const int wakeUps = loader.wakeUps;
        main->RunCommand("menuProgramFirmware");
        if (!flash()) return ::testing::AssertionFailure() << "no flash window";
        flash()->buttonOk_Click();
        if (runPowering(
                [&] {
                    // The modem runs its firmware, its loader asleep: the power prompt switches it off
                    // first.
                    if (flash() && flash()->logic.flashState() == FlashState::PowerOffAwaited &&
                        serialPrimary->dsrLine)
                        loader.powerOff();
                    return loader.wakeUps > wakeUps;
                },
                30000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << boxTexts() << " at "
               << static_cast<int>(flash() ? flash()->logic.flashState() : FlashState::Idle);
    }

    // The modem holds the record; its factory defaults are those of a plain modem.
    void loadModem(const RadioParms& record) {
        modem.loadRecord(record);
        SimModem plain;
        plain.loadRecord(SimModem::DefaultRecord());
        modem.factory = plain.saved;
    }

    SimBootLoader loader{modem};
};

// The window's place is written at every shut-down, whether the window opened in that run or not.
TEST_F(FlashWindowTest, ThePlaceIsWrittenEveryRunTheWindowOpenedOrNot) {
    ASSERT_EQ(ReadIniValue(ini(), "Program Code Window", "Left", "none"), "none");
    ASSERT_TRUE(main->close());
    EXPECT_NE(ReadIniValue(ini(), "Program Code Window", "Left", "none"), "none");
    EXPECT_NE(ReadIniValue(ini(), "Program Code Window", "Top", "none"), "none");
}

// The flash window before its OK and after its run: brought to the front it changes nothing on the
// line (no rate, handshake or RTS of the loader's), as another window's fetch may be under way there.
TEST_F(FlashWindowTest, AnIdleFlashWindowInFrontLeavesTheLineAlone) {
    main->RunCommand("menuProgramReadBootCodeVer");
    ASSERT_TRUE(flash() && flash()->loaded());
    for (const bool afterARun : {false, true}) {
        SCOPED_TRACE(afterARun ? "after a run" : "before its OK");
        if (afterARun) {
            flash()->buttonOk_Click();
            runToIdle();
            ASSERT_EQ(flash()->logic.flashState(), FlashState::Idle) << boxTexts();
        }
        // A window whose activation puts the device-management line back.
        main->RunCommand("menuEditListInfo");
        ASSERT_NE(main->mdiArea()->activeSubWindow()->widget(), flash());
        const int rate = portPrimary().GetWorkingBaudRate();
        serialPrimary->settingsApplied.clear();
        serialPrimary->lineEvents.clear();
        tool(WindowId::formProgFlash)->focus();
        ASSERT_EQ(main->mdiArea()->activeSubWindow()->widget(), flash());
        settle();
        EXPECT_EQ(portPrimary().GetWorkingBaudRate(), rate);
        EXPECT_TRUE(serialPrimary->settingsApplied.empty());
        EXPECT_EQ(testing::PrintToString(serialPrimary->lineEvents), "{}");
    }
}

TEST_F(FlashWindowTest, ProgramFirmwareKeepsTheModemsParameters) {
    RadioParms record = ModemRecord();
    record.Device0Parms.extendedTxTurnOn = 6;
    record.Device1Parms.port.dataForwardTimer =
        static_cast<int16_t>(record.Device1Parms.port.dataForwardTimer + 3);
    loadModem(record);
    const SimModem::Memory before = modem.saved;
    // The factory settings differ from the modem's own in the register changed above.
    ASSERT_NE(modem.factory.registers, before.registers);

    main->RunCommand("menuProgramFirmware");
    ASSERT_TRUE(flash() && flash()->loaded());
    EXPECT_TRUE(main->action("menuProgramFirmware")->isEnabled());
    flash()->buttonOk_Click();
    runFlash();

    EXPECT_EQ(boxTexts(), "Flash Programming Complete.|");
    EXPECT_EQ(loader.blocksWritten, 464);
    EXPECT_EQ(loader.crcErrors, 0);
    EXPECT_EQ(modem.saved.registers, before.registers);
    EXPECT_EQ(dataFileName.substr(dataFileName.size() - 13), "/prgflash.dat");
    // Read before, factory defaults twice, programmed back and read again.
    int resets = 0, defaults = 0;
    for (const std::string& c : modem.commands) defaults += c == "FACTORYDEFAULTS";
    resets = modem.resets;
    EXPECT_EQ(defaults, 2);
    EXPECT_GE(resets, 1);
}

// A modem whose temperature compensation was never calibrated has an empty RSSI temperature table.
// The restore after the flash writes back the tables it read before, as they are and without a box,
// so the flash costs the modem none of its calibration.
TEST_F(FlashWindowTest, AModemWithoutATemperatureTableKeepsItsTablesThroughTheFlash) {
    RadioParms record = ModemRecord();
    record.TableParms.RssiTempTableID = 0;
    record.TableParms.RssiTempTable = Grid16{};
    loadModem(record);
    const SimModem::Memory before = modem.saved;
    ASSERT_NE(modem.factory.tableBytes, before.tableBytes) << "the factory defaults leave no tables";

    main->RunCommand("menuProgramFirmware");
    ASSERT_TRUE(flash() && flash()->loaded());
    flash()->buttonOk_Click();
    runFlash();
    EXPECT_EQ(boxTexts(), "Flash Programming Complete.|");
    EXPECT_EQ(modem.saved.tableBytes, before.tableBytes);
}

// The run's read of the modem shows on the main window as any read does: the toolbar names the
// modem at once. The document carries the unwritten name prgflash.dat from then on, but the file
// named for the next start is still the one the user opened.
TEST_F(FlashWindowTest, TheReadShowsTheModemAndTheDataFileToReopenStaysOneThatExists) {
    const std::string opened = dir.path("site.dat");
    ASSERT_TRUE(SaveDataFile(opened, ModemRecord()));
    dialogs.queueAnswer(opened);
    main->RunCommand("menuFileOpen");
    ASSERT_EQ(dataFileName, opened);
    main->RunCommand("menuProgramFirmware");
    ASSERT_TRUE(flash() && flash()->loaded());
    flash()->buttonOk_Click();
    ASSERT_TRUE(runEventsUntil([&] { return dataFileName == dir.path("prgflash.dat"); }, 10000))
        << boxTexts();
    // The modem's own answers: version 2.21.03, serial number 0x1234, unit 1, board revision 3.
    EXPECT_EQ(main->identityText("labelVersion"), "Talvora-GX : 2.21.03 ");
    EXPECT_EQ(main->identityText("labelSerNum"), IdToAlpha(0x1234) + " - 4660");
    EXPECT_EQ(main->identityText("labelShortID"), "1");
    EXPECT_EQ(main->identityText("labelBoardRev"), "3");
    runFlash();
    EXPECT_EQ(boxTexts(), "Flash Programming Complete.|");
    EXPECT_EQ(main->identityText("labelSerNum"), IdToAlpha(0x1234) + " - 4660");

    ASSERT_TRUE(main->close());
    EXPECT_FALSE(std::filesystem::exists(dir.path("prgflash.dat")));
    EXPECT_EQ(ReadIniValue(ini(), "Filenames", "Data", ""), opened);
}

// Closing the window, by Cancel, its close box or a menu opening it afresh, once the run's factory
// defaults have cleared the modem offers to save the kept parameters, once. The menu first asks
// whether to stop the run at all.
TEST_F(FlashWindowTest, ClosingTheWindowAfterTheDefaultsOffersToSaveTheParameters) {
    const std::string question =
        "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for a "
        "later attempt?|";
    for (const char* way : {"Cancel", "close box", "menu"}) {
        SCOPED_TRACE(way);
        const bool byMenu = std::string(way) == "menu";
        boxes.clear();
        main->RunCommand("menuProgramFirmware");
        ASSERT_TRUE(flash());
        flash()->buttonOk_Click();
        ASSERT_TRUE(
            runEventsUntil([&] { return flash()->logic.flashState() == FlashState::PowerOffAwaited; }, 20000))
            << boxTexts();
        if (byMenu) boxes.queueAnswer(MsgResult::Yes);
        boxes.queueAnswer(MsgResult::No);
        QPointer<formProgFlash> first = flash();
        if (byMenu)
            main->RunCommand("menuProgramFirmware");
        else if (std::string(way) == "Cancel")
            flash()->buttonCancel_Click();
        else
            ASSERT_TRUE(flash()->parentWidget()->close());
        EXPECT_EQ(boxTexts(),
                  (byMenu ? std::string("Flash Programming is not finished yet.\r\n\r\nDo you want to Stop "
                                        "Programming anyway?|")
                          : std::string()) +
                      question);
        EXPECT_FALSE(first && first->loaded());
        if (byMenu) {
            ASSERT_TRUE(flash() && flash()->loaded());
            EXPECT_EQ(flash()->logic.flashState(), FlashState::Idle);
        }
    }
}

namespace {

// The question that comes first when the run is stopped in the middle of writing the flash.
bool StopsMidWrite(const MsgBoxRequest& request) {
    return request.text.find("Half-Written") != std::string::npos;
}

}  // namespace

// A run given up in the middle of its transfer leaves the modem in its boot loader, which would take
// any bytes for its commands: nothing more goes to the modem, whichever window sends, until its power
// is switched off; then the windows reach the modem (started again in its firmware) as before.
TEST_F(FlashWindowTest, AfterARunGivenUpMidTransferNothingMoreReachesTheBootLoader) {
    ASSERT_TRUE(runToMidTransfer());
    boxes.queueAnswer(MsgResult::Yes);  // stop, though the modem is left half-written
    boxes.queueAnswer(MsgResult::No);   // no save
    ASSERT_TRUE(flash()->parentWidget()->close());
    ASSERT_FALSE(flash() && flash()->loaded());
    const size_t written = serialPrimary->writes.size();

    // A window that reads the modem by itself as it opens, and again at each time-out of its
    // read: nothing of its first send nor of its first resend reaches the loader.
    const TimerTicks readTimeOuts{ResponseTimerOf<formVerReqst>};
    main->RunCommand("menuEditVersion");
    ASSERT_TRUE(tool(WindowId::formVerReqst)->loaded());
    ASSERT_TRUE(runEventsUntil([&] { return readTimeOuts.count() >= 1; }));
    EXPECT_EQ(serialPrimary->writes.size(), written) << "bytes went to the modem in its boot loader";

    // The power goes off; the modem comes up in its firmware and the read's next resend reaches it.
    loader.powerOff();
    ASSERT_TRUE(runEventsUntil([] { return !portPrimary().DsrLine(); }, 1000));
    modem.rawReceiver = nullptr;
    modem.restartFromSaved();
    serialPrimary->dsrLine = true;
    modem.commands.clear();
    EXPECT_TRUE(runEventsUntil([&] { return !modem.commands.empty(); }, 5000)) << boxTexts();
    EXPECT_GT(serialPrimary->writes.size(), written);
}

// Erase Parameters ends with the modem in its boot loader, and its last word waits while the flash is
// behind the window the person works in. The run is over and its line given back, but the loader's
// rate is off the line (the windows talk on the modem's own) and no window's bytes reach the loader:
// a window that reads the modem as it opens sends nothing.
TEST_F(FlashWindowTest, AfterTheEraseNothingReachesTheLoaderWhileItsLastWordWaits) {
    engineeringFlag = true;
    main->ApplyMenuGating();
    ASSERT_TRUE(runBehindToAWaitingQuestion("menuEngEraseParameters"));
    const QPointer<formProgFlash> running = flash();
    ASSERT_EQ(loader.erases, 1);
    EXPECT_EQ(portPrimary().LineOwner(), nullptr) << "the run's hold outlived it";
    EXPECT_EQ(portPrimary().GetWorkingBaudRate(), 9600) << "the loader's rate outlived its steps";

    const size_t written = serialPrimary->writes.size();
    main->RunCommand("menuEditVersion");
    auto* version = dynamic_cast<VerReqstWindow*>(tool(WindowId::formVerReqst));
    ASSERT_TRUE(version && version->loaded());
    ASSERT_TRUE(runEventsUntil([&] { return version->window()->timerResponse->isActive(); }, 5000));
    EXPECT_EQ(serialPrimary->writes.size(), written) << "bytes went to the modem in its boot loader";
    EXPECT_EQ(boxTexts(), "");

    tool(WindowId::formProgFlash)->focus();
    EXPECT_EQ(boxTexts(), "Erasing Parameters Complete.|");
    EXPECT_FALSE(running && running->loaded());
}

// An NVX file for an NVX modem: before the power cycle the run asks for the cable on the setup port.
// With the person working in another window the question waits, the run held before the power prompt,
// and is asked once the flash is brought forward: OK goes on to the power prompt, Cancel leaves the run
// where it stood.
class FlashCableTest : public FlashWindowTest, public ::testing::WithParamInterface<MsgResult> {};

TEST_P(FlashCableTest, TheCableQuestionOfARunBehindWaitsForItsWindow) {
    RadioParms record = ModemRecord();
    record.VersionInfo.modemType = "Talvora-NVX";
    loadModem(record);
    firmwareFileName = WriteScratch(dir, "flash_nvx_fw.bin", FirmwareFile("Talvora-NVX"));
    ASSERT_TRUE(runBehindToAWaitingQuestion("menuProgramFirmware"));
    const QPointer<formProgFlash> running = flash();
    EXPECT_EQ(boxTexts(), "");
    const FlashState stood = running->logic.flashState();
    EXPECT_EQ(stood, FlashState::DefaultsDone);

    boxes.queueAnswer(GetParam());
    tool(WindowId::formProgFlash)->focus();
    EXPECT_EQ(boxTexts(),
              "Make sure the Serial Cable is Connected to the Setup Port!\r\nHit OK when ready...|");
    ASSERT_TRUE(running && running->loaded());
    EXPECT_FALSE(running->logic.questionWaiting());
    const FlashState now = running->logic.flashState();
    if (GetParam() == MsgResult::Ok)
        EXPECT_TRUE(now == FlashState::PowerOffAwaited || now == FlashState::PowerOnAwaited)
            << static_cast<int>(now);
    else
        EXPECT_EQ(now, stood);
}

INSTANTIATE_TEST_SUITE_P(Answers, FlashCableTest, ::testing::Values(MsgResult::Ok, MsgResult::Cancel),
                         [](const auto& info) { return info.param == MsgResult::Ok ? "Ok" : "Cancel"; });

// File > Exit in the middle of a run asks what the window's close box asks, once, before any window
// closes; from then on nothing reaches the modem in its boot loader (what other windows send as they
// close goes nowhere).
TEST_F(FlashWindowTest, QuittingDuringTheRunAsksOnceAndLeavesTheLoaderAlone) {
    ASSERT_TRUE(runToMidTransfer());
    const std::string question =
        "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for a "
        "later attempt?";
    std::vector<std::string> shown;
    size_t writtenWhileAsked = 0;
    bool sentWhileAsked = true;
    SetMessageBoxHandler([&](const MsgBoxRequest& request) {
        shown.push_back(request.text);
        if (request.text == question) {
            writtenWhileAsked = serialPrimary->writes.size();
            portPrimary().SendString("TXOFF\r", PortTxMode::BufferedNoHandshake);
            sentWhileAsked = serialPrimary->writes.size() != writtenWhileAsked;
        }
        return StopsMidWrite(request) ? MsgResult::Yes : MsgResult::No;
    });
    EXPECT_TRUE(main->close());
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[1], question);
    EXPECT_FALSE(sentWhileAsked);
    EXPECT_TRUE(main->unloaded());
}

// File > Exit in the middle of a run with the document changed: the quit's "Save Data" question
// offers the document, which holds the kept parameters; answered Yes (and saved) or No, the run's
// own question about that same save is not asked as well.
class FlashQuitTest : public FlashWindowTest, public ::testing::WithParamInterface<MsgResult> {};

TEST_P(FlashQuitTest, QuittingWithTheDocumentChangedAsksOneQuestion) {
    const MsgResult answer = GetParam();
    ASSERT_TRUE(runToMidTransfer());
    main->dataChanged = true;
    const std::string saved = dir.path("kept.dat");
    if (answer == MsgResult::Yes) dialogs.queueAnswer(saved);
    std::vector<std::string> shown;
    SetMessageBoxHandler([&](const MsgBoxRequest& request) {
        shown.push_back(request.text);
        return StopsMidWrite(request) ? MsgResult::Yes : answer;
    });
    EXPECT_TRUE(main->close());
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    ASSERT_EQ(shown.size(), 2u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[1], "Save Data before closing?");
    EXPECT_TRUE(main->unloaded());
    EXPECT_EQ(std::filesystem::exists(saved), answer == MsgResult::Yes);
}

INSTANTIATE_TEST_SUITE_P(Answers, FlashQuitTest, ::testing::Values(MsgResult::No, MsgResult::Yes));

// File > Exit while the parameters are being written back after the flash: while the quit's question
// is open the modem refuses the restore's next write, and the run's failure path, which offers the
// same save, does not ask it again inside the first box.
TEST_F(FlashWindowTest, QuittingWhileTheRestoreWritesAsksToSaveOnce) {
    // The modem holds back its answer to the restore's first write until the test has seen the
    // restore writing.
    bool held = false;
    modem.holdWhen = [&held](const std::string& command) {
        for (const char* write : {"COMMENT:", "DEV00SAVE", "DEV00NOVSET ", "DEV01NOVSET ", "DEV02NOVSET ",
                                  "DECK00NOVSET", "DECK00NOVTABLESET ", "DECK00NOVTABLESAVE", "NOVSAVE"})
            if (!held && command.rfind(write, 0) == 0) return held = true;
        return false;
    };
    main->RunCommand("menuProgramFirmware");
    ASSERT_TRUE(flash());
    flash()->buttonOk_Click();
    const auto restore = [this] {
        auto* entry = dynamic_cast<ParmsRdWrWindow*>(tool(WindowId::formParmsRdWr));
        formParmsRdWr* w = entry ? entry->window() : nullptr;
        return w && w->loaded() ? w : nullptr;
    };
    ASSERT_TRUE(runPowering(
        [&] {
            const TransferState s = restore() ? restore()->logic.state() : TransferState::Idle;
            return flash() && flash()->logic.flashState() == FlashState::ParmsRestoring &&
                   s >= TransferState::Comment && s <= TransferState::ParmSave;
        },
        60000))
        << boxTexts();
    ASSERT_TRUE(held);
    modem.holdWhen = nullptr;
    modem.releaseHeld();  // arrives once the quit's question runs the event loop
    const std::string question =
        "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for a "
        "later attempt?";
    std::vector<std::string> shown;
    bool refusedUnderTheQuestion = false;
    SetMessageBoxHandler([&](const MsgBoxRequest& request) {
        shown.push_back(request.text);
        if (request.text == question && shown.size() == 1) {
            modem.fault = SimModem::Fault::Refusing;
            refusedUnderTheQuestion = runEventsUntil([&] { return !restore(); }, 5000);
        }
        return request.buttons == MsgButtons::OkCancel ? MsgResult::Cancel : MsgResult::No;
    });
    EXPECT_TRUE(main->close());
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    EXPECT_TRUE(refusedUnderTheQuestion) << ::testing::PrintToString(shown);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), question), 1) << ::testing::PrintToString(shown);
    EXPECT_TRUE(main->unloaded());
}

// File > Exit says what the modem holds at that moment, and every question it asks can be cancelled,
// which keeps the program and the run going. In the middle of the blocks the firmware is
// half-written; once the loader's reset has gone out the image is whole and only the parameters the
// run cleared are at stake.
TEST_F(FlashWindowTest, ExitSaysWhatTheModemHoldsAndEachQuestionCanBeCancelled) {
    const std::string saveQuestion =
        "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for a "
        "later attempt?";
    loader.restarts = false;  // the run waits for the restart once the reset went out
    std::vector<MsgBoxRequest> shown;
    std::function<MsgResult(const MsgBoxRequest&)> answer;
    SetMessageBoxHandler([&](const MsgBoxRequest& request) {
        shown.push_back(request);
        return answer(request);
    });
    const auto texts = [&] {
        std::vector<std::string> all;
        for (const MsgBoxRequest& r : shown) all.push_back(r.text);
        return ::testing::PrintToString(all);
    };
    ASSERT_TRUE(runToMidTransfer());

    // Mid-transfer: No to stopping, and nothing stops.
    {
        shown.clear();
        answer = [&](const MsgBoxRequest&) { return MsgResult::No; };
        const int blocks = loader.blocksWritten;
        EXPECT_FALSE(main->close());
        ASSERT_EQ(shown.size(), 1u) << texts();
        EXPECT_TRUE(StopsMidWrite(shown[0]));
        EXPECT_FALSE(main->unloaded());
        ASSERT_TRUE(flash() && flash()->loaded());
        EXPECT_TRUE(runEventsUntil([&] { return loader.blocksWritten > blocks; }, 10000))
            << "the run goes on";
    }

    // After the last block and the reset: nothing of a half-written image; Cancel to the save keeps
    // the program and the run; No quits.
    answer = [](const MsgBoxRequest&) { return MsgResult::Cancel; };
    ASSERT_TRUE(runPowering(
        [&] { return flash()->logic.flashState() == FlashState::RestartAwaited && loader.resets >= 1; },
        60000))
        << texts();
    shown.clear();
    EXPECT_FALSE(main->close());
    ASSERT_EQ(shown.size(), 1u) << texts();
    EXPECT_EQ(shown[0].text, saveQuestion);
    EXPECT_EQ(shown[0].buttons, MsgButtons::YesNoCancel);
    EXPECT_FALSE(main->unloaded());
    ASSERT_TRUE(flash() && flash()->loaded());
    EXPECT_EQ(flash()->logic.flashState(), FlashState::RestartAwaited);

    shown.clear();
    answer = [](const MsgBoxRequest&) { return MsgResult::No; };
    EXPECT_TRUE(main->close());
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    ASSERT_EQ(shown.size(), 1u) << texts();
    EXPECT_EQ(shown[0].text, saveQuestion);
    EXPECT_TRUE(main->unloaded());
}

// File > Exit asks what stopping the run would leave at the moment it is asked, through the program's
// own close: in the middle of the blocks the image is half-written; once the loader's reset has gone
// out (the boot code's reset waiting out its ticks, the restart awaited, the restore writing) the image
// is whole and only the parameters the run's factory defaults cleared are at stake; once they are
// written back (the verification) nothing is, and the program quits without a question.
enum class ExitAt { ParameterRead, PowerPrompt, MidBlock, ResetSent, RestartAwaited, Restore, Verify };

struct ExitCase {
    ExitAt at;
    const char* name;
    const char* asked;  // what the one question asked says; nullptr: none is asked
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

class FlashStepTest : public FlashWindowTest {
  protected:
    // Starts a run and holds it at the step `at`.
    ::testing::AssertionResult runToStep(ExitAt at) {
        WindowOptions options;
        options.flash.checkExtTurnOn = true;
        if (at == ExitAt::ResetSent) {
            bootFileName = WriteScratch(dir, "flash_exit_boot.bin", BootFile());
            options.flash.progBootCode = true;
        } else {
            options.flash.progAppCode = true;
        }
        loader.restarts = at != ExitAt::RestartAwaited;
        // The modem holds back its answer to the first request of the step the row stops in.
        const FlashState holdIn =
            at == ExitAt::Restore ? FlashState::ParmsRestoring : FlashState::ParmsReadingBack;
        if (at == ExitAt::Restore || at == ExitAt::Verify)
            modem.holdWhen = [this, holdIn](const std::string&) {
                return !held && flash() && flash()->logic.flashState() == holdIn && (held = true);
            };
        if (at == ExitAt::ParameterRead)
            modem.holdWhen = [this](const std::string& command) {
                return !held && command.rfind("DEV01NOVPARD", 0) == 0 && (held = true);
            };
        tool(WindowId::formProgFlash)->show(options);
        if (!(flash() && flash()->loaded())) return ::testing::AssertionFailure() << "no flash window";
        flash()->buttonOk_Click();
        if (runPowering(
                [&] {
                    const FlashState s = flash()->logic.flashState();
                    switch (at) {
                        case ExitAt::PowerPrompt:
                            return s == FlashState::PowerOffAwaited || s == FlashState::PowerOnAwaited;
                        case ExitAt::MidBlock:
                            return s == FlashState::BlockAckAwaited && loader.blocksWritten >= 3;
                        case ExitAt::ResetSent:
                            return s == FlashState::ResetSent && loader.resets >= 1;
                        case ExitAt::RestartAwaited:
                            return s == FlashState::RestartAwaited && loader.resets >= 1;
                        case ExitAt::ParameterRead:
                        case ExitAt::Restore:
                        case ExitAt::Verify:
                            break;
                    }
                    return held;
                },
                60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not at the step: " << boxTexts();
    }
    bool held = false;
};

class FlashExitTest : public FlashStepTest, public ::testing::WithParamInterface<ExitCase> {
  protected:
    // Starts the row's run and holds it at the row's step.
    ::testing::AssertionResult runToRowsStep() { return runToStep(GetParam().at); }
};

TEST_P(FlashExitTest, ExitAsksWhatStoppingTheRunNowLeaves) {
    const ExitCase& c = GetParam();
    ASSERT_TRUE(runToRowsStep());

    // Every question is answered so as to keep the program: No to stopping, Cancel to the save.
    std::vector<std::string> asked;
    SetMessageBoxHandler([&](const MsgBoxRequest& r) {
        asked.push_back(r.text);
        return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    });
    const bool quit = main->close();
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    if (c.asked) {
        ASSERT_EQ(asked.size(), 1u) << ::testing::PrintToString(asked);
        EXPECT_NE(asked[0].find(c.asked), std::string::npos) << asked[0];
        EXPECT_FALSE(quit);
        EXPECT_TRUE(flash() && flash()->loaded());
    } else {
        EXPECT_EQ(asked, std::vector<std::string>{});
        EXPECT_TRUE(quit);
    }
}

INSTANTIATE_TEST_SUITE_P(At, FlashExitTest,
                         ::testing::Values(ExitCase{ExitAt::MidBlock, "MidBlock", "Firmware Half-Written"},
                                           ExitCase{ExitAt::ResetSent, "ResetSent", "Parameters may be lost"},
                                           ExitCase{ExitAt::RestartAwaited, "RestartAwaited",
                                                    "Parameters may be lost"},
                                           ExitCase{ExitAt::Restore, "Restore", "Parameters may be lost"},
                                           ExitCase{ExitAt::Verify, "Verify", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stop means stop, on every road: Cancel, the close box, File > Exit and SIGTERM end the run at the
// person's answer (the stop's Yes, or the end's answer to the save where nothing of the image is at
// stake), with the run free to go on under the question: no block, step or reset goes out after it.
// Then the save of what the modem may have lost is offered, once: not where nothing was lost yet (the
// parameters still being read), and Cancel to it keeps the program, the run stopped all the same.
enum class StopBy { Cancel, CloseBox, Exit, Sigterm };

struct StopCase {
    StopBy by;
    ExitAt at;
    const char* name;
    bool offersSave;
    MsgResult save = MsgResult::No;  // the answer to the save
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class FlashStopTest : public FlashStepTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(FlashStopTest, NothingGoesOutAfterTheAnswerAndTheSaveIsOffered) {
    const StopCase& c = GetParam();
    const std::string saveQuestion =
        "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for a "
        "later attempt?";
    ASSERT_TRUE(runToStep(c.at));
    const QPointer<formProgFlash> running = flash();
    std::unique_ptr<QObject> ends;
    if (c.by == StopBy::Sigterm) {
        ::signal(SIGTERM, SIG_DFL);
        ends = TakeEndsFromOutside(*main);
    }
    // What the run's step waits for comes, and the run, where it still goes on, goes on until it has
    // sent something more (the power cycled where it asks for it).
    const auto letTheRunGoOn = [&] {
        modem.holdWhen = nullptr;
        modem.releaseHeld();
        const size_t written = serialPrimary->writes.size();
        EXPECT_TRUE(runPowering(
            [&] {
                return !running || running->logic.flashState() == FlashState::Idle ||
                       serialPrimary->writes.size() > written;
            },
            kEndToEndLimitMs))
            << "the run stood still";
    };
    // The person's answer that stops the run: Cancel's press, the close box's Yes to stopping (its
    // press where nothing is at stake), or the end's first answer that lets it go on (the Yes to
    // stopping, or the save's answer where nothing of the image is at stake).
    const bool byTheEnd = c.by == StopBy::Exit || c.by == StopBy::Sigterm;
    size_t writtenAtTheAnswer = serialPrimary->writes.size();
    bool answered = false;
    std::vector<std::string> asked;
    SetMessageBoxHandler([&](const MsgBoxRequest& r) {
        asked.push_back(r.text);
        // The run, where it still goes on, goes on under every box.
        letTheRunGoOn();
        if (!answered && (r.text.find("Stop Programming anyway?") != std::string::npos ||
                          (byTheEnd && r.text == saveQuestion))) {
            writtenAtTheAnswer = serialPrimary->writes.size();
            answered = true;
        }
        if (r.text == saveQuestion) return c.save;
        return r.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    });
    switch (c.by) {
        case StopBy::Cancel:
            ASSERT_TRUE(running->buttonCancel->isEnabled());
            running->buttonCancel->click();
            break;
        case StopBy::CloseBox:
            running->parentWidget()->close();
            break;
        case StopBy::Exit:
            main->close();
            break;
        case StopBy::Sigterm:
            ::raise(SIGTERM);
            ASSERT_TRUE(runEventsUntil([&] { return main->unloaded() || !asked.empty(); }, kEndToEndLimitMs));
            break;
    }
    const bool quits = byTheEnd && c.save != MsgResult::Cancel;
    if (quits) {
        ASSERT_TRUE(runEventsUntil([&] { return main->unloaded(); }, kEndToEndLimitMs))
            << ::testing::PrintToString(asked);
    } else if (asked.empty()) {
        letTheRunGoOn();
    }
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    // Whatever the run waited for has come (the modem's held answer, the loader's acknowledgement):
    // nothing went out for it.
    settle();
    EXPECT_EQ(serialPrimary->writes.size(), writtenAtTheAnswer)
        << "sent after the answer: " << ::testing::PrintToString(modem.commands);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), saveQuestion), c.offersSave ? 1 : 0)
        << ::testing::PrintToString(asked);
    if (byTheEnd && !quits) {
        EXPECT_FALSE(main->unloaded());
        ASSERT_TRUE(running && running->loaded());
        EXPECT_EQ(running->logic.flashState(), FlashState::Idle) << "the run outlived the Yes";
    }
    if (!byTheEnd) {
        EXPECT_FALSE(running && running->loaded());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, FlashStopTest,
    ::testing::Values(StopCase{StopBy::Cancel, ExitAt::ParameterRead, "CancelParameterRead", false},
                      StopCase{StopBy::Cancel, ExitAt::PowerPrompt, "CancelPowerPrompt", true},
                      StopCase{StopBy::CloseBox, ExitAt::ParameterRead, "CloseBoxParameterRead", false},
                      StopCase{StopBy::CloseBox, ExitAt::PowerPrompt, "CloseBoxPowerPrompt", true},
                      StopCase{StopBy::CloseBox, ExitAt::MidBlock, "CloseBoxBlocks", true},
                      StopCase{StopBy::CloseBox, ExitAt::Restore, "CloseBoxRestore", true},
                      StopCase{StopBy::Exit, ExitAt::ParameterRead, "ExitParameterRead", false},
                      StopCase{StopBy::Exit, ExitAt::PowerPrompt, "ExitPowerPrompt", true},
                      StopCase{StopBy::Exit, ExitAt::MidBlock, "ExitBlocks", true},
                      StopCase{StopBy::Exit, ExitAt::MidBlock, "ExitBlocksYesThenCancel", true,
                               MsgResult::Cancel},
                      StopCase{StopBy::Exit, ExitAt::Restore, "ExitRestore", true},
                      StopCase{StopBy::Sigterm, ExitAt::ParameterRead, "SigtermParameterRead", false},
                      StopCase{StopBy::Sigterm, ExitAt::PowerPrompt, "SigtermPowerPrompt", true},
                      StopCase{StopBy::Sigterm, ExitAt::MidBlock, "SigtermBlocks", true},
                      StopCase{StopBy::Sigterm, ExitAt::Restore, "SigtermRestore", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A question of stopping the run left open while the run goes on: the run's own word ("Flash
// Programming Complete.") does not open over the person's question, and the answer is taken against
// the run as it stands when given. File > Exit's Yes once the run has ended quits, and the offer to
// save the parameters the run had cleared, written back meanwhile, is withdrawn (no file is asked for).
// A Yes given once the run has moved on, but before its end, is no Yes to what stopping leaves then:
// Exit's Yes to a half-written image given once the reset went out asks only what is at stake now (the
// parameters the run cleared), and Program Firmware's Yes to a run not finished, given once the blocks
// are being written, asks again in the words of a half-written image, whose No keeps the run to its end.
enum class AnsweredAt { RunEnded, ResetGoneOut, BlocksWritten };
enum class StopRoad { Exit, ProgramFirmware };

struct StaleCase {
    ExitAt at;
    StopRoad road;
    AnsweredAt answeredAt;
    const char* name;
    std::vector<const char*> asked;  // what each question asked says, in order
    bool stops;                      // the run and the program (or the window) end
};

void PrintTo(const StaleCase& c, std::ostream* os) {
    *os << c.name;
}

class FlashStaleQuestionTest : public FlashStepTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(FlashStaleQuestionTest, AQuestionLeftOpenIsAnsweredAgainstTheRunAsItStands) {
    const StaleCase& c = GetParam();
    RadioParms record = ModemRecord();
    record.Device0Parms.extendedTxTurnOn = 6;  // no question of the run's own before the restore
    loadModem(record);
    ASSERT_TRUE(runToStep(c.at));
    const QPointer<formProgFlash> running = flash();
    std::vector<std::string> asked, toldAfter;
    bool answered = false, movedOn = false;
    SetMessageBoxHandler([&](const MsgBoxRequest& r) {
        if (answered) {
            toldAfter.push_back(r.text);
            return DefaultAnswer(r);
        }
        asked.push_back(r.text);
        if (asked.size() > 1) return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
        // The run goes on under the first question to where the row answers it.
        modem.holdWhen = nullptr;
        modem.releaseHeld();
        movedOn = runPowering(
            [&] {
                const FlashState s = running ? running->logic.flashState() : FlashState::Idle;
                switch (c.answeredAt) {
                    case AnsweredAt::RunEnded:
                        return s == FlashState::Idle;
                    case AnsweredAt::ResetGoneOut:
                        return loader.resets >= 1;
                    case AnsweredAt::BlocksWritten:
                        return s == FlashState::BlockAckAwaited && loader.blocksWritten >= 3;
                }
                return false;
            },
            60000);
        return MsgResult::Yes;
    });
    bool quit = false;
    if (c.road == StopRoad::Exit)
        quit = main->close();
    else
        main->RunCommand("menuProgramFirmware");
    answered = true;
    ASSERT_TRUE(movedOn) << ::testing::PrintToString(asked);
    ASSERT_EQ(asked.size(), c.asked.size()) << ::testing::PrintToString(asked);
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_NE(asked[i].find(c.asked[i]), std::string::npos) << asked[i];
    EXPECT_EQ(quit, c.stops && c.road == StopRoad::Exit);
    if (!c.stops) {
        // Kept: the run goes on to its end, the image whole.
        ASSERT_TRUE(running && running->loaded());
        runFlash();
        EXPECT_EQ(toldAfter, std::vector<std::string>{"Flash Programming Complete."});
        EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == ExpectedFirmwareSectors());
    }
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
}

INSTANTIATE_TEST_SUITE_P(LeftOpen, FlashStaleQuestionTest,
                         ::testing::Values(StaleCase{ExitAt::MidBlock,
                                                     StopRoad::Exit,
                                                     AnsweredAt::RunEnded,
                                                     "ExitMidBlockYesOnceEnded",
                                                     {"Firmware Half-Written"},
                                                     true},
                                           StaleCase{ExitAt::Restore,
                                                     StopRoad::Exit,
                                                     AnsweredAt::RunEnded,
                                                     "ExitRestoreYesOnceEnded",
                                                     {"Parameters may be lost"},
                                                     true},
                                           // Cancel to the save now at stake keeps the program and the run.
                                           StaleCase{ExitAt::MidBlock,
                                                     StopRoad::Exit,
                                                     AnsweredAt::ResetGoneOut,
                                                     "ExitMidBlockYesOnceReset",
                                                     {"Firmware Half-Written", "Parameters may be lost"},
                                                     false},
                                           StaleCase{ExitAt::PowerPrompt,
                                                     StopRoad::ProgramFirmware,
                                                     AnsweredAt::BlocksWritten,
                                                     "ProgramFirmwareAtThePromptYesMidBlock",
                                                     {"not finished yet", "Firmware Half-Written"},
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A question of the run waits behind the window the person works in (a failure's). File > Exit, or
// Program Firmware chosen again, brings the flash forward to ask whether to stop its run: that question,
// the one the person asked for, comes first, not the one that waited. No keeps the run, and the waiting
// question is asked then, in front; Yes ends the run there, the waiting question withdrawn unasked and
// nothing more sent to the modem.
struct WaitingCase {
    ExitAt at;
    StopRoad road;
    MsgResult answer;  // to the question of stopping the run
    bool keeps;        // the answer keeps the run
    const char* name;
    const char* stopping;  // what the question of stopping says
    const char* waiting;   // the first box of the question that waited
};

void PrintTo(const WaitingCase& c, std::ostream* os) {
    *os << c.name;
}

class FlashQuestionUnderStopTest : public FlashStepTest, public ::testing::WithParamInterface<WaitingCase> {};

TEST_P(FlashQuestionUnderStopTest, TheStopQuestionComesBeforeTheOneThatWaited) {
    const WaitingCase& c = GetParam();
    ASSERT_TRUE(runToStep(c.at));
    // Mid-block the loader stops answering; waiting for the restart, it never comes.
    loader.silent = true;
    settle();
    main->RunCommand("menuUtilsPort");
    ASSERT_TRUE(tool(WindowId::formPortSettings)->loaded());
    ASSERT_NE(main->mdiArea()->activeSubWindow()->widget(), flash());
    {
        HeldTimers heldTimer{
            [this](const QObject* timer) { return flash() && timer == flash()->timerResponse; }};
        for (int tick = 0; tick < 3 * kRestartTicks && !flash()->logic.questionWaiting(); ++tick) {
            if (!heldTimer.fire(flash()->timerResponse)) break;
            settle();
        }
    }
    ASSERT_TRUE(flash()->logic.questionWaiting()) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
    const QPointer<formProgFlash> running = flash();
    const size_t writes = serialPrimary->writes.size();

    std::vector<std::string> asked;
    SetMessageBoxHandler([&](const MsgBoxRequest& r) {
        asked.push_back(r.text);
        if (r.text.find(c.stopping) != std::string::npos) return c.answer;
        switch (r.buttons) {
            case MsgButtons::Ok:
                return MsgResult::Ok;
            case MsgButtons::OkCancel:
                return MsgResult::Cancel;  // no retry
            default:
                return MsgResult::No;  // nothing saved
        }
    });
    bool quit = false;
    if (c.road == StopRoad::Exit)
        quit = main->close();
    else
        main->RunCommand("menuProgramFirmware");
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });

    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked[0].find(c.stopping), std::string::npos) << ::testing::PrintToString(asked);
    const auto waitingAsked = std::find_if(asked.begin(), asked.end(), [&](const std::string& text) {
        return text.find(c.waiting) != std::string::npos;
    });
    if (c.keeps) {
        EXPECT_EQ(waitingAsked - asked.begin(), 1) << ::testing::PrintToString(asked);
        EXPECT_FALSE(quit);
        EXPECT_FALSE(main->unloaded());
        EXPECT_FALSE(running && running->loaded() && running->logic.questionWaiting());
    } else {
        EXPECT_EQ(waitingAsked, asked.end()) << ::testing::PrintToString(asked);
        EXPECT_FALSE(running && running->loaded()) << "the run went on";
        EXPECT_EQ(quit, c.road == StopRoad::Exit);
        EXPECT_EQ(serialPrimary->writes.size(), writes) << "sent after the run was stopped";
    }
    EXPECT_EQ(main->runWaitingText(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Stop, FlashQuestionUnderStopTest,
    ::testing::Values(WaitingCase{ExitAt::MidBlock, StopRoad::Exit, MsgResult::No, true, "ExitMidBlockNo",
                                  "Firmware Half-Written", "Modem not responding to Program!"},
                      WaitingCase{ExitAt::MidBlock, StopRoad::Exit, MsgResult::Yes, false, "ExitMidBlockYes",
                                  "Firmware Half-Written", "Modem not responding to Program!"},
                      WaitingCase{ExitAt::RestartAwaited, StopRoad::ProgramFirmware, MsgResult::No, true,
                                  "ProgramFirmwareRestartAwaitedNo", "not finished yet",
                                  "Modem did NOT Respond with Restart."},
                      WaitingCase{ExitAt::RestartAwaited, StopRoad::ProgramFirmware, MsgResult::Yes, false,
                                  "ProgramFirmwareRestartAwaitedYes", "not finished yet",
                                  "Modem did NOT Respond with Restart."},
                      // Nothing of an image at stake: the flash stays behind and its question is the
                      // save's, No quitting without it.
                      WaitingCase{ExitAt::RestartAwaited, StopRoad::Exit, MsgResult::No, false,
                                  "ExitRestartAwaitedNoSave", "Parameters may be lost",
                                  "Modem did NOT Respond with Restart."}),
    [](const auto& info) { return std::string(info.param.name); });

// Program Firmware chosen again while the run goes on never drops it unasked: while blocks are written
// or the loader's reset is still to be waited out the run only comes to the front; at any later step
// the flash asks whether to stop its run. No keeps the window, its run and the step window it works
// through; Yes (with No to saving the parameters the run cleared) ends that step window with the run
// and opens the flash afresh.
TEST_P(FlashExitTest, ProgramFirmwareMidRunAsksAndNoKeepsTheRun) {
    const ExitAt at = GetParam().at;
    ASSERT_TRUE(runToRowsStep());
    const QPointer<formProgFlash> running = flash();
    const FlashState step = running->logic.flashState();
    const bool asks = at != ExitAt::MidBlock && at != ExitAt::ResetSent;
    std::vector<MsgBoxRequest> asked;
    SetMessageBoxHandler([&](const MsgBoxRequest& r) {
        asked.push_back(r);
        return MsgResult::No;
    });
    main->RunCommand("menuProgramFirmware");
    EXPECT_EQ(asked.size(), asks ? 1u : 0u) << boxTexts();
    if (asks) {
        EXPECT_EQ(asked[0].buttons, MsgButtons::YesNo);
    }
    ASSERT_TRUE(running && running->loaded() && flash() == running.data());
    EXPECT_EQ(running->logic.flashState(), step);
    EXPECT_TRUE(running->isActiveChild());
    const bool stepWindow = at == ExitAt::Restore || at == ExitAt::Verify;
    const WindowId stepId = at == ExitAt::Restore ? WindowId::formParmsRdWr : WindowId::formParmsGetCurrent;
    if (stepWindow) {
        EXPECT_TRUE(tool(stepId)->loaded());
    }
    if (!asks) {
        SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
        return;
    }

    asked.clear();
    SetMessageBoxHandler([&](const MsgBoxRequest& r) {
        asked.push_back(r);
        return r.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::No;
    });
    main->RunCommand("menuProgramFirmware");
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    EXPECT_FALSE(running && running->loaded());
    ASSERT_TRUE(flash() && flash()->loaded());
    EXPECT_EQ(flash()->logic.flashState(), FlashState::Idle);
    if (stepWindow) {
        EXPECT_FALSE(tool(stepId)->loaded()) << "the step window went on for a run that is gone";
    }
}

// The cable pulled in the middle of the blocks, and the modem back while the port's box telling the
// loss still stands, the port having opened the line again under it: nothing of the attempt under way
// goes out (no block resent onto the line that came back), the block fails as its time-outs would,
// and the retry is asked. Accepted, it is a new attempt, which the loss the box then tells does not
// end: once the box is answered the run stands at its power prompt and wakes the loader. Declined,
// the save of what the half-written modem may have lost is offered and the window closes.
class FlashLostMidBlockTest : public FlashWindowTest, public ::testing::WithParamInterface<MsgResult> {};

TEST_P(FlashLostMidBlockTest, TheBlockFailsAtTheLossAndAnAcceptedRetryOutlivesIt) {
    const bool retries = GetParam() == MsgResult::Ok;
    ASSERT_TRUE(runToMidTransfer());
    const QPointer<formProgFlash> running = flash();
    std::vector<std::string> shown;
    std::optional<size_t> writesAtTheLoss;
    size_t writesUnderTheBox = 0;
    bool backUnderTheBox = false;
    SetMessageBoxHandler([&](const MsgBoxRequest& r) {
        shown.push_back(r.text);
        if (r.text.rfind("Lost Com Port 1", 0) == 0) {
            // The modem comes back: the port opens the line again while its box stands, and the run's
            // word of the loss comes meanwhile.
            serialPrimary->failOpen = false;
            backUnderTheBox = runEventsUntil(
                [&] { return portPrimary().GetCommPortOpen() && shown.size() >= 3; }, kEndToEndLimitMs);
            writesUnderTheBox = serialPrimary->writes.size() - *writesAtTheLoss;
            return MsgResult::Ok;
        }
        if (r.buttons == MsgButtons::OkCancel) return GetParam();
        return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    });
    // From the pull on the run's clock stands still: what it says of the loss comes of the loss, not of
    // its time-outs.
    HeldTimers runClock{[&](const QObject* timer) { return running && timer == running->timerResponse; }};
    serialPrimary->failOpen = true;
    writesAtTheLoss = serialPrimary->writes.size();
    serialPrimary->hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return shown.size() >= (retries ? 3u : 4u); }, kEndToEndLimitMs))
        << ::testing::PrintToString(shown);
    settle();
    runClock.release();
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    EXPECT_TRUE(backUnderTheBox) << ::testing::PrintToString(shown);
    std::vector<std::string> expected{"Lost Com Port 1\r\ndevice disconnected",
                                      "Modem not responding to Program!",
                                      "Do you want to try to Program the Flash Again? (Recommended)?"};
    if (!retries)
        expected.push_back(
            "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for "
            "a "
            "later attempt?");
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(writesUnderTheBox, 0u) << "the attempt cut by the loss went on under the box";
    if (!retries) {
        EXPECT_FALSE(running && running->loaded());
        return;
    }
    ASSERT_TRUE(running && running->loaded()) << "the loss ended the retry";
    const FlashState at = running->logic.flashState();
    EXPECT_TRUE(at == FlashState::PowerOffAwaited || at == FlashState::PowerOnAwaited)
        << static_cast<int>(at);
    // The retry's own attempt goes out on the line that came back.
    const int wakeUps = loader.wakeUps;
    EXPECT_TRUE(runPowering([&] { return loader.wakeUps > wakeUps; }, kEndToEndLimitMs)) << boxTexts();
}

INSTANTIATE_TEST_SUITE_P(Retry, FlashLostMidBlockTest, ::testing::Values(MsgResult::Ok, MsgResult::Cancel),
                         [](const auto& info) {
                             return info.param == MsgResult::Ok ? "Accepted" : "Declined";
                         });

// The line lost while the run's own failure is being told, under its first box or under its retry
// question: the loss ends the run, and what the run has moved past asks and starts nothing more: the
// retry is not asked, and a Yes given to it does not start the power prompt over (setting the line for
// the loader, waiting for a power cycle nobody sees). Only the port's word of the loss opens over the
// run's box; once that box is answered the save of the parameters the half-written modem may have lost
// is offered, and the window closes. With the cable back and the power cycled the next run wakes the
// loader.
class FlashLostUnderBoxTest : public FlashWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FlashLostUnderBoxTest, TheLossEndsTheRunWhateverTheAnswer) {
    const bool underRetry = GetParam();
    const std::string failure = "Modem not responding to Program!";
    const std::string retry = "Do you want to try to Program the Flash Again? (Recommended)?";
    ASSERT_TRUE(runToMidTransfer());
    loader.silent = true;
    settle();
    const QPointer<formProgFlash> running = flash();
    std::vector<std::string> shown;
    std::vector<std::string> openedOverAnother;
    int open = 0;
    bool lostUnderTheBox = false;
    int rateAtTheEnd = 0;
    SetMessageBoxHandler([&](const MsgBoxRequest& r) {
        shown.push_back(r.text);
        if (open > 0) openedOverAnother.push_back(r.text.substr(0, r.text.find('\r')));
        ++open;
        struct Closed {
            int& open;
            ~Closed() { --open; }
        } closed{open};
        if (r.text == (underRetry ? retry : failure)) {
            // The box is open: the cable is pulled meanwhile, and the port tells it over the box.
            serialPrimary->hangUp();
            // The run ends with the loss, its box still open.
            lostUnderTheBox = runEventsUntil(
                [&] { return !running || running->logic.flashState() == FlashState::Idle; }, 10000);
            rateAtTheEnd = portPrimary().GetWorkingBaudRate();
        }
        if (r.buttons == MsgButtons::OkCancel) return MsgResult::Ok;  // try again
        return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    });
    {
        HeldTimers heldTimer{
            [&](const QObject* timer) { return running && timer == running->timerResponse; }};
        for (int tick = 0; tick <= kFlashRetries + 1 && running && running->loaded() && shown.empty();
             ++tick) {
            heldTimer.fire(running->timerResponse);
            settle();
        }
    }
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    ASSERT_FALSE(shown.empty()) << "the run never failed";
    EXPECT_TRUE(lostUnderTheBox) << ::testing::PrintToString(shown);
    std::vector<std::string> expected{failure};
    if (underRetry) expected.push_back(retry);
    expected.push_back("Lost Com Port 1\r\ndevice disconnected");
    expected.push_back(
        "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for a "
        "later attempt?");
    EXPECT_EQ(shown, expected) << "asked after the line was lost";
    EXPECT_EQ(openedOverAnother, std::vector<std::string>{"Lost Com Port 1"});
    EXPECT_FALSE(running && running->loaded());
    EXPECT_EQ(portPrimary().GetWorkingBaudRate(), rateAtTheEnd) << "a run that had ended set the line";

    loader.silent = false;
    EXPECT_TRUE(nextRunWakesTheLoader());
}

INSTANTIATE_TEST_SUITE_P(Lost, FlashLostUnderBoxTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "UnderTheRetryQuestion" : "UnderTheFailure");
});

// The line lost while the run waits on the modem before or after its loader: under the port's box the
// read's own time-outs come (its failure reaching the run there), or the run's question was open when
// the line went. Either way the port's box is the one word of the loss: the run ends on its way out
// (its step windows closed, its hold given back), offering only to save what the modem may have lost,
// once any box of the run's that was open is answered: that question starts nothing, whatever the
// person answers to it.
struct LostOnTheWayCase {
    const char* name;
    std::optional<ExitAt> at;  // the step the run is held in; none: the read before the loader
    const char* lostUnder;     // the run's box the line is lost under; nullptr: the step's ticks
    bool asksToSave;
};

void PrintTo(const LostOnTheWayCase& c, std::ostream* os) {
    *os << c.name;
}

class FlashLostOnTheWayTest : public FlashStepTest, public ::testing::WithParamInterface<LostOnTheWayCase> {
  protected:
    formParmsGetCurrent* fetch() {
        auto* entry = dynamic_cast<ParmsGetCurrentWindow*>(tool(WindowId::formParmsGetCurrent));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
};

TEST_P(FlashLostOnTheWayTest, TheLossIsOneBoxAndTheRunEndsWithIt) {
    const LostOnTheWayCase& c = GetParam();
    // The clocks of the run and of its read are the test's: a failure comes where the row puts it.
    std::optional<HeldTimers> runClocks;
    const auto holdClocks = [&] {
        runClocks.emplace([this](const QObject* timer) {
            formParmsGetCurrent* f = fetch();
            return (f && timer == f->timerResponse) || (flash() && timer == flash()->timerResponse);
        });
    };
    QPointer<QTimer> clock;
    const auto tick = [&] {
        for (int n = 0; n <= kRestartTicks + 1 && clock; ++n) {
            runClocks->fire(clock);
            settle();
        }
    };
    if (c.at) {
        ASSERT_TRUE(runToStep(*c.at));
        holdClocks();
        clock = flash()->timerResponse;
    } else {
        modem.faultFromCommand = "DEV01NOVPARD";
        modem.faultFrom = SimModem::Fault::Silent;
        holdClocks();
        main->RunCommand("menuProgramFirmware");
        ASSERT_TRUE(flash());
        flash()->buttonOk_Click();
        ASSERT_TRUE(runEventsUntil(
            [&] {
                return flash() && flash()->logic.flashState() == FlashState::ReadingParms && fetch() &&
                       modem.fault == SimModem::Fault::Silent;
            },
            10000))
            << boxTexts();
        clock = fetch()->timerResponse;
    }
    const QPointer<QTimer> stepClock = clock;  // the step's clock, which ticks under the port's box
    const QPointer<formProgFlash> running = flash();
    std::vector<std::string> shown;
    bool endedUnderTheBox = false;
    SetMessageBoxHandler([&](const MsgBoxRequest& r) {
        shown.push_back(r.text);
        if (r.text.rfind("Lost Com Port 1", 0) == 0) {
            clock = stepClock;
            if (!c.lostUnder) tick();
            return MsgResult::Ok;
        }
        if (c.lostUnder && r.text == c.lostUnder) {
            serialPrimary->hangUp();
            endedUnderTheBox = runEventsUntil(
                [&] { return !running || running->logic.flashState() == FlashState::Idle; }, 10000);
        }
        // The person goes on with the run wherever it asks, and keeps no parameters.
        if (r.buttons == MsgButtons::YesNo)
            return r.text.find("save the Parameters") != std::string::npos ? MsgResult::No : MsgResult::Yes;
        return MsgResult::Ok;
    });
    if (c.lostUnder)
        tick();
    else
        serialPrimary->hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !running || !running->loaded(); }, 10000))
        << ::testing::PrintToString(shown);
    settle();
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    std::vector<std::string> expected;
    if (c.lostUnder) expected.push_back(c.lostUnder);
    expected.push_back("Lost Com Port 1\r\ndevice disconnected");
    if (c.asksToSave)
        expected.push_back(
            "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for "
            "a later attempt?");
    EXPECT_EQ(shown, expected);
    if (c.lostUnder) {
        EXPECT_TRUE(endedUnderTheBox);
    }
    EXPECT_FALSE(fetch()) << "the read outlived its run";
    EXPECT_FALSE(tool(WindowId::formParmsRdWr)->loaded()) << "a step started after the run ended";
    EXPECT_EQ(portPrimary().LineOwner(), nullptr) << "the run's hold outlived it";
}

INSTANTIATE_TEST_SUITE_P(
    Lost, FlashLostOnTheWayTest,
    ::testing::Values(LostOnTheWayCase{"WhileTheReadFailsUnderThePortsBox", std::nullopt, nullptr, false},
                      // The modem's parameters were cleared by the factory defaults before the loader.
                      LostOnTheWayCase{
                          "UnderTheRestartBox", ExitAt::RestartAwaited,
                          "Modem did NOT Respond with Restart.\r\nMake sure Serial Cable is Connected to "
                          "Correct Port.",
                          true}),
    [](const auto& info) { return std::string(info.param.name); });

// Cancel is enabled where it stops the run and disabled while it would be ignored: from the first
// block until the kept parameters are read back.
// A retry accepted after a loss is an attempt of its own: a second loss in its blocks ends that
// attempt as the first ended its own (nothing under the port's box, the block failed, the retry
// asked), and the retry accepted then writes its blocks once more.
TEST_F(FlashWindowTest, EachLossAfterAnAcceptedRetryEndsOnlyItsOwnAttempt) {
    ASSERT_TRUE(runToMidTransfer());
    const QPointer<formProgFlash> running = flash();
    for (int loss = 1; loss <= 2; ++loss) {
        SCOPED_TRACE(loss);
        std::vector<std::string> shown;
        size_t writesAtTheLoss = 0;
        size_t writesUnderTheBox = 0;
        SetMessageBoxHandler([&](const MsgBoxRequest& r) {
            shown.push_back(r.text);
            if (r.text.rfind("Lost Com Port 1", 0) == 0) {
                serialPrimary->failOpen = false;
                runEventsUntil([&] { return portPrimary().GetCommPortOpen() && shown.size() >= 3; },
                               kEndToEndLimitMs);
                writesUnderTheBox = serialPrimary->writes.size() - writesAtTheLoss;
            }
            return MsgResult::Ok;  // the retry accepted
        });
        {
            HeldTimers runClock{
                [&](const QObject* timer) { return running && timer == running->timerResponse; }};
            serialPrimary->failOpen = true;
            writesAtTheLoss = serialPrimary->writes.size();
            serialPrimary->hangUp();
            ASSERT_TRUE(runEventsUntil([&] { return shown.size() >= 3u; }, kEndToEndLimitMs))
                << ::testing::PrintToString(shown);
            settle();
        }
        SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
        EXPECT_EQ(shown, (std::vector<std::string>{
                             "Lost Com Port 1\r\ndevice disconnected", "Modem not responding to Program!",
                             "Do you want to try to Program the Flash Again? (Recommended)?"}));
        EXPECT_EQ(writesUnderTheBox, 0u) << "the attempt cut by the loss went on under the box";
        ASSERT_TRUE(running && running->loaded()) << "the loss ended the retry";
        const int wakeUps = loader.wakeUps;
        const int blocks = loader.blocksWritten;
        ASSERT_TRUE(runPowering(
            [&] {
                return running && loader.wakeUps > wakeUps && loader.blocksWritten >= blocks + 3 &&
                       running->logic.flashState() == FlashState::BlockAckAwaited;
            },
            kEndToEndLimitMs))
            << boxTexts();
    }
}

// File > Exit with the document changed while the run stands at its power prompt: nothing of the
// image is at stake as the end begins, and the run goes on under the end's "Save Data" question into
// its blocks. Answered, the end asks whether to stop a half-written image in those words before it
// leaves the modem so: Yes quits with nothing sent after it, No keeps the program and the run.
class FlashSaveDataTest : public FlashStepTest, public ::testing::WithParamInterface<MsgResult> {};

TEST_P(FlashSaveDataTest, BlocksBegunUnderSaveDataAreAskedAboutBeforeTheEnd) {
    const bool stops = GetParam() == MsgResult::Yes;
    ASSERT_TRUE(runToStep(ExitAt::PowerPrompt));
    main->dataChanged = true;
    const QPointer<formProgFlash> running = flash();
    std::vector<std::string> asked;
    std::optional<size_t> writtenAtTheStop;
    bool blocksBegun = false;
    SetMessageBoxHandler([&](const MsgBoxRequest& r) {
        asked.push_back(r.text);
        if (r.text == "Save Data before closing?") {
            blocksBegun = runPowering(
                [&] {
                    return running && running->logic.flashState() == FlashState::BlockAckAwaited &&
                           loader.blocksWritten >= 3;
                },
                kEndToEndLimitMs);
            return MsgResult::No;
        }
        if (StopsMidWrite(r)) {
            writtenAtTheStop = serialPrimary->writes.size();
            return GetParam();
        }
        return DefaultAnswer(r);
    });
    const bool quit = main->close();
    if (quit) runEventsUntil([&] { return main->unloaded(); }, kEndToEndLimitMs);
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    ASSERT_TRUE(blocksBegun) << ::testing::PrintToString(asked);
    ASSERT_EQ(asked.size(), 2u) << ::testing::PrintToString(asked);
    EXPECT_EQ(asked[0], "Save Data before closing?");
    EXPECT_NE(asked[1].find("Half-Written"), std::string::npos) << asked[1];
    EXPECT_EQ(quit, stops);
    if (stops) {
        settle();
        ASSERT_TRUE(writtenAtTheStop);
        EXPECT_EQ(serialPrimary->writes.size(), *writtenAtTheStop) << "sent after the answer";
    } else {
        ASSERT_TRUE(running && running->loaded());
        EXPECT_NE(running->logic.flashState(), FlashState::Idle);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, FlashSaveDataTest, ::testing::Values(MsgResult::Yes, MsgResult::No),
                         [](const auto& info) { return info.param == MsgResult::Yes ? "Stop" : "Keep"; });

TEST_F(FlashWindowTest, CancelIsEnabledOnlyWhereItStopsTheRun) {
    main->RunCommand("menuProgramFirmware");
    ASSERT_TRUE(flash());
    EXPECT_TRUE(flash()->buttonCancel->isEnabled());
    flash()->buttonOk_Click();
    bool enabledAtPowerPrompt = false, enabledWhileWriting = true;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            formProgFlash* w = flash();
            if (w->logic.flashState() == FlashState::PowerOffAwaited) {
                enabledAtPowerPrompt = w->buttonCancel->isEnabled();
                if (loader.powered()) loader.powerOff();
            }
            if (w->logic.flashState() == FlashState::PowerOnAwaited && !loader.powered()) loader.powerOn();
            if (w->logic.flashState() != FlashState::BlockAckAwaited) return false;
            enabledWhileWriting = w->buttonCancel->isEnabled();
            return true;
        },
        20000));
    EXPECT_TRUE(enabledAtPowerPrompt);
    EXPECT_FALSE(enabledWhileWriting);
    flash()->buttonCancel_Click();
    EXPECT_EQ(flash()->logic.flashState(), FlashState::BlockAckAwaited);
    runFlash();
    EXPECT_EQ(boxTexts(), "Flash Programming Complete.|");
}

TEST_F(FlashWindowTest, ReadBootCodeVersionShowsItAndStaysOpen) {
    main->RunCommand("menuProgramReadBootCodeVer");
    ASSERT_TRUE(flash());
    flash()->buttonOk_Click();
    runToIdle();
    EXPECT_EQ(flash()->labelProgram->text().toStdString(), "Bootloader V1.05 Jan 2003");
    EXPECT_TRUE(flash()->loaded());
    EXPECT_EQ(boxTexts(), "");
}

// A primary port set for TCP or for the NVX port runs on its serial line from the run's OK. Closing the
// window gives the port back to TCP or NVX only while a run is under way (OK disabled): a version read
// that completed has enabled OK again, and its window closes leaving the port on the serial line.
struct OverrideCase {
    const char* name;
    bool versionReadCompleted;
    bool nvx;
};

void PrintTo(const OverrideCase& c, std::ostream* os) {
    *os << c.name;
}

class FlashPortOverrideTest : public FlashWindowTest, public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(FlashPortOverrideTest, ClosingRestoresTheIpPortOnlyWhileTheRunIsUnderWay) {
    const OverrideCase& c = GetParam();
    classComm& port = portPrimary();
    port.tcpRemoteHost = "127.0.0.1";
    const auto onIp = [&] { return c.nvx ? port.GetWorkingTcpUseNvxPort() : port.GetWorkingTcpUseIpPort(); };
    if (c.nvx) {
        port.tcpUseNvxPort = true;
        port.RestoreTcpUseNvxPort();
    } else {
        port.tcpUseIpPort = true;
        port.RestoreTcpUseIpPort();
    }
    ASSERT_TRUE(onIp());
    main->RunCommand("menuProgramReadBootCodeVer");
    ASSERT_TRUE(flash());
    flash()->buttonOk_Click();
    ASSERT_FALSE(onIp()) << "the run works on the serial line";
    if (c.versionReadCompleted) {
        runToIdle();
        ASSERT_EQ(flash()->labelProgram->text().toStdString(), "Bootloader V1.05 Jan 2003") << boxTexts();
        ASSERT_TRUE(flash()->buttonOk->isEnabled());
    } else {
        ASSERT_TRUE(runEventsUntil([&] {
            return flash()->logic.flashState() == FlashState::PowerOffAwaited;
        })) << boxTexts();
        ASSERT_FALSE(flash()->buttonOk->isEnabled());
    }
    QPointer<formProgFlash> w = flash();
    ASSERT_TRUE(w->parentWidget()->close());
    ASSERT_FALSE(w && w->loaded());
    EXPECT_EQ(onIp(), !c.versionReadCompleted);
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(Closings, FlashPortOverrideTest,
                         ::testing::Values(OverrideCase{"VersionReadCompletedTcp", true, false},
                                           OverrideCase{"VersionReadCompletedNvx", true, true},
                                           OverrideCase{"RunAbandonedTcp", false, false},
                                           OverrideCase{"RunAbandonedNvx", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A box shown from inside a send on the run's port (here the port found closed) runs an event loop
// of its own while the loader's reply is due: the run's time-out waits until the box is closed,
// as every modem window's does, instead of resending into the closed port underneath it.
TEST_F(FlashWindowTest, ABoxOpenInsideASendHoldsTheRunsTimeOutBack) {
    loader.silent = true;  // the banner never comes
    main->RunCommand("menuProgramReadBootCodeVer");
    ASSERT_TRUE(flash());
    flash()->buttonOk_Click();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            formProgFlash* w = flash();
            if (w->logic.flashState() == FlashState::PowerOffAwaited && loader.powered()) loader.powerOff();
            if (w->logic.flashState() == FlashState::PowerOnAwaited && !loader.powered()) loader.powerOn();
            return w->logic.flashState() == FlashState::BannerAwaited;
        },
        10000));
    QPointer<formProgFlash> w = flash();
    ASSERT_TRUE(w->timerResponse->isActive());
    const int wakeUps = loader.wakeUps;

    std::vector<std::string> shown;
    int timeoutsWhileHeld = 0;
    SetMessageBoxHandler([&](const MsgBoxRequest& request) {
        shown.push_back(request.text);
        if (shown.size() > 1) return DefaultAnswer(request);
        // The user reads the box for a while; the run's timer is kept short so that its time-outs
        // fall due many times meanwhile.
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 600) {
            if (w && w->timerResponse->isActive() && w->timerResponse->interval() > 5) {
                ++timeoutsWhileHeld;
                w->timerResponse->start(5);
            }
            waitForEvents();
        }
        EXPECT_TRUE(ModalLoopOpen());
        return DefaultAnswer(request);
    });
    portPrimary().CloseCommPort();
    {
        // As the run's own send: nothing else reaches a line the run holds.
        const classComm::RunSend run(portPrimary(), nullptr);
        portPrimary().SendString("?", PortTxMode::BufferedNoHandshake);
    }
    // What follows may show boxes after this test's locals are gone.
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });

    ASSERT_EQ(shown.size(), 1u) << shown.back();
    EXPECT_NE(shown[0].find("Not Open"), std::string::npos) << shown[0];
    EXPECT_GE(timeoutsWhileHeld, 1) << "the run's reply was due while the box was open";
    ASSERT_TRUE(w && w->loaded());
    EXPECT_EQ(w->logic.flashState(), FlashState::BannerAwaited);
    EXPECT_EQ(loader.wakeUps, wakeUps);
    // The wait goes on once the box is closed.
    EXPECT_TRUE(w->timerResponse->isActive());
    tool(WindowId::formProgFlash)->unload();
}

// F1 in the flash window opens the help at what the window was opened for; plain firmware
// programming has no topic of its own and opens the contents.
TEST_F(FlashWindowTest, HelpOpensTheTopicOfItsJob) {
    bootFileName = WriteScratch(dir, "flash_window_boot.bin", BootFile());
    writeFile(dir.path("TalvoraGX.html"), "<html></html>");
    struct Case {
        const char* command;
        const char* url;  // what follows the file name
    };
    for (const Case& c : {Case{"menuProgramReadBootCodeVer", "#context-401"},
                          {"menuProgramUpgradeBootcode", "#context-402"},
                          {"menuProgramFirmware", ""}}) {
        boxes.queueAnswer(MsgResult::Ok);  // the upgrade's warning
        main->RunCommand(c.command);
        ASSERT_TRUE(flash() && flash()->loaded()) << c.command;
        helpUrls.clear();
        main->RunCommand("menuHelpContents");
        ASSERT_EQ(helpUrls.size(), 1u) << c.command;
        EXPECT_EQ(helpUrls[0].substr(helpUrls[0].find("TalvoraGX.html") + 14), c.url) << c.command;
        tool(WindowId::formProgFlash)->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        boxes.clear();
    }
}

// In engineering mode with the debug flag the loader's reset empties the primary ASCII and hex
// terminals, which then show only what comes after it; in any other mode they keep the banner.
TEST_F(FlashWindowTest, TheResetEmptiesThePrimaryTerminalsInEngineeringDebugModeOnly) {
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        engineeringFlag = true;
        debugFlag = debug;
        std::vector<formHexText*> terminals;
        for (WindowId id : {WindowId::terminalTextPrimary, WindowId::terminalHexPrimary}) {
            tool(id)->show({});
            terminals.push_back(dynamic_cast<TerminalWindow*>(tool(id))->window());
            ASSERT_TRUE(terminals.back());
        }
        terminalCounters().rxLine = 5;
        main->RunCommand("menuProgramReadBootCodeVer");
        ASSERT_TRUE(flash());
        flash()->buttonOk_Click();
        runToIdle();
        ASSERT_EQ(loader.resets, 1);
        for (formHexText* t : terminals) {
            t->rxSink()->flush();
            const std::string pane = t->textRxedData->toPlainText().toLatin1().toStdString();
            const std::string banner = t->kind().ascii ? "Bootloader" : StringToHexText("Bootloader");
            EXPECT_EQ(pane.find(banner) == std::string::npos, debug) << pane;
        }
        EXPECT_EQ(terminalCounters().rxLine, debug ? 0 : 5);
        for (WindowId id :
             {WindowId::formProgFlash, WindowId::terminalTextPrimary, WindowId::terminalHexPrimary})
            tool(id)->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        loader.resets = 0;
    }
}

}  // namespace tgx::test
