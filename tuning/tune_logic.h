// The factory tuning run: thirty steps, sixteen selectable tests, up to three tune points per test
// and the calibration points of the power and RSSI tables. The run's start (with or without
// default parameters programmed first), the OK, Next and Previous buttons, the Page keys that trim
// the working values, the polled readings and the four-reading calibration points, and the end
// that merges the completed tests and programs them. Widget-free: the window shows what it is told.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/dacdefaults.h"
#include "core/transceiver.h"
#include "testmode/testmodeprotocol.h"
#include "tuning/calibration.h"
#include "tuning/tunefinish.h"
#include "tuning/tunelevels.h"
#include "tuning/tunesteps.h"

namespace tgx {

inline constexpr char kOverwriteWithDefaultsQuestion[] =
    "Do you want to Over-Write Program Parameters with Default Parameters,\r\n"
    "based on the Radio Type, Range, Channel Spacing and ID Number?\r\n"
    "Select Yes if this Modem has NOT been tuned before.\r\n"
    "Select No if this Modem has been tuned before.";
inline constexpr char kBandwidthRefusedQ657[] =
    "The radio type is Q657.  You must change the bandwidth to 12.5khz to Start Tuning.\r\n"
    "Please read the parameters, change the setting, reprogram the parameters and then restart tuning";

// The deck the window's controls describe.
struct TuneDeckChoice {
    int32_t radioType = 0;
    int32_t radioRange = 0;
    int32_t bandwidth = 1;
    bool sa7026 = false;
    bool highRxBand = false;
    double shortId = 0;
    std::string radioTypeText;  // "Q610" … "Q647"
};

class TuneHost : public TestModeHost {
  public:
    virtual void showScreen(const TuneStepScreen& screen) = 0;
    // The two number labels: the step and the test index.
    virtual void showStepNumbers(int32_t step, int32_t testIndex) = 0;
    virtual void showAdjustValue(int16_t value) = 0;
    virtual void showReading(const std::string& text) = 0;
    virtual void showDiagnostics(const DiagValues& diag) = 0;
    virtual void setDescription(const std::string& text) = 0;
    virtual void appendDescription(const std::string& text) = 0;
    virtual void enableStepButtons(bool enabled) = 0;
    virtual void focusOk() = 0;
    // The test's check box is checked and enabled.
    virtual bool testSelected(int index) const = 0;
    virtual TuneDeckChoice deckChoice() const = 0;
    // The modem's deck into the window's controls (radio type, range, bandwidth, synthesizer,
    // receive band, short ID).
    virtual void showModemDeck(const RadioParms& parms) = 0;
    virtual bool dsr() const = 0;
    // After dsr() said no: the port told why in its own box (its line failed again).
    virtual bool dsrFailureTold() const { return false; }
    virtual bool askYesNo(const std::string& question) = 0;
    // A box with the program's own words, which may name files: the system's text, as a name is.
    virtual void message(const std::string& text) = 0;
    virtual void showDacValues() = 0;
    // currentParms = `parms`, programmed by the Parms Read/Write window, which reports back through
    // ProgrammingComplete. False when it could not be started.
    virtual bool programParms(const RadioParms& parms, ParmsRdWrMode mode, int32_t nvxShortId) = 0;
    virtual void showPacketTest() = 0;
    virtual void displayFilenames() = 0;
    // The window's own activation handler, run again.
    virtual void reactivate() = 0;
};

class TuneLogic : private TestModeProtocolEvents {
  public:
    TuneLogic(TuneHost& host, classComm& port);

    TestModeProtocol protocol;

    TuneStep tuneStep = TuneStep::Start;  // the window shows its number
    int32_t tuneTestIndex = kNoTuneTest;
    int16_t tunePointIndex = 2;
    int16_t calPointIndex = 0;
    std::array<bool, kTuneTestCount> testDone{};
    PointReadings readings;
    int16_t stepTxMode = 0;
    TuneAdjust adjustKind = TuneAdjust::None;
    TuneReading readingKind = TuneReading::Diag;
    bool readingsEnabled = true;
    bool closeRequested = false;
    bool bandwidthRefused = false;
    bool bandwidthMessageShown = false;
    bool displayQ657Dacs = false;
    bool displayQ647Dacs = false;

