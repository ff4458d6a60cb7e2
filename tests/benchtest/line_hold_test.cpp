// A run takes its hold on the line before it shows or sends anything, and a take that is refused
// changes nothing: with one run holding the primary line (test mode, a keyed transmitter, an LED
// sweep, a flash in the middle of its blocks), another window's key press (Offline Diagnostics' F5, the User
// Test's F5, the LED test's Start) or test-mode entry sends nothing, shows nothing new and is told in one box
// naming the holder, whichever window was opened first; the holder keeps the line. Through the main window's
// menus with the simulated modem on the primary port.
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QtTest/QTest>

#include "benchtest/formengtest.h"
#include "benchtest/formtestleds.h"
#include "benchtest/formusertest.h"
#include "core/modes.h"
#include "diagnostics/formmicroscada.h"
#include "diagnostics/formoffline.h"
#include "programming/flash_fixture.h"
#include "programming/formprogflash.h"
#include "ptylink.h"
#include "simmodem/benchwindows.h"
#include "simmodem/testmode.h"
#include "transfer/query_fixture.h"
#include "windowclock.h"

namespace tgx::test {

namespace {

enum class Asker { OfflineF5, UserTestF5, LedStart, TestModeEntry };
enum class Holder { TestMode, KeyedUserTest, LedSweep, Flash };
enum class Order { AskerFirst, HolderFirst };

struct HoldCase {
    Asker asker;
    Holder holder;
    Order order;
};

// The name and the window of each asker and holder, in the order of their enums.
struct Who {
    const char* name;
    WindowId id;
};
const Who kAskers[] = {{"OfflineF5", WindowId::formOffLine},
                       {"UserTestF5", WindowId::formUserTest},
                       {"LedStart", WindowId::formTestLEDs},
                       {"TestModeEntry", WindowId::formEngTest}};
const Who kHolders[] = {{"TestMode", WindowId::formEngTest},
                        {"KeyedUserTest", WindowId::formUserTest},
                        {"LedSweep", WindowId::formTestLEDs},
                        {"Flash", WindowId::formProgFlash}};
const Who& Of(Asker a) {
    return kAskers[static_cast<size_t>(a)];
}
const Who& Of(Holder h) {
    return kHolders[static_cast<size_t>(h)];
}
WindowId IdOf(Asker a) {
    return Of(a).id;
}
WindowId IdOf(Holder h) {
    return Of(h).id;
}

// A block of the firmware's first bank, early in the transfer: the flash holder waits on its
// acknowledgement.
constexpr int kHeldBlock = 280 + 3;

// Every asker against every holder of another window, in both opening orders; an Engineer Test opened
// first would hold the line itself, so its entry is asked only under a holder.
std::vector<HoldCase> AllHoldCases() {
    std::vector<HoldCase> cases;
    for (Asker a : {Asker::OfflineF5, Asker::UserTestF5, Asker::LedStart, Asker::TestModeEntry})
        for (Holder h : {Holder::TestMode, Holder::KeyedUserTest, Holder::LedSweep, Holder::Flash})
            for (Order o : {Order::AskerFirst, Order::HolderFirst}) {
                if (IdOf(a) == IdOf(h)) continue;
                if (a == Asker::TestModeEntry && o == Order::AskerFirst) continue;
                cases.push_back({a, h, o});
            }
    return cases;
}

}  // namespace

class LineHoldTest : public QueryTest, public ::testing::WithParamInterface<HoldCase> {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        engineeringFlag = productionFlag = true;
        main->ApplyMenuGating();
        firmwareFileName = WriteScratch(dir, "line_hold_fw.bin", FirmwareFile());
        loader.setDsr = [this](bool on) { serialPrimary->dsrLine = on; };
    }
    void TearDown() override {
        engineeringFlag = productionFlag = false;
        QueryTest::TearDown();
    }
    template <typename Entry>
    auto* form(WindowId id) {
        auto* w = dynamic_cast<Entry*>(tool(id));
        return w && w->loaded() ? w->window() : nullptr;
    }
    formOffLine* offline() { return form<OfflineWindow>(WindowId::formOffLine); }
    formUserTest* userTest() { return form<UserTestWindow>(WindowId::formUserTest); }
    formTestLEDs* leds() { return form<TestLedsWindow>(WindowId::formTestLEDs); }
    formEngTest* engTest() { return form<EngTestWindow>(WindowId::formEngTest); }
    formProgFlash* flash() { return form<ProgFlashWindow>(WindowId::formProgFlash); }
    QWidget* widgetOf(WindowId id) {
        switch (id) {
            case WindowId::formOffLine:
                return offline();
            case WindowId::formUserTest:
                return userTest();
            case WindowId::formTestLEDs:
                return leds();
            case WindowId::formProgFlash:
                return flash();
            default:
                return engTest();
        }
    }
    // A window that read the modem as it opened has done so; nothing is on its way but the steps of a
    // sweep, which go on.
    bool settled(const std::function<bool()>& idle) {
        return runEventsUntil(
            [&] {
                const bool sweeping = leds() && leds()->logic.sweeping;
                return idle() && !tool(WindowId::formParmsGetCurrent)->loaded() &&
                       (sweeping || modem.pendingReplies() == 0);
            },
            8000);
    }
    bool sentSince(size_t mark, const std::string& prefix) const {
        for (size_t i = mark; i < modem.commands.size(); ++i)
            if (modem.commands[i].rfind(prefix, 0) == 0) return true;
        return false;
    }

