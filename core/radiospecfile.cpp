#include "core/radiospecfile.h"
#include "platform/ini.h"

#include <vector>

#include "core/filefields.h"
#include "core/fileload.h"
#include "platform/progdir.h"

namespace tgx {

using namespace filefields;

namespace {

template <typename Visit>
void forEachPoint(Visit visit) {
    for (int t = 0; t < kDeckTypeCount; ++t)
        for (int r = 0; r < kRangeCount; ++r) {
            const std::string section = RangeName(static_cast<int16_t>(t), static_cast<int16_t>(r));
            for (int p = 0; p < kTunePointCount; ++p)
                visit(section, TunePointName(static_cast<int16_t>(p)), RadioSpecIndex(t, r, p));
        }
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
    FileLoadResult result =
        PrepareFileForReading(fileName, kFormatFileMaxBytes, radioSpecSections(), "a radio-spec file");
    if (!result) return result;
    forEachPoint([&](const std::string& section, const std::string& point, int index) {
        RadioSpecPoint& e = specs.RadioSpecs[index];
        ReadFrequency(fileName, section, point + "Rx Frequency", e.rxFrequency);
        ReadFrequency(fileName, section, point + "Tx Frequency", e.txFrequency);
        ReadIniField(fileName, section, point + "Rx CN", e.rxCn);
        ReadIniField(fileName, section, point + "Rx FC 8", e.rxFc8);
        ReadIniField(fileName, section, point + "Rx FC 5", e.rxFc5);
        ReadIniField(fileName, section, point + "Tx CN", e.txCn);
        ReadIniField(fileName, section, point + "Tx FC 8", e.txFc8);
        ReadIniField(fileName, section, point + "Tx FC 5", e.txFc5);
    });
    return result;
}

bool SaveRadioSpecs(const std::string& fileName, const TransceiverParms& specs) {
    // A file far larger than the plan is refused rather than read whole to keep its other keys.
    ini::LoadProfile(fileName, kFormatFileMaxBytes);
    ini::WriteBatch batch(fileName);
    forEachPoint([&](const std::string& section, const std::string& point, int index) {
        const RadioSpecPoint& e = specs.RadioSpecs[index];
        WriteFrequency(fileName, section, point + "Rx Frequency", e.rxFrequency);
        WriteFrequency(fileName, section, point + "Tx Frequency", e.txFrequency);
        WriteBatchedValue(fileName, section, point + "Rx CN", e.rxCn);
        WriteBatchedValue(fileName, section, point + "Rx FC 8", e.rxFc8);
        WriteBatchedValue(fileName, section, point + "Rx FC 5", e.rxFc5);
        WriteBatchedValue(fileName, section, point + "Tx CN", e.txCn);
        WriteBatchedValue(fileName, section, point + "Tx FC 8", e.txFc8);
        WriteBatchedValue(fileName, section, point + "Tx FC 5", e.txFc5);
    });
    return batch.commit();
}

}  // namespace tgx
