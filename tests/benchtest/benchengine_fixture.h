// The bench test engine on the real primary port with the simulated modem, and a window stand-in
// that records what the engine shows.
#pragma once

#include "benchtest/benchengine.h"
#include "testmode/testmode_fixture.h"

namespace tgx::test {

// The engine runs against the simulated modem while this host answers its questions from plain
// fields and records what it is told to show. A test sets fields such as peakRev or mode, calls
// the engine, lets runEngine carry the requests to their end, and then compares the host's records
// with the modem's command list. Modem messages reach the engine through the forwarder, which
// SetUp connects before anything is sent.
struct FakeBenchHost : FakeTestHostT<BenchHost> {
    bool diag = true, peakRev = false, dbm = false;
    int32_t mode = 1;
    std::string level;
    int16_t percent = -1;
    std::vector<std::string> shown;  // "tx", "rx", "adjust", "diag"
    DiagValues diagShown;
    std::vector<std::pair<Reading, float>> linkReadings;
    std::string linkMessageText;
    std::vector<std::string> polledThroughLink;
    bool linkTakesPolls = false;
    int fills = 0;

    void fillTuneRecord(TuneParms&, bool) override { ++fills; }
    void takeParms(TuneParms&, const RadioParms&) override { shown.push_back("parms"); }
    void showAdjustValues() override { shown.push_back("adjust"); }
    void showTransmitter(bool txOn) override { shown.push_back(txOn ? "tx" : "rx"); }
    void showDiagnostics(const DiagValues& d) override {
        diagShown = d;
        shown.push_back("diag");
    }
    void showLevel(const std::string& text, int16_t p) override {
        level = text;
        percent = p;
    }
    bool diagEnabled() const override { return diag; }
    bool peakAndRevPwr() const override { return peakRev; }
    bool dbmPwr() const override { return dbm; }
    int32_t transmitMode() const override { return mode; }
    void readingTaken(Reading r, float value, const std::string& text) override {
        // Readings accumulate here, but only the text of the last one is kept.
        linkReadings.push_back({r, value});
        linkMessageText = text;
    }
    bool pollThroughLink(const char* command) override {
        // Refusing is the default, so polls go to the simulated modem; a test that sets
        // linkTakesPolls finds them in polledThroughLink instead.
        if (!linkTakesPolls) return false;
        polledThroughLink.push_back(command);
        return true;
    }
};

class BenchEngineTest : public SimModemTest {
  protected:
    void SetUp() override {
        SimModemTest::SetUp();
        forwarder.to = [this](const DmpMessage& m) { engine.onMessage(m); };
        currentParms = SimModem::DefaultRecord();
        engine.frame.lastPortNumber = portPrimary().portNumber;
    }
    void TearDown() override {
        // currentParms outlives the fixture, so it is emptied to keep this record out of the next
        // test.
        currentParms = RadioParms{};
        SimModemTest::TearDown();
    }
    int runEngine(int maxTimeouts = 60) {
        return run([this] { return engine.protocol.requestInFlight() || engine.protocol.resetInProgress(); },
                   [this] { return host.timerRunning; }, [this] { engine.onTimeout(); }, maxTimeouts);
    }
    // Load, fetch, the parameters, test mode and the deck reload.
    void startTest() {
        engine.load();
        engine.activate();
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(host.fetches, 1);
        // Reports the fetch as successful; the record it would have read was put into currentParms
        // by SetUp.
        engine.updateParms(true);
        runEngine();
        ASSERT_TRUE(engine.protocol.idle());
        // Drops the start-up commands, so that a test can compare the whole list with its own.
        modem.commands.clear();
    }

    // Declared before the engine, which is constructed with it.
    FakeBenchHost host;
    BenchTestEngine engine{host, portPrimary(), true};
};

}  // namespace tgx::test
