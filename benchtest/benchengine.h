// The bench test windows (engineering and production tests, and the user, LED and array tests).
//
// This header: the engine the engineering and production test windows share. It puts the modem
// into test mode when the window comes to the front, reloads the deck, keys the transmitter, sends
// adjustments, polls the diagnostic record alternating with the reading that fits the transmitter,
// and ends the test with a station reset after which the window closes.
#pragma once

#include <cstdint>
#include <string>

#include "testmode/testmodeframe.h"
#include "testmode/testmodeprotocol.h"

namespace tgx {

// What the engine asks of its window.
class BenchHost : public TestModeHost {
  public:
    // The window's fields into the tune record before a deck block goes out (`newDacValues`:
    // interpolate the DAC values for the frequencies).
    virtual void fillTuneRecord(TuneParms& tune, bool newDacValues) = 0;
    // The parameters arrived: the window's own values from them (frequencies, threshold, lists).
    virtual void takeParms(TuneParms& tune, const RadioParms& parms) = 0;
    virtual void showAdjustValues() = 0;
    // The level display switches between the transmit and the receive side.
    virtual void showTransmitter(bool txOn) = 0;
    virtual void showDiagnostics(const DiagValues& diag) = 0;
    // The modem's keying ended by itself (a lost line, its restart): the power readings of the
    // diagnostics shown were a keyed modem's, and go until the modem gives new ones.
    virtual void forgetPowerReadings() {}
    virtual void showLevel(const std::string& text, int16_t percent) = 0;
    virtual bool diagEnabled() const = 0;
    virtual bool peakAndRevPwr() const = 0;
    virtual bool dbmPwr() const = 0;
    virtual int32_t transmitMode() const = 0;
    // A power or RSSI reading for the remote-control partner: the value shown (watts or dBm) and
    // the text of the message that completed it.
    virtual void readingTaken(Reading /*reading*/, float /*shown*/, const std::string& /*messageText*/) {}
    // A poll goes to the remote-control link instead of the modem; true when it was taken there.
    virtual bool pollThroughLink(const char* /*command*/) { return false; }
};

class BenchTestEngine : private TestModeProtocolEvents, private TestModeFrameEvents {
  public:
    // `engineering`: the engineering window's two retunes (keeping and interpolating DAC values).
    BenchTestEngine(BenchHost& host, classComm& port, bool engineering);

    TestModeProtocol protocol;
    TestModeFrame frame;
    bool diagToggle = false;
    DiagValues diagRecord;

    TuneParms& tuneRecord() { return protocol.tuneRecord; }
    bool txOn() const { return protocol.txOn(); }

    void load();
    void activate() { frame.activate(); }
    void onMessage(const DmpMessage& message) { protocol.onMessage(message); }
    void onTimeout() { protocol.onTimeout(); }
    void onPoll();
    void dsrChanged(bool dsr) { frame.dsrChanged(dsr); }
    void updateParms(bool parmsWereFound) { frame.updateParms(parmsWereFound); }
    void unload();

    void retuneChannel(bool newDacValues = false) {
        if (!enterAgainAfterRestart()) protocol.retuneChannel(newDacValues);
    }
    void sendParameterBlock(AdjustCommand command) {
        if (!enterAgainAfterRestart()) protocol.sendParameterBlock(command);
    }
    void sendTxOn();
    void sendTxOff();
    // The end of the test; a modem the window never read (its read refused under another run, or
    // failed) and told nothing of a test has nothing to end, and no record to choose the reset from:
    // the window closes with nothing sent.
    void sendStationReset() {
        if (!protocol.parmsArrived && !protocol.testUnderWay()) {
            protocol.endRunUnsent();
            host_.closeWindow();
            return;
        }
        protocol.sendStationReset();
    }
    void fetchCurrentParms() { frame.fetchCurrentParms(); }
    // A press that acts on the record: the record is the modem's on the line as it is now; otherwise
    // it is read first, and nothing is built from the old record meanwhile.
    bool readFirst() { return frame.readFirst(RecordSession::Asker::Person); }
    // A reading asked for over the remote-control link: sent when idle, else it follows the request
    // in flight.
    void remoteReading(Reading reading) { protocol.requestReading(reading); }

  private:
    // TestModeProtocolEvents
    void refreshTuneRecord(bool newDacValues) override;
    void transmitterChanged(bool txOn) override;
    void readingTaken(Reading reading, const ReadingValue& value, const std::string& messageText) override;
    void modemRestarted() override { enterAgainAfterRestart(); }
    void keyingLost() override { host_.forgetPowerReadings(); }
    void testEnded() override { host_.closeWindow(); }
    void servePending(Pending p) override { frame.servePending(p); }
    // TestModeFrameEvents
    void parmsTaken() override;
    void modemValuesTaken() override { host_.showAdjustValues(); }
    void startWork() override { protocol.sendDevSet(); }

    // After the modem's restart, or a lost line, the window reads the modem on the line and enters
    // test mode again before anything more goes to it; true when nothing may go now (the line is
    // still away, or the modem is being read or test mode entered again).
    bool enterAgainAfterRestart() {
        return protocol.enterAgainAfterRestart([this] { frame.enterAgain(); });
    }

    BenchHost& host_;
};

}  // namespace tgx