    // The user test, opened and its channel selected.
    void openUserTest() {
        modem.prefer("userbench");
        main->RunCommand(openingCommand(Asker::UserTestF5));
        ASSERT_TRUE(userTest());
        ASSERT_TRUE(settled([&] {
            return userTest()->logic.parmsRequested &&
                   userTest()->logic.requestState() == UserTestState::Idle;
        })) << boxTexts();
    }

    static const char* openingCommand(Asker a) {
        switch (a) {
            case Asker::OfflineF5:
                return "menuUtilsOffLineDiags";
            case Asker::UserTestF5:
                return "menuUtilsUserTest";
            case Asker::LedStart:
                return "menuTestLEDs";
            case Asker::TestModeEntry:
                return "menuEngTest";
        }
        return "";
    }

    // The asking window, opened and settled before the holder's run where the order says so.
    void openAsker(Asker a) {
        switch (a) {
            case Asker::OfflineF5:
                modem.prefer("diagnostics");
                main->RunCommand(openingCommand(a));
                ASSERT_TRUE(offline());
                ASSERT_TRUE(settled([&] {
                    return offline()->logic.parmsRequested() && offline()->logic.requestState() == kOffIdle &&
                           !offline()->timerResponse->isActive();
                })) << boxTexts();
                break;
            case Asker::UserTestF5:
                ASSERT_NO_FATAL_FAILURE(openUserTest());
                break;
            case Asker::LedStart:
                main->RunCommand(openingCommand(a));
                ASSERT_TRUE(leds());
                ASSERT_TRUE(settled([&] { return !leds()->logic.busy(); }));
                break;
            case Asker::TestModeEntry:
                break;
        }
    }

    void startHolder(Holder h) {
        switch (h) {
            case Holder::TestMode:
                modem.prefer("testmode");
                main->RunCommand("menuEngTest");
                ASSERT_TRUE(engTest());
                ASSERT_TRUE(settled([&] {
                    return modem.group<TestModeCommands>()->testMode && engTest()->engine.protocol.idle();
                })) << boxTexts();
                break;
            case Holder::KeyedUserTest:
                ASSERT_NO_FATAL_FAILURE(openUserTest());
                userTest()->logic.transmitOn();
                ASSERT_TRUE(settled([&] {
                    return modem.group<BenchCommands>()->keyed() &&
                           userTest()->logic.requestState() == UserTestState::Idle;
                })) << boxTexts();
                break;
            case Holder::LedSweep: {
                main->RunCommand("menuTestLEDs");
                ASSERT_TRUE(leds());
                const size_t mark = modem.commands.size();
                leds()->buttonLedStart->click();
                ASSERT_TRUE(runEventsUntil([&] { return sentSince(mark, "LED"); }, 5000)) << boxTexts();
            } break;
            case Holder::Flash:
                // Held in the middle of its blocks: the loader keeps one block's acknowledgement back.
                loader.holdAckOf = kHeldBlock;
                main->RunCommand("menuProgramFirmware");
                ASSERT_TRUE(flash());
                flash()->buttonOk_Click();
                ASSERT_TRUE(runEventsUntil(
                    [&] {
                        const FlashState s = flash()->logic.flashState();
                        if (s == FlashState::PowerOffAwaited && loader.powered()) loader.powerOff();
                        if (s == FlashState::PowerOnAwaited && !loader.powered()) loader.powerOn();
                        return loader.ackHeld();
                    },
                    20000))
                    << boxTexts();
                break;
        }
        ASSERT_EQ(portPrimary().LineOwner(), widgetOf(IdOf(h))) << boxTexts();
    }

