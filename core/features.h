// Which settings and commands a modem understands, from its type and firmware version (the
// VersionInfo of its record); two checks also ask the primary port whether it runs in NVX mode.
#pragma once

#include "core/radioparms.h"

namespace tgx {

bool SupportsXStationReset(const VersionInfo& version);
bool SupportsDeferredDelivery(const VersionInfo& version);
bool SupportsCwid(const VersionInfo& version);
bool SupportsCsmaModes(const VersionInfo& version);
bool SupportsFanControl(const VersionInfo& version);
bool SupportsQuarterChannel(const VersionInfo& version);
bool SupportsGetRev(const VersionInfo& version);
bool SupportsExtendedShortId(const VersionInfo& version);
bool SupportsExtOutputSelect(const VersionInfo& version);
bool SupportsSixteenChannels(const VersionInfo& version);
bool SupportsAutoUnkey(const VersionInfo& version);

}  // namespace tgx
