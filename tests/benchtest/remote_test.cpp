// The remote-control link of the Engineer Test window, driven by a small peer as test equipment
// would drive it: the handshake and the link back, each command and its answer, refused arguments,
// a remote reading behind a request, and a peer of another user kept out.
#include <unistd.h>

#include "benchtest/formengtest.h"
#include "benchtest/remotecommands.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "platform/dde.h"
#include "simmodem/testmode.h"
#include "transfer/query_fixture.h"
#include "tuning/remotetexts.h"
#include "windowclock.h"

namespace tgx::test {

// An argument that is no number counts as 0, an adjust value wraps into its option's range as a
// key's step does, an index of no option changes nothing, a mode the window does not offer is its
// first: all of them act. Only a frequency outside the window's fields sets nothing.
TEST(RemoteCommandTexts, ArgumentsAreReadAsNumbersAndWrapIntoTheirRanges) {
    struct Case {
        const char* text;
        std::optional<int32_t> freqHz;
        std::optional<AdjustOption> option;
        int16_t value;
        int32_t mode;
    };
    const Case cases[] = {
        {"Freq=450.125 ", 450125000, {}, 0, 0},
        {"Freq=abc ", {}, {}, 0, 0},
        {"Freq=1200 ", {}, {}, 0, 0},
        {"Freq=100 ", 100000000, {}, 0, 0},
        {"Freq=999 ", 999000000, {}, 0, 0},
        {"Freq=99.9999994 ", {}, {}, 0, 0},
        {"Freq=999.0000006 ", {}, {}, 0, 0},
        {"Freq=1e300 ", {}, {}, 0, 0},
        {"Freq=nan ", {}, {}, 0, 0},
        {"Adjust5=-100 ", {}, AdjustOption::RssiCal, -100, 0},
        {"Adjust5=-130 ", {}, AdjustOption::RssiCal, 126, 0},
        {"Adjust7=200 ", {}, AdjustOption::FreqWarp, -56, 0},
        {"Adjust0=256 ", {}, AdjustOption::Power, 0, 0},
        {"Adjust2=-1 ", {}, AdjustOption::ModFlatness, 255, 0},
        {"Adjust0=300TXOFF ", {}, AdjustOption::Power, 44, 0},
        {"Adjust4=99999999999999999999 ", {}, AdjustOption::RxGain, 255, 0},  // 10^20 - 1, low byte 0xFF
        {"Adjust8=x ", {}, AdjustOption::CnFc, 0, 0},
        {"Adjustx=7 ", {}, AdjustOption::Power, 7, 0},
        {"Adjust9=1 ", {}, {}, 0, 0},
        {"Adjust-1=1 ", {}, {}, 0, 0},
        {"Adjust99999999999=1 ", {}, {}, 0, 0},
        {"TXON 3 ", {}, {}, 0, 3},
        {"TXON 7 ", {}, {}, 0, 7},
        {"TXON 12 ", {}, {}, 0, 1},
        {"TXON x ", {}, {}, 0, 0},
        {"TXON ", {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RemoteCommands r = ParseRemoteCommands(c.text);
        const std::string text = c.text;
        EXPECT_EQ(r.freqKey, text.rfind("Freq=", 0) == 0);
        EXPECT_EQ(r.adjustKey, text.rfind("Adjust", 0) == 0);
        EXPECT_EQ(r.txOnKey, text.rfind("TXON ", 0) == 0);
        EXPECT_EQ(r.freqHz, c.freqHz);
        EXPECT_EQ(r.adjustOption, c.option);
        if (c.option) {
            EXPECT_EQ(r.adjustValue, c.value);
        }
        EXPECT_EQ(r.txMode, c.mode);
    }
    // Only the first reading of the three, in their order.
    EXPECT_EQ(ParseRemoteCommands("GETRSSI DIAG ").reading, Reading::Rssi);
    EXPECT_FALSE(ParseRemoteCommands("GETRVPOWER GETPEAK ").any());
    const RemoteHandshake h = ParseRemoteHandshake("App=Peer Topic=Bench Item=cmd ");
    EXPECT_EQ(h.app, "Peer");
    EXPECT_EQ(h.topic, "Bench");
    EXPECT_EQ(h.item, "cmd");
}

class RemoteLinkTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        platform::SetDdeFolderForTests(scratch.path("dde"));
        // No time-out of the service is under test here: it fires only where the other end is
        // gone, never because a busy machine kept this process waiting.
        platform::SetDdeTimeoutForTests(kEventLimitMs);
        engineeringFlag = true;
        modem.prefer("testmode");
        peerSource.setItem("cmd", "");
        ASSERT_TRUE(peerSource.offer()) << peerSource.error();
        answers.onData = [this](const std::string&, const std::string& value) { received.push_back(value); };
        answers.onError = [this](platform::DdeError, const std::string&) { ++errors; };
    }
    void TearDown() override {
        answers.close();
        peerSource.withdraw();

        platform::SetDdeFolderForTests("");
        platform::SetDdePeerUidForTests({});
        platform::SetDdeTimeoutForTests(0);
        engineeringFlag = false;
        QueryTest::TearDown();
    }
    formEngTest* window() {
        auto* w = static_cast<EngTestWindow*>(tool(WindowId::formEngTest));
        return w ? w->window() : nullptr;
    }
    void openWindow() {
        main->RunCommand("menuEngTest");
        ASSERT_TRUE(window() && window()->loaded());
        ASSERT_TRUE(runEventsUntil(
            [&] { return !modem.commands.empty() && window()->engine.protocol.idle(); }, 8000));
        settle();
        window()->checkDiagEn->setChecked(false);
    }
    // The peer links to the window's answers and tells it where to link back.
    void handshake() {
        ASSERT_TRUE(answers.linkAutomatic(platform::kDdeApplicationName, kEngTestTopic, kRemoteSourceItem));
        answers.execute("App=TestPeer Topic=Bench Item=cmd");
        ASSERT_TRUE(runEventsUntil(
            [&] { return window()->link.linked() && peerSource.conversationCount() > 0; }, 8000));
        ASSERT_TRUE(
            runEventsUntil([&] { return answers.state() == platform::DdeClient::State::Connected; }, 8000));
        // The link back delivers the item's current value (empty) once; a text executed before it
        // arrives would be overwritten by it.
        ASSERT_TRUE(runEventsUntil([&] { return window()->link.destinationText.empty(); }, 8000));
    }
    // The peer writes a command; true when an answer came back. The window answers as it takes the
    // command, or a reading once the modem gave it: once its destination shows the text and the
    // modem has answered, its source says whether an answer went out.
    bool command(const std::string& text) {
        const size_t before = received.size();
        window()->link.sourceText.clear();
        peerSource.setItem("cmd", text);
        if (!runEventsUntil([&] { return window()->link.destinationText == text; })) return false;
        runEventsUntil([&] { return window()->engine.protocol.idle(); });
        settle();
        // An answer the same as the last one comes after a blank, so that the partner sees it change.
        return !window()->link.sourceText.empty() &&
               runEventsUntil([&] { return received.size() > before && !received.back().empty(); });
    }
    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }

