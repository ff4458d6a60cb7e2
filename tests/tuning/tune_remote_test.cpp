// The Tune Radio window driven over the remote-control link: which commands a text holds and the
// number its answers carry, and a peer on the real local service starting a run and pressing OK.
#include "core/modes.h"
#include "platform/dde.h"
#include "simmodem/testmode.h"
#include "transfer/query_fixture.h"
#include "tuning/formtune.h"
#include "tuning/remotetexts.h"
#include "tuning/tuneremote.h"

namespace tgx::test {

TEST(TuneRemoteTexts, EveryCommandCountsBeforeAnyRunsAndPast98TheCountStartsAgain) {
    using C = TuneRemoteCommand;
    struct Case {
        const char* text;
        int16_t before;
        std::vector<C> commands;
        std::vector<std::string> answers;
        int16_t after;
    };
    const Case cases[] = {
        {"START ", 0, {C::Start}, {"OK Start1"}, 1},
        {"START OK ", 0, {C::Start, C::Ok}, {"OK Start2", "OK OK2"}, 2},
        // The order is the window's, not the text's; a repeated key runs once.
        {"PGDN PGUP OK START START ",
         5,
         {C::Start, C::Ok, C::PageUp, C::PageDown},
         {"OK Start9", "OK OK9", "OK PgUp9", "OK PgDn9"},
         9},
        {"PGUP ", 97, {C::PageUp}, {"OK PgUp98"}, 98},
        {"PGDN ", 98, {C::PageDown}, {"OK PgDn99"}, 1},
        {"START OK PGUP PGDN ",
         98,
         {C::Start, C::Ok, C::PageUp, C::PageDown},
         {"OK Start102", "OK OK102", "OK PgUp102", "OK PgDn102"},
         1},
        // Keys are matched case-sensitively; a text without one is neither run nor counted.
        {"start ok pgup ", 3, {}, {}, 3},
        {"App=TalvoraGX Topic=Tune Item=labelDdeSrc ", 3, {}, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TuneRemotePlan plan = PlanTuneRemoteCommands(c.text, c.before);
        std::vector<C> commands;
        std::vector<std::string> answers;
        for (const TuneRemoteStep& s : plan.steps) {
            commands.push_back(s.command);
            answers.push_back(s.answer);
        }
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(plan.countAfter, c.after);
    }
}

class TuneRemoteTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        platform::SetDdeFolderForTests(scratch.path("dde"));
        // No time-out of the service is under test here: it fires only where the other end is
        // gone, never because a busy machine kept this process waiting.
        platform::SetDdeTimeoutForTests(kEventLimitMs);
        modem.prefer("testmode");
        peerSource.setItem("cmd", "");
        ASSERT_TRUE(peerSource.offer()) << peerSource.error();
        answers.onData = [this](const std::string&, const std::string& value) { received.push_back(value); };
    }
    void TearDown() override {
        answers.close();
        peerSource.withdraw();
        platform::SetDdeFolderForTests("");
        platform::SetDdeTimeoutForTests(0);
        QueryTest::TearDown();
    }
    formTune* window() {
        auto* w = static_cast<TuneWindow*>(tool(WindowId::formTune));
        return w ? w->window() : nullptr;
    }
    void openWindow() {
        main->RunCommand("menuTestTune");
        ASSERT_TRUE(window() && window()->loaded());
        settle();
    }
    // The peer links to the window's answers and tells it where to link back.
    void handshake() {
        ASSERT_TRUE(answers.linkAutomatic(platform::kDdeApplicationName, kTuneTopic, kRemoteSourceItem));
        answers.execute("App=TestPeer Topic=Bench Item=cmd");
        ASSERT_TRUE(runEventsUntil(
            [&] { return window()->link.linked() && peerSource.conversationCount() > 0; }, 8000));
        ASSERT_TRUE(
            runEventsUntil([&] { return answers.state() == platform::DdeClient::State::Connected; }, 8000));
        // The link back delivers the item's current value (empty) once; a text executed before it
        // arrives would be overwritten by it.
        ASSERT_TRUE(runEventsUntil([&] { return window()->link.destinationText.empty(); }, 8000));
    }
    // The peer writes a text and waits for `count` answers to it; a text repeated is preceded by an
    // empty one, so the window sees it change.
    bool command(const std::string& text, size_t count = 1) {
        const size_t before = received.size();
        if (text == lastCommand) peerSource.setItem("cmd", "");
        lastCommand = text;
        peerSource.setItem("cmd", text);
        return runEventsUntil([&] { return received.size() >= before + count; }, 1500);
    }

    ScratchDir scratch;
    platform::DdeSource peerSource{"Bench", "TestPeer"};
    platform::DdeClient answers;
    std::vector<std::string> received;
    std::string lastCommand;
};

TEST_F(TuneRemoteTest, APeerStartsTheRunAndPressesOkWithOneCountForBoth) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(handshake());
    EXPECT_EQ(window()->link.statusText, "App=TestPeer Topic=Bench Item=cmd");
    EXPECT_EQ(window()->labelTest->text(), "App=TestPeer Topic=Bench Item=cmd");

    // Page Up on the connect screen trims nothing and is answered all the same.
    ASSERT_TRUE(command("PGUP"));
    EXPECT_EQ(received.back(), "OK PgUp1");
    EXPECT_EQ(StepNumber(window()->logic.tuneStep), 0);

    ASSERT_TRUE(command("START OK", 2));
    EXPECT_EQ(std::vector<std::string>(received.end() - 2, received.end()),
              (std::vector<std::string>{"OK Start3", "OK OK3"}));
    EXPECT_EQ(StepNumber(window()->logic.tuneStep), 1) << "Start fetches the modem's parameters";
}

// OK runs before the Page key of the same text: it moves to the warp trim that the key then raises.
TEST_F(TuneRemoteTest, APeerWalksTheRunToATrimAndRaisesIt) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_NO_FATAL_FAILURE(handshake());
    formTune& w = *window();
    ASSERT_TRUE(command("START"));
    ASSERT_TRUE(
        runEventsUntil([&] { return StepNumber(w.logic.tuneStep) == 2 && w.logic.protocol.idle(); }, 8000));
    if (ToolWindow* dac = tool(WindowId::formDacVals)) dac->unload();
    // The TCXO hook-up, its frequency screen, then the warp hook-up.
    for (int32_t step : {3, 4, 5}) {
        ASSERT_TRUE(command("OK"));
        ASSERT_TRUE(runEventsUntil([&] { return w.logic.protocol.idle(); }, 8000));
        settle();
        ASSERT_EQ(StepNumber(w.logic.tuneStep), step);
    }
    const int16_t warp = w.logic.tuneRecord().FreqWarpAdj;
    ASSERT_TRUE(command("PGUP OK", 2));
    EXPECT_EQ(std::vector<std::string>(received.end() - 2, received.end()),
              (std::vector<std::string>{"OK OK6", "OK PgUp6"}));
    EXPECT_EQ(StepNumber(w.logic.tuneStep), 6);
    EXPECT_EQ(w.logic.tuneRecord().FreqWarpAdj, warp + 1);
    ASSERT_TRUE(runEventsUntil([&] { return w.logic.protocol.idle(); }, 8000));
    settle();
    ASSERT_TRUE(command("PGDN"));
    EXPECT_EQ(received.back(), "OK PgDn7");
    EXPECT_EQ(w.logic.tuneRecord().FreqWarpAdj, warp);
    EXPECT_EQ(w.labelDdeSrc->text(), "OK PgDn7");
}

}  // namespace tgx::test
