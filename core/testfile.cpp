#include "core/testfile.h"
#include "platform/ini.h"

#include <vector>

#include "core/filefields.h"
#include "core/fileload.h"
#include "core/plankeys.h"
#include "core/transceiver.h"

namespace tgx {

using namespace filefields;

namespace {

const char* const kTransceiverSection = "Transceiver Parameters";
const char* const kTuneSection = "Tune Adjusts";
const char* const kPowerSection = "Power Tuning";
const char* const kRssiSection = "RSSI Calibration";
const char* const kTempCompSection = "RSSI Temp Comp";
const char* const kTempTableSection = "RSSI Temp Table";

std::string numbered(const char* word, int n) {
    return std::string(word) + " " + std::to_string(n);
}

// The seven per-point sections and the triples they hold.
struct TripleSection {
    const char* section;
    Triple TransceiverParms::*triple;
    Triple FcAdjustBlock::*fc;
};
constexpr TripleSection kTripleSections[] = {
    {"Front-End DAC Adj", &TransceiverParms::frontEndDacAdj, nullptr},
    {"Mod DAC Adj", &TransceiverParms::modDacAdj, nullptr},
    {"Power DAC Adj", &TransceiverParms::powerDacAdj, nullptr},
    {"Rx FC 8 Adj", nullptr, &FcAdjustBlock::RxMod8},
    {"Rx FC 5 Adj", nullptr, &FcAdjustBlock::RxMod5},
    {"Tx FC 8 Adj", nullptr, &FcAdjustBlock::TxMod8},
    {"Tx FC 5 Adj", nullptr, &FcAdjustBlock::TxMod5},
};

Triple& tripleOf(TransceiverParms& r, const TripleSection& s) {
    return s.triple ? r.*s.triple : r.fcAdjust.*s.fc;
}
const Triple& tripleOf(const TransceiverParms& r, const TripleSection& s) {
    return s.triple ? r.*s.triple : r.fcAdjust.*s.fc;
}

std::string pointName(int p) {
    return TunePointName(static_cast<int16_t>(p));
}

// The sections the reader takes values from ("Radio Types" is written only).
const std::vector<std::string>& testFileSections() {
    static const std::vector<std::string> sections = [] {
        std::vector<std::string> names = {kTransceiverSection, kTuneSection,     kPowerSection,
                                          kRssiSection,        kTempCompSection, kTempTableSection};
        for (const TripleSection& t : kTripleSections) names.emplace_back(t.section);
        names.insert(names.end(), plankeys::Sections().begin(), plankeys::Sections().end());
        return names;
    }();
    return sections;
}

}  // namespace

bool SaveTestFile(const std::string& fileName, const TransceiverParms& record) {
    // A file far larger than a test file is refused rather than read whole to keep its other keys.
    ini::LoadProfile(fileName, kFormatFileMaxBytes);
    ini::WriteBatch batch(fileName);
    const std::string& f = fileName;
    WriteRadioTypesLegend(f);

    const std::string s = kTransceiverSection;
    WriteBatchedValue(f, s, "Radio Type", record.radioType);
    WriteBatchedValue(f, s, "Radio Range", record.radioRange);
    WriteBatchedValue(f, s, "SA7026 Synthesizer", record.sa7026Synth);
    WriteBatchedValue(f, s, "Rx Offset", record.rxOffset);
    WriteBatchedValue(f, s, "Tx Offset", record.txOffset);
    if (IsWideBandDeck(record.radioType)) {
        WriteBatchedValue(f, s, "Q657 Wide Band", record.bw6p25kAvail ? 0 : 1);
        WriteBatchedValue(f, s, "Q657 Alt Dev Set", record.altDevSet);
        WriteBatchedValue(f, s, "Q657 Alt Gain Set", record.altGainSet);
    }

    for (const TripleSection& t : kTripleSections)
        for (int p = 0; p < kTunePointCount; ++p)
            WriteBatchedValue(f, t.section, pointName(p), tripleOf(record, t)[p]);

    WriteBatchedValue(f, kTuneSection, "Rx Gain", record.rxGain);
    WriteBatchedValue(f, kTuneSection, "Tx Dev", record.txDev);
    WriteBatchedValue(f, kTuneSection, "RSSI Cal", record.rssiCal);
    WriteBatchedValue(f, kTuneSection, "Power Cal", record.powerCal);
    WriteBatchedValue(f, kTuneSection, "Frequency Warp", record.freqWarp);
    WriteSingle(f, kTuneSection, "Rx Gain Vpp", record.rxGainVpp);
    WriteRssiThreshold(f, kTuneSection, "RSSI Threshold", record.rssiThreshold);

    for (int n = 0; n < 5; ++n) {
        WriteSingle(f, kPowerSection, numbered("Power Point", n), record.powerCalPoints.powerW[n]);
        WriteBatchedValue(f, kPowerSection, numbered("A/D Point", n), record.powerCalPoints.powerAd[n]);
    }
    for (int n = 0; n < 6; ++n) {
        WriteBatchedValue(f, kRssiSection, numbered("RSSI Point", n), record.rssiCalPoints.rssiLevel[n]);
        WriteBatchedValue(f, kRssiSection, numbered("A/D Point", n), record.rssiCalPoints.rssiAd[n]);
    }

    const TempCompData& tc = record.tempComp;
    WriteBatchedValue(f, kTempCompSection, "Table ID", tc.tableId);
    for (int n = 0; n < 6; ++n)
        WriteBatchedValue(f, kTempCompSection, numbered("RSSI Point", n), tc.rssiLevel[n]);
    for (int n = 0; n < 6; ++n)
        WriteBatchedValue(f, kTempCompSection, numbered("Temp Point", n), tc.tempC[n]);
    for (int n = 0; n < 6; ++n) WriteIntRow(f, kTempCompSection, numbered("A/D Point", n), tc.adPoints[n]);
    for (int n = 0; n < 6; ++n)
        WriteIntRow(f, kTempCompSection, numbered("Delta Point", n), tc.deltaPoints[n]);
    for (int r = 0; r < 16; ++r) WriteHexRow(f, kTempTableSection, RowKey(r), tc.rssiTempTable[r]);

    plankeys::ForEachPoint([&](const std::string& section, const plankeys::PointKeys& key, int index) {
        WriteFrequency(f, section, key[plankeys::RxFrequency], record.RadioSpecs[index].rxFrequency);
        WriteFrequency(f, section, key[plankeys::TxFrequency], record.RadioSpecs[index].txFrequency);
    });
    return batch.commit();
}

FileLoadResult LoadTestFile(TransceiverParms& record, const std::string& fileName) {
    // Hundreds of keys are read one by one with nothing in between: one look at the file serves them.
    const ini::ReadScope oneLook;
    FileLoadResult result =
        PrepareFileForReading(fileName, kFormatFileMaxBytes, testFileSections(), "a test file");
    if (!result) return result;
    const std::string& f = fileName;

    const std::string s = kTransceiverSection;
    ReadDeckType(f, s, "Radio Type", record.radioType);
    ReadRange(f, s, "Radio Range", record.radioRange);
    ReadIniField(f, s, "SA7026 Synthesizer", record.sa7026Synth);
    ReadIniField(f, s, "Rx Offset", record.rxOffset);
    ReadIniField(f, s, "Tx Offset", record.txOffset);
    record.bw25kAvail = record.bw12p5kAvail = record.bw6p25kAvail = false;
    if (IsWideBandDeck(record.radioType)) {
        int32_t wideBand = 0;
        ReadIniField(f, s, "Q657 Wide Band", wideBand);
        ReadIniField(f, s, "Q657 Alt Dev Set", record.altDevSet);
        ReadIniField(f, s, "Q657 Alt Gain Set", record.altGainSet);
        record.bw12p5kAvail = true;
        (wideBand != 0 ? record.bw25kAvail : record.bw6p25kAvail) = true;
    }

    for (const TripleSection& t : kTripleSections)
        for (int p = 0; p < kTunePointCount; ++p)
            ReadIniField(f, t.section, pointName(p), tripleOf(record, t)[p]);

    ReadIniField(f, kTuneSection, "Rx Gain", record.rxGain);
    ReadIniField(f, kTuneSection, "Tx Dev", record.txDev);
    ReadIniField(f, kTuneSection, "RSSI Cal", record.rssiCal);
    ReadIniField(f, kTuneSection, "Power Cal", record.powerCal);
    ReadIniField(f, kTuneSection, "Frequency Warp", record.freqWarp);
    ReadIniField(f, kTuneSection, "Rx Gain Vpp", record.rxGainVpp);
    ReadRssiThreshold(f, kTuneSection, "RSSI Threshold", record.rssiThreshold);

    for (int n = 0; n < 5; ++n) {
        ReadIniField(f, kPowerSection, numbered("Power Point", n), record.powerCalPoints.powerW[n]);
        ReadIniField(f, kPowerSection, numbered("A/D Point", n), record.powerCalPoints.powerAd[n]);
    }
    for (int n = 0; n < 6; ++n) {
        ReadIniField(f, kRssiSection, numbered("RSSI Point", n), record.rssiCalPoints.rssiLevel[n]);
        ReadIniField(f, kRssiSection, numbered("A/D Point", n), record.rssiCalPoints.rssiAd[n]);
    }

    TempCompData& tc = record.tempComp;
    ReadIniField(f, kTempCompSection, "Table ID", tc.tableId);
    // The capture grid always uses the RSSI calibration levels; the file's copy is not read.
    tc.rssiLevel = record.rssiCalPoints.rssiLevel;
    for (int n = 0; n < 6; ++n) ReadIniField(f, kTempCompSection, numbered("Temp Point", n), tc.tempC[n]);
    for (int n = 0; n < 6; ++n) ReadIntRow(f, kTempCompSection, numbered("A/D Point", n), tc.adPoints[n]);
    for (int n = 0; n < 6; ++n)
        ReadIntRow(f, kTempCompSection, numbered("Delta Point", n), tc.deltaPoints[n]);
    for (int r = 0; r < 16; ++r) ReadHexRow(f, kTempTableSection, RowKey(r), tc.rssiTempTable[r]);

    plankeys::ForEachPoint([&](const std::string& section, const plankeys::PointKeys& key, int index) {
        ReadFrequency(f, section, key[plankeys::RxFrequency], record.RadioSpecs[index].rxFrequency);
        ReadFrequency(f, section, key[plankeys::TxFrequency], record.RadioSpecs[index].txFrequency);
    });
    return result;
}

}  // namespace tgx
