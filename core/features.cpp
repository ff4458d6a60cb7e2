/*
 * Answers whether a modem has a feature by comparing its firmware version with the least version
 * for its type. Each check passes its three thresholds to one shared comparison, and two checks
 * also refuse ports tied to an NVX link.
 */
#include "core/features.h"

namespace tgx {

namespace {

constexpr double kNever = -1;  // no firmware of that type has the feature

// The least firmware version of each modem type that has a feature: GX, K, NVX.
struct Thresholds {
    // A threshold of 0 admits every version from 0 up; 9999 admits only versions that high.
    double gx, k, nvx;
};

// Unknown type codes have no feature. A GX needs 204 for the quarter channel, so 203 fails.
bool meets(const VersionInfo& version, Thresholds t) {
    double threshold = kNever;
    switch (version.modemTypeCode) {
        case 2:
            threshold = t.gx;
            break;
        case 3:
            threshold = t.k;
            break;
        case 4:
            threshold = t.nvx;
            break;
        default:
            return false;
    }
    // The kNever test is needed because any ordinary version is above -1 and would pass.
    return threshold != kNever && version.firmwareVersion >= threshold;
}

}  // namespace

bool SupportsXStationReset(const VersionInfo& version, bool nvxLinkInUse) {
    if (nvxLinkInUse) return false;
    return meets(version, {203, 0, 0});
}

bool SupportsDeferredDelivery(const VersionInfo& version) {
    return meets(version, {204, 0, 0});
}

bool SupportsCwid(const VersionInfo& version, bool nvxLinkSetUp) {
    return meets(version, {204, 9999, 0}) && !nvxLinkSetUp;
}

bool SupportsCsmaModes(const VersionInfo& version) {
    return meets(version, {204, 9999, 0});
}

bool SupportsFanControl(const VersionInfo& version) {
    return meets(version, {204, 9999, 0});
}

bool SupportsQuarterChannel(const VersionInfo& version) {
    return meets(version, {204, 9999, 102});
}

bool SupportsGetRev(const VersionInfo& version) {
    return meets(version, {204, 301, 0});
}

bool SupportsExtendedShortId(const VersionInfo& version) {
    return meets(version, {210, 9999, 0});
}

bool SupportsExtOutputSelect(const VersionInfo& version) {
    return meets(version, {211, 9999, 0});
}

bool SupportsSixteenChannels(const VersionInfo& version) {
    return meets(version, {221, 9999, 9999});
}

bool SupportsAutoUnkey(const VersionInfo& version) {
    return meets(version, {kNever, 9999, 9999});
}

}  // namespace tgx