    ScratchDir scratch;
    platform::DdeSource peerSource{"Bench", "TestPeer"};
    platform::DdeClient answers;
    std::vector<std::string> received;
    int errors = 0;
};

TEST_F(RemoteLinkTest, APeerDrivesTheWindowAndReadsItsAnswers) {
    openWindow();
    handshake();
    EXPECT_EQ(window()->link.statusText, "App=TestPeer Topic=Bench Item=cmd");

    modem.commands.clear();
    ASSERT_TRUE(command("Freq=450.125"));
    EXPECT_EQ(received.back(), "OK Freq");
    EXPECT_EQ(window()->textRxFreq->NumVal(), 450125000);
    EXPECT_EQ(window()->engine.tuneRecord().TxFreq, 450125000);
    EXPECT_FALSE(modem.commands.empty());

    ASSERT_TRUE(command("Adjust5=-100"));
    EXPECT_EQ(received.back(), "OK Adjust");
    EXPECT_EQ(testMode().adjusts.back(), "CSSET");
    EXPECT_EQ(window()->engine.tuneRecord().RssiCalAdj, -100);

    ASSERT_TRUE(command("TXON 3"));
    EXPECT_EQ(received.back(), "OK Tx");
    EXPECT_EQ(testMode().txMode, "3");
    ASSERT_TRUE(command("TXOFF"));
    EXPECT_EQ(received.back(), "OK Rx");
    EXPECT_FALSE(testMode().keyed);

    ASSERT_TRUE(command("GETRSSI DIAG"));
    EXPECT_EQ(received.back(), "ddeRSSI=-90");

    // The same answer twice: the partner sees both.
    const size_t before = received.size();
    ASSERT_TRUE(command("Freq=450.2"));
    ASSERT_TRUE(command("Freq=450.3"));
    EXPECT_GE(received.size(), before + 3);
}

