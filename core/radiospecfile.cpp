#include "core/radiospecfile.h"
#include "platform/ini.h"

#include <array>
#include <vector>

#include "core/filefields.h"
#include "core/fileload.h"
#include "platform/progdir.h"

namespace tgx {

using namespace filefields;

namespace {

// The keys of one tune point, in the order the file lists them: the point's name and what it holds,
// the two frequencies first.
enum PointKey { RxFrequency, TxFrequency, RxCn, RxFc8, RxFc5, TxCn, TxFc8, TxFc5, kPointKeyCount };
constexpr std::array<const char*, kPointKeyCount> kWhat = {
    "Rx Frequency", "Tx Frequency", "Rx CN", "Rx FC 8", "Rx FC 5", "Tx CN", "Tx FC 8", "Tx FC 5"};
constexpr std::array<int16_t RadioSpecPoint::*, kPointKeyCount - RxCn> kSettings = {
    &RadioSpecPoint::rxCn, &RadioSpecPoint::rxFc8, &RadioSpecPoint::rxFc5,
    &RadioSpecPoint::txCn, &RadioSpecPoint::txFc8, &RadioSpecPoint::txFc5};

using PointKeys = std::array<std::string, kPointKeyCount>;

// Named once: a file holds 150 points of eight keys each.
const PointKeys& pointKeys(int point) {
    static const std::array<PointKeys, kTunePointCount> keys = [] {
        std::array<PointKeys, kTunePointCount> names;
        for (int p = 0; p < kTunePointCount; ++p)
            for (int k = 0; k < kPointKeyCount; ++k)
                names[p][k] = TunePointName(static_cast<int16_t>(p)) + kWhat[k];
        return names;
    }();
    return keys[point];
}

const std::vector<std::string>& radioSpecSections() {
    static const std::vector<std::string> sections = [] {
        std::vector<std::string> names;
        for (int t = 0; t < kDeckTypeCount; ++t)
            for (int r = 0; r < kRangeCount; ++r)
                names.push_back(RangeName(static_cast<int16_t>(t), static_cast<int16_t>(r)));
        return names;
    }();
    return sections;
}

template <typename Visit>
void forEachPoint(Visit visit) {
    const std::vector<std::string>& sections = radioSpecSections();
    for (int t = 0; t < kDeckTypeCount; ++t)
        for (int r = 0; r < kRangeCount; ++r)
            for (int p = 0; p < kTunePointCount; ++p)
                visit(sections[t * kRangeCount + r], pointKeys(p), RadioSpecIndex(t, r, p));
}

}  // namespace

std::string RadioSpecsFileName() {
    return platform::ProgramFolder() + "/radspecs.cfg";
}

FileLoadResult LoadRadioSpecs() {
    return LoadRadioSpecs(workingRadioSpecs, RadioSpecsFileName());
}

bool SaveRadioSpecs() {
    return SaveRadioSpecs(RadioSpecsFileName(), workingRadioSpecs);
}

FileLoadResult LoadRadioSpecs(TransceiverParms& specs, const std::string& fileName) {
    // Hundreds of keys are read one by one with nothing in between: one look at the file serves them.
    const ini::ReadScope oneLook;
    FileLoadResult result =
        PrepareFileForReading(fileName, kFormatFileMaxBytes, radioSpecSections(), "a radio-spec file");
    if (!result) return result;
    forEachPoint([&](const std::string& section, const PointKeys& key, int index) {
        RadioSpecPoint& e = specs.RadioSpecs[index];
        ReadFrequency(fileName, section, key[RxFrequency], e.rxFrequency);
        ReadFrequency(fileName, section, key[TxFrequency], e.txFrequency);
        for (int k = RxCn; k < kPointKeyCount; ++k)
            ReadIniField(fileName, section, key[k], e.*kSettings[k - RxCn]);
    });
    return result;
}

bool SaveRadioSpecs(const std::string& fileName, const TransceiverParms& specs) {
    // A file far larger than the plan is refused rather than read whole to keep its other keys.
    ini::LoadProfile(fileName, kFormatFileMaxBytes);
    ini::WriteBatch batch(fileName);
    forEachPoint([&](const std::string& section, const PointKeys& key, int index) {
        const RadioSpecPoint& e = specs.RadioSpecs[index];
        WriteFrequency(fileName, section, key[RxFrequency], e.rxFrequency);
        WriteFrequency(fileName, section, key[TxFrequency], e.txFrequency);
        for (int k = RxCn; k < kPointKeyCount; ++k)
            WriteBatchedValue(fileName, section, key[k], e.*kSettings[k - RxCn]);
    });
    return batch.commit();
}

}  // namespace tgx
