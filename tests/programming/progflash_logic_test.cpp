// The flash run end to end on the fake serial control against the simulated boot loader, and the
// faults the run must end cleanly under.
#include <QDir>
#include <QFile>
#include <algorithm>

#include "flash_fixture.h"

namespace tgx::test {

namespace {

FlashJob Erase() {
    FlashJob j;
    j.progEraseParms = true;
    return j;
}

FlashJob VersionRead() {
    FlashJob j;
    j.readBootCodeVerOnly = true;
    return j;
}

}  // namespace

// What stopping a run leaves the modem holding, as Exit and the close box tell it: half-written while
// its blocks go in and until the last statistics are in, and whole once the reset has gone out,
// whatever the run has still to do (the boot code's power cycle, the restart, the parameters).
TEST(FlashStop, TheImageIsWholeOnceTheResetHasGoneOut) {
    using S = FlashState;
    const std::pair<S, StopLeaves> cases[] = {
        {S::StatsAwaited, StopLeaves::Nothing},        {S::FormatDue, StopLeaves::HalfWritten},
        {S::BlockAckAwaited, StopLeaves::HalfWritten}, {S::FinalStatsAwaited, StopLeaves::HalfWritten},
        {S::ResetSent, StopLeaves::Nothing},           {S::RestartAwaited, StopLeaves::Nothing},
        {S::ParmsRestoring, StopLeaves::Nothing},
    };
    for (const auto& [state, leaves] : cases)
        EXPECT_EQ(WhatStopLeaves(state), leaves) << static_cast<int>(state);
}

TEST_F(FlashTest, FirmwareIsWrittenByteForByteAndTheParametersAreKeptAcrossIt) {
    modemParms.Device0Parms.extendedTxTurnOn = 2;
    const RadioParms before = modemParms;
    boxes.queueAnswer(MsgResult::Yes);  // the extended preamble
    start(Firmware());
    EXPECT_EQ(run(), 3) << boxTexts();  // the waits before "BOOT-ME!", "I" and the first block
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(boxTexts(),
              "It is Recommended that the Extended Preamble be set to 5 mS for Best Performance.\r\nDo you "
              "want this "
              "to be done automatically?|Flash Programming Complete.|");
    EXPECT_EQ(loader.crcErrors, 0);
    EXPECT_EQ(loader.blocksWritten, 464);
    EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == expectedFirmwareSectors());
    ASSERT_FALSE(loader.sectors.empty());
    EXPECT_EQ(loader.sectors.begin()->first, 280);
    EXPECT_EQ(loader.sectors.rbegin()->first, 767);
    EXPECT_EQ(host.percent, 100);
    // Read before, defaults, the image, defaults again, the kept record programmed and read back.
    EXPECT_EQ(rdwrModes, (RdWrModes{kDefaults, kDefaults, kRestore}));
    EXPECT_EQ(modemParms.Device0Parms.extendedTxTurnOn, 5);
    RadioParms expected = before;
    expected.Device0Parms.extendedTxTurnOn = 5;
    EXPECT_EQ(modemParms.Device0Parms, expected.Device0Parms);
    EXPECT_EQ(dataFileName, "/tmp/doc/prgflash.dat");
    EXPECT_EQ(loader.resets, 1);
    EXPECT_EQ(loader.wakeUps, 1);
    EXPECT_EQ(loader.statsRequests, 2);
}

