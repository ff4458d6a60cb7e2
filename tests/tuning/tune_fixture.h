// The tuning run on the real primary port object with the simulated modem at its far end: a fake
// window that records what it is told, the tests it has selected, and the answers it gives.
#pragma once

#include <deque>

#include "core/dacdefaults.h"
#include "core/modes.h"
#include "testmode/testmode_fixture.h"
#include "tuning/tune_logic.h"

namespace tgx::test {

struct FakeTuneHost : FakeTestHostT<TuneHost> {
    TuneLogic* logic = nullptr;
    TuneStepScreen screen;
    int32_t step = -1, testIndex = -1;
    std::string adjustValue, reading, description;
    bool buttonsEnabled = true;
    std::array<bool, kTuneTestCount> selected{};
    TuneDeckChoice deck;
    bool dsrOn = true;
    std::deque<bool> answers;  // Yes/No questions; Yes when none is queued
    std::vector<std::string> questions, messages;
    int dacShown = 0, packetShown = 0, programs = 0, deckShown = 0, activations = 0;
    RadioParms programmed;
    ParmsRdWrMode programMode = ParmsRdWrMode::None;
    DiagValues diag;
    bool diagShown = false;

    FakeTuneHost() {
        selected.fill(true);
        deck.radioType = 0;
        deck.radioRange = 5;
        deck.bandwidth = 1;
        deck.shortId = 1;
        deck.radioTypeText = "Q610";
    }
    void showScreen(const TuneStepScreen& s) override {
        screen = s;
        if (!s.valid) return;
        if (s.adjustValue) adjustValue = *s.adjustValue;
        if (s.readingValue) reading = *s.readingValue;
        if (!s.keepDescription) description = s.description;
    }
    void showStepNumbers(int32_t s, int32_t t) override {
        step = s;
        testIndex = t;
    }
    void showAdjustValue(int16_t v) override { adjustValue = std::to_string(v); }
    void showReading(const std::string& t) override { reading = t; }
    void showDiagnostics(const DiagValues& d) override {
        diag = d;
        diagShown = true;
    }
    void setDescription(const std::string& t) override { description = t; }
    void appendDescription(const std::string& t) override { description += t; }
    void enableStepButtons(bool e) override { buttonsEnabled = e; }
    void focusOk() override {}
    bool testSelected(int i) const override {
        return i >= 0 && i < kTuneTestCount && selected[static_cast<size_t>(i)];
    }
    TuneDeckChoice deckChoice() const override { return deck; }
    void showModemDeck(const RadioParms&) override { ++deckShown; }
    bool dsr() const override { return dsrOn; }
    bool askYesNo(const std::string& q) override {
        questions.push_back(q);
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void message(const std::string& t) override { messages.push_back(t); }
    void showDacValues() override { ++dacShown; }
    bool programParms(const RadioParms& parms, ParmsRdWrMode mode, int32_t) override {
        ++programs;
        programmed = parms;
        programMode = mode;
        currentParms = parms;
        return true;
    }
    void showPacketTest() override { ++packetShown; }
    void displayFilenames() override {}
    void reactivate() override {
        ++activations;
        if (logic) logic->activate();
    }
};

class TuneRunTest : public SimModemTest {
  protected:
    void SetUp() override {
        SimModemTest::SetUp();
        engineeringFlag = productionFlag = false;
        testParms = TransceiverParms{};
        workingParms = SimModem::DefaultRecord();
        host.logic = &logic;
        forwarder.to = [this](const DmpMessage& m) { logic.onMessage(m); };
        logic.load();
    }
    void TearDown() override {
        forwarder.to = nullptr;
        engineeringFlag = productionFlag = false;
        currentParms = workingParms = RadioParms{};
        testParms = TransceiverParms{};
        dacDefaults = DacDefaults{};
        SimModemTest::TearDown();
    }
    // Until the line is quiet and nothing is awaited; the time-outs taken.
    int settle(int maxTimeouts = 60) {
        return run([this] { return logic.protocol.requestInFlight() || logic.protocol.resetInProgress(); },
                   [this] { return host.timerRunning; }, [this] { logic.onTimeout(); }, maxTimeouts);
    }
    // Start in the current mode, the modem's parameters read, the test-mode pairs sent and the
    // DAC values window closed again: the run stands on its first hook-up screen.
    void openRun(const RadioParms& modemParms = SimModem::DefaultRecord()) {
        logic.start();
        ASSERT_EQ(StepNumber(logic.tuneStep), 1);
        currentParms = modemParms;
        logic.updateParms(true);
        settle();
        logic.activate();  // the DAC values window closed
        settle();
    }
    // One poll answered.
    void poll() {
        logic.onPoll();
        settle();
    }

    FakeTuneHost host;
    TuneLogic logic{host, portPrimary()};
};

}  // namespace tgx::test
