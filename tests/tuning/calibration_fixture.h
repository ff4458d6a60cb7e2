// The calibration windows' hosts as the logic tests see them: what each window was told to show, OK,
// and what it gave to be programmed.
#pragma once

#include <string>

#include "core/radioparms.h"
#include "deck/caltables.h"
#include "testmode/testmode_fixture.h"
#include "tuning/progpwr_logic.h"
#include "tuning/progrssi_logic.h"
#include "tuning/rxgain_logic.h"
#include "tuning/tempcomp_logic.h"

namespace tgx::test {

// Stands in for the calibration windows, so that logic can run without any. The logic calls its
// host's methods, the fake keeps the latest value of each in plain fields, and the test reads
// those fields afterwards. The template holds what the four calibration hosts have in common, on
// top of the test mode host's fake, and each struct below adds the readings of its own window.
template <typename Base>
struct FakeCalibrationHostT : FakeTestHostT<Base> {
    std::string prog, freq, level;
    bool okEnabled = true;
    // Counts the calls, since programmed keeps only the last record: a test needs both to tell one
    // save from two.
    int programs = 0;
    RadioParms programmed;

    void showProg(const std::string& text) override { prog = text; }
    void showFreq(const std::string& text) override { freq = text; }
    void showLevel(const std::string& text) override { level = text; }
    void enableOk(bool enabled) override { okEnabled = enabled; }
    // Reports success each time, so the logic under test goes on as after a completed save.
    bool programParms(const RadioParms& parms) override {
        ++programs;
        programmed = parms;
        return true;
    }
};

struct FakeProgPwrHost : FakeCalibrationHostT<ProgPwrHost> {
    // Stays -1 until the logic shows a value, which keeps "never shown" apart from a shown 0.
    int16_t dac = -1;
    int16_t a2d = -1;
    void showPowerAdjust(int16_t value) override { dac = value; }
    void showPowerA2D(int16_t value) override { a2d = value; }
    // As the Parms Read/Write window would program it.
    bool programParms(const RadioParms& parms) override {
        // The shared record takes the new values before the call is noted, so logic that reads
        // currentParms after saving finds them there. The other hosts leave currentParms as it
        // was.
        currentParms = parms;
        // The qualified name reaches the template's version; a plain call would come back to this
        // override without end.
        return FakeCalibrationHostT::programParms(parms);
    }
};

struct FakeProgRssiHost : FakeCalibrationHostT<ProgRssiHost> {
    int16_t temp = -1, rssi = -1;
    void showTemperature(int16_t index) override { temp = index; }
    void showRssiA2D(int16_t value) override { rssi = value; }
};

struct FakeRxGainHost : FakeCalibrationHostT<RxGainHost> {
    int gain = -1;
    float peak = -1;
    bool fieldsEnabled = true;
    void showGain(int value) override { gain = value; }
    void showPeak(float volts) override { peak = volts; }
    void enableFields(bool enabled) override { fieldsEnabled = enabled; }
};

struct FakeTempCompHost : FakeCalibrationHostT<TempCompHost> {
    std::string temperature;
    int16_t saved = -1, rssi = -1;
    void showSavedA2D(int16_t value) override { saved = value; }
    // As the window shows it.
    void showTemperature(int16_t index) override { temperature = TempIndexToText(index); }
    void showRssiA2D(int16_t value) override { rssi = value; }
};

}  // namespace tgx::test