// Boot code goes to bank 3 and brings a second power cycle for the firmware; an upgrade writes it
// only over an older loader. The parameters are kept across either.
TEST_F(FlashTest, BootCodeIsWrittenBeforeTheFirmwareWhereItIsAskedFor) {
    modemParms.Device0Parms.extendedTxTurnOn = 6;
    const RadioParms before = modemParms;
    struct Case {
        const char* what;
        bool production, progBootCode, upgradeBootCode;
        const char* loaderBanner;  // the file's boot code is v1.07
        int blocks, wakeUps;
    };
    const Case cases[] = {
        {"boot code and firmware", true, true, false, "Bootloader v1.05 Jan 2003", 232 + 464, 2},
        {"upgrade over an older loader", false, false, true, "Bootloader v1.05 Jan 2003", 232 + 464, 2},
        {"upgrade over the same loader", false, false, true, "Bootloader v1.07 Feb 2005", 464, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        rdwrModes.clear();
        loader.sectors.clear();
        loader.blocksWritten = loader.wakeUps = 0;
        loader.bannerLine = c.loaderBanner;
        productionFlag = c.production;
        FlashJob job;
        job.progBootCode = c.progBootCode;
        job.upgradeBootCode = c.upgradeBootCode;
        job.progAppCode = !c.progBootCode;
        job.checkExtTurnOn = true;
        start(job);
        run(400, 120);
        EXPECT_EQ(boxTexts(), "Flash Programming Complete.|");
        EXPECT_EQ(loader.crcErrors, 0);
        EXPECT_EQ(loader.blocksWritten, c.blocks);
        EXPECT_EQ(loader.wakeUps, c.wakeUps);
        EXPECT_EQ(loader.sectors.count(792), c.blocks > 464 ? 1u : 0u);  // the first sector of bank 3
        EXPECT_EQ(loader.sectors.count(280), 1u);                        // and of the firmware
        EXPECT_EQ(rdwrModes, (RdWrModes{kDefaults, kDefaults, kRestore}));
        EXPECT_EQ(modemParms.Device0Parms, before.Device0Parms);
    }
}

// An image file gone when the run loads it: the window's box says where the file belongs (the
// folder the program looks in), and nothing is asked of the modem.
TEST_F(FlashTest, AnImageFileThatIsNotThereIsToldWithTheFolderItBelongsIn) {
    struct Case {
        const char* what;
        std::string* name;
        const char* kind;
        FlashJob job;
    };
    FlashJob upgrade = Firmware();
    upgrade.upgradeBootCode = true;
    const Case cases[] = {
        {"boot code", &bootFileName, "Boot Code", upgrade},
        {"firmware", &firmwareFileName, "Firmware", Firmware()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        *c.name = scratch.path("talvoraboot.bin");
        start(c.job);
        run();
        EXPECT_TRUE(host.closed);
        EXPECT_EQ(boxTexts(), "The File, " + *c.name + "\r\nis NOT a Valid Talvora " + c.kind +
                                  " File!\r\nNo such file or directory.\r\nPut talvoraboot.bin in " +
                                  scratch.root() + ", where the program looks for it.|");
        EXPECT_EQ(loader.wakeUps, 0);
        EXPECT_EQ(loader.blocksWritten, 0);
        *c.name = WriteScratch(scratch, "flash_test_back.bin",
                               c.kind == std::string("Firmware") ? FirmwareFile() : BootFile());
    }
}

// The image file's box names it, and the folder it belongs in, as the status bar does: letters
// outside ASCII show as the user wrote them, in a file that is not there and in one that is no image.
TEST_F(FlashTest, TheImageFileIsNamedAsWrittenLettersOutsideAsciiAndAll) {
    const std::string folder = scratch.path("Übertragung-ß-日本");
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(folder)));
    const std::string leaf = "Übertragung-ß-日本.bin";
    const std::string name = folder + "/" + leaf;
    FlashJob upgrade = Firmware();
    upgrade.upgradeBootCode = true;
    const struct {
        const char* what;
        std::string* file;
        FlashJob job;
        std::string bytes;  // none: the file is not there
        std::string named;
    } cases[] = {
        {"boot code, not there", &bootFileName, upgrade, {}, "Put " + leaf + " in " + folder + ","},
        {"firmware, not there", &firmwareFileName, Firmware(), {}, "Put " + leaf + " in " + folder + ","},
        {"firmware, no image", &firmwareFileName, Firmware(), std::string(65536, '\x5A'),
         "The File, " + name},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        const std::string kept = *c.file;
        if (c.bytes.empty())
            QFile::remove(QString::fromUtf8(name));
        else
            writeFile(name, c.bytes);
        *c.file = name;
        start(c.job);
        run();
        EXPECT_TRUE(host.closed);
        ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
        const std::string shown = ShownText(boxes.shown()[0]);
        EXPECT_NE(shown.find("The File, " + name + "\r\n"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.named), std::string::npos) << shown;
        EXPECT_EQ(loader.blocksWritten, 0);
        *c.file = kept;
    }
}

