/*
 * Answers firmware feature questions by passing the version, along with the primary port's NVX
 * state, to the core checks.
 */
#include "link/portfeatures.h"

#include "core/features.h"
#include "link/classcomm.h"

namespace tgx {

bool PrimarySupportsXStationReset(const VersionInfo& version) {
    return SupportsXStationReset(version, portPrimary().GetWorkingTcpUseNvxPort());
}

bool PrimarySupportsCwid(const VersionInfo& version) {
    return SupportsCwid(version, portPrimary().tcpUseNvxPort);
}

}  // namespace tgx
