// The cable pulled under a flash run: the simulated modem on a pseudo-terminal that the settings
// file's COM mapping reaches through a link, which goes with the modem. Whatever step the run is at,
// it ends by itself once the port has told the loss: its window closes rather than waiting for ever
// for a power cycle or an answer that cannot come. Only the parameters the run's factory defaults
// cleared in the modem are offered to be saved; a run that had cleared nothing says nothing more.
#include <QPushButton>

#include "flash_fixture.h"
#include "programming/formprogflash.h"
#include "shell/shell_plug_fixture.h"
#include "transfer/formparmsgetcurrent.h"
#include "windowclock.h"

namespace tgx::test {

namespace {

constexpr char kSaveQuestion[] =
    "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for a "
    "later attempt?";

struct LostCase {
    const char* name;
    const char* command;
    const char* stallAt;  // the modem answers nothing from this request on; nullptr: it answers all
    FlashState pulledAt;  // the run's step when the cable is pulled
    bool asksToSave;
};

void PrintTo(const LostCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class FlashLostLineTest : public ShellPlugTest, public ::testing::WithParamInterface<LostCase> {
  protected:
    void SetUp() override {
        ShellPlugTest::SetUp();
        firmwareFileName = WriteScratch(dir, "flash_lost_fw.bin", FirmwareFile());
    }
    formProgFlash* flash() {
        auto* entry = dynamic_cast<ProgFlashWindow*>(main->windows().get(WindowId::formProgFlash));
        return entry && entry->window() && entry->window()->loaded() ? entry->window() : nullptr;
    }
};

TEST_P(FlashLostLineTest, TheRunEndsByItselfAndAsksOnlyWhatTheModemLost) {
    const LostCase& c = GetParam();
    if (c.stallAt) {
        modem->faultFromCommand = c.stallAt;
        modem->faultFrom = SimModem::Fault::Silent;
    }
    main->RunCommand(c.command);
    ASSERT_TRUE(flash());
    flash()->buttonOk->click();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return flash() && flash()->logic.flashState() == c.pulledAt &&
                   (!c.stallAt || modem->fault == SimModem::Fault::Silent);
        },
        20000))
        << BoxTexts(boxes);
    ASSERT_TRUE(boxes.shown().empty()) << BoxTexts(boxes);

    boxes.queueAnswer(MsgResult::Ok);  // the port's box
    boxes.queueAnswer(MsgResult::No);  // no save
    // From the pull on the windows' own clocks stand still: no time-out of the run or of its step
    // windows can end it, only the port's notice of the loss, which its tick (or its read) gives.
    HeldTimers windowClocks{ToolWindowTimer};
    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); })) << "the port never told the loss";
    EXPECT_EQ(boxes.shown()[0].text.rfind("Lost Com Port 1\r\n", 0), 0u) << BoxTexts(boxes);
    // The run ended with the notice: by the time the port's notice has been handled, its window is gone.
    EXPECT_FALSE(flash()) << "the run outlived the notice of its loss: " << BoxTexts(boxes);
    std::string after;
    for (size_t i = 1; i < boxes.shown().size(); ++i) after += boxes.shown()[i].text + "|";
    EXPECT_EQ(after, c.asksToSave ? std::string(kSaveQuestion) + "|" : std::string());
    // Nothing is left to end later: a step window still reading ends on its own notice of the loss,
    // its next tick, and no box comes of it or of a time-out.
    const size_t told = boxes.shown().size();
    auto* fetch = dynamic_cast<ParmsGetCurrentWindow*>(main->windows().get(WindowId::formParmsGetCurrent));
    if (fetch && fetch->loaded()) {
        ASSERT_TRUE(windowClocks.fire(fetch->window()->timerResponse)) << "the fetch waits on nothing";
        EXPECT_FALSE(fetch->loaded()) << "the fetch outlived the notice of its loss";
    }
    EXPECT_EQ(boxes.shown().size(), told) << BoxTexts(boxes);
}

INSTANTIATE_TEST_SUITE_P(
    , FlashLostLineTest,
    ::testing::Values(
        // The factory defaults cleared the modem's parameters before the power prompt.
        LostCase{"ProgramFirmwareAtThePowerPrompt", "menuProgramFirmware", nullptr,
                 FlashState::PowerOffAwaited, true},
        // Nothing was written: the read of the parameters ends with the run, without its question.
        LostCase{"ProgramFirmwareWhileTheParametersAreRead", "menuProgramFirmware", "DEV01NOVPARD",
                 FlashState::ReadingParms, false},
        // The version read sends nothing before the power cycle.
        LostCase{"ReadBootCodeVersionAtThePowerPrompt", "menuProgramReadBootCodeVer", nullptr,
                 FlashState::PowerOffAwaited, false}),
    [](const ::testing::TestParamInfo<LostCase>& info) { return std::string(info.param.name); });

}  // namespace tgx::test
