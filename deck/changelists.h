// Differences between the record meant to be in the modem (first) and the one found there
// (second), as text lines for display: the deck tuning and channel values, and a chosen set of
// device 0 and device 1 registers. Each routine appends lines ending in CR LF and never clears.
#pragma once

#include <cstdint>
#include <string>

#include "core/radioparms.h"

namespace tgx {

// True when a line was appended.
bool ListTuneChanges(const RadioParms& first, const RadioParms& second, std::string& text);
// The number of lines appended.
int16_t ListDev0Changes(const RadioParms& first, const RadioParms& second, std::string& text);
int16_t ListDev1Changes(const RadioParms& first, const RadioParms& second, std::string& text);
// Device 2 differences are not listed.
int16_t ListDev2Changes(const RadioParms& first, const RadioParms& second, std::string& text);

}  // namespace tgx