// Every command of the edge cases is answered as it is read: the adjusts and the keying act as their
// arguments read, and a frequency outside the window's fields changes nothing and tells the modem
// nothing, answered "OK Freq" all the same.
TEST_F(RemoteLinkTest, EveryCommandIsAnsweredAndAFrequencyOutsideTheFieldsChangesNothing) {
    openWindow();
    handshake();
    window()->comboTransmitMode->setCurrentIndex(2);  // "Random Data": TXON 7 chooses the first mode
    const int32_t freqBefore = window()->engine.tuneRecord().RxFreq;
    struct Case {
        const char* text;
        const char* answer;
        std::vector<std::string> heard;  // what the modem was told
    };
    const Case cases[] = {
        {"Adjust5=-130", "OK Adjust", {"DECK00SET 00:", "CSSET"}},
        {"Adjust9=1", "OK Adjust", {}},
        {"TXON 7", "OK Tx", {"TXON 1", "GETRawFWPOWER"}},
        {"TXOFF", "OK Rx", {"TXOFF"}},
        {"Freq=1200", "OK Freq", {}},
        {"Freq=abc", "OK Freq", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        modem.commands.clear();
        ASSERT_TRUE(command(c.text)) << "no answer";
        EXPECT_EQ(received.back(), c.answer);
        // A deck block by its command, without its bytes.
        std::vector<std::string> heard;
        for (const std::string& command : modem.commands) {
            const size_t colon = command.find(':');
            heard.push_back(colon == std::string::npos ? command : command.substr(0, colon + 1));
        }
        EXPECT_EQ(heard, c.heard);
    }
    EXPECT_EQ(window()->engine.tuneRecord().RssiCalAdj, 126);
    EXPECT_EQ(testMode().txMode, "1");
    EXPECT_EQ(window()->comboTransmitMode->currentIndex(), 0);
    EXPECT_EQ(window()->engine.tuneRecord().RxFreq, freqBefore);
    EXPECT_EQ(window()->textRxFreq->NumVal(), freqBefore);
}

// Before a partner said where to answer, commands do nothing.
TEST_F(RemoteLinkTest, CommandsCountOnlyWhileTheLinkBackExists) {
    openWindow();
    modem.commands.clear();
    ASSERT_TRUE(answers.linkAutomatic(platform::kDdeApplicationName, kEngTestTopic, kRemoteSourceItem));
    answers.execute("TXON 1");
    ASSERT_TRUE(runEventsUntil([&] { return window()->link.destinationText == "TXON 1"; }));
    settle();
    EXPECT_TRUE(modem.commands.empty());
    EXPECT_FALSE(window()->engine.txOn());
}

// A remote reading during a request in flight follows it.
TEST_F(RemoteLinkTest, ARemoteReadingWaitsForTheRequestInFlight) {
    // What reaches the modem is counted: the modem answers, late, so the window's response timer,
    // held, resends nothing whose answer a starved process has not taken yet, and its poll adds no
    // reading beside the remote one.
    const HeldTimers heldTimers{ResponseOrPollTimerOf<formEngTest>};
    openWindow();
    handshake();
    modem.commands.clear();
    modem.fault = SimModem::Fault::Late;
    modem.lateMs = 300;
    window()->engine.sendTxOff();
    answers.execute("GETRSSI");
    ASSERT_TRUE(runEventsUntil([&] { return window()->link.destinationText == "GETRSSI"; }, 8000));
    EXPECT_EQ(window()->engine.protocol.state(), TestModeState::TxOff);
    EXPECT_TRUE(window()->engine.protocol.pending(Pending::Reading));
    ASSERT_TRUE(runEventsUntil([&] { return !received.empty() && received.back() == "ddeRSSI=-90"; }, 8000));
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"TXOFF", "GETRSSI"}));
}

TEST_F(RemoteLinkTest, APeerOfAnotherUserIsRefused) {
    openWindow();
    platform::SetDdePeerUidForTests([](int) { return std::optional<uid_t>(getuid() + 1); });
    ASSERT_TRUE(answers.linkAutomatic(platform::kDdeApplicationName, kEngTestTopic, kRemoteSourceItem));
    answers.execute("App=TestPeer Topic=Bench Item=cmd");
    EXPECT_TRUE(runEventsUntil(
        [&] { return errors > 0 || answers.state() == platform::DdeClient::State::Closed; }, 8000));
    EXPECT_FALSE(window()->link.linked());
    EXPECT_NE(answers.state(), platform::DdeClient::State::Connected);
}

}  // namespace tgx::test
