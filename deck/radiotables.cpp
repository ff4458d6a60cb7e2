/*
 * Builds the start-up tables in a dependent order: calibration defaults feed the temperature grid,
 * the grid feeds the derived compensation, and the deck plans supply the points copied into
 * fcAdjust. Only then is the finished default record copied to the working one and the plan file
 * loaded. The deck-type selector relies on the availability flags that the plan loaders set on the
 * way. The tuning file names are built from their arguments alone.
 */
#include "deck/radiotables.h"

#include "core/radiospecfile.h"
#include "deck/caltables.h"
#include "deck/deckmodels.h"
#include "platform/clock.h"

namespace tgx {

namespace {

// The local static is constructed on first use, so a deriver can be installed at any point in
// start-up. An empty one means that none is installed.
TempCompDeriver& tempCompDeriver() {
    static TempCompDeriver deriver;
    return deriver;
}

void buildFrequencyTables() {
    // frequency, aux divider, aux ratio, warp, tx main, frac, ref, modulus, rx main, frac, ref, modulus
    struct Row {
        int32_t frequency, auxRefDivider;
        int16_t auxRatio, freqWarp;
        int32_t txMain, txFrac, txRef;
        int16_t txModulus;
        int32_t rxMain, rxFrac, rxRef;
        int16_t rxModulus;
    };
    static constexpr Row kRows[6] = {
        {154456250, 2185, 2, -53, 7705, 1, 873, 5, 8775, 2, 873, 8},
        {154463750, 2175, 2, -31, 7670, 2, 869, 8, 8735, 2, 869, 5},
        {154471250, 2175, 2, -2, 7670, 3, 869, 5, 8735, 6, 869, 8},
        {154478750, 2200, 2, 63, 7759, 1, 879, 5, 8836, 3, 879, 5},
        {173203750, 2180, 2, -4, 8620, 3, 871, 5, 9688, 1, 871, 5},
        {173396250, 2180, 2, -26, 8630, 1, 871, 5, 9697, 4, 871, 5},
    };
    for (int i = 0; i < 6; ++i) {
        const Row& r = kRows[i];
        // The three leading values are the same for all six entries, which is why Row leaves them
        // out.
        specialFreqs[i] = SpecialFreq{1,           6,          2,        r.frequency, r.auxRefDivider,
                                      r.auxRatio,  r.freqWarp, r.txMain, r.txFrac,    r.txRef,
                                      r.txModulus, r.rxMain,   r.rxFrac, r.rxRef,     r.rxModulus};
    }
    // Holds the six frequencies of kRows and six more, so a change to one of the shared values
    // concerns both tables.
    listedFreqs = {154456250, 154463750, 154471250, 154478750, 173203750, 173237500,
                   173262500, 173287500, 173312500, 173337500, 173362500, 173396250};
    // With this guard, silent validation moves a frequency inside the band to 406150000 or,
    // failing that, to 405950000.
    restrictedBands[0] = RestrictedBand{406000000, 406100000, 50000};
}

void setCalibrationDefaults(TransceiverParms& specs) {
    // This type and range also select the plan points that InitRadioTables later copies into
    // fcAdjust.
    specs.radioType = 0;
    specs.radioRange = 5;
    specs.sa7026Synth = false;
    specs.rxOffset = 0;
    specs.txOffset = 0;
    specs.frontEndDacAdj = {94, 140, 180};
    specs.modDacAdj = {92, 71, 62};
    specs.powerDacAdj = {160, 166, 176};
    specs.rxGain = 128;
    specs.txDev = 96;
    specs.rssiCal = 0;
    specs.powerCal = 200;
    specs.freqWarp = 0;
    specs.rxGainVpp = 2.0f;
    specs.rssiThreshold = 20;  // -110 dBm
    // The arrays pair up by index: 3 W belongs to reading 73, and below, RSSI level 40 to reading
    // 141.
    specs.powerCalPoints.powerW = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    specs.powerCalPoints.powerAd = {55, 66, 73, 79, 83};
    specs.rssiCalPoints.rssiLevel = {10, 20, 30, 40, 60, 70};
    specs.rssiCalPoints.rssiAd = {87, 105, 124, 141, 176, 197};
}

// Reads rssiCalPoints, so the calibration defaults must be in place first.
void setTempCompGrid(TransceiverParms& specs) {
    TempCompData& tc = specs.tempComp;
    tc.tableId = platform::DaysSince2000(platform::Today());
    tc.rssiLevel = specs.rssiCalPoints.rssiLevel;
    tc.tempC = {-30, -10, 10, 30, 50, 70};
    // How far the A/D reading of each level drifts over the six temperatures.
    static constexpr int16_t kDrift[6][6] = {
        {-6, -4, -2, 0, 1, 2}, {-6, -4, -2, 0, 1, 2},  {-6, -4, -2, 0, 1, 2},
        {-9, -6, -3, 0, 1, 2}, {-12, -8, -4, 0, 2, 4}, {-12, -8, -4, 0, 2, 4},
    };
    // The 30 degree column has no drift and repeats the calibration readings. Level 60 reads 176
    // there, 164 at -30 degrees and 180 at 70.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            tc.adPoints[i][j] = static_cast<int16_t>(specs.rssiCalPoints.rssiAd[i] + kDrift[i][j]);
}

}  // namespace

void SetTempCompDeriver(TempCompDeriver deriver) {
    tempCompDeriver() = std::move(deriver);
}

FileLoadResult InitRadioTables() {
    buildFrequencyTables();
    setCalibrationDefaults(defaultRadioSpecs);
    setTempCompGrid(defaultRadioSpecs);
    tunePowerLevels = {40, 75, 100, 125, 140, 0};
    tunePowerLevelsQ657 = {25, 39, 51, 61, 70, 0};
    if (tempCompDeriver())
        tempCompDeriver()(defaultRadioSpecs);
    else
        DeriveDefaultTempComp(defaultRadioSpecs);

    // Besides writing the plans, these calls set the deck type and range flags that the selectors
    // read.
    LoadQ610Defaults(defaultRadioSpecs);
    LoadQ620Defaults(defaultRadioSpecs);
    LoadQ690Defaults(defaultRadioSpecs);
    LoadQ657Defaults(defaultRadioSpecs);
    LoadQ647Defaults(defaultRadioSpecs);

    TransceiverParms& specs = defaultRadioSpecs;
    for (int p = 0; p < kTunePointCount; ++p) {
        // Needs the plans loaded above: the default type 0 and range 5 pick three of the Q610's
        // points.
        const RadioSpecPoint& point = specs.RadioSpecs[RadioSpecIndex(specs.radioType, specs.radioRange, p)];
        specs.fcAdjust.RxMod8[p] = point.rxFc8;
        specs.fcAdjust.RxMod5[p] = point.rxFc5;
        specs.fcAdjust.TxMod8[p] = point.txFc8;
        specs.fcAdjust.TxMod5[p] = point.txFc5;
    }

    // Copied after fcAdjust is filled, so that the working record has those values too.
    workingRadioSpecs = defaultRadioSpecs;
    return LoadRadioSpecs();
}

void GetWorkingRadioSpecs(TransceiverParms& specs) {
    specs = workingRadioSpecs;
}

void FillRadioTypeCombo(ComboList& list) {
    static constexpr const char* kNames[kDeckTypeCount] = {"UHF", "VHF", "900 MHz", "UHF-DB", "VHF-DB"};
    // Read before clear() removes the items; the deck type is kept because positions shift when a
    // type is unavailable.
    const int previousIndex = list.currentIndex();
    const bool hadSelection = previousIndex >= 0;
    const int32_t previousType = hadSelection ? list.itemData(previousIndex) : 0;
    list.clear();
    // Inserting at the front while counting down leaves the list ascending.
    for (int t = kDeckTypeCount - 1; t >= 0; --t)
        if (deckTypeAvailable[t]) list.insertItem(0, kNames[t], t);
    if (!hadSelection) {
        if (list.count() > 0) list.setCurrentIndex(0);
    } else {
        SelectAtLeast(list, previousType);
    }
}

namespace {

// A deck type outside the table gets the prefix of type 0.
std::string partNumberPrefix(int32_t deckType) {
    static constexpr const char* kPrefixes[kDeckTypeCount] = {"K201-", "K202-", "K203-", "K204-", "K205-"};
    return IsDeckType(deckType) ? kPrefixes[deckType] : "K201-";
}

}  // namespace

std::string TuneDataFileName(const std::string& prefix, int32_t deckType, int32_t range, int32_t bandwidth,
                             int16_t highBandDigit) {
    // The bandwidth is a code, and any value but 1 or 2 gives "3". Prefix "A", deck type 1, range
    // 4, bandwidth 2 and high-band digit 0 make "AK202-400.dat".
    const char* spacing = bandwidth == 2 ? "0" : bandwidth == 1 ? "1" : "3";
    return prefix + partNumberPrefix(deckType) + std::to_string(range) + spacing +
           std::to_string(highBandDigit) + ".dat";
}

// The bandwidth is ignored, so one test file serves all of them: the same values give
// "AK202-4x0.tst".
std::string TuneTestFileName(const std::string& prefix, int32_t deckType, int32_t range,
                             int32_t /*bandwidth*/, int16_t highBandDigit) {
    return prefix + partNumberPrefix(deckType) + std::to_string(range) + "x" + std::to_string(highBandDigit) +
           ".tst";
}

}  // namespace tgx