    std::array<RadioSpecPoint, 4> tunePoints{};
    int32_t rxOffsetHz = 0;
    int32_t txOffsetHz = 0;
    TuneLevels levels;
    float deviationLevelKhz = 0;
    int16_t deviationToleranceHz = 0;
    float rxGainDevLevelKhz = 0;
    PowerCalPoints powerPoints;
    RssiCalPoints rssiPoints;

    TuneStep step() const { return tuneStep; }
    TuneParms& tuneRecord() { return protocol.tuneRecord; }
    RadioParms& windowParms() { return protocol.windowParms; }
    // Results of a run are being programmed, or defaults before one.
    bool programming() const {
        return phase_ == Phase::ProgrammingDefaults || phase_ == Phase::ProgrammingResults;
    }

    void load();
    void activate();
    void start();
    void ok();
    void next();
    void previous();
    // Page Up / Page Down (with Ctrl alone: by 10) and F7; true when the key was consumed.
    enum class Key { PageUp, PageDown, F7 };
    bool keyDown(Key key, bool ctrl, bool otherModifier);
    // The Close button or the window's close box: the modem is reset first.
    void close();
    void updateParms(bool parmsWereFound);
    void programmingComplete(bool completed);
    void updateDacValues(const DacDefaults& dac);
    void dsrChanged(bool dsr);
    void onMessage(const DmpMessage& message);
    void onTimeout();
    void onPoll();

    void showStep();
    void showAdjustValues();

  private:
    // The step's keying was lost with the line or the modem's restart: the deck reload that follows
    // test mode entered again does not key; the person's next press does. A step that measures the
    // keyed transmitter goes back to its hook-up, whose OK keys again: nothing passes it unkeyed.
    bool keyAwaitsPerson_ = false;
    void keyingLost() override;
    // A keyed step's test back at its hook-up screen, its points from the first; false for a step that
    // keys nothing.
    bool backToHookUp();
    // Previous on a hook-up screen, or between a calibration's points: the test before, or the
    // calibration's first point.
    void previousFromHookUp();
    enum class Phase { None, ProgrammingDefaults, DefaultsProgrammed, ProgrammingResults, ResultsProgrammed };

    // TestModeProtocolEvents
    void refreshTuneRecord(bool newDacValues) override;
    void readingTaken(Reading reading, const ReadingValue& value, const std::string& messageText) override;
    void chainEnded(TestModeState last, bool answered) override;
    void testModeEntered() override;
    void modemRestarted() override;
    void testEnded() override;
    void servePending(Pending p) override;

    void setStep(TuneStep step) { tuneStep = step; }
    void fetchCurrentParms();
    // After the modem's restart or a lost line the window reads the modem on the line and enters
    // test mode again, as each activation does, before anything more goes to the modem: the modem
    // has left test mode, unkeyed, and may be another. True when nothing may go now (the line is
    // still away, or the modem is being read or test mode entered again: the deck reload and keying
    // of the step follow "ONTP"). Between runs there is nothing to enter.
    bool enterAgainAfterRestart() {
        if (step() == TuneStep::Start) return false;
        return protocol.enterAgainAfterRestart([this] { activate(); });
    }
    // The modem read again before the run goes on, and the run's end where it is another modem.
    bool rereading_ = false;
    void readAgain();
    void anotherModem();
    void retuneChannel() {
        if (!enterAgainAfterRestart()) protocol.retuneChannel(false);
    }
    void sendParameterBlock(AdjustCommand command) {
        if (!enterAgainAfterRestart()) protocol.sendParameterBlock(command);
    }
    void selectFirstTest();
    int32_t selectTestStep(int32_t testIndex);
    void goToNextTest(int32_t fromTest);
    void goToPreviousTest(int32_t fromTest);
    void openTuningRun();
    void sampleTaken(int16_t value);
    void finishTuning();
    void loadTuneFiles(const TuneDeckChoice& deck);
    void applyDeckDefaults(const TuneDeckChoice& deck, int16_t shortId);
    void setTransmitFlag(bool on) { tuneRecord().TxSelected = on; }
    bool q657Selected() const;

    TuneHost& host_;
    Phase phase_ = Phase::None;
    bool finishAfterTxOff_ = false;
    bool waitingForRestart_ = false;
    bool samplingInFlight_ = false;
};

}  // namespace tgx