TEST_F(FlashTest, GeometryTheLoaderReportsIsCheckedBeforeABlockGoesOut) {
    struct Case {
        int sectorsPerBank, bytesPerSector, startAddress;
    };
    for (const Case c :
         {Case{256, 0, 0xC00}, Case{256, 255, 0xC00}, Case{256, 300, 0xC00}, Case{0, 128, 0xC00},
          Case{256, 128, 0x7000}, Case{64, 128, 0xC00}, Case{20000, 128, 0xC00}}) {
        SCOPED_TRACE(std::to_string(c.sectorsPerBank) + "/" + std::to_string(c.bytesPerSector) + "/" +
                     std::to_string(c.startAddress));
        loader.sectorsPerBank = c.sectorsPerBank;
        loader.bytesPerSector = c.bytesPerSector;
        loader.startAddress = c.startAddress;
        loader.blocksWritten = 0;
        boxes.clear();
        boxes.queueAnswer(MsgResult::Ok);      // the message
        boxes.queueAnswer(MsgResult::Cancel);  // no retry
        boxes.queueAnswer(MsgResult::No);      // no save
        fake.writes.clear();
        start(Firmware());
        run();
        EXPECT_TRUE(host.closed);
        EXPECT_EQ(written().find('W'), std::string::npos);
        EXPECT_EQ(loader.blocksWritten, 0);
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_NE(boxes.shown()[0].text.find("does NOT fit"), std::string::npos) << boxTexts();
        loader.powerOn();
    }
}

// Coming forward, the flash sets the line of the step it stands at: the loader's for the loader's
// steps, the device-management line while the restart is awaited, and none at a step a Parms window
// takes for the run, which talks on the line that window set: at its modem's rate, which a search may
// have found elsewhere than the device-management settings give.
TEST_F(FlashTest, ComingForwardSetsTheLineOfTheStepTheRunStandsAt) {
    const struct {
        FlashState at;
        std::vector<std::string> set;
    } cases[] = {{FlashState::ReadingParms, {}},
                 {FlashState::PowerOffAwaited, {"loader"}},
                 {FlashState::RestartAwaited, {"device management"}},
                 {FlashState::ParmsRestoring, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.at));
        loader.restarts = c.at != FlashState::RestartAwaited;
        stopAt = c.at;
        start(Firmware());
        run();
        ASSERT_EQ(logic.flashState(), c.at) << boxTexts();
        host.lines.clear();
        logic.activate();
        EXPECT_EQ(host.lines, c.set);
        if (!loader.powered()) loader.powerOn();
    }
}

