// The test-mode window frame: what an activation does in each state, the fetch and taking its result,
// the DSR line and the modem's restart.
#include "testmode/testmodeframe.h"
#include "testmode_fixture.h"

namespace tgx::test {

struct FrameEvents : RecordedEvents, TestModeFrameEvents {
    int starts = 0;
    int taken = 0;
    TestModeFrame* frame = nullptr;
    void startWork() override { ++starts; }
    void parmsTaken() override { ++taken; }
    void servePending(Pending p) override { frame->servePending(p); }
};

class FrameTest : public SimModemTest {
  protected:
    void SetUp() override {
        SimModemTest::SetUp();
        events.frame = &frame;
        forwarder.to = [this](const DmpMessage& m) { protocol.onMessage(m); };
        currentParms = SimModem::DefaultRecord();
        frame.lastPortNumber = portPrimary().portNumber;
    }
    void TearDown() override {
        currentParms = RadioParms{};
        SimModemTest::TearDown();
    }
    // Load, the first activation's fetch and its result.
    void loadWithParms() {
        frame.load();
        frame.activate();
        ASSERT_EQ(host.fetches, 1);
        frame.updateParms(true);
    }
    int runProtocol() {
        return run([this] { return protocol.requestInFlight(); }, [this] { return host.timerRunning; },
                   [this] { protocol.onTimeout(); });
    }

    FakeTestHost host;
    FrameEvents events;
    TestModeProtocol protocol{host, portPrimary(), events};
    TestModeFrame frame{host, protocol, events, TestModeFrameOptions{}};
};

TEST_F(FrameTest, FirstActivationFetchesAndTheResultStartsTheWork) {
    frame.load();
    EXPECT_EQ(protocol.state(), TestModeState::Fetching);
    frame.activate();
    EXPECT_EQ(host.fetches, 1);
    EXPECT_EQ(host.fetchMode, CurrentParmsSet::Programmable);
    EXPECT_TRUE(frame.parmsValid);
    frame.updateParms(true);
    EXPECT_EQ(events.taken, 1);
    EXPECT_EQ(events.starts, 1);
    EXPECT_EQ(protocol.windowParms, currentParms);
    // Away from the front the result waits for the next activation.
    host.active = false;
    frame.fetchCurrentParms();
    frame.updateParms(true);
    EXPECT_EQ(protocol.state(), TestModeState::Fetched);
    EXPECT_EQ(events.starts, 1);
}

TEST_F(FrameTest, AnActivationReentersTestModeOnlyWhenNothingElseIsGoingOn) {
    loadWithParms();
    struct Case {
        TestModeState state;
        bool rdwrOpen;
        bool starts;
    };
    const Case cases[] = {
        {TestModeState::Idle, false, true},          {TestModeState::Fetched, false, true},
        {TestModeState::Fetching, false, false},     {TestModeState::Reset, false, false},
        {TestModeState::ResetRestart, false, false}, {TestModeState::DsrLost, false, false},
        {TestModeState::DsrBack, false, false},      {TestModeState::Idle, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        events.starts = 0;
        host.fetches = 0;
        protocol.setState(c.state);
        host.rdwrOpen = c.rdwrOpen;
        frame.activate();
        EXPECT_EQ(events.starts, c.starts ? 1 : 0);
        EXPECT_EQ(host.fetches, 0);
    }
}

// Nothing abandons a request in flight: an activation or a fetch asked for meanwhile follows it.
TEST_F(FrameTest, AnActivationDuringARequestEntersTestModeAfterIt) {
    loadWithParms();
    events.starts = 0;
    protocol.setState(TestModeState::Idle);
    protocol.requestReading(Reading::Rssi);
    frame.activate();
    EXPECT_EQ(events.starts, 0);
    EXPECT_EQ(protocol.state(), TestModeState::Reading);
    runProtocol();
    EXPECT_EQ(events.readings.size(), 1u);
    EXPECT_EQ(events.starts, 1);
}

TEST_F(FrameTest, AFetchAskedForDuringARequestFollowsIt) {
    loadWithParms();
    protocol.setState(TestModeState::Idle);
    protocol.requestReading(Reading::Rssi);
    frame.fetchCurrentParms();
    EXPECT_EQ(host.fetches, 1);
    runProtocol();
    EXPECT_EQ(events.readings.size(), 1u);
    EXPECT_EQ(host.fetches, 2);
    EXPECT_EQ(protocol.state(), TestModeState::Fetching);
}

// After a failed fetch the record is empty: nothing is sent from it, not even the unkeying asked
// before it (the port sends nothing of a modem the window never read), and the next activation
// reads the modem again.
TEST_F(FrameTest, NothingGoesOutBeforeTheParametersArrive) {
    frame.load();
    frame.activate();
    protocol.sendTxOff();  // waits for the fetch
    frame.updateParms(false);
    EXPECT_EQ(protocol.windowParms, RadioParms{});
    EXPECT_FALSE(protocol.parmsArrived);
    runProtocol();
    protocol.retuneChannel();
    protocol.sendParameterBlock(AdjustCommand::RssiCal);
    protocol.sendDevSet();
    EXPECT_EQ(modem.commands, std::vector<std::string>{});
    frame.activate();
    EXPECT_EQ(events.starts, 0);
    EXPECT_EQ(host.fetches, 2);
}

TEST_F(FrameTest, ADeckTypeOrRangeWithoutAPlanIsRefused) {
    for (auto [type, range] : {std::pair{5, 0}, std::pair{-1, 0}, std::pair{0, 10}, std::pair{4, -1}}) {
        SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(range));
        boxes.clear();
        currentParms.RadioInfo.radioType = type;
        currentParms.RadioInfo.radioRange = range;
        frame.load();
        frame.activate();
        frame.updateParms(true);
        EXPECT_EQ(boxTexts(), std::string(kNoRadioPlanText) + "|");
        EXPECT_FALSE(protocol.parmsArrived);
        EXPECT_EQ(events.starts, 0);
    }
}

TEST_F(FrameTest, NoDsrClosesTheWindowAndAnotherPortIsReadAgain) {
    loadWithParms();
    ++portPrimary().portNumber;
    protocol.setState(TestModeState::Idle);
    frame.activate();
    EXPECT_EQ(host.fetches, 2);
    --portPrimary().portNumber;

    fake.dsrLine = false;
    portPrimary().timerCtrl_Timer();
    frame.activate();
    EXPECT_EQ(boxTexts(), std::string(kTestNoDsrText) + "|");
    EXPECT_TRUE(host.closed);
}

// A result that comes while the window is not waiting for one only serves the pending requests.
TEST_F(FrameTest, ALateResultOnlyServesThePending) {
    loadWithParms();
    protocol.setState(TestModeState::Idle);
    currentParms.VersionInfo.comment = "another";
    frame.updateParms(true);
    EXPECT_NE(protocol.windowParms.VersionInfo.comment, "another");
}

// The modem restarted on its own: read again now when in front, at the next activation otherwise.
TEST_F(FrameTest, ARestartOutsideAResetReadsTheModemAgain) {
    loadWithParms();
    protocol.setState(TestModeState::Idle);
    host.active = false;
    frame.modemRestarted();
    EXPECT_FALSE(frame.parmsValid);
    EXPECT_EQ(host.fetches, 1);
    host.active = true;
    frame.modemRestarted();
    EXPECT_EQ(host.fetches, 2);
    EXPECT_EQ(protocol.state(), TestModeState::Fetching);
}

}  // namespace tgx::test