    // The holder's run ends, and its hold with it: a flash stopped in the middle of its blocks by its
    // close box (yes, stop; no save).
    void endHolder(Holder h) {
        if (h != Holder::Flash) return;
        boxes.queueAnswer(MsgResult::Yes);
        boxes.queueAnswer(MsgResult::No);
        ASSERT_TRUE(flash()->parentWidget()->close()) << boxTexts();
        EXPECT_EQ(portPrimary().LineOwner(), nullptr) << "the flash closed still holds the line";
    }

    SimBootLoader loader{modem};

    // What the asking window shows of its run; nothing where it did not open.
    std::string shownBy(Asker a) {
        if (!widgetOf(IdOf(a))) return "not open";
        switch (a) {
            case Asker::OfflineF5:
                return offline()->labelXcvrStatus->text().toStdString() +
                       (offline()->logic.txDisplayOn() ? " tx display" : "");
            case Asker::UserTestF5:
                return userTest()->labelXcvrStatus->text().toStdString() +
                       (userTest()->logic.txKeyed ? " keyed" : "");
            case Asker::LedStart:
                return std::string(leds()->logic.sweeping ? "sweeping" : "") +
                       (leds()->timerTestLed->isActive() ? " clock" : "");
            case Asker::TestModeEntry:
                return engTest() && engTest()->engine.protocol.testUnderWay() ? "in test mode" : "";
        }
        return "";
    }
};

TEST_P(LineHoldTest, ARefusedTakeSendsNothingShowsNothingAndNamesTheHolder) {
    const HoldCase c = GetParam();
    if (c.order == Order::AskerFirst) {
        ASSERT_NO_FATAL_FAILURE(openAsker(c.asker));
    }
    ASSERT_NO_FATAL_FAILURE(startHolder(c.holder));
    QWidget* holder = widgetOf(IdOf(c.holder));
    const std::string caption =
        qobject_cast<QMdiSubWindow*>(holder->parentWidget())->windowTitle().toStdString();
    const std::string refusal = "Must close " + caption + " before performing this operation.|";
    // The flash refuses the opening of any other window on its line: the asker's opening is its take.
    // Test-mode entry is asked as its window opens.
    const bool takenByOpening =
        c.order == Order::HolderFirst && (c.asker == Asker::TestModeEntry || c.holder == Holder::Flash);
    if (c.order == Order::HolderFirst && !takenByOpening) {
        ASSERT_NO_FATAL_FAILURE(openAsker(c.asker));
    } else if (c.order == Order::AskerFirst) {
        tool(IdOf(c.asker))->focus();
    }
    const size_t mark = modem.commands.size();
    boxes.clear();
    std::string before;
    if (takenByOpening) {
        // Opened in front while the holder's run goes on: refused as it opens, or its entry into test
        // mode is.
        main->RunCommand(openingCommand(c.asker));
    } else
        switch (c.asker) {
            case Asker::OfflineF5:
                before = shownBy(c.asker);
                offline()->keyF5();
                break;
            case Asker::UserTestF5:
                before = shownBy(c.asker);
                userTest()->logic.transmitOn();
                break;
            case Asker::LedStart:
                before = shownBy(c.asker);
                leds()->buttonLedStart->click();
                break;
            case Asker::TestModeEntry:
                break;
        }
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 5000)) << "the refusal was never told";
    EXPECT_EQ(boxTexts(), refusal) << "one box, naming the run that holds the line";
    if (!takenByOpening) {
        EXPECT_EQ(shownBy(c.asker), before) << "the refused window shows what it showed";
    } else if (c.holder == Holder::Flash) {
        EXPECT_EQ(shownBy(c.asker), "not open");
    } else {
        EXPECT_EQ(shownBy(c.asker), "");
    }
    for (const char* word : {"TXON", "LED", "ONTP", "DEV00SET 019", "TJDECK"}) {
        if ((c.holder == Holder::LedSweep && std::string(word) == "LED")) continue;
        EXPECT_FALSE(sentSince(mark, word))
            << word << " reached the modem: " << testing::PrintToString(modem.commands);
    }
    // Under the flash the modem listens as its boot loader, which would take any byte for a request.
    for (const std::string& request : loader.heardWhileHeld)
        EXPECT_EQ(request, "W" + std::to_string(kHeldBlock)) << "the loader heard the asker";
    EXPECT_EQ(loader.noise, 0);
    EXPECT_EQ(portPrimary().LineOwner(), holder) << "the holder keeps the line";
    ASSERT_NO_FATAL_FAILURE(endHolder(c.holder));
}

