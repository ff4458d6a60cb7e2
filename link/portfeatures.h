// The firmware feature checks that also depend on the primary port: whether it works as an NVX text
// link now (no extended station reset), and whether it is set up as one (no CWID).
#pragma once

#include "core/radioparms.h"

namespace tgx {

bool PrimarySupportsXStationReset(const VersionInfo& version);
bool PrimarySupportsCwid(const VersionInfo& version);

}  // namespace tgx