// The file's letter against the modem read: "G" is the file of the G and the GX alike, which the
// modem's type takes as the GX's; a Talvora-G modem matches no file's letter.
TEST_F(FlashTest, TheFilesModelLetterIsCheckedAgainstTheModemRead) {
    constexpr char kRefused[] =
        "Modem Types are incompatible!\r\nMake sure that the File is for the Connected Modem!|";
    const char* const files[] = {"Talvora-G", "Talvora-GX", "Talvora-K2", "Talvora-Nova"};
    struct Modem {
        const char* type;
        int32_t code;
        std::vector<std::string> takes;  // the files of the four it takes
    };
    const Modem modems[] = {{"Talvora-G", 1, {}},
                            {"Talvora-GX", 2, {"Talvora-G", "Talvora-GX"}},
                            {"Talvora-K", 3, {"Talvora-K2"}},
                            {"Talvora-NVX", 4, {"Talvora-Nova"}}};
    stopAt = FlashState::PowerOffAwaited;
    for (const Modem& m : modems)
        for (const char* file : files) {
            SCOPED_TRACE(std::string(file) + " file on a " + m.type);
            modemParms.VersionInfo.modemType = m.type;
            modemParms.VersionInfo.modemTypeCode = m.code;
            firmwareFileName = WriteScratch(scratch, "flash_test_model.bin", FirmwareFile(file));
            boxes.clear();
            start(Firmware());
            run();
            if (std::find(m.takes.begin(), m.takes.end(), file) != m.takes.end()) {
                EXPECT_EQ(logic.flashState(), FlashState::PowerOffAwaited) << boxTexts();
                EXPECT_EQ(boxTexts().find("incompatible"), std::string::npos) << boxTexts();
            } else {
                EXPECT_EQ(boxTexts(), kRefused);
                EXPECT_TRUE(host.closed);
            }
        }
}