// A window the person brings forward under another run keeps the front while its own polls ask
// nothing (its read, refused under the run's hold, waits for the line to be free) without a word:
// the key typed next reaches that window, whose refusal is told, and never the holder's window, where
// F5 would key the transmitter.
TEST_F(LineHoldTest, AWindowBroughtForwardUnderARunKeepsTheFrontAndTheKeysTypedThere) {
    ASSERT_NO_FATAL_FAILURE(startHolder(Holder::TestMode));
    ASSERT_NO_FATAL_FAILURE(openUserTest());
    auto* userSub = qobject_cast<QMdiSubWindow*>(userTest()->parentWidget());
    ASSERT_TRUE(userSub);
    boxes.clear();
    main->mdiArea()->setActiveSubWindow(userSub);
    ASSERT_TRUE(runEventsUntil([&] { return main->mdiArea()->activeSubWindow() == userSub; }, 5000));
    // The user test's own polls go on under the run.
    const TimerTicks polls([](const QObject* t) {
        const auto* form = dynamic_cast<const formUserTest*>(t->parent());
        return form && t == form->timerDiagnostics;
    });
    ASSERT_TRUE(
        runEventsUntil([&] { return polls.count() >= 2 || main->mdiArea()->activeSubWindow() != userSub; },
                       kEndToEndLimitMs));
    EXPECT_TRUE(boxes.shown().empty()) << boxTexts();
    ASSERT_EQ(main->mdiArea()->activeSubWindow(), userSub) << "the run's window took the front untold";
    const size_t mark = modem.commands.size();
    main->activateWindow();
    ASSERT_TRUE(runEventsUntil([&] { return QApplication::focusWidget() != nullptr; }, 5000));
    ASSERT_TRUE(userSub->isAncestorOf(QApplication::focusWidget())) << "the keys went elsewhere";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 5000)) << "the refusal was never told";
    EXPECT_EQ(boxTexts(), "Must close " + engTest()->parentWidget()->windowTitle().toStdString() +
                              " before performing this operation.|");
    EXPECT_FALSE(sentSince(mark, "TXON")) << testing::PrintToString(modem.commands);
    EXPECT_FALSE(engTest()->engine.protocol.txOn());
}

