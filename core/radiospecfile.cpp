#include "core/radiospecfile.h"
#include "platform/ini.h"

#include <array>

#include "core/filefields.h"
#include "core/fileload.h"
#include "core/plankeys.h"
#include "platform/progdir.h"

namespace tgx {

using namespace filefields;

namespace {

using plankeys::PointKeys;

// What a point holds beside its two frequencies, in the order of its keys.
constexpr std::array<int16_t RadioSpecPoint::*, plankeys::kWhichCount - plankeys::RxCn> kSettings = {
    &RadioSpecPoint::rxCn, &RadioSpecPoint::rxFc8, &RadioSpecPoint::rxFc5,
    &RadioSpecPoint::txCn, &RadioSpecPoint::txFc8, &RadioSpecPoint::txFc5};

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
        PrepareFileForReading(fileName, kFormatFileMaxBytes, plankeys::Sections(), "a radio-spec file");
    if (!result) return result;
    plankeys::ForEachPoint([&](const std::string& section, const PointKeys& key, int index) {
        RadioSpecPoint& e = specs.RadioSpecs[index];
        ReadFrequency(fileName, section, key[plankeys::RxFrequency], e.rxFrequency);
        ReadFrequency(fileName, section, key[plankeys::TxFrequency], e.txFrequency);
        for (int k = plankeys::RxCn; k < plankeys::kWhichCount; ++k)
            ReadIniField(fileName, section, key[k], e.*kSettings[k - plankeys::RxCn]);
    });
    return result;
}

bool SaveRadioSpecs(const std::string& fileName, const TransceiverParms& specs) {
    // A file far larger than the plan is refused rather than read whole to keep its other keys.
    ini::LoadProfile(fileName, kFormatFileMaxBytes);
    ini::WriteBatch batch(fileName);
    plankeys::ForEachPoint([&](const std::string& section, const PointKeys& key, int index) {
        const RadioSpecPoint& e = specs.RadioSpecs[index];
        WriteFrequency(fileName, section, key[plankeys::RxFrequency], e.rxFrequency);
        WriteFrequency(fileName, section, key[plankeys::TxFrequency], e.txFrequency);
        for (int k = plankeys::RxCn; k < plankeys::kWhichCount; ++k)
            WriteBatchedValue(fileName, section, key[k], e.*kSettings[k - plankeys::RxCn]);
    });
    return batch.commit();
}

}  // namespace tgx
