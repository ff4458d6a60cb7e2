// Requests whose send the serial line refuses, in every window that starts them: the port says why in
// its one box and the request ends at once; the window then ends its run on its own failure path
// (closes, or is idle again with no time-out running) instead of waiting for an answer that cannot
// come. The modem sits on the primary port's fake serial control, whose writes fail from the step
// each case names.
#include <QPushButton>
#include <QTimer>

#include "benchtest/formtestleds.h"
#include "controls/numfield/spinval.h"
#include "diagnostics/formoffline.h"
#include "programming/flash_fixture.h"
#include "programming/formprogflash.h"
#include "simmodem/diagnostics.h"
#include "transfer/formlistrequest.h"
#include "transfer/formmemread.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/formverreqst.h"
#include "transfer/query_fixture.h"

namespace tgx::test {

namespace {

constexpr char kRefusedBox[] = "Could Not Send Data For Com Port 1\r\nWrite failed|";
constexpr char kRetryQuestion[] = "Do you want to try to Program the Flash Again? (Recommended)?|";
constexpr char kSaveOffer[] =
    "The Programmable Parameters may be lost in the Modem.\r\nDo you want to save the Parameters for a "
    "later attempt?|";

template <typename Entry>
auto* FormOf(ToolWindow* w) {
    auto* e = dynamic_cast<Entry*>(w);
    return e ? e->window() : nullptr;
}

}  // namespace

class RefusedSendTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        firmwareFileName = WriteScratch(dir, "refused_fw.bin", FirmwareFile());
        bootFileName = WriteScratch(dir, "refused_boot.bin", BootFile());
        loader.setDsr = [this](bool on) { serialPrimary->dsrLine = on; };
    }
    void TearDown() override {
        QueryTest::TearDown();
        productionFlag = engineeringFlag = false;
        currentParms = workingParms = RadioParms{};
    }
    formProgFlash* flash() { return FormOf<ProgFlashWindow>(tool(WindowId::formProgFlash)); }
    bool loaded(WindowId id) { return tool(id) && tool(id)->loaded(); }

    // Runs the program, switching the modem's power whenever the flash window asks for it, until
    // `reached`; from then on the line refuses every write.
    ::testing::AssertionResult refuseFrom(const std::function<bool()>& reached, int ms = 20000) {
        const bool ok = runEventsUntil(
            [&] {
                if (formProgFlash* w = flash(); w && w->loaded()) {
                    const FlashState s = w->logic.flashState();
                    if (s == FlashState::PowerOffAwaited && loader.powered()) loader.powerOff();
                    if (s == FlashState::PowerOnAwaited && !loader.powered()) loader.powerOn();
                }
                if (!reached()) return false;
                serialPrimary->failWrites = true;
                return true;
            },
            ms);
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the step was not reached: " << boxTexts();
    }
    // A flash job from its menu, started with OK, its writes refused from `step` on (and after
    // `blocks` blocks were written).
    ::testing::AssertionResult flashRefusedAt(const char* command, FlashState step, int blocks = 0) {
        main->RunCommand(command);
        if (!flash()) return ::testing::AssertionFailure() << "no flash window: " << boxTexts();
        flash()->buttonOk_Click();
        return refuseFrom([&, step, blocks] {
            return flash() && flash()->logic.flashState() == step && loader.blocksWritten >= blocks;
        });
    }
    // The same, its writes refused from the one after the statistics that follow the last block:
    // the reset. The reply to the statistics comes before the test could look in between.
    ::testing::AssertionResult flashResetRefused(const char* command) {
        const auto toModem = serialPrimary->responder;
        serialPrimary->responder = [this, toModem](std::string_view written) {
            std::string reply = toModem(written);
            if (written == kStatsRequest && loader.blocksWritten > 0) serialPrimary->failWrites = true;
            return reply;
        };
        main->RunCommand(command);
        if (!flash()) return ::testing::AssertionFailure() << "no flash window: " << boxTexts();
        flash()->buttonOk_Click();
        const auto refused = refuseFrom([this] { return serialPrimary->failWrites; });
        serialPrimary->responder = toModem;
        return refused;
    }

    SimBootLoader loader{modem};
};

