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

INSTANTIATE_TEST_SUITE_P(Takes, LineHoldTest, ::testing::ValuesIn(AllHoldCases()), [](const auto& info) {
    return std::string(Of(info.param.asker).name) + "Under" + Of(info.param.holder).name +
           (info.param.order == Order::AskerFirst ? "AskerFirst" : "HolderFirst");
});

}  // namespace tgx::test
