#include "tuning/tunefinish.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "core/inifile.h"
#include "deck/caltables.h"
#include "deck/radiotables.h"
#include "platform/progdir.h"
#include "tuning/calibration.h"
#include "util/numtext.h"

namespace tgx {

namespace {

// The tests of the run whose values the end of a run takes (the index in the test table).
enum TuneTest : size_t {
    kTestFreqWarp = 1,
    kTestPowerCal = 2,
    kTestPowerOut = 3,
    kTestModBalance = 4,
    kTestDeviation = 5,
    kTestTxFc8 = 6,
    kTestTxFc5 = 7,
    kTestFrontEnd = 9,
    kTestRxFc8 = 10,
    kTestRxFc5 = 11,
    kTestRxGain = 12,
    kTestRssiCal = 13,
};

constexpr int16_t kPowerCalBuilt = 200;
constexpr int16_t kCalTableCount = 3;
constexpr int16_t kAltSetMax = 255;

// A Q657 alternate setting from its adjust: nearest, halves to even, never above 255. A product
// no 16-bit setting can hold leaves the setting as it was.
void setAltValue(int16_t& field, double product) {
    const double rounded = std::nearbyint(product);
    if (rounded > kAltSetMax) {
        field = kAltSetMax;
    } else if (auto v = RoundToInt<int16_t>(rounded)) {
        field = *v;
    }
}

void mergeCompletedTests(RadioParms& parms, const TuneResults& results) {
    const auto& done = results.testDone;
    const TuneParms& tune = results.tune;
    RadioInfo& radio = parms.RadioInfo;
    if (done[kTestFrontEnd]) radio.frontEndAdj = tune.FrontAdj;
    if (done[kTestModBalance]) radio.modAdj = tune.ModAdj;
    if (done[kTestPowerOut]) radio.powerAdj = tune.PwrAdj;
    if (done[kTestTxFc8]) radio.fcAdjust.TxMod8 = tune.fcAdjust.TxMod8;
    if (done[kTestTxFc5]) radio.fcAdjust.TxMod5 = tune.fcAdjust.TxMod5;
    if (done[kTestRxFc8]) radio.fcAdjust.RxMod8 = tune.fcAdjust.RxMod8;
    if (done[kTestRxFc5]) radio.fcAdjust.RxMod5 = tune.fcAdjust.RxMod5;
    if (done[kTestRxGain]) {
        for (ChannelParms& c : radio.channels) c.rxGainSet = c.rxGainAdjust = tune.GainAdj;
        if (results.q657Selected) setAltValue(radio.q657AltGainSet, tune.GainAdj * 1.5625);
    }
    if (done[kTestFreqWarp])
        for (ChannelParms& c : radio.channels) c.frequencyWarp = tune.FreqWarpAdj;
    if (done[kTestDeviation]) {
        for (ChannelParms& c : radio.channels) c.deviationSet = c.deviationAdjust = tune.DevAdj;
        // The deck's factor is a single-precision constant: the product is taken in single
        // precision, as the deck's own tables were computed.
        if (results.q657Selected)
            setAltValue(radio.q657AltDevSet, static_cast<float>(tune.DevAdj) * 1.7021277f);
    }
}

bool isExistingFile(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(name, ec);
}

// The first candidate that exists: beside the file in use, in the program folder's own folder for
// such files, then in the program folder; else the file in use.
std::string findStoredFile(const std::string& fileName, const std::string& inUse, const char* subFolder,
                           const std::function<bool(const std::string&)>& exists) {
    const std::string programFolder = platform::ProgramFolder();
    std::string candidates[3];
    if (!inUse.empty()) candidates[0] = GetFolderPart(inUse) + "/" + fileName;
    candidates[1] = programFolder + "/" + subFolder + "/" + fileName;
    candidates[2] = programFolder + "/" + fileName;
    for (const std::string& name : candidates)
        if (!name.empty() && exists(name)) return name;
    return inUse;
}

}  // namespace

std::optional<RadioParms> FinishTuningRecord(const TuneQuestion& ask, RadioParms windowParms,
                                             const TuneResults& results, TuneModes modes,
                                             const TransceiverParms& testRecord) {
    if (!ask(kTuningCompleteQuestion)) return std::nullopt;

    RadioInfo& radio = windowParms.RadioInfo;
    TableParms& tables = windowParms.TableParms;
    tables.NumTablesPresent = kCalTableCount;
    radio.radioType = results.tune.RadioType;
    radio.radioRange = results.tune.RadioRange;
    if (results.testDone[kTestRssiCal]) radio.rssiCal = 0;
    if (results.testDone[kTestPowerCal]) radio.powerCal = kPowerCalBuilt;

    mergeCompletedTests(windowParms, results);

    for (ChannelParms& c : radio.channels) {
        c.userPowerSet = 255;
        c.powerMeter = 0;
    }

    if (results.testDone[kTestRssiCal] || (modes.engineering && ask(kSaveDefaultRssiQuestion))) {
        BuildRssiTable(tables, results.rssiPoints);
        radio.rssiCal = 0;
        // The test record's temperature table alone: the modem keeps its table ID.
        if (modes.production) tables.RssiTempTable = testRecord.tempComp.rssiTempTable;
    }
    if (results.testDone[kTestPowerCal] || (modes.engineering && ask(kSaveDefaultPowerQuestion))) {
        BuildPowerTable(tables, results.powerPoints);
        radio.powerCal = kPowerCalBuilt;
    }
    return windowParms;
}

TuneFileSearch FindTuneFiles(int32_t deckType, int32_t range, int32_t bandwidth, bool highRxBand,
                             const std::string& testFileInUse, const std::string& dataFileInUse,
                             const std::function<bool(const std::string&)>& exists) {
    // Only the low ranges of the Q610 come in two receive bands.
    const int16_t bandDigit = deckType == 0 && range == 0 && highRxBand ? 1 : 0;
    const auto& isFile = exists ? exists : std::function<bool(const std::string&)>(isExistingFile);
    TuneFileSearch found;
    found.testFile = findStoredFile(TuneTestFileName("", deckType, range, bandwidth, bandDigit),
                                    testFileInUse, "TST", isFile);
    found.dataFile = findStoredFile(TuneDataFileName("", deckType, range, bandwidth, bandDigit),
                                    dataFileInUse, "DAT", isFile);
    return found;
}

}  // namespace tgx
