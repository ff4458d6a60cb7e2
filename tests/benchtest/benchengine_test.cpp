// The bench test engine: the start of a test, the diagnostics poll and its displays, keying, the
// DSR line and the end of the test.
#include "benchengine_fixture.h"

namespace tgx::test {

TEST_F(BenchEngineTest, AFetchedModemIsPutIntoTestMode) {
    engine.load();
    engine.activate();
    EXPECT_EQ(host.fetchMode, CurrentParmsSet::Programmable);
    engine.updateParms(true);
    EXPECT_EQ(runEngine(), 0);
    const std::vector<std::string> expected = {"DEV00SET 019:000", "DEV00SET 031:000", "ONTP", "TXOFF",
                                               "TJDECK00SET 00:",  "TJDECK00SET 01:"};
    EXPECT_EQ(commandWords(), expected);
    EXPECT_EQ(host.fills, 1);
    EXPECT_EQ(engine.tuneRecord().RxFreq, SimModem::DefaultRecord().RadioInfo.channels[0].rxFrequency);
}

TEST_F(BenchEngineTest, PollsAlternateTheRecordWithTheFittingReading) {
    startTest();
    struct Case {
        bool tx, peakRev;
        const char* reading;
    };
    const Case cases[] = {{false, false, "GETRSSI"},
                          {false, true, "GETPEAK"},
                          {true, false, "GETFWPOWER"},
                          {true, true, "GETRVPOWER"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reading);
        if (c.tx != engine.txOn()) c.tx ? engine.sendTxOn() : engine.sendTxOff();
        runEngine();
        modem.commands.clear();
        host.peakRev = c.peakRev;
        engine.diagToggle = false;
        for (int tick = 0; tick < 2; ++tick) {
            engine.onPoll();
            runEngine();
        }
        EXPECT_EQ(modem.commands, (std::vector<std::string>{"DIAG", c.reading}));
    }
    // Nothing while the poll is off, away from the front or busy.
    modem.commands.clear();
    host.diag = false;
    engine.onPoll();
    host.diag = true;
    host.active = false;
    engine.onPoll();
    EXPECT_TRUE(modem.commands.empty());
}

TEST_F(BenchEngineTest, ReadingsAreShownAsTheWindowShowsThem) {
    startTest();
    struct Case {
        bool tx, peakRev, dbm;
        const char* level;
        int16_t percent;
    };
    const Case cases[] = {
        {true, false, true, "37.0 dBm", 79},
        {true, false, false, "5.0 W", 79},
        {false, false, false, "-90 dBm", 50},
        {false, true, false, "2.5 V", 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        if (c.tx != engine.txOn()) c.tx ? engine.sendTxOn() : engine.sendTxOff();
        runEngine();
        host.peakRev = c.peakRev;
        host.dbm = c.dbm;
        engine.diagToggle = true;
        engine.onPoll();
        runEngine();
        EXPECT_EQ(host.level, c.level);
        EXPECT_EQ(host.percent, c.percent);
    }
    engine.diagToggle = false;
    engine.onPoll();
    runEngine();
    EXPECT_EQ(host.diagShown.rssi, -90);
    EXPECT_EQ(host.diagShown.ext2, 50);
}

// Under 0.05 W the tenths round to 0 and the shown power is that of a milliwatt.
TEST_F(BenchEngineTest, ATinyPowerInDbmShowsTheFloor) {
    startTest();
    engine.sendTxOn();
    runEngine();
    testMode().forwardWatts = 0.04f;
    host.dbm = true;
    engine.diagToggle = true;
    engine.onPoll();
    runEngine();
    EXPECT_EQ(host.level, "0.0 dBm");
}

// A remote reading asked for while a request is outstanding follows it instead of abandoning it.
TEST_F(BenchEngineTest, ARemoteReadingDuringARequestWaitsItsTurn) {
    startTest();
    engine.sendParameterBlock(AdjustCommand::RssiCal);
    engine.remoteReading(Reading::Rssi);
    EXPECT_TRUE(engine.protocol.pending(Pending::Reading));
    runEngine();
    EXPECT_EQ(commandWords(), (std::vector<std::string>{"DECK00SET 00:", "CSSET", "GETRSSI"}));
    ASSERT_EQ(host.linkReadings.size(), 1u);
    EXPECT_EQ(host.linkReadings[0].second, -90);
}

TEST_F(BenchEngineTest, KeyingSwitchesTheDisplayOnlyOnAChange) {
    startTest();
    host.shown.clear();
    host.mode = 3;
    engine.sendTxOn();
    runEngine();
    engine.sendTxOn();
    runEngine();
    EXPECT_EQ(commandsStartingWith("TXON "), (std::vector<std::string>{"TXON 3", "TXON 3"}));
    EXPECT_EQ(std::count(host.shown.begin(), host.shown.end(), "tx"), 1);
    EXPECT_TRUE(engine.tuneRecord().TxSelected);
}

// DSR lost: nothing polls or times out; back: the restart fetches the parameters again, or the
// sixth time-out does.
TEST_F(BenchEngineTest, DsrLostAndBack) {
    startTest();
    engine.dsrChanged(false);
    EXPECT_EQ(engine.protocol.state(), TestModeState::DsrLost);
    engine.onPoll();
    engine.onTimeout();
    EXPECT_TRUE(modem.commands.empty());
    engine.dsrChanged(true);
    int timeouts = 0;
    while (host.fetches == 1 && timeouts < 10) {
        ++timeouts;
        engine.onTimeout();
    }
    EXPECT_EQ(timeouts, 6);
    EXPECT_EQ(host.fetches, 2);
    // The result is also taken after the DSR came back.
    engine.dsrChanged(true);
    engine.updateParms(true);
    EXPECT_EQ(engine.protocol.state(), TestModeState::DevSet);
}

TEST_F(BenchEngineTest, TheEndResetsTheModemAndClosesTheWindow) {
    startTest();
    engine.sendTxOn();
    runEngine();
    engine.sendStationReset();
    EXPECT_FALSE(engine.txOn());
    runEngine();
    EXPECT_EQ(modem.resets, 1);
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(boxTexts(), "");
    // Before the test run: closes at once, nothing sent.
    host.closed = false;
    modem.commands.clear();
    engine.load();
    engine.sendStationReset();
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(modem.commands.empty());
}

}  // namespace tgx::test
