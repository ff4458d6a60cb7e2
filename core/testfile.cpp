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
constexpr TripleSection<TransceiverParms> kTripleSections[] = {
    {"Front-End DAC Adj", &TransceiverParms::frontEndDacAdj, nullptr},
    {"Mod DAC Adj", &TransceiverParms::modDacAdj, nullptr},
    {"Power DAC Adj", &TransceiverParms::powerDacAdj, nullptr},
    {"Rx FC 8 Adj", nullptr, &FcAdjustBlock::RxMod8},
    {"Rx FC 5 Adj", nullptr, &FcAdjustBlock::RxMod5},
    {"Tx FC 8 Adj", nullptr, &FcAdjustBlock::TxMod8},
    {"Tx FC 5 Adj", nullptr, &FcAdjustBlock::TxMod5},
};

constexpr Key<TransceiverParms> kTransceiverKeys[] = {
    {"Radio Type", &TransceiverParms::radioType, Format::DeckType},
    {"Radio Range", &TransceiverParms::radioRange, Format::Range},
    {"SA7026 Synthesizer", &TransceiverParms::sa7026Synth},
    {"Rx Offset", &TransceiverParms::rxOffset},
    {"Tx Offset", &TransceiverParms::txOffset},
};

// One key for the three bandwidth flags: 12.5 kHz always, with either 25 kHz (1) or 6.25 kHz (0).
void readWideBand(const std::string& f, std::string_view s, const char* key, TransceiverParms& r) {
    int32_t wideBand = 0;
    ReadIniField(f, s, key, wideBand);
    r.bw12p5kAvail = true;
    (wideBand != 0 ? r.bw25kAvail : r.bw6p25kAvail) = true;
}
void writeWideBand(const std::string& f, std::string_view s, const char* key, const TransceiverParms& r) {
    WriteBatchedValue(f, s, key, r.bw6p25kAvail ? 0 : 1);
}

// The transceiver section's keys of the wide-band decks only, after the others.
constexpr Key<TransceiverParms> kWideBandKeys[] = {
    {"Q657 Wide Band", &TransceiverParms::bw6p25kAvail, Format::Plain, readWideBand, writeWideBand},
    {"Q657 Alt Dev Set", &TransceiverParms::altDevSet},
    {"Q657 Alt Gain Set", &TransceiverParms::altGainSet},
};

constexpr Key<TransceiverParms> kTuneKeys[] = {
    {"Rx Gain", &TransceiverParms::rxGain},
    {"Tx Dev", &TransceiverParms::txDev},
    {"RSSI Cal", &TransceiverParms::rssiCal},
    {"Power Cal", &TransceiverParms::powerCal},
    {"Frequency Warp", &TransceiverParms::freqWarp},
    {"Rx Gain Vpp", &TransceiverParms::rxGainVpp, Format::Single},
    {"RSSI Threshold", &TransceiverParms::rssiThreshold, Format::RssiThreshold},
};

static_assert(FormatsFit(kTransceiverKeys) && FormatsFit(kWideBandKeys) && FormatsFit(kTuneKeys));

// --- the file, described once for both the Reading and the Writing side ---

template <typename Side, typename Record>
void transceiverSection(const Side& side, Record& record) {
    side.keys(kTransceiverSection, kTransceiverKeys, record);
    // A narrow-band deck has none of the three bandwidths, whatever the record held.
    if constexpr (!Side::writes) record.bw25kAvail = record.bw12p5kAvail = record.bw6p25kAvail = false;
    if (IsWideBandDeck(record.radioType)) side.keys(kTransceiverSection, kWideBandKeys, record);
}

template <typename Side, typename Record>
void calibrationSections(const Side& side, Record& record) {
    for (int n = 0; n < 5; ++n) {
        side.single(kPowerSection, numbered("Power Point", n), record.powerCalPoints.powerW[n]);
        side.value(kPowerSection, numbered("A/D Point", n), record.powerCalPoints.powerAd[n]);
    }
    for (int n = 0; n < 6; ++n) {
        side.value(kRssiSection, numbered("RSSI Point", n), record.rssiCalPoints.rssiLevel[n]);
        side.value(kRssiSection, numbered("A/D Point", n), record.rssiCalPoints.rssiAd[n]);
    }

    auto& tc = record.tempComp;
    side.value(kTempCompSection, "Table ID", tc.tableId);
    // The capture grid always uses the RSSI calibration levels: its copy here is not read.
    if constexpr (Side::writes)
        for (int n = 0; n < 6; ++n) side.value(kTempCompSection, numbered("RSSI Point", n), tc.rssiLevel[n]);
    for (int n = 0; n < 6; ++n) side.value(kTempCompSection, numbered("Temp Point", n), tc.tempC[n]);
    for (int n = 0; n < 6; ++n) side.intRow(kTempCompSection, numbered("A/D Point", n), tc.adPoints[n]);
    for (int n = 0; n < 6; ++n) side.intRow(kTempCompSection, numbered("Delta Point", n), tc.deltaPoints[n]);
    for (int r = 0; r < 16; ++r) side.hexRow(kTempTableSection, RowKey(r), tc.rssiTempTable[r]);
}

template <typename Side, typename Record>
void testFileSections(const Side& side, Record& record) {
    transceiverSection(side, record);
    TripleSections(side, kTripleSections, record);
    side.keys(kTuneSection, kTuneKeys, record);
    calibrationSections(side, record);
    plankeys::ForEachPoint([&](const std::string& section, const plankeys::PointKeys& key, int index) {
        side.frequency(section, key[plankeys::RxFrequency], record.RadioSpecs[index].rxFrequency);
        side.frequency(section, key[plankeys::TxFrequency], record.RadioSpecs[index].txFrequency);
    });
}

// The sections the reader takes values from ("Radio Types" is written only).
const std::vector<std::string>& sectionsRead() {
    static const std::vector<std::string> sections = [] {
        std::vector<std::string> names = {kTransceiverSection, kTuneSection,     kPowerSection,
                                          kRssiSection,        kTempCompSection, kTempTableSection};
        for (const TripleSection<TransceiverParms>& t : kTripleSections) names.emplace_back(t.section);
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
    testFileSections(Writing{f}, record);
    return batch.commit();
}

FileLoadResult LoadTestFile(TransceiverParms& record, const std::string& fileName) {
    // Hundreds of keys are read one by one with nothing in between: one look at the file serves them.
    const ini::ReadScope oneLook;
    FileLoadResult result =
        PrepareFileForReading(fileName, kFormatFileMaxBytes, sectionsRead(), "a test file");
    if (!result) return result;
    UnreadValueLog unread(fileName);
    testFileSections(Reading{fileName}, record);
    record.tempComp.rssiLevel = record.rssiCalPoints.rssiLevel;
    result.unread = unread.take();
    return result;
}

}  // namespace tgx
