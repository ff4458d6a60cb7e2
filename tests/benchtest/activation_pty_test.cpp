// A keyed test-mode window as the person moves it about the client area, end to end with the
// simulated modem: each time it comes to the front it enters test mode again and keys its own
// transmitter again on the retuned deck, once for each coming; made an icon it sends nothing of that.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <tuple>

#include "benchtest/benchadjust.h"
#include "benchtest/formengtest.h"
#include "benchtest/formprodtest.h"
#include "core/modes.h"
#include "testmode/lostline_fixture.h"
#include "tuning/formprogpwr.h"
#include "windowbase/frontwindow.h"

namespace tgx::test {

namespace {

struct KeyedWindow {
    const char* name;
    WindowId id;
    bool* mode;  // the mode flag its menu wants
    const TestModeProtocol* (*protocol)(ToolWindow*);
    void (*key)(ToolWindow*);  // the person's key
    const char* entry;         // the command each entry into test mode starts with
};

template <typename Entry>
const TestModeProtocol* BenchProtocol(ToolWindow* tool) {
    auto* w = static_cast<Entry*>(tool)->window();
    return w ? &w->engine.protocol : nullptr;
}
template <typename Entry>
void PressF5(ToolWindow* tool) {
    static_cast<Entry*>(tool)->window()->Form_KeyDown(kKeyF5, 0);
}
const TestModeProtocol* PowerProtocol(ToolWindow* tool) {
    auto* w = static_cast<ProgPwrWindow*>(tool)->window();
    return w ? &w->logic.protocol : nullptr;
}
void PressOk(ToolWindow* tool) {
    static_cast<ProgPwrWindow*>(tool)->window()->buttonOk->click();
}

const KeyedWindow kKeyedWindows[] = {
    {"EngineerTest", WindowId::formEngTest, &engineeringFlag, &BenchProtocol<EngTestWindow>,
     &PressF5<EngTestWindow>, "ONTP"},
    {"ProductionTest", WindowId::formProdTest, &productionFlag, &BenchProtocol<ProdTestWindow>,
     &PressF5<ProdTestWindow>, "ONTP"},
    // Its test mode is the production window's; each coming to the front reloads its deck.
    {"PowerCalibration", WindowId::formProgPwr, &engineeringFlag, &PowerProtocol, &PressOk,
     "TJDECK00SET 00:"},
};

// How the window leaves the front and comes back, by the person's hand.
enum class Move {
    Minimised,
    MinimisedTheOnlyWindow,
    RestoredFromTheWindowList,
    ClickedBackAfterAnother,
    AnotherClosedInFront
};
const char* NameOf(Move m) {
    switch (m) {
        case Move::Minimised:
            return "Minimised";
        case Move::MinimisedTheOnlyWindow:
            return "MinimisedTheOnlyWindow";
        case Move::RestoredFromTheWindowList:
            return "RestoredFromTheWindowList";
        case Move::ClickedBackAfterAnother:
            return "ClickedBackAfterAnother";
        case Move::AnotherClosedInFront:
            return "AnotherClosedInFront";
    }
    return "";
}

}  // namespace

class KeyedActivationTest : public TestModeLostLineTest,
                            public ::testing::WithParamInterface<std::tuple<KeyedWindow, Move>> {};

// Every coming to the front is one entry (the Part's: test mode again, the deck, and the keying the
// window had), never two; becoming an icon is no coming to the front and sends none of it.
TEST_P(KeyedActivationTest, EachComingToTheFrontEntersOnceAndAnIconSendsNothing) {
    const auto& [w, move] = GetParam();
    *w.mode = true;
    testMode().testMode = true;  // the calibration's test run is its opener's
    // A window that only listens, to take the front.
    main->RunCommand("menuUtilsTextPrimary");
    QMdiArea* area = main->mdiArea();
    QMdiSubWindow* terminal = area->activeSubWindow();
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(main->showOrFocus(w.id, WindowOptions{}));
    QMdiSubWindow* sub = area->activeSubWindow();
    ASSERT_NE(sub, terminal);
    const TestModeProtocol* protocol = w.protocol(tool(w.id));
    ASSERT_TRUE(protocol);
    auto idle = [&] { return protocol->idle() && modem->pendingReplies() == 0; };
    ASSERT_TRUE(runEventsUntil([&] { return !testMode().testHeader.empty() && idle(); }, kEndToEndLimitMs))
        << boxTexts();
    if (move == Move::MinimisedTheOnlyWindow) {
        terminal->close();
        ASSERT_TRUE(runEventsUntil([&] { return area->subWindowList().size() == 1; }, 5000));
    }
    w.key(tool(w.id));
    ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && idle(); }, 20000)) << boxTexts();

    // The window leaves the front, and the modem's hearing is counted from there.
    modem->commands.clear();
    const bool icon = move == Move::Minimised || move == Move::MinimisedTheOnlyWindow;
    if (icon || move == Move::RestoredFromTheWindowList) {
        sub->showMinimized();
    } else {
        main->RunCommand("menuUtilsHexPrimary");
        ASSERT_NE(area->activeSubWindow(), sub);
    }
    ASSERT_TRUE(runEventsUntil(
        [&] { return (move == Move::MinimisedTheOnlyWindow || area->activeSubWindow() != sub) && idle(); },
        5000));
    const auto& heard = modem->commands;
    const auto count = [&](const std::string& prefix) {
        return std::count_if(heard.begin(), heard.end(),
                             [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
    };
    if (move == Move::RestoredFromTheWindowList) BringToFront(sub);
    if (move == Move::ClickedBackAfterAnother) area->setActiveSubWindow(sub);
    if (move == Move::AnotherClosedInFront) area->activeSubWindow()->close();
    if (!icon) {
        ASSERT_TRUE(runEventsUntil([&] { return area->activeSubWindow() == sub; }, 5000));
    }

    // Polls heard after whatever the move started: a second entry would have come before them.
    const auto polls = [&] {
        return std::count_if(heard.begin(), heard.end(),
                             [](const std::string& s) { return s.rfind("GET", 0) == 0 || s == "DIAG"; });
    };
    const bool comesBack = !icon;
    ASSERT_TRUE(
        runEventsUntil([&] { return (!comesBack || count(w.entry) > 0) && polls() >= 3 && idle(); }, 20000))
        << testing::PrintToString(heard);
    EXPECT_EQ(count(w.entry), comesBack ? 1 : 0) << testing::PrintToString(heard);
    EXPECT_EQ(count("TXON"), comesBack ? 1 : 0)
        << "keyed again on the new deck, once for each coming: " << testing::PrintToString(heard);
    EXPECT_TRUE(testMode().keyed);
    EXPECT_TRUE(protocol->txOn());
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, KeyedActivationTest,
                         ::testing::Combine(::testing::ValuesIn(kKeyedWindows),
                                            ::testing::Values(Move::Minimised, Move::MinimisedTheOnlyWindow,
                                                              Move::RestoredFromTheWindowList,
                                                              Move::ClickedBackAfterAnother,
                                                              Move::AnotherClosedInFront)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    NameOf(std::get<1>(info.param));
                         });

}  // namespace tgx::test