// A press refused under another run's hold (the Engineer Test's test mode) is told once, in the box
// naming the run, sends nothing and leaves its window as it was: the User Test's channel picked from
// its list (the list and the frequencies still show the channel the modem is on) and its Program
// Selected Chan; the External I/O boxes of Offline Diagnostics and of Micro SCADA (each keeps its
// tick); Micro SCADA's Get Diags (the reading shown stays, and no reply is awaited).
TEST_F(LineHoldTest, ARefusedPressIsToldOnceSendsNothingAndLeavesItsWindowAsItWas) {
    struct Press {
        const char* name;
        WindowId window;
        std::function<std::string()> shown;  // what the window shows that the press would change
        std::function<void()> press;
    };
    const auto scada = [this] { return form<MicroScadaWindow>(WindowId::formMicroScada); };
    // Micro SCADA offers a box once its reading shows the line an output, and its activation under
    // the run shows the reading it has: the box is offered as the reading would.
    const auto offerAndClick = [](QCheckBox* box) {
        box->setEnabled(true);
        box->click();
    };
    const auto userTestShows = [this] {
        formUserTest* w = userTest();
        return std::to_string(w->comboSelectedChan->currentIndex()) + " " +
               w->textRxFreq->Text().toStdString() + " " + w->textTxFreq->Text().toStdString() +
               (w->logic.pendingSelect ? " select" : "") + (w->logic.pendingSave ? " save" : "");
    };
    const auto ticksOf = [](const QCheckBox* ext1, const QCheckBox* ext2) {
        return std::string(ext1->isChecked() ? "1" : "-") + (ext2->isChecked() ? "2" : "-");
    };
    const auto ticks = [&] { return ticksOf(offline()->checkExt1OutputOn, offline()->checkExt2OutputOn); };
    const auto scadaShows = [&] {
        return ticksOf(scada()->checkExt1OutputOn, scada()->checkExt2OutputOn) + " " +
               scada()->labelUnitId->text().toStdString() + " " + scada()->labelExt1->text().toStdString() +
               " " + scada()->labelExt2->text().toStdString() +
               (scada()->logic.requestState != 0 || scada()->timerResponse->isActive() ? " waiting" : "");
    };
    const Press presses[] = {
        {"UserTestChannelPick", WindowId::formUserTest, userTestShows,
         [this] { QTest::keyClick(userTest()->comboSelectedChan, Qt::Key_Down); }},
        {"UserTestProgramSelectedChan", WindowId::formUserTest, userTestShows,
         [this] { userTest()->buttonProgSelectedChan->click(); }},
        {"OfflineExt1", WindowId::formOffLine, ticks, [this] { offline()->checkExt1OutputOn->click(); }},
        {"OfflineExt2", WindowId::formOffLine, ticks, [this] { offline()->checkExt2OutputOn->click(); }},
        {"MicroScadaExt1", WindowId::formMicroScada, scadaShows,
         [&] { offerAndClick(scada()->checkExt1OutputOn); }},
        {"MicroScadaExt2", WindowId::formMicroScada, scadaShows,
         [&] { offerAndClick(scada()->checkExt2OutputOn); }},
        {"MicroScadaGetDiags", WindowId::formMicroScada, scadaShows,
         [&] { scada()->buttonDiagsRead->click(); }},
    };
    RadioParms record = ModemRecord();
    record.Device0Parms.externalIo = kExt1IsOutput | kExt2IsOutput;
    modem.loadRecord(record);
    ASSERT_NO_FATAL_FAILURE(openAsker(Asker::UserTestF5));
    ASSERT_NO_FATAL_FAILURE(openAsker(Asker::OfflineF5));
    ASSERT_TRUE(userTest()->comboSelectedChan->isEnabled()) << "the modem's record gives sixteen channels";
    // The record's lines are outputs; the boxes are offered once a reading shows the unit, which
    // the refusal comes before.
    main->RunCommand("menuEngMicroScada");
    ASSERT_TRUE(scada());
    ASSERT_TRUE(settled([&] {
        return scada()->logic.requestState == 0 && !scada()->timerResponse->isActive();
    })) << boxTexts();
    offline()->checkExt1OutputOn->setEnabled(true);
    offline()->checkExt2OutputOn->setEnabled(true);
    ASSERT_NO_FATAL_FAILURE(startHolder(Holder::TestMode));
    const std::string refusal = "Must close " + engTest()->parentWidget()->windowTitle().toStdString() +
                                " before performing this operation.|";
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        tool(p.window)->focus();
        // The window's own activation under the run is refused without a word, and leaves it idle.
        ASSERT_TRUE(settled([&] {
            switch (p.window) {
                case WindowId::formUserTest:
                    return userTest()->logic.requestState() == UserTestState::Idle;
                case WindowId::formMicroScada:
                    return scada()->logic.requestState == 0;
                default:
                    return offline()->logic.requestState() == kOffIdle;
            }
        }));
        boxes.clear();
        const size_t mark = modem.commands.size();
        const std::string before = p.shown();
        p.press();
        EXPECT_EQ(boxTexts(), refusal);
        EXPECT_EQ(p.shown(), before);
        for (const char* word : {"DEV00", "EXT", "DIAG"})
            EXPECT_FALSE(sentSince(mark, word)) << testing::PrintToString(modem.commands);
        EXPECT_EQ(portPrimary().LineOwner(), engTest());
    }
}

// A read of the modem refused under another run's hold changes nothing of the document: the mark of
// unsaved changes stays as it was, as under an open transfer window, and the modem's set is not
// taken from the document. Edit > Read Parameters, Read All Parameters and the toolbar's Read.
TEST_F(LineHoldTest, AReadRefusedUnderARunLeavesTheDocumentsMarksAsTheyWere) {
    ASSERT_NO_FATAL_FAILURE(startHolder(Holder::TestMode));
    const std::string refusal = "Must close " + engTest()->parentWidget()->windowTitle().toStdString() +
                                " before performing this operation.|";
    main->action("menuEditReadAll")->setEnabled(true);
    for (const char* command : {"menuEditReadParms", "menuEditReadAll", "Read"}) {
        SCOPED_TRACE(command);
        boxes.clear();
        main->dataChanged = false;
        workingParms.VersionInfo.comment = "document";
        currentParms.VersionInfo.comment = "modem";
        main->RunCommand(command);
        EXPECT_EQ(boxTexts(), refusal);
        EXPECT_FALSE(main->dataChanged);
        EXPECT_EQ(currentParms.VersionInfo.comment, "modem");
        EXPECT_FALSE(tool(WindowId::formParmsRdWr)->loaded());
    }
}

INSTANTIATE_TEST_SUITE_P(Takes, LineHoldTest, ::testing::ValuesIn(AllHoldCases()), [](const auto& info) {
    return std::string(Of(info.param.asker).name) + "Under" + Of(info.param.holder).name +
           (info.param.order == Order::AskerFirst ? "AskerFirst" : "HolderFirst");
});

}  // namespace tgx::test
