// Which settings and commands a modem understands, from its type and firmware version (the
// VersionInfo of its record); two checks also take whether the port runs, or is set up, as an NVX
// link (link/portfeatures.h asks the primary port).
#pragma once

#include "core/radioparms.h"

namespace tgx {

// Never over a port working as an NVX link.
bool SupportsXStationReset(const VersionInfo& version, bool nvxLinkInUse);
bool SupportsDeferredDelivery(const VersionInfo& version);
// Never on a port set up as an NVX link, whatever it runs as at the moment.
bool SupportsCwid(const VersionInfo& version, bool nvxLinkSetUp);
bool SupportsCsmaModes(const VersionInfo& version);
bool SupportsFanControl(const VersionInfo& version);
bool SupportsQuarterChannel(const VersionInfo& version);
bool SupportsGetRev(const VersionInfo& version);
bool SupportsExtendedShortId(const VersionInfo& version);
bool SupportsExtOutputSelect(const VersionInfo& version);
bool SupportsSixteenChannels(const VersionInfo& version);
bool SupportsAutoUnkey(const VersionInfo& version);

}  // namespace tgx