// Each window, the step whose send is refused, the boxes its run ends with, and what "ended" is for
// it. A run that sat waiting instead would keep its window open (or busy) past the wait.
TEST_F(RefusedSendTest, EveryWindowEndsItsRunWhenTheLineRefusesASend) {
    struct Case {
        const char* name;
        std::function<::testing::AssertionResult()> run;  // opens the window and starts its run
        std::string boxes;
        std::function<bool()> ended;
    };
    const auto flashClosed = [this] { return !loaded(WindowId::formProgFlash); };
    const std::string noRestart =
        "Modem did NOT Respond with Restart.\r\nMake sure Serial Cable is Connected to Correct Port.|";
    const std::vector<Case> cases = {
        {"version request",
         [&] {
             serialPrimary->failWrites = true;
             main->RunCommand("menuEditVersion");
             return ::testing::AssertionSuccess();
         },
         kRefusedBox, [this] { return !loaded(WindowId::formVerReqst); }},
        {"list request",
         [&] {
             main->RunCommand("menuEditListInfo");
             auto* w = FormOf<ListRequestWindow>(tool(WindowId::formListRequest));
             if (!w) return ::testing::AssertionFailure() << "no list window";
             serialPrimary->failWrites = true;
             w->buttonOk->click();
             return ::testing::AssertionSuccess();
         },
         kRefusedBox, [this] { return !loaded(WindowId::formListRequest); }},
        {"parameter read",
         [&] {
             serialPrimary->failWrites = true;
             main->RunCommand("Read");
             return ::testing::AssertionSuccess();
         },
         kRefusedBox, [this] { return !loaded(WindowId::formParmsRdWr); }},
        {"memory read",
         [&] {
             engineeringFlag = true;
             main->RunCommand("menuEngReadMem");
             auto* w = FormOf<MemReadWindow>(tool(WindowId::formMemRead));
             if (!w) return ::testing::AssertionFailure() << "no memory window";
             serialPrimary->failWrites = true;
             w->textAddress->setText("1A2B");
             w->buttonRead->click();
             return ::testing::AssertionSuccess();
         },
         kRefusedBox,
         [this] {
             auto* w = FormOf<MemReadWindow>(tool(WindowId::formMemRead));
             return w && w->logic.requestState() == MemReadLogic::Idle && !w->timerResponse->isActive();
         }},
        // The level reading the window polls by itself while idle.
        {"offline diagnostics",
         [&] {
             main->RunCommand("menuUtilsOffLineDiags");
             return refuseFrom([&] {
                 formOffLine* w = FormOf<OfflineWindow>(tool(WindowId::formOffLine));
                 return w && w->logic.parmsRequested() && w->logic.requestState() == kOffIdle &&
                        !loaded(WindowId::formParmsGetCurrent);
             });
         },
         kRefusedBox,
         [this] {
             formOffLine* w = FormOf<OfflineWindow>(tool(WindowId::formOffLine));
             return w && !boxes.shown().empty() && w->logic.requestState() == kOffIdle &&
                    !w->timerResponse->isActive();
         }},
        // A line that refuses one step of the sweep would refuse all of them: the sweep stops after
        // the one box instead of trying again ten times a second.
        {"LED sweep",
         [&] {
             productionFlag = true;
             main->RunCommand("menuTestLEDs");
             auto* w = FormOf<TestLedsWindow>(tool(WindowId::formTestLEDs));
             if (!w) return ::testing::AssertionFailure() << "no LED window";
             w->Form_Activate();
             w->buttonLedStart->click();
             // Between two steps, the reply to the second taken (and acknowledged): the port's
             // acknowledgement is no step of the sweep.
             return refuseFrom([&] { return modem.commands.size() >= 2 && !w->logic.busy(); });
         },
         kRefusedBox,
         [this] {
             auto* w = FormOf<TestLedsWindow>(tool(WindowId::formTestLEDs));
             return w && !boxes.shown().empty() && !w->timerTestLed->isActive() && !w->logic.busy();
         }},
        {"flash wake-up",
         [&] {
             boxes.queueAnswer(MsgResult::Ok);
             boxes.queueAnswer(MsgResult::Ok);
             boxes.queueAnswer(MsgResult::Cancel);  // no second try
             return flashRefusedAt("menuProgramReadBootCodeVer", FlashState::WakeUpDue);
         },
         std::string(kRefusedBox) + "Modem not responding with Boot Information!|" + kRetryQuestion,
         flashClosed},
        {"flash statistics", [&] { return flashRefusedAt("menuEngEraseParameters", FlashState::StatsDue); },
         std::string(kRefusedBox) + "Modem not responding with Statistics!|", flashClosed},
        {"flash erase", [&] { return flashRefusedAt("menuEngEraseParameters", FlashState::EraseDue); },
         std::string(kRefusedBox) + "Modem not responding to Erase Parameters!|", flashClosed},
        {"flash block",
         [&] {
             for (MsgResult a : {MsgResult::Ok, MsgResult::Ok, MsgResult::Cancel, MsgResult::No})
                 boxes.queueAnswer(a);
             return flashRefusedAt("menuProgramFirmware", FlashState::BlockAckAwaited, 3);
         },
         std::string(kRefusedBox) + "Modem not responding to Program!|" + kRetryQuestion + kSaveOffer,
         flashClosed},
        {"flash reset after the firmware",
         [&] {
             for (MsgResult a : {MsgResult::Ok, MsgResult::Ok, MsgResult::Cancel, MsgResult::No})
                 boxes.queueAnswer(a);
             return flashResetRefused("menuProgramFirmware");
         },
         std::string(kRefusedBox) + noRestart + kRetryQuestion + kSaveOffer, flashClosed},
        {"flash reset after the boot code",
         [&] {
             productionFlag = true;
             // The menu's question first.
             for (MsgResult a :
                  {MsgResult::Ok, MsgResult::Ok, MsgResult::Ok, MsgResult::Cancel, MsgResult::No})
                 boxes.queueAnswer(a);
             return flashResetRefused("menuProgramBootCode");
         },
         "Programming Boot Code requires ReProgramming the Firmware!\r\nMake sure both Files are "
         "Selected.\r\nDo you want to Continue?|" +
             std::string(kRefusedBox) + noRestart + kRetryQuestion + kSaveOffer,
         flashClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.run());
        EXPECT_TRUE(runEventsUntil(c.ended, 5000)) << boxTexts();
        // Nothing more comes of the refused step: the run has ended and nothing of it runs on, so
        // only what was already posted could still show something.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_TRUE(c.ended());
        for (const auto& entry : ToolWindowTable())
            if (ToolWindow* w = tool(entry.id); w && w->loaded()) w->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        serialPrimary->failWrites = false;
        productionFlag = engineeringFlag = false;
        // The modem is brought back out of its boot loader for the next case.
        modem.rawReceiver = nullptr;
        modem.restartFromSaved();
        loader.blocksWritten = 0;
        modem.commands.clear();
        boxes.clear();
    }
}

}  // namespace tgx::test