// A run that will refuse its file, or the modem it reads, refuses before the factory defaults have
// cleared the modem's parameters.
TEST_F(FlashTest, ARefusedFileOrModelLeavesTheModemsParametersAlone) {
    modemParms.Device0Parms.extendedTxTurnOn = 7;
    const RadioParms before = modemParms;
    struct Case {
        const char* what;
        std::string file;
        const char* box;
    };
    const Case cases[] = {
        {"garbage", std::string(65536, '\x5A'), "is NOT a Valid Talvora Firmware File!"},
        {"another modem's file", FirmwareFile("Talvora-K"), "Modem Types are incompatible!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        rdwrModes.clear();
        firmwareFileName = WriteScratch(scratch, "flash_test_refused.bin", c.file);
        start(Firmware());
        run();
        EXPECT_TRUE(host.closed);
        EXPECT_NE(boxTexts().find(c.box), std::string::npos) << boxTexts();
        EXPECT_EQ(rdwrModes, RdWrModes{});
        EXPECT_EQ(modemParms.Device0Parms, before.Device0Parms);
        EXPECT_EQ(loader.wakeUps, 0);
    }
}

TEST_F(FlashTest, ModelCheckSkippedWithoutAnImageAndForgottenAtOk) {
    start(Firmware());
    run();
    ASSERT_EQ(logic.connectedModemType(), 2);
    // The next run cannot read the modem: it is not taken for the last run's Talvora-GX.
    boxes.clear();
    readsFail = 1;
    boxes.queueAnswer(MsgResult::Yes);  // go on
    boxes.queueAnswer(MsgResult::No);   // keep the document out of it
    loader.blocksWritten = 0;
    start(Firmware());
    run();
    EXPECT_NE(boxTexts().find("Modem Types are incompatible!"), std::string::npos) << boxTexts();
    EXPECT_EQ(loader.blocksWritten, 0);

    // Erasing and reading the loader's version send no image: nothing to compare, although the
    // last run's file was for a Talvora-GX and no modem has been read since.
    ASSERT_EQ(logic.fileModemType(), 2);
    ASSERT_EQ(logic.connectedModemType(), 0);
    boxes.clear();
    start(Erase());
    run();
    EXPECT_EQ(boxTexts(), "Erasing Parameters Complete.|");
    EXPECT_EQ(loader.erases, 1);
    boxes.clear();
    start(VersionRead());
    run();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(host.labelProgram.rfind("Bootloader V", 0), 0u) << host.labelProgram;
}

TEST_F(FlashTest, RestartTimeoutIsReportedAsAFailure) {
    // Nothing kept: the modem's parameters could not be read and the document is not wanted.
    productionFlag = true;
    readsFail = 1;
    boxes.queueAnswer(MsgResult::Yes);  // go on
    boxes.queueAnswer(MsgResult::No);   // no factory defaults
    boxes.queueAnswer(MsgResult::No);   // not the document's parameters
    boxes.queueAnswer(MsgResult::Ok);
    boxes.queueAnswer(MsgResult::Cancel);  // no retry
    boxes.queueAnswer(MsgResult::Yes);     // save the document
    loader.restarts = false;
    start(Firmware());
    run();
    EXPECT_EQ(loader.blocksWritten, 464);
    EXPECT_EQ(boxTexts().find("Flash Programming Complete."), std::string::npos) << boxTexts();
    ASSERT_GE(boxes.shown().size(), 6u) << boxTexts();
    EXPECT_EQ(boxes.shown()[3].text,
              "Modem did NOT Respond with Restart.\r\nMake sure Serial Cable is Connected to Correct Port.");
    EXPECT_EQ(boxes.shown()[4].text, "Do you want to try to Program the Flash Again? (Recommended)?");
    EXPECT_EQ(boxes.shown()[5].title, "Error");
    EXPECT_EQ(host.saves, 1);
    EXPECT_TRUE(host.closed);
}

TEST_F(FlashTest, DeclinedFactoryDefaultsAreNeverSent) {
    productionFlag = true;
    readsFail = 1;
    workingParms = SimModem::DefaultRecord();
    workingParms.Device0Parms.extendedTxTurnOn = 7;
    boxes.queueAnswer(MsgResult::Yes);  // go on
    boxes.queueAnswer(MsgResult::No);   // no factory defaults
    boxes.queueAnswer(MsgResult::Yes);  // program the document's parameters
    start(Firmware());
    run();
    EXPECT_EQ(loader.blocksWritten, 464);
    EXPECT_EQ(rdwrModes, (RdWrModes{kRestore})) << boxTexts();
    EXPECT_EQ(modemParms.Device0Parms.extendedTxTurnOn, 7);
    EXPECT_NE(boxTexts().find("Flash Programming Complete."), std::string::npos);
}

TEST_F(FlashTest, FailingReadBacksEndAfterTheFifth) {
    failReadBacks = true;
    start(Firmware());
    run();
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(boxTexts(), "Parameters Failed to Verify:\r\nThe Current Parameters could NOT be read.|");
    EXPECT_EQ(logic.verifyFailCount(), 5);
    EXPECT_EQ(rdwrModes, (RdWrModes{kDefaults, kDefaults, kRestore, kRestore, kRestore, kRestore, kRestore}));
}

TEST_F(FlashTest, ChatterEndsAtTheDeadlineAndTheBufferIsBounded) {
    double now = 100;
    platform::SetMonotonicSource([&now] { return now; });
    boxes.queueAnswer(MsgResult::Ok);
    boxes.queueAnswer(MsgResult::Cancel);
    start(VersionRead());
    loader.powerOff();
    loader.powerOn();
    ASSERT_EQ(logic.flashState(), FlashState::WakeUpDue);
    loader.silent = true;
    logic.onTimer();  // "BOOT-ME!"
    ASSERT_EQ(logic.flashState(), FlashState::BannerAwaited);
    // Text keeps coming, never the banner: the timer runs out at each step's deadline all the same.
    int expiries = 0;
    for (int i = 0; i < 400 && !host.closed; ++i) {
        now += 0.5;
        if (host.timerRunning && now >= host.timerStarted + host.intervalMs / 1000.0) {
            ++expiries;
            logic.onTimer();
        }
        logic.rxRawData(std::string(100, 'x'));
        EXPECT_LE(logic.rxBuffer().size(), kFlashRxLimit);
    }
    platform::SetMonotonicSource({});
    EXPECT_EQ(expiries, 4);
    EXPECT_EQ(boxTexts(),
              "Modem not responding with Boot Information!|Do you want to try to Program the Flash Again? "
              "(Recommended)?|");
    EXPECT_TRUE(host.closed);
}

TEST_F(FlashTest, ReceiveBufferKeepsOnlyTheNewestText) {
    start(VersionRead());
    loader.powerOff();
    loader.powerOn();
    loader.silent = true;
    logic.onTimer();
    logic.rxRawData(std::string(10000, 'x'));
    EXPECT_EQ(logic.rxBuffer().size(), kFlashRxLimit);
    logic.rxRawData("Bootloader v1.05 OK\r\n>");
    EXPECT_EQ(logic.rxBuffer(), "");
    EXPECT_EQ(host.labelBootInfo, "Bootloader V1.05 OK");
}

TEST_F(FlashTest, EraseResendsKeepTheirCountAndEndTheRun) {
    loader.answersErase = false;
    boxes.queueAnswer(MsgResult::Ok);
    start(Erase());
    run(50);
    EXPECT_EQ(boxTexts(), "Modem not responding to Erase Parameters!|");
    EXPECT_EQ(loader.erases, 4);
    EXPECT_EQ(host.testNumber, 3);
    EXPECT_TRUE(host.closed);
}

TEST_F(FlashTest, ABlockInFlightIsNotSentAgainOnActivation) {
    // The loader holds back the first block's acknowledgement while the window is activated: the
    // block is on its way all that time, and the loader hears nothing more of the run.
    loader.holdAckOf = 280;
    start(Firmware());
    stopAt = FlashState::BlockAckAwaited;
    run();
    stopAt.reset();
    ASSERT_EQ(logic.flashState(), FlashState::BlockAckAwaited);
    ASSERT_TRUE(runEventsUntil([&] { return loader.ackHeld(); }))
        << "the first block never reached the loader";
    for (int i = 0; i < 5; ++i) {
        logic.activate();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(loader.heardWhileHeld.empty()) << "sent again: " << loader.heardWhileHeld.front();
    loader.releaseAck();
    run();
    EXPECT_EQ(boxTexts(), "Flash Programming Complete.|");
    EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == expectedFirmwareSectors());
    EXPECT_EQ(loader.blocksWritten, 464);
}

TEST_F(FlashTest, LostAndSplitAcknowledgementsAreResentByTheirTimeOut) {
    loader.dropAcks = 2;
    start(Firmware());
    EXPECT_EQ(run(), 3 + 2);
    EXPECT_EQ(host.testNumber, 2);
    EXPECT_EQ(loader.blocksWritten, 466);
    EXPECT_TRUE(loader.readBack(280, 232) + loader.readBack(536, 232) == expectedFirmwareSectors());
    EXPECT_EQ(boxTexts(), "Flash Programming Complete.|");

    // "0>" over two reads is not seen: after four sends of the first block the run stops.
    loader.splitAck = true;
    boxes.clear();
    boxes.queueAnswer(MsgResult::Ok);
    boxes.queueAnswer(MsgResult::Cancel);
    boxes.queueAnswer(MsgResult::Yes);
    start(Firmware());
    run();
    EXPECT_EQ(boxes.shown().at(0).text, "Modem not responding to Program!");
    EXPECT_EQ(boxes.shown().at(2).text,
              "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters "
              "for a later "
              "attempt?");
    EXPECT_EQ(host.saves, 1);
}

// Once the run's factory defaults have cleared the modem, giving the run up offers to save the
// kept parameters, however it is given up; before them there is nothing to lose. The line is left at
// the modem's own rate: the loader's goes with the loader's steps.
TEST_F(FlashTest, GivingUpAfterTheDefaultsOffersToSaveTheParameters) {
    const std::string question =
        "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for a "
        "later attempt?";
    struct Case {
        const char* what;
        std::optional<FlashState> cancelAt;  // none: the loader is silent and the retry is declined
        int saves;
    };
    const Case cases[] = {
        {"Cancel while the parameters are read", FlashState::ReadingParms, 0},
        {"Cancel at the power prompt", FlashState::PowerOffAwaited, 1},
        {"a silent loader", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        host.saves = 0;
        loader.silent = !c.cancelAt;
        stopAt = c.cancelAt;
        start(Firmware());
        if (!c.cancelAt) {
            boxes.queueAnswer(MsgResult::Ok);      // not responding with its banner
            boxes.queueAnswer(MsgResult::Cancel);  // no retry
        }
        boxes.queueAnswer(MsgResult::Yes);
        run();
        if (c.cancelAt) {
            ASSERT_EQ(logic.flashState(), *c.cancelAt);
            EXPECT_TRUE(logic.cancel());
        }
        EXPECT_TRUE(host.closed);
        EXPECT_EQ(host.saves, c.saves);
        EXPECT_EQ(boxTexts().find(question) != std::string::npos, c.saves > 0) << boxTexts();
        EXPECT_EQ(portPrimary().GetWorkingBaudRate(), 9600);
    }
}

TEST_F(FlashTest, ASilentLoaderEndsEachStepWithItsMessage) {
    loader.silent = true;
    boxes.queueAnswer(MsgResult::Ok);
    boxes.queueAnswer(MsgResult::Cancel);
    start(VersionRead());
    EXPECT_EQ(run(), 1 + 4);
    EXPECT_EQ(boxes.shown().at(0).text, "Modem not responding with Boot Information!");
    EXPECT_EQ(host.testNumber, 3);
}

TEST_F(FlashTest, VersionReadShowsTheLoadersVersionAndWaitsForTheRestart) {
    loader.bannerLine = "Bootloader v1.5.2 Jan";
    start(VersionRead());
    run();
    EXPECT_EQ(logic.flashState(), FlashState::Idle);
    EXPECT_FALSE(host.closed);
    EXPECT_TRUE(host.okEnabled);
    EXPECT_EQ(host.labelProgram, "Bootloader V1.05.02 Jan");
    EXPECT_EQ(loader.resets, 1);
    EXPECT_EQ(boxTexts(), "");
}

// The version read stays where it is once its wait for the restart ran out: a restart that comes
// late still shows the version and lets OK start again.
TEST_F(FlashTest, ALateRestartStillEndsTheVersionRead) {
    loader.restarts = false;
    start(VersionRead());
    run();
    EXPECT_EQ(boxTexts(),
              "Modem did NOT Respond with Restart.\r\nMake sure Serial Cable is Connected to Correct Port.|");
    ASSERT_EQ(logic.flashState(), FlashState::RestartAwaited);
    EXPECT_FALSE(host.okEnabled);
    DmpMessage restart;
    restart.opCode = kRestartOpcode;
    logic.rxDmpData(restart);
    EXPECT_EQ(logic.flashState(), FlashState::Idle);
    EXPECT_TRUE(host.okEnabled);
    EXPECT_EQ(host.labelProgram.rfind("Bootloader V", 0), 0u) << host.labelProgram;
}

// A reply that comes while a step's failure box is open is too late: the user's answer decides
// what follows, and the run does not move on underneath the box.
TEST_F(FlashTest, AReplyWhileTheFailureBoxIsOpenMovesNothing) {
    loader.silent = true;
    std::vector<std::string> shown;
    SetMessageBoxHandler([&](const MsgBoxRequest& request) {
        shown.push_back(request.text);
        if (shown.size() == 1) logic.rxRawData("Bootloader v1.05 OK\r\n>");
        return request.buttons == MsgButtons::OkCancel ? MsgResult::Cancel : MsgResult::Ok;
    });
    start(VersionRead());
    run();
    SetMessageBoxHandler([](const MsgBoxRequest& request) { return DefaultAnswer(request); });
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Modem not responding with Boot Information!",
                                        "Do you want to try to Program the Flash Again? (Recommended)?"}));
    EXPECT_EQ(host.labelBootInfo, "");
    EXPECT_EQ(std::count(host.sent.begin(), host.sent.end(), std::string(kResetRequest)), 0);
    EXPECT_TRUE(host.closed);
}

}  // namespace tgx::test
