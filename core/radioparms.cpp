/*
 * Derives the record fields that follow from others: type code, combined version number and
 * bandwidth flags.
 */
#include "core/radioparms.h"

namespace tgx {

int32_t ModemTypeCodeOf(std::string_view modemType) {
    if (modemType == "Talvora-NVX") return 4;
    if (modemType == "Talvora-K") return 3;
    if (modemType == "Talvora-GX") return 2;
    if (modemType == "Talvora-G") return 1;
    return 2;
}

double FirmwareVersionOf(const VersionInfo& version) {
    // Version 2.45 revision 3 gives 245.03; a minor of 100 or more would run into the major part.
    return version.firmwareMajorVersion * 100.0 + version.firmwareMinorVersion +
           version.firmwareRevision / 100.0;
}

void SetBandwidthSelection(RadioParms& parms) {
    auto& d0 = parms.Device0Parms;
    // Cleared first, so no flag survives a change of deck type or bandwidth.
    d0.bwSelect25k = d0.bwSelect12p5k = d0.bwSelect6p25k = false;
    const int32_t deckType = parms.RadioInfo.radioType;
    if (deckType != 3 && deckType != 4) return;
    switch (parms.RadioInfo.channelBandwidth) {
        case 0:
            d0.bwSelect25k = true;
            break;
        case 2:
            d0.bwSelect6p25k = true;
            break;
        // Takes 1 and any unknown code.
        default:
            d0.bwSelect12p5k = true;
            break;
    }
}

}  // namespace tgx
